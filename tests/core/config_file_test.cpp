#include "core/app/config_file.h"

#include "core/base/app_error.h"
#include "core/io/file_io.h"
#include "core/io/profile_ini.h"

#include "support/system_faults.h"
#include "support/without_root_rights.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace brevolta {
namespace {

using test_support::WithoutRootRights;
using Calls = std::vector<std::string>;

const char* nameOf(WindowShowState s) {
    switch (s) {
        case WindowShowState::Normal:
            return "normal";
        case WindowShowState::Maximized:
            return "maximized";
        case WindowShowState::Minimized:
            return "minimized";
    }
    return "?";
}

const char* nameOf(SplitterId id) {
    return id == SplitterId::Logs ? "Logs" : "EditLogs";
}

// The main window as loading and saving see it: records every change in order; the resize
// handler stores the client size into the layout, as FormResize does.
class FakeHost : public LayoutHost {
public:
    explicit FakeHost(ViewerState& state) : state_(state) {}

    WindowShowState windowShowState() const override { return show; }
    void setWindowShowState(WindowShowState s) override {
        show = s;
        record(std::string("state ") + nameOf(s));
    }
    bool windowPositionKnown() const override { return positionKnown; }
    int windowLeft() const override { return left; }
    int windowTop() const override { return top; }
    void setWindowLeft(int v) override {
        left = v;
        record("left " + std::to_string(v));
    }
    void setWindowTop(int v) override {
        top = v;
        record("top " + std::to_string(v));
    }
    void setClientHeight(int v) override {
        clientHeight = v;
        record("client height " + std::to_string(v));
    }
    void setClientWidth(int v) override {
        clientWidth = v;
        record("client width " + std::to_string(v));
    }
    void raiseResize() override {
        state_.winLayout.winHeight = clientHeight;
        state_.winLayout.winWidth = clientWidth;
        record("resize");
    }
    void collapseSplitter(SplitterId id) override {
        collapsed[index(id)] = true;
        percent[index(id)] = 0;
        record(std::string("collapse ") + nameOf(id));
    }
    bool splitterCollapsed(SplitterId id) const override { return collapsed[index(id)]; }
    void setSplitterPercent(SplitterId id, int p) override {
        percent[index(id)] = p;
        record(std::string("percent ") + nameOf(id) + " " + std::to_string(p));
    }
    int splitterPercent(SplitterId id) const override { return percent[index(id)]; }

    static std::size_t index(SplitterId id) { return id == SplitterId::Logs ? 0 : 1; }

    // The window as the form creates it, before the configuration is applied.
    WindowShowState show = WindowShowState::Normal;
    int left = 120;
    int top = 80;
    int clientHeight = 480;
    int clientWidth = 640;
    bool collapsed[2] = {false, false};
    int percent[2] = {20, 42};
    bool positionKnown = true;
    Calls calls;

private:
    void record(std::string call) { calls.push_back(std::move(call)); }

