// The benchmark harness. It drives the real main window on the offscreen platform through
// the handlers the player triggers (a file chosen in the tree, a category action, F2,
// Filter_clear, page keys), times each from the call to the view painted, and reads the
// process's resident memory from /proc. A second mode runs the same data flow stage by
// stage on the core and the message view, to show where the time goes; a third follows a
// copy of the log while another process appends lines to it.
//
//   brevolta_bench --file LOG [--runs N] [--mode window|stages|follow]
//
// Output, one record a line, for bench/run_bench.sh:
//   time <name> <median s> <run s>...
//   scroll <name> <s>
//   memory <name> <bytes>   (peak: the highest resident size; rest: resident while the whole
//                            file is shown and nothing runs; baseline: the empty window;
//                            find_letter_peak, find_letter_kept: one letter's matches)
//   info <text>

#include "app/main_window.h"
#include "core/app/viewer_state.h"
#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/io/file_io.h"
#include "core/logview/log_filter.h"
#include "core/logview/render_log.h"
#include "core/logview/rich_document.h"
#include "core/text/line_list.h"
#include "logview/find_bar.h"
#include "logview/message_view.h"
#include "platform/error_boundary.h"
#include "platform/file_watch.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace brevolta {
namespace {

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "brevolta_bench: %s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

void check(bool ok, const char* what) {
    if (!ok) {
        fail(QString::fromLatin1(what));
    }
}

// --- Measuring -----------------------------------------------------------------------------

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printTime(const char* name, const std::vector<double>& runs) {
    std::printf("time %s %.6f", name, median(runs));
    for (const double r : runs) {
        std::printf(" %.6f", r);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The system's monotonic clock, which another process reads the same.
double monotonicSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

template <typename Fn>
double timeOnce(Fn&& fn) {
    QElapsedTimer timer;
    timer.start();
    fn();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 procStatus(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    check(status.open(QIODevice::ReadOnly), "cannot read /proc/self/status");
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QByteArray kb = line.mid(key.size()).trimmed().split(' ').value(0);
            return kb.toLongLong() * 1024;
        }
    }
    fail(QStringLiteral("no %1 in /proc/self/status").arg(QLatin1String(field)));
}

// Starts a new peak at the present resident size.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    check(refs.open(QIODevice::WriteOnly) && refs.write("5") == 1,
          "cannot reset the peak through /proc/self/clear_refs");
}

// Counts the paint events a widget receives, so a timed repaint is known to have painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : widget_(w) { w->installEventFilter(this); }
    int count = 0;

    // Paints the widget now; fails when no paint event arrived.
    void paintNow() {
        const int before = count;
        widget_->repaint();
        if (count == before) {
            widget_->grab();
        }
        check(count > before, "the view did not paint");
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }

private:
    QWidget* widget_;
};

void sendKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
}

// Page down at several places of the document and Ctrl+End, each with its repaint. Called
// once after every fresh load, so no layout is reused from an earlier sample; adds one
// sample per place to samples.
using ScrollSamples = std::vector<std::pair<std::string, std::vector<double>>>;

void measureScrolling(MessageView* view, PaintCounter& paints, ScrollSamples& samples) {
    view->setFocus();
    const qsizetype count = view->document().paragraphCount();
    auto sample = [&samples](const std::string& name, double t) {
        auto it = std::find_if(samples.begin(), samples.end(),
                               [&name](const auto& s) { return s.first == name; });
        if (it == samples.end()) {
            samples.emplace_back(name, std::vector<double>{});
            it = samples.end() - 1;
        }
        it->second.push_back(t);
    };
    for (const int percent : {0, 25, 50, 75, 99}) {
        view->setCaretPosition({(count - 1) * percent / 100, 0});
        paints.paintNow();
        QApplication::processEvents();
        sample("page_down_" + std::to_string(percent), timeOnce([&] {
                   sendKey(view, Qt::Key_PageDown);
                   paints.paintNow();
               }));
    }
    view->setCaretPosition({0, 0});
    paints.paintNow();
    QApplication::processEvents();
    sample("ctrl_end", timeOnce([&] {
               sendKey(view, Qt::Key_End, Qt::ControlModifier);
               paints.paintNow();
           }));
    check(view->caretPosition() == view->document().endPosition(), "Ctrl+End missed the end");
    sample("ctrl_home", timeOnce([&] {
               sendKey(view, Qt::Key_Home, Qt::ControlModifier);
               paints.paintNow();
           }));
}

