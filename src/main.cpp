#include "app/main_window.h"
#include "core/app/viewer_state.h"
#include "core/base/large_buffer.h"
#include "core/io/file_io.h"
#include "dialogs/about_dialog.h"
#include "dialogs/settings_dialog.h"
#include "platform/error_boundary.h"
#include "platform/program_folders.h"
#include "platform/qt_translations.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"

#include <QSessionManager>

int main(int argc, char** argv) {
    using namespace brevolta;
    // The icons are compiled into brevolta_app, a static library: their resource is
    // registered by hand.
    Q_INIT_RESOURCE(brevolta);

    // A second start shows no window of its own: it asks the running instance to show its
    // window, as from the tray, and ends at once.
    InstanceMutex instanceMutex;
    if (IsAlreadyRunning(instanceMutex)) {
        askRunningInstanceToShow();
        return 0;
    }

    // A save in place that a crash or a kill cut short gets its target's old content back
    // before anything is read or shown.
    finishInterruptedSaves();

    // Every load builds and drops documents of a log's size: their memory goes back to the
    // system as soon as they are freed.
    returnLargeBlocksToTheSystem();

    GuardedApplication app(argc, argv);
    // From here a logout's SIGTERM, Ctrl+C in the terminal or the terminal closed wait for
    // the event loop, which ends the program as a close of its window does.
    TerminationSignals terminationSignals;
    // The program ends through SaveSettingsAndExit only; hiding to the tray is no exit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Wayland desktops match the window to the menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.valmora.Brevolta"));
    installQtTranslations(app);

    ViewerState state;
    MainWindowOptions options;
    options.folders = programFoldersOfThisRun();
    MainWindow form1(state, std::move(options));
    SettingsDialog frmSettings(state, form1, &form1);
    AboutDialog frmAbaut(&form1);
    form1.setDialogs(&frmSettings, &frmAbaut);
    connectGuarded(&terminationSignals, &TerminationSignals::received, &form1,
                   &MainWindow::endOnRequest);
    // The session manager asks first, then ends the program (a signal, or a close of the
    // window): the settings are written when it asks, in case it ends the program harder.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &form1,
        [&form1](QSessionManager& manager) {
            form1.saveForSessionEnd([&manager] { return manager.allowsErrorInteraction(); });
        },
        Qt::DirectConnection);

    ShowRequests showRequests(instanceMutex);
    connectGuarded(&showRequests, &ShowRequests::showRequested, &form1, &MainWindow::showOnRequest);

    form1.showAtStart();
    // A request to end can come while a box of the first showing is up, before the loop runs;
    // a quit then has no loop to end.
    if (!form1.hasEnded()) {
        app.exec();
    }
    return 0;
}
