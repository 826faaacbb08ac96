// Requests to end from outside the windows: SIGTERM, SIGINT and SIGHUP raised in the test's own
// process reach the main window through the event loop and close it as the window manager's
// close request does, with the window shown, in the tray, or under a modal dialog or box, that
// of the first showing included. Where config.ini cannot be written, a request while its box is
// up, or after it was shown, ends the program without asking again. And the session's save
// writes config.ini and leaves the program running; its end ends it.
#include "dialogs/about_dialog.h"
#include "dialogs/color_edit.h"
#include "main_window_fixture.h"
#include "platform/termination_signals.h"
#include "widgets/percent_splitter.h"

#include <QColorDialog>
#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brevolta::testing {
namespace {

// "SIGTERM" for SIGTERM, as the C library abbreviates it.
std::string signalName(int signalNumber) {
    return std::string("SIG") + ::sigabbrev_np(signalNumber);
}

// What a signal did before the test, given back at its end whatever the test left.
class KeptDisposition {
public:
    explicit KeptDisposition(int signalNumber) : signal_(signalNumber) {
        ::sigaction(signal_, nullptr, &saved_);
    }
    ~KeptDisposition() { ::sigaction(signal_, &saved_, nullptr); }
    KeptDisposition(const KeptDisposition&) = delete;
    KeptDisposition& operator=(const KeptDisposition&) = delete;

private:
    int signal_;
    struct sigaction saved_ {};
};

using Handler = void (*)(int);

Handler currentHandler(int signalNumber) {
    struct sigaction now {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

class TerminationSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalsTest, ArrivesFromTheEventLoopOnceForEachSignal) {
    const int signalNumber = GetParam();
    TerminationSignals signals;
    ASSERT_TRUE(signals.isListening());
    QSignalSpy received(&signals, &TerminationSignals::received);

    ASSERT_EQ(::raise(signalNumber), 0);
    // The handler only wrote into the pipe: nothing has run yet.
    EXPECT_EQ(received.count(), 0);
    ASSERT_TRUE(received.wait(5000)) << signalName(signalNumber) << " was not reported";
    EXPECT_EQ(received.takeFirst().at(0).toInt(), signalNumber);

    // Several before the loop looks: each is reported, in order.
    ASSERT_EQ(::raise(signalNumber), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() >= 2; }, 5000));
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(0).at(0).toInt(), signalNumber);
    EXPECT_EQ(received.at(1).at(0).toInt(), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return signalName(p.param);
                         });

void markingHandler(int) {}

TEST(TerminationSignalsLifetime, LeavesIgnoredSignalsAloneAndGivesBackTheOthers) {
    const KeptDisposition term(SIGTERM);
    const KeptDisposition intr(SIGINT);
    const KeptDisposition hup(SIGHUP);
    ::signal(SIGTERM, markingHandler);
    ::signal(SIGINT, SIG_DFL);
    // As `nohup` starts a program.
    ::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals signals;
        ASSERT_TRUE(signals.isListening());
        EXPECT_NE(currentHandler(SIGTERM), markingHandler);
        EXPECT_NE(currentHandler(SIGINT), SIG_DFL);
        EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);

        // One object at a time holds the signals.
        const TerminationSignals second;
        EXPECT_FALSE(second.isListening());

        QSignalSpy received(&signals, &TerminationSignals::received);
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_TRUE(received.wait(5000));
        ASSERT_EQ(received.count(), 1) << "the ignored SIGHUP was reported";
        EXPECT_EQ(received.at(0).at(0).toInt(), SIGINT);
    }
    EXPECT_EQ(currentHandler(SIGTERM), markingHandler);
    EXPECT_EQ(currentHandler(SIGINT), SIG_DFL);
    EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);

    // Once the first is gone, a new one takes them.
    const TerminationSignals next;
    EXPECT_TRUE(next.isListening());
}

// How a close reached the window: the modal loop level it ran at, and whether anything modal
// was still shown.
struct SeenClose {
    int loopLevel = -1;
    bool modalShown = false;
};

class CloseWatch : public QObject {
public:
    std::vector<SeenClose> closes;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            closes.push_back({QThread::currentThread()->loopLevel(),
                              QApplication::activeModalWidget() != nullptr});
        }
        return false;
    }
};