// Per place the median of its samples; the worst of those medians is the figure.
void printScrolling(const char* prefix, const ScrollSamples& samples) {
    double worst = 0;
    for (const auto& [name, times] : samples) {
        const double m = median(times);
        std::printf("scroll %s_%s %.6f max %.6f\n", prefix, name.c_str(), m,
                    *std::max_element(times.begin(), times.end()));
        worst = std::max(worst, m);
    }
    std::printf("scroll %s_worst %.6f\n", prefix, worst);
    std::fflush(stdout);
}

// The distinct colours a player would choose, as colour texts.
ColorTexts benchColors() {
    return {"32768", "16711935", "8388736", "0", "8421376", "255", "128", "16711680"};
}

// --- Stages: the data flow of Load_log and ApplyFilters, one stage at a time ---------------

int runStages(const QString& path, int runs) {
    MessageView view;
    view.resize(760, 640);
    view.show();
    check(QTest::qWaitForWindowExposed(&view), "the view was not exposed");
    PaintCounter paints(view.viewport());

    ViewerState state;
    state.selectedFileName = QFileInfo(path).fileName();
    state.selectedFilePath = QFile::encodeName(path);
    state.colors = benchColors();
    MemoryStream filteredText;
    FilterSlots slots;
    slots.clan = "<clan>";
    slots.say = "<say>";

    struct Stage {
        const char* name;
        std::vector<double> runs = {};
        qint64 peak = 0;
    };
    std::vector<Stage> load = {{"stage_load_read"},   {"stage_load_filtered"},
                               {"stage_load_render"}, {"stage_load_view_load"},
                               {"stage_load_paint"},  {"stage_load_total"}};
    std::vector<Stage> filter = {{"stage_filter_read"},   {"stage_filter_filter"},
                                 {"stage_filter_render"}, {"stage_filter_view_load"},
                                 {"stage_filter_paint"},  {"stage_filter_total"}};
    const qint64 baseline = procStatus("VmRSS");
    double total = 0;
    // Each stage is timed, and its peak resident size is kept beyond the start's.
    auto stage = [&](Stage& s, auto&& fn) {
        resetPeak();
        const double t = timeOnce(fn);
        s.peak = std::max(s.peak, procStatus("VmHWM") - baseline);
        s.runs.push_back(t);
        total += t;
    };

    // The steps of Load_logExecute, in its order: the view keeps the document it showed
    // until the new one is rendered.
    // As the main window does it: the view's document lets its buffer go to the read once
    // the file is open, FilteredText's to the next output, and the document is rendered
    // straight from FilteredText.
    auto emptyFilteredText = [&] {
        recycleLargeBuffer(std::move(filteredText.bytes));
        filteredText.clear();
    };
    auto read = [&] {
        recycleLargeBuffer(view.takeDocument().takeText());
        return readWholeFile(path);
    };
    auto show = [&](std::vector<Stage>& stages, std::size_t first) {
        RichDocument doc;
        stage(stages[first], [&] {
            doc = renderLogToDocument(filteredText, state.colors, state.selectedFileName);
        });
        stage(stages[first + 1], [&] {
            view.setDocument(std::move(doc));
            dropRecycledBuffer();
            returnFreedMemoryToTheSystem();
        });
        stage(stages[first + 2], [&] { paints.paintNow(); });
    };

    auto loadLog = [&] {
        total = 0;
        QByteArray bytes;
        stage(load[0], [&] { bytes = read(); });
        stage(load[1], [&] {
            emptyFilteredText();
            filteredText.assign(writtenLineList(std::move(bytes)));
        });
        show(load, 2);
        load[5].runs.push_back(total);
    };

    // ApplyFilters with Clan and Say on.
    auto applyFilters = [&] {
        total = 0;
        QByteArray bytes;
        stage(filter[0], [&] { bytes = read(); });
        stage(filter[1], [&] {
            emptyFilteredText();
            FilterResult result = filterLines(QByteArrayView(bytes), slots);
            recycleLargeBuffer(std::move(bytes));
            filteredText.assign(std::move(result.lineListBytes));
        });
        show(filter, 2);
        filter[5].runs.push_back(total);
    };

    ScrollSamples scrolling;
    for (int r = 0; r < runs; ++r) {
        applyFilters();
        loadLog();
        if (r == 0) {
            std::printf("info lines %lld paragraphs %lld filtered_bytes %lld\n",
                        static_cast<long long>(LineList::fromBytes(filteredText.bytes).size()),
                        static_cast<long long>(view.document().paragraphCount()),
                        static_cast<long long>(filteredText.bytes.size()));
        }
        measureScrolling(&view, paints, scrolling);
    }
    printScrolling("stages", scrolling);
    for (const auto* list : {&load, &filter}) {
        for (const Stage& s : *list) {
            printTime(s.name, s.runs);
            if (s.peak > 0) {
                std::printf("memory %s %lld\n", s.name, static_cast<long long>(s.peak));
            }
        }
    }
    return 0;
}

