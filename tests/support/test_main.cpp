#include <gtest/gtest.h>

#include "core/io/file_io.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#ifdef BREVOLTA_WIDGET_TESTS
#include "platform/error_boundary.h"

#include <QCursor>
#else
#include <QCoreApplication>
#endif

#ifdef BREVOLTA_WIDGET_TESTS
namespace {

// The widget tests' clicks move the mouse as a person's do. Each test starts with it away from
// every window, wherever the test before left it, so that nothing shows hovered unasked.
class MouseAway : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        QCursor::setPos(QPoint(-10000, -10000));
        QCoreApplication::processEvents();
    }
};

}  // namespace
#endif

// One main for every test program. Widget tests run on the offscreen platform unless the
// environment asks for another one, so they need no display, and inside the same application
// object as the program, so every event they send passes the program's error guard. Their
// clicks go the window system's way (they are built with QTEST_QPA_MOUSE_HANDLING).
int main(int argc, char** argv) {
#ifdef BREVOLTA_WIDGET_TESTS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" BREVOLTA_TEST_SOURCE_DIR "/ui/screens/desktop.json");
    }
    Q_INIT_RESOURCE(brevolta);
    brevolta::GuardedApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // Saves in place keep their journals in a folder of the run's own, not the player's, which
    // is open to the other user a test may become.
    const QTemporaryDir journals;
    QFile::setPermissions(journals.path(), QFileDevice::ReadUser | QFileDevice::WriteUser |
                                               QFileDevice::ExeUser | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther);
    brevolta::setSaveJournalFolder(journals.path());
#ifdef BREVOLTA_WIDGET_TESTS
    ::testing::UnitTest::GetInstance()->listeners().Append(new MouseAway);
#endif
    return RUN_ALL_TESTS();
}