// The main window with the signals wired as the program wires them.
class EndOnSignalTest : public MainWindowTest {
protected:
    void TearDown() override {
        signals_.reset();
        MainWindowTest::TearDown();
    }

    void listen() {
        signals_ = std::make_unique<TerminationSignals>();
        ASSERT_TRUE(signals_->isListening());
        QObject::connect(signals_.get(), &TerminationSignals::received, window.get(),
                         &MainWindow::endOnRequest);
        window->installEventFilter(&watch);
    }

    QString configPath() const { return appDir() + QStringLiteral("config.ini"); }
    QByteArray config() const { return readBytes(configPath()); }
    bool configWritten() const { return QFileInfo(configPath()).isFile(); }

    // The file column collapsed by a click on its splitter's hot spot: a choice of this run
    // that only the exit can keep.
    void collapseFileColumn() {
        auto* splitter = control<PercentSplitter>("RzSplitter3");
        test_support::clickAt(splitter, splitter->hotSpotRect().center());
        ASSERT_TRUE(splitter->isCollapsed());
    }

    // Waits for the close a signal asked for to have run, and tells whether it ended the
    // program: config.ini written, no error, the window gone.
    ::testing::AssertionResult ended() {
        if (!QTest::qWaitFor([&] { return !watch.closes.empty() && !window->closeUnderWay(); },
                             5000)) {
            return ::testing::AssertionFailure() << "no close ran";
        }
        if (!errors.empty() || window->isVisible() || !configWritten()) {
            return ::testing::AssertionFailure()
                   << "the close did not end the program: " << errors.size() << " errors";
        }
        return ::testing::AssertionSuccess();
    }

public:
    // The modal windows a player opens, each as the player does it.
    void chooseSettings() { chooseMenu("File1", "N1"); }
    void chooseAbout() { chooseMenu("Abaut1", "N2"); }
    void chooseFolder() { clickItem("Open_dir"); }
    void chooseSaveAs() {
        clickFile(QStringLiteral("a.log"));
        clickItem("Save_file");
    }
    // F2 after the shown file was deleted: the error box, shown for real.
    void failARebuild() {
        clickFile(QStringLiteral("a.log"));
        ASSERT_TRUE(QFile::remove(logPath(QStringLiteral("a.log"))));
        setErrorBoxHandler({});
        clickIntoView();
        pressKey(Qt::Key_F2);
    }
    // The first close of SecondRequestTest.
    void raiseInt() { ASSERT_EQ(::raise(SIGINT), 0); }
    void closeWindow() { window->close(); }
    void chooseExit() { chooseMenu("File1", "Exit1"); }

protected:
    std::unique_ptr<TerminationSignals> signals_;
    CloseWatch watch;
};

// Where the program is when the signal comes.
struct Where {
    const char* name;
    int signalNumber;
    bool inTray;
};

void PrintTo(const Where& where, std::ostream* out) {
    *out << where.name;
}

class EndOnSignalWhereTest : public EndOnSignalTest, public ::testing::WithParamInterface<Where> {};

