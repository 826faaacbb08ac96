#pragma once

namespace brevolta {

// Puts the calling thread behind the program's window and the other programs of the desktop
// (the game above all): for threads that work in the background, which then take only the
// processor time others leave.
void lowerCurrentThreadPriority();

}  // namespace brevolta
