#include "platform/system_colors.h"

#include <windows.h>

namespace brevolta {

// Asked of the system at every use, so a colour the player changes in the system's settings
// shows at the next drawing. GetSysColor gives 0x00BBGGRR, and black for an index it does
// not define.
QColor systemColor(int index) {
    const DWORD color = ::GetSysColor(index);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

}  // namespace brevolta