TEST_P(EndOnSignalWhereTest, SavesTheRunsChoicesAndEndsAsAClose) {
    const Where& where = GetParam();
    start();
    listen();
    collapseFileColumn();
    if (where.inTray) {
        clickIntoView();
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(window->isInTray());
        ASSERT_FALSE(window->isVisible());
    }

    ASSERT_EQ(::raise(where.signalNumber), 0);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(errors.empty());
    const QByteArray saved = config();
    EXPECT_TRUE(
        saved.startsWith("[Form]\r\nWinLeft=5\r\nWinTop=272\r\nWinHeight=669\r\n"
                         "WinWidth=891\r\nWinState=wsNormal\r\nPan_logs_View=1\r\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("color_magic=0\r\nfont_name=Arial\r\n")) << saved.toStdString();
    EXPECT_FALSE(state.filteredText) << "the streams are released as at every exit";
    ASSERT_EQ(watch.closes.size(), 1u);
    EXPECT_FALSE(watch.closes[0].modalShown);
}

INSTANTIATE_TEST_SUITE_P(
    Places, EndOnSignalWhereTest,
    ::testing::Values(Where{"TermShown", SIGTERM, false}, Where{"IntShown", SIGINT, false},
                      Where{"HupShown", SIGHUP, false}, Where{"TermInTray", SIGTERM, true},
                      Where{"IntInTray", SIGINT, true}, Where{"HupInTray", SIGHUP, true}),
    [](const ::testing::TestParamInfo<Where>& p) { return std::string(p.param.name); });

TEST_F(EndOnSignalTest, AStartInTheTrayEndsWithItsOwnState) {
    writeConfig("[Form]\r\nWinState=wsMinimized\r\nWinLeft=77\r\n");
    start();
    ASSERT_TRUE(window->isInTray());
    listen();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(errors.empty());
    const QByteArray saved = config();
    EXPECT_TRUE(saved.startsWith("[Form]\r\nWinState=wsMinimized\r\nWinLeft=77\r\n"))
        << saved.toStdString();
    EXPECT_FALSE(window->firstActivationDone());
}

// The modal window open when the signal comes, and how the player opens it.
struct OpenModal {
    const char* name;
    void (EndOnSignalTest::*open)();
};

void PrintTo(const OpenModal& modal, std::ostream* out) {
    *out << modal.name;
}

class EndOnSignalUnderModalTest : public EndOnSignalTest,
                                  public ::testing::WithParamInterface<OpenModal> {};

TEST_P(EndOnSignalUnderModalTest, TheModalIsCancelledAndReturnsBeforeTheClose) {
    writeBytes(logPath(QStringLiteral("a.log")), "<clan> one\r\n");
    platformFileDialogs = true;
    startWithLogDir();
    SettingsDialog settings(state, *window, window.get());
    AboutDialog about(window.get());
    window->setDialogs(&settings, &about);
    listen();

    // The platform's folder dialog is gone once it has returned: its result is taken as it
    // closes.
    bool shown = false;
    std::optional<int> result;
    whenModal([&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        QObject::connect(dialog, &QDialog::finished, [&result](int code) { result = code; });
        ASSERT_EQ(::raise(SIGTERM), 0);
    });
    (this->*GetParam().open)();
    ASSERT_TRUE(shown) << "no dialog was shown";
    EXPECT_EQ(result, QDialog::Rejected);

    ASSERT_TRUE(ended());
    // Closed from the loop the window runs in, after the dialog's own loop had returned.
    ASSERT_EQ(watch.closes.size(), 1u);
    EXPECT_EQ(watch.closes[0].loopLevel, 0);
    EXPECT_FALSE(watch.closes[0].modalShown);
    EXPECT_TRUE(config().contains("WinState=wsNormal\r\n")) << config().toStdString();
    EXPECT_TRUE(config().contains("PathDir_log=" + toCp1251(logDir()) + "\r\n"))
        << "the folder dialog's cancel keeps the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, EndOnSignalUnderModalTest,
    ::testing::Values(OpenModal{"Settings", &EndOnSignalTest::chooseSettings},
                      OpenModal{"About", &EndOnSignalTest::chooseAbout},
                      OpenModal{"FolderDialog", &EndOnSignalTest::chooseFolder},
                      OpenModal{"SaveDialog", &EndOnSignalTest::chooseSaveAs},
                      OpenModal{"ErrorBox", &EndOnSignalTest::failARebuild}),
    [](const ::testing::TestParamInfo<OpenModal>& p) { return std::string(p.param.name); });

// The system's colour dialog over the settings dialog: two modal loops, one in the other.
TEST_F(EndOnSignalTest, NestedModalsAreCancelledInnermostFirstBeforeTheClose) {
    start();
    SettingsDialog settings(state, *window, window.get());
    AboutDialog about(window.get());
    window->setDialogs(&settings, &about);
    listen();

    std::vector<std::string> finished;
    QObject::connect(&settings, &QDialog::finished, [&finished](int code) {
        finished.push_back(code == QDialog::Rejected ? "settings rejected" : "settings accepted");
    });
    // Once the colour dialog is up, inside the settings dialog's loop, the signal comes.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* colors = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (colors == nullptr || !colors->isVisible()) {
            return;
        }
        look.stop();
        QObject::connect(colors, &QDialog::finished, [&finished](int code) {
            finished.push_back(code == QDialog::Rejected ? "colors rejected" : "colors accepted");
        });
        ASSERT_EQ(::raise(SIGTERM), 0);
    });
    whenModal([&] {
        look.start(10);
        auto* clan = settings.findChild<ColorEdit*>(QStringLiteral("clEdit_clan"));
        ASSERT_NE(clan, nullptr);
        test_support::click(clan);
        ASSERT_TRUE(clan->isDroppedDown());
        auto* more = clan->dropDown()->findChild<QWidget*>(QStringLiteral("moreColorsButton"));
        ASSERT_NE(more, nullptr);
        test_support::click(more);
    });
    chooseSettings();

    ASSERT_TRUE(ended());
    EXPECT_EQ(finished, (std::vector<std::string>{"colors rejected", "settings rejected"}));
    ASSERT_EQ(watch.closes.size(), 1u);
    EXPECT_EQ(watch.closes[0].loopLevel, 0);
    EXPECT_TRUE(config().contains("color_clan=0\r\n")) << config().toStdString();
}

