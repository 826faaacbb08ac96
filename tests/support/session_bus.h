#pragma once

// A D-Bus session bus of a test's own, and the desktop's StatusNotifierWatcher played on it.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace brevolta::test_support {

// A D-Bus session bus of the test's own: its own socket and a configuration that starts no
// services on demand, so nothing of a desktop's comes along.
class SessionBus {
public:
    SessionBus() {
        EXPECT_TRUE(dir_.isValid());
        const QString config = dir_.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=" +
            QFile::encodeName(dir_.path()) +
            "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
        file.close();
        // Its messages only matter when it fails (run as root it also says it cannot raise its
        // file limit).
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        EXPECT_TRUE(daemon_.waitForStarted(10000)) << "dbus-daemon did not start";
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        EXPECT_FALSE(address_.isEmpty())
            << "dbus-daemon told no address: " << daemon_.readAllStandardError().toStdString();
    }
    ~SessionBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// The stand-in org.kde.StatusNotifierWatcher (status_notifier_watcher.cpp) on a bus;
// it tells the bus name of every tray icon that registers with it.
class StandInWatcher {
public:
    StandInWatcher(const SessionBus& bus, bool hostRegistered) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments;
        if (!hostRegistered) {
            arguments << QStringLiteral("--no-host");
        }
        process_.start(QStringLiteral(BREVOLTA_STATUS_NOTIFIER_WATCHER), arguments);
        EXPECT_EQ(readLine(10000), QStringLiteral("ready"));
    }
    ~StandInWatcher() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // The bus name of the next tray icon that registers; empty when none did in time.
    QString nextItem(int timeoutMs) { return readLine(timeoutMs); }

private:
    QString readLine(int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!process_.canReadLine() &&
               process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
};

}  // namespace brevolta::test_support
