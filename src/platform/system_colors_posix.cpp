#include "platform/system_colors.h"

#include <QGuiApplication>

namespace brevolta {

// The desktop's colours reach the program through the application palette.
QColor systemColor(int index) {
    for (const SystemColorRole& entry : systemColorRoles()) {
        if (entry.index == index) {
            return QGuiApplication::palette().color(entry.group, entry.role);
        }
    }
    return QColor(0, 0, 0);
}

}  // namespace brevolta
