#pragma once

namespace brevolta {

// Gives the application the OpenGL context that every later context shares its resources
// with, where it has none yet. The browser engine draws with OpenGL and needs it before its
// module is loaded; Qt would make it at start, for every start, only when asked before the
// application object exists.
void provideGlobalShareContext();

}  // namespace brevolta
