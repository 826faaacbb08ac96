#include "platform/notification_area.h"

#include <QSystemTrayIcon>

namespace brevolta {

// Windows has one kind of notification area, whose icons report double clicks.
NotificationArea platformNotificationArea() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return NotificationArea::None;
    }
    return NotificationArea::DoubleClicks;
}

}  // namespace brevolta
