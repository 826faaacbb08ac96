#pragma once

class QDBusConnection;

namespace brevolta {

// What the desktop offers the tray icon, as the toolkit's tray will use it.
enum class NotificationArea {
    // No notification area: a window hidden there could never come back.
    None,
    // A tray that reports single and double clicks apart (an X11 system tray, Windows).
    DoubleClicks,
    // A StatusNotifierItem host (KDE Plasma, GNOME's AppIndicator extension): every left
    // click on the icon arrives as one activation, and a double click never does.
    SingleClicksOnly,
};

// Asks the desktop once, at start, before the tray icon is made: the toolkit makes the same
// choice once per run, at the same moment.
NotificationArea platformNotificationArea();

// The kind of a notification area the toolkit sees, told by the session bus it would reach a
// StatusNotifierItem host on.
NotificationArea notificationAreaOn(const QDBusConnection& sessionBus);

}  // namespace brevolta