// --- Find: the find bar over the whole log ---------------------------------------------------

// A word pasted into the find bar with Ctrl+V, from the key to every match counted and the
// view painted, with the event loop running the search's slices between; the longest slice
// is the longest the window waits. Then the page keys with the word's matches marked, and
// with those of one letter, a few on every line. The bar is closed again at the end.
void measureFind(QMainWindow& window, MessageView* view, PaintCounter& paints, int runs) {
    auto* bar = window.findChild<FindBar*>(QStringLiteral("Pan_find"));
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Edit_find"));
    check(bar != nullptr && edit != nullptr, "the main window has no find bar");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    check(bar->isVisible() && edit->hasFocus(), "Ctrl+F did not open the find bar");

    // Typed in capitals, found in the log's lower case.
    auto search = [&](const QString& text, double* slowestSlice) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        while (bar->isSearching()) {
            QApplication::processEvents();
        }
        QGuiApplication::clipboard()->setText(text);
        QApplication::processEvents();
        return timeOnce([&] {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            while (bar->isSearching()) {
                const double slice = timeOnce([] { QApplication::processEvents(); });
                if (slowestSlice) {
                    *slowestSlice = std::max(*slowestSlice, slice);
                }
            }
            paints.paintNow();
        });
    };
    const QString word = QStringLiteral("ПРИВЕТ");
    std::vector<double> times;
    double slowest = 0;
    for (int r = 0; r < runs; ++r) {
        times.push_back(search(word, &slowest));
    }
    check(edit->text() == word, "the word was not pasted into the find bar");
    check(bar->matches().count() > 1000, "the word was not found in the log");
    printTime("find", times);
    std::printf("info find_matches %lld find_slice_max %.6f\n",
                static_cast<long long>(bar->matches().count()), slowest);

    ScrollSamples marked;
    for (int r = 0; r < runs; ++r) {
        measureScrolling(view, paints, marked);
    }
    printScrolling("find", marked);

    // What one letter's matches take while they are searched and kept while the bar is open,
    // beyond what the program held with the bar empty.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QApplication::processEvents();
    const qint64 empty = procStatus("VmRSS");
    resetPeak();
    search(QStringLiteral("а"), nullptr);
    std::printf("info find_letter_matches %lld\n", static_cast<long long>(bar->matches().count()));
    std::printf("memory find_letter_peak %lld\nmemory find_letter_kept %lld\n",
                static_cast<long long>(procStatus("VmHWM") - empty),
                static_cast<long long>(procStatus("VmRSS") - empty));
    ScrollSamples letters;
    for (int r = 0; r < runs; ++r) {
        measureScrolling(view, paints, letters);
    }
    printScrolling("find_letter", letters);

    QTest::keyClick(edit, Qt::Key_Escape);
    check(bar->isHidden() && window.isVisible(), "Esc in the find bar did more than close it");
}

// --- Window: the real main window and its handlers -----------------------------------------

// The main window in a program folder of its own, reading the logs of logDir in the bench's
// colours, shown and activated; moreTxt adds lines to config.ini's [txt].
std::unique_ptr<MainWindow> startWindow(ViewerState& state, const QString& appDir,
                                        const QString& logDir, QByteArrayView moreTxt) {
    QByteArray ini =
        "[Form]\r\nWinState=wsNormal\r\nWinLeft=0\r\nWinTop=0\r\n"
        "WinHeight=700\r\nWinWidth=1000\r\nPathDir_log=" +
        toCp1251(logDir) + "\r\n[txt]\r\n";
    const char* keys[] = {"color_clan", "color_privat", "color_group", "color_say",
                          "color_info", "color_system", "color_war",   "color_magic"};
    const ColorTexts colors = benchColors();
    for (int i = 0; i < kColorSlotCount; ++i) {
        ini += QByteArray(keys[i]) + '=' + colors[static_cast<std::size_t>(i)] + "\r\n";
    }
    ini += "font_name=DejaVu Sans\r\n";
    ini += moreTxt;
    writeWholeFile(appDir + QStringLiteral("/config.ini"), ini);

    MainWindowOptions options;
    options.folders = ProgramFolders::portable(appDir);
    options.notificationArea = NotificationArea::None;
    auto window = std::make_unique<MainWindow>(state, std::move(options));
    window->showAtStart();
    check(QTest::qWaitForWindowExposed(window.get()), "the main window was not exposed");
    QApplication::setActiveWindow(window.get());
    check(QTest::qWaitFor([&] { return window->firstActivationDone(); }, 1000),
          "the main window was never activated");
    return window;
}

