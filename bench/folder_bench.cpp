// The folder search from the player's side, in a fresh process: the real main window on the
// offscreen platform, reading a log folder; Ctrl+Shift+F and the text typed as keys into the
// window, one after the other at a typist's pace; then the time from the last key until the
// first result's match is on screen (in the window's pixels, as the platform shows them), and
// until every match is counted and shown. Meanwhile a timer measures how long the window's
// event loop is kept waiting at most.
//
//   brevolta_folder_bench --folder DIR --text TEXT
//
// Output, one record a line, for bench/folder_bench.sh:
//   time <name> <s>
//   info <name> <value>

#include "app/main_window.h"
#include "core/app/viewer_state.h"
#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/io/file_io.h"
#include "logview/folder_search_pane.h"
#include "platform/error_boundary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace brevolta {
namespace {

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "brevolta_folder_bench: %s\n", message);
    std::exit(1);
}

// Between two keys typed.
constexpr int kKeyGapMs = 80;

// The colour the results mark a match with.
constexpr QRgb kMark = 0xFFFFE45C;

qint64 threadCpuNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The resident size's peak so far, from /proc.
qint64 peakResident() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

int run(const QString& folder, const QString& text) {
    setErrorBoxHandler([](const QString&, const QString& message) {
        std::fprintf(stderr, "brevolta_folder_bench: the program reported: %s\n",
                     message.toLocal8Bit().constData());
        std::exit(1);
    });
    QTemporaryDir appDir;
    if (!appDir.isValid()) {
        fail("no temporary folder");
    }
    writeWholeFile(appDir.path() + QStringLiteral("/config.ini"),
                   "[Form]\r\nWinState=wsNormal\r\nWinLeft=0\r\nWinTop=0\r\nWinHeight=700\r\n"
                   "WinWidth=1000\r\nPathDir_log=" +
                       toCp1251(folder) + "\r\n");
    ViewerState state;
    MainWindowOptions options;
    options.folders = ProgramFolders::portable(appDir.path());
    options.notificationArea = NotificationArea::None;
    MainWindow window(state, std::move(options));
    window.showAtStart();
    if (!QTest::qWaitForWindowExposed(&window)) {
        fail("the main window was not exposed");
    }
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitFor([&] { return window.firstActivationDone(); }, 5000)) {
        fail("the main window was never activated");
    }
    QWindow* handle = window.windowHandle();
    auto* pane = window.findChild<FolderSearchPane*>(QStringLiteral("Pan_find_all"));
    auto* results = window.findChild<QTreeView*>(QStringLiteral("TV_find_all"));
    if (!pane || !results) {
        fail("the window has no folder search pane");
    }

    // The keys go through the platform's input, as a keyboard's do.
    QTest::keyClick(handle, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    if (!QTest::qWaitFor([&] { return pane->isVisible(); }, 5000)) {
        fail("Ctrl+Shift+F did not open the pane");
    }
    QTest::qWait(200);  // the pane laid out and painted, as before a person starts typing
    const qint64 memoryBefore = peakResident();

    // The results' first rows, in the window's pixels.
    auto firstResultShown = [&] {
        const QRect area(results->viewport()->mapTo(&window, QPoint(0, 0)),
                         QSize(results->viewport()->width(), 60));
        const QImage shot =
            window.screen()
                ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                .toImage()
                .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shot.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            if (std::find(row, row + shot.width(), kMark) != row + shot.width()) {
                return true;
            }
        }
        return false;
    };

    // Typed as a quick typist types, a key every 80 ms, each starting the search again; timed
    // from the moment the last one is sent to the window.
    QElapsedTimer clock;
    clock.start();
    qint64 lastKey = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        lastKey = clock.nsecsElapsed();
        QTest::sendKeyEvent(QTest::Click, handle, static_cast<Qt::Key>(c.toUpper().unicode()),
                            QString(c), Qt::NoModifier);
        if (i + 1 < text.size()) {
            QTest::qWait(kKeyGapMs);
        }
    }

    // How long the event loop goes without turning: a timer that asks to run at once. The
    // window's own thread's processor time between two turns tells the program's work apart
    // from the time the system gave other threads.
    qint64 previousTurn = clock.nsecsElapsed();
    qint64 previousCpu = threadCpuNanoseconds();
    qint64 longestWait = 0;
    qint64 longestWork = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        longestWait = std::max(longestWait, now - previousTurn);
        longestWork = std::max(longestWork, cpu - previousCpu);
        previousTurn = now;
        previousCpu = cpu;
    });
    turns.start();

    qint64 firstShown = -1;
    qint64 allCounted = -1;
    QElapsedTimer limit;
    limit.start();
    while (allCounted < 0 || firstShown < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (firstShown < 0 && firstResultShown()) {
            firstShown = clock.nsecsElapsed();
        }
        if (allCounted < 0 && !pane->isSearching()) {
            allCounted = clock.nsecsElapsed();
        }
        if (limit.elapsed() > 120000) {
            fail("the search did not end within two minutes");
        }
    }
    turns.stop();
    const QString count = window.findChild<QLabel*>(QStringLiteral("Lbl_find_all_count"))->text();
    std::printf("time folder_find %.6f\n", static_cast<double>(allCounted - lastKey) / 1e9);
    std::printf("time folder_first %.6f\n", static_cast<double>(firstShown - lastKey) / 1e9);
    std::printf("time folder_wait_max %.6f\n", static_cast<double>(longestWait) / 1e9);
    std::printf("time folder_work_max %.6f\n", static_cast<double>(longestWork) / 1e9);
    std::printf("info folder_peak %lld\n", static_cast<long long>(peakResident() - memoryBefore));
    // The count as shown, its digits alone: "163 223 совпадения в 365 файлах".
    QString digits;
    for (const QChar c : count.section(QStringLiteral(" в "), 0, 0)) {
        if (c.isDigit()) {
            digits += c;
        }
    }
    std::printf("info folder_matches %s\n", digits.toLatin1().constData());
    return 0;
}

}  // namespace
}  // namespace brevolta

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    brevolta::returnLargeBlocksToTheSystem();
    brevolta::GuardedApplication app(argc, argv);
    QString folder;
    QString text;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == QLatin1String("--text") && i + 1 < args.size()) {
            text = args[++i];
        } else {
            std::fprintf(stderr, "usage: brevolta_folder_bench --folder DIR --text TEXT\n");
            return 2;
        }
    }
    if (folder.isEmpty() || text.isEmpty()) {
        std::fprintf(stderr, "brevolta_folder_bench: --folder and --text are required\n");
        return 2;
    }
    return brevolta::run(folder.endsWith(u'/') ? folder : folder + u'/', text);
}
