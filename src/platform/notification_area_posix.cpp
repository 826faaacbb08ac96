#include "platform/notification_area.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QSystemTrayIcon>

namespace brevolta {

NotificationArea platformNotificationArea() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return NotificationArea::None;
    }
    return notificationAreaOn(QDBusConnection::sessionBus());
}

NotificationArea notificationAreaOn(const QDBusConnection& sessionBus) {
    // Qt shows the icon through StatusNotifierItem when the session bus has a watcher that
    // reports a registered host, and through the X11 system tray otherwise; this is the
    // question Qt itself asks, in the same way.
    const QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                 QStringLiteral("/StatusNotifierWatcher"),
                                 QStringLiteral("org.kde.StatusNotifierWatcher"), sessionBus);
    if (watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool()) {
        return NotificationArea::SingleClicksOnly;
    }
    return NotificationArea::DoubleClicks;
}

}  // namespace brevolta