int runWindow(const QString& path, int runs) {
    std::vector<QString> errors;
    setErrorBoxHandler([&errors](const QString&, const QString& text) { errors.push_back(text); });
    auto noErrors = [&errors] {
        if (!errors.empty()) {
            fail(QStringLiteral("the program reported: ") + errors.front());
        }
    };

    QTemporaryDir appDir;
    check(appDir.isValid(), "no temporary folder");
    const QFileInfo file(path);
    ViewerState state;
    const std::unique_ptr<MainWindow> started =
        startWindow(state, appDir.path(), file.absolutePath() + QLatin1Char('/'), {});
    MainWindow& window = *started;
    noErrors();
    // The controls, found by their object names as the tests find them.
    auto* view = window.findChild<MessageView*>(QStringLiteral("RzRichEdit1"));
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("TV_logs"));
    check(view != nullptr && tree != nullptr, "the main window has no view or file tree");
    PaintCounter paints(view->viewport());
    paints.paintNow();
    QApplication::processEvents();

    const qint64 baseline = procStatus("VmRSS");
    std::printf("memory baseline %lld\n", static_cast<long long>(baseline));

    const QList<QTreeWidgetItem*> found = tree->findItems(file.fileName(), Qt::MatchExactly);
    check(!found.isEmpty(), "the log is not in the file tree");
    QTreeWidgetItem* node = found.constFirst();

    // The peak of every path, and of the whole run.
    qint64 peak = 0;
    qint64 pathPeak = 0;
    auto measurePeak = [&](auto&& fn) {
        resetPeak();
        const double t = timeOnce(fn);
        const qint64 hwm = procStatus("VmHWM");
        peak = std::max(peak, hwm);
        pathPeak = std::max(pathPeak, hwm);
        noErrors();
        return t;
    };
    auto printPathPeak = [&](const char* name) {
        std::printf("memory peak_%s %lld\n", name, static_cast<long long>(pathPeak));
        std::printf("memory shown_%s %lld\n", name, static_cast<long long>(procStatus("VmRSS")));
        pathPeak = 0;
    };
    // What the program holds while the whole file is shown and nothing runs: the events
    // the last path left are handled first, then the resident size is read.
    qint64 rest = 0;
    auto measureRest = [&] {
        QApplication::processEvents();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        rest = std::max(rest, procStatus("VmRSS"));
    };

    // A file chosen in the tree: TV_logsChange through Load_log, then the paint; after
    // each, the page keys on the fresh document.
    std::vector<double> chosen;
    ScrollSamples wholeScrolling;
    for (int r = 0; r < runs; ++r) {
        {
            const QSignalBlocker blocker(tree);
            tree->clearSelection();
            tree->setCurrentItem(nullptr);
        }
        QApplication::processEvents();
        chosen.push_back(measurePeak([&] {
            tree->setCurrentItem(node);
            paints.paintNow();
        }));
        check(view->firstVisibleParagraph() == 0, "the view does not start at the first line");
        check(view->verticalScrollBar()->maximum() > 1000, "the scroll bar does not span the log");
        // Shown as chosen, before the page keys lay out other places of it.
        measureRest();
        measureScrolling(view, paints, wholeScrolling);
    }
    printTime("file_chosen", chosen);
    printPathPeak("file_chosen");
    std::printf("info paragraphs %lld filtered_bytes %lld\n",
                static_cast<long long>(view->document().paragraphCount()),
                static_cast<long long>(state.filteredText->bytes.size()));
    printScrolling("whole", wholeScrolling);
    measureFind(window, view, paints, runs);

    // F2 on the whole file.
    std::vector<double> f2;
    for (int r = 0; r < runs; ++r) {
        QApplication::processEvents();
        f2.push_back(measurePeak([&] {
            window.RefreshView(1);
            paints.paintNow();
        }));
    }
    printTime("f2_whole", f2);
    printPathPeak("f2_whole");
    measureRest();

    // A category action with two categories on: Clan on, then Say timed; Say off again
    // between the runs.
    window.ClanExecute();
    noErrors();
    std::vector<double> category;
    ScrollSamples filteredScrolling;
    for (int r = 0; r < runs; ++r) {
        QApplication::processEvents();
        category.push_back(measurePeak([&] {
            window.SayExecute();
            paints.paintNow();
        }));
        check(state.activeFilterCount == 2, "two categories are not on");
        measureScrolling(view, paints, filteredScrolling);
        if (r + 1 < runs) {
            window.SayExecute();
            noErrors();
        }
    }
    printTime("category_two_on", category);
    printPathPeak("category_two_on");
    std::printf("info filtered_paragraphs %lld\n",
                static_cast<long long>(view->document().paragraphCount()));
    printScrolling("filtered", filteredScrolling);

    // F2 on the filtered view.
    std::vector<double> f2Filtered;
    for (int r = 0; r < runs; ++r) {
        QApplication::processEvents();
        f2Filtered.push_back(measurePeak([&] {
            window.RefreshView(1);
            paints.paintNow();
        }));
    }
    printTime("f2_filtered", f2Filtered);
    printPathPeak("f2_filtered");

    // Filter_clear on the filtered view; both categories on again between the runs.
    std::vector<double> cleared;
    for (int r = 0; r < runs; ++r) {
        if (r > 0) {
            window.ClanExecute();
            window.SayExecute();
            noErrors();
        }
        check(state.activeFilterCount == 2, "two categories are not on");
        QApplication::processEvents();
        cleared.push_back(measurePeak([&] {
            window.Filter_clearExecute();
            paints.paintNow();
        }));
        check(state.activeFilterCount == 0, "Filter_clear left a filter on");
    }
    printTime("filter_clear", cleared);
    printPathPeak("filter_clear");
    measureRest();

    std::printf("memory peak %lld\n", static_cast<long long>(peak));
    std::printf("memory rest %lld\n", static_cast<long long>(rest));
    std::printf("memory file %lld\n", static_cast<long long>(file.size()));
    std::fflush(stdout);
    return 0;
}