    ViewerState& state_;
};

const QByteArray kFirstExitFile =
    "[Form]\r\n"
    "WinLeft=5\r\n"
    "WinTop=272\r\n"
    "WinHeight=669\r\n"
    "WinWidth=891\r\n"
    "WinState=wsNormal\r\n"
    "Pan_logs_View=0\r\n"
    "Pan_edit_logs_View=0\r\n"
    "Pan_logs_percent=14\r\n"
    "Pan_edit_logs_percent=49\r\n"
    "PathDir_log=\r\n"
    "[txt]\r\n"
    "color_clan=0\r\n"
    "color_privat=0\r\n"
    "color_group=0\r\n"
    "color_say=0\r\n"
    "color_info=0\r\n"
    "color_system=0\r\n"
    "color_war=0\r\n"
    "color_magic=0\r\n"
    "font_name=Arial\r\n";

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        state_.appDir = dir_.path() + QLatin1Char('/');
        ini_.setPath(state_.appDir + QLatin1String(kConfigFileName));
        state_.filteredText = std::make_unique<MemoryStream>();
        state_.renderedRtf = std::make_unique<MemoryStream>();
    }

    void put(const QByteArray& bytes) const {
        QFile f(ini_.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray contents() const {
        QFile f(ini_.path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void load() { loadSettings(state_, ini_, host_); }
    void save() { saveSettings(state_, ini_, host_); }
    bool streamsReleased() const { return !state_.filteredText && !state_.renderedRtf; }

    QTemporaryDir dir_;
    ViewerState state_;
    ProfileIni ini_;
    FakeHost host_{state_};
};

TEST_F(ConfigFile, FirstStartAppliesTheDefaultsAndTheFirstExitWritesEveryKey) {
    state_.activeFilterCount = 3;
    load();
    EXPECT_EQ(host_.calls,
              (Calls{"state normal", "left 5", "top 272", "client height 669", "client width 891",
                     "resize", "percent Logs 14", "percent EditLogs 49"}));
    EXPECT_EQ(state_.activeFilterCount, 0);
    EXPECT_EQ(state_.winLayout.winState, "wsNormal");
    EXPECT_EQ(state_.winLayout.winLeft, 5);
    EXPECT_EQ(state_.winLayout.winTop, 272);
    EXPECT_EQ(state_.winLayout.winHeight, 669);
    EXPECT_EQ(state_.winLayout.winWidth, 891);
    EXPECT_FALSE(state_.winLayout.panLogsClosed);
    EXPECT_FALSE(state_.winLayout.panEditLogsClosed);
    EXPECT_TRUE(state_.logDir.isEmpty());
    for (const QByteArray& color : state_.colors) {
        EXPECT_EQ(color, "0");
    }
    EXPECT_EQ(state_.messageFontName, QStringLiteral("Arial"));
    EXPECT_FALSE(QFile::exists(ini_.path()));

    save();
    EXPECT_EQ(contents(), kFirstExitFile);
    EXPECT_TRUE(streamsReleased());
}

TEST_F(ConfigFile, ResizeHandlerDecidesTheStoredClientSize) {
    // The window may not get the size asked for; what FormResize saw is what is kept.
    class ClampingHost : public FakeHost {
    public:
        using FakeHost::FakeHost;
        void setClientHeight(int v) override { FakeHost::setClientHeight(std::min(v, 500)); }
    };
    ClampingHost host(state_);
    loadSettings(state_, ini_, host);
    EXPECT_EQ(state_.winLayout.winHeight, 500);
    saveSettings(state_, ini_, host);
    EXPECT_EQ(ini_.readInteger("Form", "WinHeight", 0), 500);
}

TEST_F(ConfigFile, SavedSettingsComeBack) {
    state_.logDir = QString::fromUtf8("/home/игрок/Журналы чата/");
    state_.color(ColorSlot::Clan) = "255";
    state_.color(ColorSlot::Magic) = "16711680";
    // A colour text that is not a number goes back unchanged; converting it fails elsewhere.
    state_.color(ColorSlot::War) = "red";
    state_.messageFontName = QString::fromUtf8("Шрифт Mono");
    state_.winLayout.winHeight = 700;
    state_.winLayout.winWidth = 1000;
    host_.left = -4;
    host_.top = 33;
    host_.percent[0] = 25;
    host_.percent[1] = 37;
    save();
    EXPECT_TRUE(contents().contains("PathDir_log=/home/\xe8\xe3\xf0\xee\xea/"));

    ViewerState next;
    FakeHost host(next);
    loadSettings(next, ini_, host);
    EXPECT_EQ(next.logDir, state_.logDir);
    EXPECT_EQ(next.colors, state_.colors);
    EXPECT_EQ(next.messageFontName, state_.messageFontName);
    EXPECT_EQ(host.calls,
              (Calls{"state normal", "left -4", "top 33", "client height 700", "client width 1000",
                     "resize", "percent Logs 25", "percent EditLogs 37"}));
}

TEST_F(ConfigFile, MaximizedWindowKeepsTheStoredGeometry) {
    const QByteArray file =
        "[Form]\r\nWinState=wsMaximized\r\nWinLeft=40\r\nWinTop=50\r\nWinHeight=600\r\n"
        "WinWidth=800\r\n";
    put(file);
    load();
    EXPECT_EQ(host_.calls, (Calls{"state maximized", "percent Logs 14", "percent EditLogs 49"}));
    EXPECT_EQ(state_.winLayout.winState, "wsMaximized");
    EXPECT_EQ(state_.winLayout.winLeft, 0);
    EXPECT_EQ(state_.winLayout.winHeight, 0);

    host_.left = 0;
    host_.top = 0;
    save();
    const QByteArray after = contents();
    EXPECT_TRUE(after.startsWith(file)) << after.toStdString();
    EXPECT_EQ(ini_.readString("Form", "WinState", ""), "wsMaximized");
}

TEST_F(ConfigFile, WindowStateTexts) {
    struct Case {
        QByteArray stored;
        Calls calls;
    };
    const Case cases[] = {
        {"wsMinimized", {"state minimized", "percent Logs 14", "percent EditLogs 49"}},
        // Only the exact spelling counts; other texts leave the form's own window.
        {"wsnormal", {"percent Logs 14", "percent EditLogs 49"}},
        {"WSMAXIMIZED", {"percent Logs 14", "percent EditLogs 49"}},
        {"", {"percent Logs 14", "percent EditLogs 49"}},
        {" wsNormal ",
         {"state normal", "left 7", "top 272", "client height 669", "client width 891", "resize",
          "percent Logs 14", "percent EditLogs 49"}},
    };
    for (const Case& c : cases) {
        put("[Form]\r\nWinState=" + c.stored + "\r\nWinLeft=7\r\n");
        ViewerState state;
        FakeHost host(state);
        loadSettings(state, ini_, host);
        EXPECT_EQ(host.calls, c.calls) << c.stored.toStdString();
    }
}

TEST_F(ConfigFile, OtherStateTextWithANormalWindowWritesTheCurrentGeometry) {
    put("[Form]\r\nWinState=wsnormal\r\nWinLeft=7\r\n");
    load();
    EXPECT_EQ(state_.winLayout.winState, "wsnormal");
    // The form's own size, reported by its resize handler at showing.
    host_.raiseResize();
    save();
    EXPECT_EQ(state_.winLayout.winState, "wsNormal");
    EXPECT_EQ(ini_.readString("Form", "WinState", ""), "wsNormal");
    EXPECT_EQ(ini_.readInteger("Form", "WinLeft", 0), 120);
    EXPECT_EQ(ini_.readInteger("Form", "WinTop", 0), 80);
    EXPECT_EQ(ini_.readInteger("Form", "WinHeight", 0), 480);
    EXPECT_EQ(ini_.readInteger("Form", "WinWidth", 0), 640);
}

// On Wayland the window's position is the compositor's and is never told: the size is
// written, the position keys keep what the file had (and a file without them gets none).
TEST_F(ConfigFile, AnUnknownPositionIsNotWritten) {
    for (const QByteArray& before :
         {QByteArray("[Form]\r\nWinLeft=40\r\nWinTop=50\r\nWinHeight=600\r\nWinWidth=800\r\n"),
          QByteArray()}) {
        SCOPED_TRACE(before.toStdString());
        put(before);
        ViewerState state;
        FakeHost host(state);
        loadSettings(state, ini_, host);
        host.positionKnown = false;
        host.left = -3;
        host.top = -30;
        host.clientHeight = 500;
        host.clientWidth = 700;
        host.raiseResize();
        saveSettings(state, ini_, host);
        EXPECT_EQ(ini_.hasKey("Form", "WinLeft"), !before.isEmpty());
        EXPECT_EQ(ini_.readInteger("Form", "WinLeft", 0), before.isEmpty() ? 0 : 40);
        EXPECT_EQ(ini_.readInteger("Form", "WinTop", 0), before.isEmpty() ? 0 : 50);
        EXPECT_EQ(ini_.readInteger("Form", "WinHeight", 0), 500);
        EXPECT_EQ(ini_.readInteger("Form", "WinWidth", 0), 700);
        EXPECT_EQ(ini_.readString("Form", "WinState", ""), "wsNormal");
    }
}

TEST_F(ConfigFile, MinimizedAtExitKeepsTheGeometryKeys) {
    put("[Form]\r\nWinState=wsMinimized\r\nWinLeft=9\r\nWinTop=8\r\nWinHeight=7\r\n"
        "WinWidth=6\r\n");
    load();
    host_.left = 300;
    save();
    EXPECT_TRUE(
        contents().startsWith("[Form]\r\nWinState=wsMinimized\r\nWinLeft=9\r\nWinTop=8\r\n"
                              "WinHeight=7\r\nWinWidth=6\r\n"));
}

TEST_F(ConfigFile, IntegerKeysReadHexadecimalAndFallBackToTheDefault) {
    struct Case {
        QByteArray value;
        int left;
    };
    const Case cases[] = {{"0x20", 32}, {"0X20", 32}, {"abc", 5}, {"", 5}, {"-3", -3}};
    for (const Case& c : cases) {
        put("[Form]\r\nWinLeft=" + c.value + "\r\nPan_logs_percent=0x1A\r\n");
        ViewerState state;
        FakeHost host(state);
        loadSettings(state, ini_, host);
        EXPECT_EQ(state.winLayout.winLeft, c.left) << c.value.toStdString();
        EXPECT_EQ(host.left, c.left);
        EXPECT_EQ(host.percent[0], 26);
    }
}

TEST_F(ConfigFile, ClosedPanesCollapseBeforeTheirShareIsSet) {
    put("[Form]\r\nWinState=x\r\nPan_logs_View=2\r\nPan_edit_logs_View=1\r\n"
        "Pan_logs_percent=0\r\nPan_edit_logs_percent=0\r\n");
    load();
    EXPECT_TRUE(state_.winLayout.panLogsClosed);
    EXPECT_TRUE(state_.winLayout.panEditLogsClosed);
    EXPECT_EQ(host_.calls, (Calls{"collapse Logs", "collapse EditLogs", "percent Logs 0",
                                  "percent EditLogs 0"}));
}

TEST_F(ConfigFile, CollapsedPaneAtExitWritesOneAndShareZero) {
    load();
    host_.collapseSplitter(SplitterId::Logs);
    save();
    EXPECT_EQ(ini_.readString("Form", "Pan_logs_View", ""), "1");
    EXPECT_EQ(ini_.readString("Form", "Pan_logs_percent", ""), "0");
    EXPECT_EQ(ini_.readString("Form", "Pan_edit_logs_View", ""), "0");
    EXPECT_EQ(ini_.readString("Form", "Pan_edit_logs_percent", ""), "49");
}

TEST_F(ConfigFile, SavingKeepsEverythingElseOfTheFile) {
    put("; Brevolta settings\n"
        "[Other]\n"
        "Keep=me\n"
        "\n"
        "[form]\n"
        "winstate = wsNormal\n"
        "WinLeft=11\n"
        "Foreign=1\n"
        "; about txt\n"
        "[txt]\n"
        "color_say=123\n"
        "extra\n");
    load();
    EXPECT_EQ(state_.winLayout.winLeft, 11);
    EXPECT_EQ(state_.color(ColorSlot::Say), "123");
    host_.left = 12;
    save();
    EXPECT_EQ(contents(),
              "; Brevolta settings\n"
              "[Other]\n"
              "Keep=me\n"
              "\n"
              "[form]\n"
              "winstate=wsNormal\n"
              "WinLeft=12\n"
              "Foreign=1\n"
              "WinTop=272\r\n"
              "WinHeight=669\r\n"
              "WinWidth=891\r\n"
              "Pan_logs_View=0\r\n"
              "Pan_edit_logs_View=0\r\n"
              "Pan_logs_percent=14\r\n"
              "Pan_edit_logs_percent=49\r\n"
              "PathDir_log=\r\n"
              "; about txt\n"
              "[txt]\n"
              "color_say=123\n"
              "extra\n"
              "color_clan=0\r\n"
              "color_privat=0\r\n"
              "color_group=0\r\n"
              "color_info=0\r\n"
              "color_system=0\r\n"
              "color_war=0\r\n"
              "color_magic=0\r\n"
              "font_name=Arial\r\n");
}

// follow_log: read from [txt], and written after font_name only once it has been switched on,
// in this run or an earlier one; a file that never had it stays as it was.
TEST_F(ConfigFile, FollowLogIsKeptOnceSwitchedOn) {
    struct Case {
        const char* stored;      // the follow_log line at the end of the file at start
        bool switchedOnThisRun;  // the player switches it on, then maybe off again
        bool onAtExit;
        bool readOn;          // what loading gave
        const char* written;  // the follow_log line after the exit; empty: none
    };
    const Case cases[] = {
        {"", false, false, false, ""},
        {"", true, true, false, "follow_log=1\r\n"},
        {"", true, false, false, "follow_log=0\r\n"},
        {"follow_log=1\r\n", false, true, true, "follow_log=1\r\n"},
        {"follow_log=1\r\n", false, false, true, "follow_log=0\r\n"},
        {"follow_log = 0x2\r\n", false, true, true, "follow_log=1\r\n"},
        {"follow_log=on\r\n", false, false, false, "follow_log=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        put(kFirstExitFile + c.stored);
        state_ = ViewerState();
        state_.filteredText = std::make_unique<MemoryStream>();
        state_.renderedRtf = std::make_unique<MemoryStream>();
        load();
        EXPECT_EQ(state_.followLog, c.readOn);
        if (c.switchedOnThisRun) {
            state_.followLogStored = true;
        }
        state_.followLog = c.onAtExit;
        save();
        EXPECT_EQ(contents(), kFirstExitFile + c.written);
    }
}

// view_zoom: read from [txt] within the view's bounds, and written last, after follow_log,
// only once the player has changed it, in this run or an earlier one.
TEST_F(ConfigFile, ViewZoomIsKeptOnceChanged) {
    struct Case {
        const char* stored;   // the lines at the end of the file at start
        int read;             // the zoom loading gave
        int changedTo;        // what the player set in this run; 0: never changed
        const char* written;  // the lines after font_name after the exit
    };
    const Case cases[] = {
        {"", 100, 0, ""},
        {"", 100, 125, "view_zoom=125\r\n"},
        // Back at 100 it is still the player's choice.
        {"", 100, 100, "view_zoom=100\r\n"},
        {"view_zoom=150\r\n", 150, 0, "view_zoom=150\r\n"},
        {"view_zoom = 0x50\r\n", 80, 0, "view_zoom=80\r\n"},
        {"view_zoom=900\r\n", 300, 0, "view_zoom=300\r\n"},
        {"view_zoom=-4\r\n", 50, 0, "view_zoom=50\r\n"},
        {"view_zoom=big\r\n", 100, 0, "view_zoom=100\r\n"},
        {"follow_log=1\r\n", 100, 67, "follow_log=1\r\nview_zoom=67\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        put(kFirstExitFile + c.stored);
        state_ = ViewerState();
        state_.filteredText = std::make_unique<MemoryStream>();
        state_.renderedRtf = std::make_unique<MemoryStream>();
        load();
        EXPECT_EQ(state_.viewZoom, c.read);
        if (c.changedTo != 0) {
            state_.viewZoom = c.changedTo;
            state_.viewZoomStored = true;
        }
        save();
        EXPECT_EQ(contents(), kFirstExitFile + c.written);
    }
}

TEST_F(ConfigFile, FailedSaveKeepsTheStreams) {
    // Fails even for root: a folder where the file should be, or no folder at all.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QLatin1String(kConfigFileName)));
    load();
    try {
        save();
        ADD_FAILURE() << "save into a folder";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to %1").arg(ini_.path()));
    }
    EXPECT_TRUE(state_.filteredText && state_.renderedRtf);

    ini_.setPath(dir_.filePath(QStringLiteral("gone/config.ini")));
    EXPECT_THROW(save(), AppError);
    EXPECT_TRUE(state_.filteredText && state_.renderedRtf);
}

TEST_F(ConfigFile, ReadOnlyConfigKeepsTheStreams) {
    put("[Form]\r\n");
    // Root saves as "nobody": the folder is open to everyone, the file read-only (on Windows:
    // the read-only attribute, which refuses everyone by itself).
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ini_.path()).constData(), 0444), 0);
    load();
    {
        const WithoutRootRights rights;
        ASSERT_TRUE(rights.inEffect() || !test_support::kHasPosixRights);
        EXPECT_THROW(save(), AppError);
    }
    EXPECT_FALSE(streamsReleased());
    EXPECT_EQ(contents(), "[Form]\r\n");
}

// Lets a number of writes through, each with half of its bytes, then fails every later one.
int writesLeft = 0;
std::int64_t failAfterSomeWrites(int fd, const char* data, std::int64_t size, os::Error& error) {
    if (writesLeft <= 0) {
        error = ENOSPC;
        return -1;
    }
    --writesLeft;
    return test_support::SystemFaults::system().write(fd, data, std::max<std::int64_t>(size / 2, 1),
                                                      error);
}

// A large config.ini made every key of the exit rewrite and flush the whole file: the save is
// one rewrite, so its cost is one read and one flush of the file whatever its size.
TEST_F(ConfigFile, TheSaveRewritesTheFileOnce) {
    const QByteArray before = "[Form]\r\nWinLeft=1\r\n[other]\r\n" + QByteArray(4096, ';') +
                              "\r\n[txt]\r\nfont_name=Tahoma\r\n";
    put(before);
    load();
    int syncs = 0;
    {
        test_support::SystemFaults faults;
        faults.onSync = [&syncs](int fd) {
            ++syncs;
            return test_support::SystemFaults::system().sync(fd);
        };
        save();
    }
    EXPECT_EQ(syncs, 1) << "each write reached the disk on its own";
    // The bytes the writes one by one give: each key in its place, the others kept.
    EXPECT_EQ(contents(),
              "[Form]\r\nWinLeft=1\r\nWinTop=272\r\nWinHeight=669\r\nWinWidth=891\r\n"
              "WinState=wsNormal\r\nPan_logs_View=0\r\nPan_edit_logs_View=0\r\n"
              "Pan_logs_percent=14\r\nPan_edit_logs_percent=49\r\nPathDir_log=\r\n[other]\r\n" +
                  QByteArray(4096, ';') +
                  "\r\n[txt]\r\nfont_name=Tahoma\r\ncolor_clan=0\r\ncolor_privat=0\r\n"
                  "color_group=0\r\ncolor_say=0\r\ncolor_info=0\r\ncolor_system=0\r\n"
                  "color_war=0\r\ncolor_magic=0\r\n");
    EXPECT_TRUE(streamsReleased());
}

// A failure anywhere in the save (the first byte, part-way, the flush) leaves the file as it
// was, never some keys of this run beside some of the last; the streams stay and no other
// file is left beside it.
TEST_F(ConfigFile, AFailedSaveLeavesTheFileAsItWas) {
    const QByteArray before = "[Form]\r\nWinLeft=77\r\nPathDir_log=C:\\old\\\r\n[txt]\r\n";
    for (const int allowed : {0, 1, 3, 1000}) {
        SCOPED_TRACE(allowed);
        put(before);
        state_ = ViewerState();
        state_.filteredText = std::make_unique<MemoryStream>();
        state_.renderedRtf = std::make_unique<MemoryStream>();
        load();
        state_.logDir = QStringLiteral("/new/");
        {
            test_support::SystemFaults faults;
            writesLeft = allowed;
            faults.onWrite = &failAfterSomeWrites;
            if (allowed == 1000) {
                // Every write goes through; the flush fails.
                faults.onSync = [](int) { return os::Error{EIO}; };
            }
            EXPECT_THROW(save(), AppError);
        }
        EXPECT_EQ(contents(), before);
        EXPECT_FALSE(streamsReleased());
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QLatin1String(kConfigFileName)});
    }
}

}  // namespace
}  // namespace brevolta