// Counts the error boxes shown for real.
class BoxWatch : public QObject {
public:
    int shown = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr) {
            ++shown;
        }
        return false;
    }
};

// How the first close starts: by a signal, by the window manager, by "Выход".
struct FirstClose {
    const char* name;
    void (EndOnSignalTest::*close)();
};

void PrintTo(const FirstClose& first, std::ostream* out) {
    *out << first.name;
}

// config.ini cannot be written.
class FailedWriteTest : public EndOnSignalTest {
protected:
    // A folder where config.ini should be: no write can succeed, as root either.
    void makeConfigUnwritable() { ASSERT_TRUE(QDir(appDir()).mkdir(QStringLiteral("config.ini"))); }

    // Waits until the program has ended without writing config.ini: the window gone, the
    // work streams kept (they go only with a written file).
    ::testing::AssertionResult endedWithoutTheWrite() {
        if (!QTest::qWaitFor([&] { return window->hasEnded() && !window->isVisible(); }, 5000)) {
            return ::testing::AssertionFailure() << "the program did not end";
        }
        if (!QFileInfo(configPath()).isDir()) {
            return ::testing::AssertionFailure() << "config.ini changed";
        }
        return ::testing::AssertionSuccess();
    }

    BoxWatch boxes;
};

class SecondRequestTest : public FailedWriteTest,
                          public ::testing::WithParamInterface<FirstClose> {};

// The box of the failed write is up when the signal comes: it is cancelled, and the program
// ends without asking again, instead of adding a box at every signal and never ending.
TEST_P(SecondRequestTest, ASignalWhileTheBoxOfAFailedCloseIsUpEndsTheProgram) {
    start();
    listen();
    makeConfigUnwritable();
    setErrorBoxHandler({});
    qApp->installEventFilter(&boxes);
    std::optional<int> result;
    whenModal([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no error box";
        EXPECT_EQ(box->text(), QStringLiteral("Unable to write to ") + configPath() + u'.');
        QObject::connect(box, &QDialog::finished, [&result](int code) { result = code; });
        ASSERT_EQ(::raise(SIGTERM), 0);
    });

    (this->*GetParam().close)();
    ASSERT_TRUE(endedWithoutTheWrite());
    qApp->removeEventFilter(&boxes);
    EXPECT_TRUE(result.has_value()) << "the box was not cancelled";
    EXPECT_EQ(boxes.shown, 1);
    // Nothing that was queued may run once it has ended either.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(boxes.shown, 1);
}

INSTANTIATE_TEST_SUITE_P(Closes, SecondRequestTest,
                         ::testing::Values(FirstClose{"Signal", &EndOnSignalTest::raiseInt},
                                           FirstClose{"WindowClose", &EndOnSignalTest::closeWindow},
                                           FirstClose{"Exit", &EndOnSignalTest::chooseExit}),
                         [](const ::testing::TestParamInfo<FirstClose>& p) {
                             return std::string(p.param.name);
                         });

