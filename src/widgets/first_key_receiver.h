#pragma once

class QObject;
class QWidget;

namespace brevolta {

// Whether `receiver` is where a key pressed in `window` is delivered first: the widget that
// grabs the keyboard, else the window's focus widget, else the window itself. A key that
// receiver ignores travels on to its parents, which may handle it but are not its first
// receiver; a key preview that looks at first receivers alone sees every key exactly once,
// without telling one key event from another.
bool isFirstKeyReceiver(const QWidget& window, const QObject* receiver);

}  // namespace brevolta
