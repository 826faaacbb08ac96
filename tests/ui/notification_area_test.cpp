// Which kind of notification area the tray icon lives in, asked of a real session bus with the
// desktop's StatusNotifierWatcher played on it.
#include "platform/notification_area.h"
#include "support/session_bus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <memory>

namespace brevolta {
namespace {

using test_support::SessionBus;
using test_support::StandInWatcher;

enum class Watcher { None, WithoutHost, WithHost };

TEST(NotificationAreaTest, AStatusNotifierHostOnTheBusMeansSingleClicksOnly) {
    const struct {
        const char* name;
        Watcher watcher;
        NotificationArea expected;
    } cases[] = {
        {"X11 tray, no watcher", Watcher::None, NotificationArea::DoubleClicks},
        // Qt keeps to the X11 tray while the watcher has no host.
        {"X11 tray, watcher without host", Watcher::WithoutHost, NotificationArea::DoubleClicks},
        {"StatusNotifierItem host", Watcher::WithHost, NotificationArea::SingleClicksOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionBus bus;
        std::unique_ptr<StandInWatcher> watcher;
        if (c.watcher != Watcher::None) {
            watcher = std::make_unique<StandInWatcher>(bus, c.watcher == Watcher::WithHost);
        }
        const QString name = QStringLiteral("notification-area-test");
        {
            const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), name);
            ASSERT_TRUE(connection.isConnected());
            EXPECT_EQ(notificationAreaOn(connection), c.expected);
        }
        QDBusConnection::disconnectFromBus(name);
    }
}

TEST(NotificationAreaTest, NoSessionBusMeansTheX11Tray) {
    const QString name = QStringLiteral("notification-area-no-bus");
    {
        const QDBusConnection connection =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name);
        EXPECT_FALSE(connection.isConnected());
        EXPECT_EQ(notificationAreaOn(connection), NotificationArea::DoubleClicks);
    }
    QDBusConnection::disconnectFromBus(name);
}

}  // namespace
}  // namespace brevolta