// --- Follow: lines appended to the shown log ---------------------------------------------

// Another process that appends to a file as the game does: for every line the harness sends
// it, open, one write(2), close, and back goes the moment the write returned. Forked before
// it is needed; the child only reads, writes and exits.
class Appender {
public:
    explicit Appender(const QByteArray& path) {
        int lines[2] = {-1, -1};
        int times[2] = {-1, -1};
        check(::pipe(lines) == 0 && ::pipe(times) == 0, "cannot make the appender's pipes");
        pid_ = ::fork();
        check(pid_ >= 0, "cannot start the appender");
        if (pid_ == 0) {
            ::close(lines[1]);
            ::close(times[0]);
            serve(path.constData(), lines[0], times[1]);
        }
        ::close(lines[0]);
        ::close(times[1]);
        lines_ = lines[1];
        times_ = times[0];
    }
    ~Appender() {
        ::close(lines_);
        ::close(times_);
        ::waitpid(pid_, nullptr, 0);
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // The moment the other process's write of the line returned.
    double append(const QByteArray& line) {
        check(line.size() < 256, "a line too long for the appender");
        const auto size = static_cast<unsigned char>(line.size());
        check(::write(lines_, &size, 1) == 1 &&
                  ::write(lines_, line.constData(), size) == static_cast<ssize_t>(size),
              "cannot hand the line to the appender");
        double written = 0;
        check(::read(times_, &written, sizeof written) == sizeof written, "the appender failed");
        return written;
    }

private:
    [[noreturn]] static void serve(const char* path, int lines, int times) {
        char line[256];
        unsigned char size = 0;
        while (::read(lines, &size, 1) == 1) {
            ssize_t got = 0;
            while (got < size) {
                const ssize_t n = ::read(lines, line + got, size - static_cast<std::size_t>(got));
                if (n <= 0) {
                    ::_exit(1);
                }
                got += n;
            }
            const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0 || ::write(fd, line, size) != static_cast<ssize_t>(size)) {
                ::_exit(1);
            }
            timespec t{};
            ::clock_gettime(CLOCK_MONOTONIC, &t);
            ::close(fd);
            const double at = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
            if (::write(times, &at, sizeof at) != sizeof at) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int lines_ = -1;
    int times_ = -1;
};

// A copy of the log shown with Follow on and the view at its end, and one line appended at a
// time by another process, as the game writes it: timed from that process's write returning
// to the view painted with the line (through the file system's notice and the event loop),
// and from the watch's handler to the view painted (the program's own work).
int runFollow(const QString& path, int runs) {
    std::vector<QString> errors;
    setErrorBoxHandler([&errors](const QString&, const QString& text) { errors.push_back(text); });
    // The copy beside the log, on the same disk, not in a temporary folder that may be memory.
    QTemporaryDir logs(QFileInfo(path).absolutePath() + QStringLiteral("/follow-XXXXXX"));
    QTemporaryDir appDir;
    check(logs.isValid() && appDir.isValid(), "no temporary folder");
    const QString followed = logs.filePath(QFileInfo(path).fileName());
    check(QFile::copy(path, followed), "cannot copy the log");
    Appender appender(QFile::encodeName(followed));

    ViewerState state;
    const std::unique_ptr<MainWindow> window =
        startWindow(state, appDir.path(), logs.path() + QLatin1Char('/'), "follow_log=1\r\n");
    auto* view = window->findChild<MessageView*>(QStringLiteral("RzRichEdit1"));
    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("TV_logs"));
    auto* watch = window->findChild<FileWatch*>(QStringLiteral("Watch_log"));
    check(view != nullptr && tree != nullptr && watch != nullptr,
          "the main window lacks a control");
    PaintCounter paints(view->viewport());
    check(tree->topLevelItemCount() == 1, "the copy of the log is not in the file tree");
    tree->setCurrentItem(tree->topLevelItem(0));
    check(errors.empty() && watch->isWatching(), "the log is not followed");
    view->setFocus();
    sendKey(view, Qt::Key_End, Qt::ControlModifier);
    paints.paintNow();
    QApplication::processEvents();

    int appended = 0;
    auto nextLine = [&] {
        return "[" + QByteArray::number(appended++) +
               "] <say> a line the game has just written\r\n";
    };
    auto shown = [&](const QByteArray& line) { return state.filteredText->bytes.endsWith(line); };
    auto expectShown = [&](const QByteArray& line) {
        check(shown(line), "the line is not in FilteredText");
        check(view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum(),
              "the view left its end");
        check(errors.empty(), "the program reported an error");
    };

    std::vector<double> work;
    for (int r = 0; r < 4 * runs; ++r) {
        QApplication::processEvents();
        const QByteArray line = nextLine();
        appender.append(line);
        work.push_back(timeOnce([&] {
            window->followedFileChanged();
            paints.paintNow();
        }));
        expectShown(line);
    }
    std::vector<double> written;
    for (int r = 0; r < 4 * runs; ++r) {
        QApplication::processEvents();
        const QByteArray line = nextLine();
        const int before = paints.count;
        const double at = appender.append(line);
        QDeadlineTimer deadline(4 * FileWatch::kLookInterval);
        // Each turn waits for the next event (the notice, the repaint it asks for) and
        // handles it; nothing sleeps a fixed time.
        while (!(shown(line) && paints.count > before)) {
            check(!deadline.hasExpired(), "the line was not shown");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        written.push_back(monotonicSeconds() - at);
        expectShown(line);
    }
    printTime("follow_offscreen", written);
    printTime("follow_work", work);
    printTime("follow_first", {work.front()});
    std::printf("info follow_paragraphs %lld\n",
                static_cast<long long>(view->document().paragraphCount()));
    std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace brevolta

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // As the program's own main does.
    brevolta::returnLargeBlocksToTheSystem();
    brevolta::GuardedApplication app(argc, argv);
    QString file;
    QString mode = QStringLiteral("window");
    int runs = 5;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--file") && i + 1 < args.size()) {
            file = args[++i];
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--mode") && i + 1 < args.size()) {
            mode = args[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: brevolta_bench --file LOG [--runs N] [--mode window|stages|follow]\n");
            return 2;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "brevolta_bench: --file is required\n");
        return 2;
    }
    try {
        if (mode == QLatin1String("follow")) {
            return brevolta::runFollow(file, runs);
        }
        return mode == QLatin1String("stages") ? brevolta::runStages(file, runs)
                                               : brevolta::runWindow(file, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brevolta_bench: %s\n", e.what());
        return 1;
    }
}