// After the box was shown and read, the window's own close shows it again and keeps the
// program, every time; a request then ends the program, with config.ini written where it can
// be by then and left as it is where it cannot.
struct AfterTheBox {
    const char* name;
    void (EndOnSignalTest::*firstClose)();
    bool writableAtTheRequest;
};

void PrintTo(const AfterTheBox& after, std::ostream* out) {
    *out << after.name;
}

class RequestAfterTheBoxWhereTest : public FailedWriteTest,
                                    public ::testing::WithParamInterface<AfterTheBox> {};

TEST_P(RequestAfterTheBoxWhereTest, EndsTheProgram) {
    const AfterTheBox& c = GetParam();
    start();
    listen();
    makeConfigUnwritable();
    (this->*c.firstClose)();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty() && !window->closeUnderWay(); }, 5000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(state.filteredText);

    // The player closes the window again: the box again, and the program stays.
    closeWindow();
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->hasEnded());

    if (c.writableAtTheRequest) {
        ASSERT_TRUE(QDir(appDir()).rmdir(QStringLiteral("config.ini")));
    }
    errors.clear();
    watch.closes.clear();
    ASSERT_EQ(::raise(SIGHUP), 0);
    if (c.writableAtTheRequest) {
        ASSERT_TRUE(ended());
        EXPECT_TRUE(config().contains("WinState=wsNormal\r\n"));
    } else {
        ASSERT_TRUE(endedWithoutTheWrite());
    }
    EXPECT_TRUE(errors.empty()) << "the request showed the box again";
    EXPECT_TRUE(window->hasEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Closes, RequestAfterTheBoxWhereTest,
    ::testing::Values(AfterTheBox{"SignalStillUnwritable", &EndOnSignalTest::raiseInt, false},
                      AfterTheBox{"WindowCloseStillUnwritable", &EndOnSignalTest::closeWindow,
                                  false},
                      AfterTheBox{"ExitStillUnwritable", &EndOnSignalTest::chooseExit, false},
                      AfterTheBox{"SignalWritableAgain", &EndOnSignalTest::raiseInt, true},
                      AfterTheBox{"ExitWritableAgain", &EndOnSignalTest::chooseExit, true}),
    [](const ::testing::TestParamInfo<AfterTheBox>& p) { return std::string(p.param.name); });

// The session's end reaches the program as a quit it did not ask for: what is open is
// cancelled and the program ends, with config.ini written where it can be, and even where it
// cannot once its box was shown (the session saved first and the player was told there).
TEST_F(FailedWriteTest, TheSessionsEndEndsTheProgram) {
    start();
    SettingsDialog settings(state, *window, window.get());
    AboutDialog about(window.get());
    window->setDialogs(&settings, &about);
    listen();
    std::optional<int> result;
    whenModal([&] {
        QObject::connect(&settings, &QDialog::finished, [&result](int code) { result = code; });
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });
    chooseSettings();
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(config().contains("font_name=Arial\r\n"));
}

TEST_F(FailedWriteTest, TheSessionsEndAfterAFailedSaveEndsWithoutTheWrite) {
    start();
    listen();
    makeConfigUnwritable();
    window->saveForSessionEnd([] { return true; });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    ASSERT_TRUE(endedWithoutTheWrite());
    EXPECT_EQ(errors.size(), 1u);
}

// Why the welcome document cannot pass through its file: the place the first showing finds.
struct FirstShowingFault {
    const char* name;
    // Makes the fault in the program folder and gives the folders of the run.
    ProgramFolders (*make)(const QString& appDir);
    const char* shownPath;  // the file the box names, under the program folder
};

void PrintTo(const FirstShowingFault& fault, std::ostream* out) {
    *out << fault.name;
}

class EndOnSignalUnderAFirstBoxTest : public EndOnSignalTest,
                                      public ::testing::WithParamInterface<FirstShowingFault> {};

