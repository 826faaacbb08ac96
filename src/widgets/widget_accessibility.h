#pragma once

namespace brevolta {

// Makes the program's own controls readable by a screen reader: the group bar (which entry
// has the focus), its groups (open or closed) and items (a button, on or off, with its
// shortcut key), and the status panes (what each shows). Called by those controls as they
// are made; the first call does it for the rest of the run.
void installWidgetAccessibility();

}  // namespace brevolta
