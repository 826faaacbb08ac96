#include <gtest/gtest.h>

#include <QtGlobal>
#ifdef BREVOLTA_WIDGET_TESTS
#include "platform/error_boundary.h"
#else
#include <QCoreApplication>
#endif

// One main for every test program. Widget tests run on the offscreen platform unless the
// environment asks for another one, so they need no display, and inside the same application
// object as the program, so every event they send passes the program's error guard.
int main(int argc, char** argv) {
#ifdef BREVOLTA_WIDGET_TESTS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Q_INIT_RESOURCE(brevolta);
    brevolta::GuardedApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