// A box of the first showing is up before the event loop runs, at the same loop level the
// loop will have: the signal cancels it, and the program saves and ends as under every other
// box, instead of waiting for that level to drop for good.
TEST_P(EndOnSignalUnderAFirstBoxTest, TheBoxIsCancelledAndTheProgramEnds) {
    const ProgramFolders made = GetParam().make(appDir());
    signals_ = std::make_unique<TerminationSignals>();
    ASSERT_TRUE(signals_->isListening());
    QObject::connect(signals_.get(), &TerminationSignals::received, qApp, [this] {
        if (window) {
            window->endOnRequest();
        }
    });
    setErrorBoxHandler({});
    QString shownText;
    std::optional<int> result;
    whenModal([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no error box";
        shownText = box->text();
        QObject::connect(box, &QDialog::finished, [&result](int code) { result = code; });
        ASSERT_EQ(::raise(SIGTERM), 0);
    });
    // As the program starts: the window made, then shown before the event loop runs.
    MainWindowOptions options;
    options.folders = made;
    options.fileDialogs = std::make_unique<ScriptedDialogs>();
    options.notificationArea = NotificationArea::DoubleClicks;
    window = std::make_unique<MainWindow>(state, std::move(options));
    window->installEventFilter(&watch);
    window->showAtStart();
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("Cannot create file \"") + appDir() +
                                     QLatin1String(GetParam().shownPath) + QStringLiteral("\".")))
        << shownText.toStdString();
    EXPECT_TRUE(result.has_value()) << "the box was not cancelled";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.closes.empty() && window->hasEnded(); }, 5000))
        << "the program did not end";
    EXPECT_FALSE(window->isVisible());
    const QByteArray saved = readBytes(made.configDir + QStringLiteral("config.ini"));
    EXPECT_TRUE(saved.contains("WinState=wsNormal\r\n")) << saved.toStdString();

    // A later signal finds nothing to do and nothing runs on.
    QSignalSpy received(signals_.get(), &TerminationSignals::received);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(received.wait(5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.closes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EndOnSignalUnderAFirstBoxTest,
    ::testing::Values(
        FirstShowingFault{"TempRtfIsAFolder",
                          [](const QString& dir) {
                              EXPECT_TRUE(QDir(dir).mkdir(QStringLiteral("temp.rtf")));
                              return ProgramFolders::portable(dir);
                          },
                          "temp.rtf"},
        // Installed: the welcome folder's place in the runtime folder is taken by a file.
        FirstShowingFault{"WelcomeFolderIsAFile",
                          [](const QString& dir) {
                              writeBytes(dir + QStringLiteral("brevolta"), "x");
                              ProgramFolders folders = ProgramFolders::portable(dir);
                              folders.configDir = dir + QStringLiteral("config/");
                              folders.welcomeDir = dir + QStringLiteral("brevolta/");
                              folders.makeFoldersOnWrite = true;
                              return folders;
                          },
                          "brevolta/temp.rtf"}),
    [](const ::testing::TestParamInfo<FirstShowingFault>& p) { return std::string(p.param.name); });

// The session's end asks first: config.ini is written as at an exit, and the program goes on.
TEST_F(EndOnSignalTest, TheSessionsEndWritesConfigAndTheProgramGoesOn) {
    start();
    collapseFileColumn();
    bool asked = false;
    window->saveForSessionEnd([&] { return asked = true; });
    EXPECT_FALSE(asked) << "a write that succeeds asks for nothing";
    EXPECT_TRUE(config().contains("Pan_logs_View=1\r\n")) << config().toStdString();
    EXPECT_TRUE(config().endsWith("font_name=Arial\r\n"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(state.filteredText) << "the work streams stay for the rest of the run";
    EXPECT_TRUE(errors.empty());

    // Saved again by the exit that follows, with what changed since.
    chooseMenu("File1", "Exit1");
    EXPECT_TRUE(config().contains("Pan_logs_View=1\r\n"));
    EXPECT_FALSE(state.filteredText);
}

TEST_F(EndOnSignalTest, AFailedWriteAtTheSessionsEndShowsTheBoxOnlyWhereItMay) {
    start();
    ASSERT_TRUE(QDir(appDir()).mkdir(QStringLiteral("config.ini")));
    for (const bool may : {false, true}) {
        SCOPED_TRACE(may);
        errors.clear();
        window->saveForSessionEnd([may] { return may; });
        EXPECT_EQ(errors.size(), may ? 1u : 0u);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(state.filteredText);
    }
    EXPECT_EQ(errors.at(0), QStringLiteral("Unable to write to ") + configPath() + u'.');
}

}  // namespace
}  // namespace brevolta::testing
