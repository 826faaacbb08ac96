// The main window without a mouse: every key goes to the control that has the focus (or the
// open menu), from the window's first showing on, and each command is judged by what the
// player sees after it.
#include "main_window_fixture.h"

#include "dialogs/about_dialog.h"
#include "dialogs/settings_dialog.h"
#include "logview/find_bar.h"
#include "widgets/group_bar.h"
#include "widgets/percent_splitter.h"
#include "widgets/status_pane.h"

#include <QAccessible>
#include <QClipboard>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brevolta::testing {
namespace {

// One key as a person presses it, or a text typed.
struct Stroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr;
};

Stroke typed(const char* text) {
    return {Qt::Key_unknown, Qt::NoModifier, text};
}

const QColor kRed(255, 0, 0);
const QColor kNavy(0, 0, 128);

// One line of each kind; the view shows them without their tags.
const QByteArray kMixed =
    "<clan> clan line\r\n"
    "<privat> privat line\r\n"
    "<group> group line\r\n"
    "<say> say line\r\n"
    "<war> war line\r\n"
    "ab: magic line\r\n"
    "<info> info line\r\n"
    "<system> system line\r\n"
    "<auto> auto line\r\n";

class KeyboardTest : public MainWindowTest {
public:
    // What the tables' checks look at.
    using MainWindowTest::appDir;
    using MainWindowTest::control;
    using MainWindowTest::dialogs;
    using MainWindowTest::state;
    using MainWindowTest::tree;
    using MainWindowTest::view;
    using MainWindowTest::window;

    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(otherLogs_.isValid());
        writeBytes(logPath(QStringLiteral("a.log")), kMixed);
        writeBytes(logPath(QStringLiteral("b.log")), "<war> b one\r\n");
        writeBytes(otherLogDir() + QStringLiteral("c.log"), "<say> in the other folder\r\n");
    }

    void TearDown() override {
        // The dialogs are the window's children; they go first.
        settings.reset();
        about.reset();
        MainWindowTest::TearDown();
    }

    // The program started with the log folder chosen, its dialogs made as main.cpp makes them.
    void startPlaying() {
        ASSERT_NO_FATAL_FAILURE(startWithLogDir());
        makeDialogs();
    }
    // Ended and started again with the config.ini it wrote.
    void restart() {
        settings.reset();
        about.reset();
        window.reset();
        state = ViewerState();
        ASSERT_NO_FATAL_FAILURE(start());
        makeDialogs();
    }
    void makeDialogs() {
        settings = std::make_unique<SettingsDialog>(state, *window, window.get());
        about = std::make_unique<AboutDialog>(window.get());
        window->setDialogs(settings.get(), about.get());
    }

    static void play(const std::vector<Stroke>& strokes) {
        for (const Stroke& stroke : strokes) {
            if (stroke.text != nullptr) {
                ASSERT_NO_FATAL_FAILURE(typeText(QString::fromUtf8(stroke.text)));
            } else {
                ASSERT_NO_FATAL_FAILURE(pressKey(stroke.key, stroke.modifiers));
            }
        }
    }

    GroupBarItem* filterItem(int index) const {
        return control<GroupBarGroup>("RzGroup1")->item(index);
    }
    GroupBarItem* fileItem(int index) const {
        return control<GroupBarGroup>("RzGroup2")->item(index);
    }

    // The item shows its switch on: "! <name>" in red.
    static void expectOn(GroupBarItem* item, const char* name) {
        EXPECT_EQ(item->caption(), QStringLiteral("! ") + QLatin1String(name));
        EXPECT_EQ(item->textColor(), kRed);
    }
    static void expectOff(GroupBarItem* item, const char* name) {
        EXPECT_EQ(item->caption(), QStringLiteral("  ") + QLatin1String(name));
        EXPECT_EQ(item->textColor(), kNavy);
    }

    // A second log folder, as the folder dialog gives it (no separator at the end) and as
    // the program keeps it.
    QString otherLogFolder() const { return otherLogs_.path(); }
    QString otherLogDir() const { return otherLogs_.path() + QLatin1Char('/'); }
    QString savedPath() const { return otherLogDir() + QStringLiteral("saved.log"); }

    // The view's line height where the caret is, in pixels.
    int caretLineHeight() const { return view()->cursorRect().height(); }

    // Opens the menu with F10 and chooses Программа → Выход.
    static void exitByKeys() {
        play({{Qt::Key_F10}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}});
    }

    // Closes the next modal dialog with Esc, noting which it was.
    void closeNextDialogWithEsc() {
        whenModal([this] {
            shownDialog = QApplication::activeModalWidget();
            pressKey(Qt::Key_Escape);
        });
    }
    QByteArray filtered() const { return filteredText(); }
    QStringList shown() const { return shownLines(); }

    std::unique_ptr<SettingsDialog> settings;
    std::unique_ptr<AboutDialog> about;
    // The dialog shown modally last, once closed again.
    QWidget* shownDialog = nullptr;

private:
    QTemporaryDir otherLogs_;
};

// --- From the first showing to each command -----------------------------------------------------

struct KeyPath {
    const char* name;
    std::vector<Stroke> strokes;
    std::function<void(KeyboardTest&)> expect;
    std::function<void(KeyboardTest&)> arrange = {};
};

void PrintTo(const KeyPath& path, std::ostream* os) {
    *os << path.name;
}

class KeyPathTest : public KeyboardTest, public ::testing::WithParamInterface<KeyPath> {};

TEST_P(KeyPathTest, KeysFromTheStartReachTheCommand) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    if (GetParam().arrange) {
        GetParam().arrange(*this);
    }
    ASSERT_NO_FATAL_FAILURE(play(GetParam().strokes));
    GetParam().expect(*this);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : errors[0].toStdString());
}

// Tab goes from the tab "Логи" to the tree, whose cursor is on a.log; Space chooses it, which
// puts the focus in the view; Shift+Tab from there is the group bar, whose first entry is
// "Фильтры".
const std::vector<Stroke> kChooseFirstFile = {{Qt::Key_Tab}, {Qt::Key_Space}};

std::vector<Stroke> operator+(std::vector<Stroke> a, const std::vector<Stroke>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A category switched on by Ctrl and its digit: the item turns red and the view shows its
// line alone.
KeyPath categoryKey(const char* name, Qt::Key digit, int index, const char* line) {
    return {name, kChooseFirstFile + std::vector<Stroke>{{digit, Qt::ControlModifier}},
            [name, index, line](KeyboardTest& t) {
                const KeyboardTest& self = t;
                KeyboardTest::expectOn(self.filterItem(index), name);
                EXPECT_EQ(self.shown(), QStringList{QLatin1String(line)});
                EXPECT_EQ(focusedWidget(), self.tree());
            }};
}

const KeyPath kPaths[] = {
    {"ClanFromTheGroupBar",
     kChooseFirstFile +
         std::vector<Stroke>{
             {Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Return}, {Qt::Key_Down}, {Qt::Key_Return}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOn(self.filterItem(0), "Clan");
         EXPECT_EQ(self.filtered(), QByteArray("<clan> clan line\r\n"));
         EXPECT_EQ(self.shown(), QStringList{QStringLiteral("clan line")});
         EXPECT_EQ(focusedWidget(), self.tree());
     }},
    categoryKey("Clan", Qt::Key_1, 0, "clan line"),
    categoryKey("Privat", Qt::Key_2, 1, "privat line"),
    categoryKey("Group", Qt::Key_3, 2, "group line"),
    categoryKey("Say", Qt::Key_4, 3, "say line"),
    categoryKey("War", Qt::Key_5, 4, "war line"),
    categoryKey("Magic", Qt::Key_6, 5, "ab: magic line"),
    categoryKey("Info", Qt::Key_7, 6, "info line"),
    categoryKey("System", Qt::Key_8, 7, "system line"),
    {"TwoCategoriesByKeysThenOneOffAgain",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_1, Qt::ControlModifier},
                                            {Qt::Key_5, Qt::ControlModifier},
                                            {Qt::Key_7, Qt::ControlModifier},
                                            {Qt::Key_1, Qt::ControlModifier}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOff(self.filterItem(0), "Clan");
         KeyboardTest::expectOn(self.filterItem(4), "War");
         KeyboardTest::expectOn(self.filterItem(6), "Info");
         EXPECT_EQ(self.shown(),
                   (QStringList{QStringLiteral("war line"), QStringLiteral("info line")}));
     }},
    {"CustomByItsKey",
     kChooseFirstFile +
         std::vector<Stroke>{{Qt::Key_9, Qt::ControlModifier}, typed("war"), {Qt::Key_Return}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOn(self.filterItem(8), "Custom");
         EXPECT_FALSE(self.control<QFrame>("Pan_filter_custom")->isVisible());
         EXPECT_EQ(self.filtered(), QByteArray("<war> war line\r\n"));
     }},
    {"CustomFromTheGroupBar",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_Tab, Qt::ShiftModifier},
                                            {Qt::Key_Return},
                                            {Qt::Key_End},
                                            {Qt::Key_Up},
                                            {Qt::Key_Up},
                                            {Qt::Key_Space},
                                            typed("say"),
                                            {Qt::Key_Return}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOn(self.filterItem(8), "Custom");
         EXPECT_EQ(self.filtered(), QByteArray("<say> say line\r\n"));
     }},
    {"FilterClearByItsKey",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_1, Qt::ControlModifier},
                                            {Qt::Key_4, Qt::ControlModifier},
                                            {Qt::Key_R, Qt::ControlModifier}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOff(self.filterItem(0), "Clan");
         KeyboardTest::expectOff(self.filterItem(3), "Say");
         EXPECT_EQ(self.filtered(), kMixed);
         EXPECT_EQ(self.shown().size(), 9);
         EXPECT_EQ(focusedWidget(), self.tree());
     }},
    {"FilterClearFromTheGroupBar",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_4, Qt::ControlModifier},
                                            {Qt::Key_Tab},
                                            {Qt::Key_Right},
                                            {Qt::Key_End},
                                            {Qt::Key_Up},
                                            {Qt::Key_Return}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOff(self.filterItem(3), "Say");
         EXPECT_EQ(self.filtered(), kMixed);
     }},
    {"FollowByItsKey", kChooseFirstFile + std::vector<Stroke>{{Qt::Key_L, Qt::ControlModifier}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOn(self.fileItem(2), "Follow");
         EXPECT_TRUE(self.state.followLog);
     }},
    {"FollowFromTheGroupBar",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_Tab, Qt::ShiftModifier},
                                            {Qt::Key_Down},
                                            {Qt::Key_Return},
                                            {Qt::Key_End},
                                            {Qt::Key_Up},
                                            {Qt::Key_Return}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         KeyboardTest::expectOn(self.fileItem(2), "Follow");
         EXPECT_TRUE(self.state.followLog);
     }},
    {"FindAllFromTheGroupBar",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_Tab, Qt::ShiftModifier},
                                            {Qt::Key_Down},
                                            {Qt::Key_Return},
                                            {Qt::Key_End},
                                            {Qt::Key_Return}},
     [](KeyboardTest& t) {
         EXPECT_TRUE(t.control<QWidget>("Pan_find_all")->isVisible());
         EXPECT_EQ(test_support::focusedWidget(), t.control<QWidget>("Edit_find_all"));
     }},
    {"OpenDirByItsKey",
     {{Qt::Key_O, Qt::ControlModifier}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         EXPECT_EQ(self.state.logDir, self.otherLogDir());
         ASSERT_EQ(self.tree()->topLevelItemCount(), 1);
         EXPECT_EQ(self.tree()->topLevelItem(0)->text(0), QStringLiteral("c.log"));
     },
     [](KeyboardTest& t) { t.dialogs->folders.push(t.otherLogFolder()); }},
    {"OpenDirFromTheGroupBar",
     {{Qt::Key_Tab},
      {Qt::Key_Tab},
      {Qt::Key_Down},
      {Qt::Key_Space},
      {Qt::Key_Down},
      {Qt::Key_Return}},
     [](KeyboardTest& t) { EXPECT_EQ(t.state.logDir, t.otherLogDir()); },
     [](KeyboardTest& t) { t.dialogs->folders.push(t.otherLogFolder()); }},
    {"SaveFileByCtrlS",
     kChooseFirstFile +
         std::vector<Stroke>{{Qt::Key_2, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier}},
     [](KeyboardTest& t) {
         KeyboardTest& self = t;
         ASSERT_EQ(self.dialogs->saveRequests.size(), 1u);
         EXPECT_EQ(self.dialogs->saveRequests[0].fileName, QStringLiteral("a.log"));
         EXPECT_EQ(readBytes(self.savedPath()), QByteArray("<privat> privat line\r\n"));
     },
     [](KeyboardTest& t) { t.dialogs->saveFiles.push(t.savedPath()); }},
    {"SaveFileFromTheGroupBar",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_Tab, Qt::ShiftModifier},
                                            {Qt::Key_Down},
                                            {Qt::Key_Right},
                                            {Qt::Key_Right},
                                            {Qt::Key_Down},
                                            {Qt::Key_Return}},
     [](KeyboardTest& t) { EXPECT_EQ(readBytes(t.savedPath()), kMixed); },
     [](KeyboardTest& t) { t.dialogs->saveFiles.push(t.savedPath()); }},
    {"FileColumnByItsKey",
     {{Qt::Key_Tab}, {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier}},
     [](KeyboardTest& t) {
         EXPECT_TRUE(t.control<PercentSplitter>("RzSplitter3")->isCollapsed());
         EXPECT_FALSE(t.tree()->isVisible());
         // The keys go on to a control the player sees.
         ASSERT_NE(focusedWidget(), nullptr);
         EXPECT_TRUE(focusedWidget()->isVisible()) << test_support::describe(focusedWidget());
     }},
    {"FileColumnBackByItsKey",
     kChooseFirstFile + std::vector<Stroke>{{Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier},
                                            {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier},
                                            {Qt::Key_Tab, Qt::ShiftModifier},
                                            {Qt::Key_Tab, Qt::ShiftModifier},
                                            {Qt::Key_Down}},
     [](KeyboardTest& t) {
         EXPECT_FALSE(t.control<PercentSplitter>("RzSplitter3")->isCollapsed());
         EXPECT_TRUE(t.tree()->isVisible());
         EXPECT_EQ(t.state.selectedFileName, QStringLiteral("b.log"));
     }},
    {"GroupBarByItsKey",
     {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier}},
     [](KeyboardTest& t) {
         EXPECT_TRUE(t.control<PercentSplitter>("RzSplitter1")->isCollapsed());
         EXPECT_FALSE(t.control<GroupBar>("RzGroupBar1")->isVisible());
         ASSERT_NE(focusedWidget(), nullptr);
         EXPECT_TRUE(focusedWidget()->isVisible()) << test_support::describe(focusedWidget());
     }},
    {"SettingsThroughF10",
     {{Qt::Key_F10}, {Qt::Key_Down}, {Qt::Key_Return}},
     [](KeyboardTest& t) { EXPECT_EQ(t.shownDialog, t.settings.get()); },
     [](KeyboardTest& t) { t.closeNextDialogWithEsc(); }},
    {"AboutThroughF10",
     {{Qt::Key_F10}, {Qt::Key_Right}, {Qt::Key_Down}, {Qt::Key_Return}},
     [](KeyboardTest& t) { EXPECT_EQ(t.shownDialog, t.about.get()); },
     [](KeyboardTest& t) { t.closeNextDialogWithEsc(); }},
    {"AboutThroughAlt",
     {{Qt::Key_Alt}, {Qt::Key_Right}, {Qt::Key_Down}, {Qt::Key_Return}},
     [](KeyboardTest& t) { EXPECT_EQ(t.shownDialog, t.about.get()); },
     [](KeyboardTest& t) { t.closeNextDialogWithEsc(); }},
    {"ExitThroughF10",
     {{Qt::Key_F10}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}},
     [](KeyboardTest& t) {
         EXPECT_TRUE(readBytes(t.appDir() + QStringLiteral("config.ini")).contains("[Form]"));
     }},
    {"FindThroughTheFindKeys",
     kChooseFirstFile +
         std::vector<Stroke>{{Qt::Key_F, Qt::ControlModifier}, typed("line"), {Qt::Key_Return}},
     [](KeyboardTest& t) {
         auto* bar = t.control<FindBar>("Pan_find");
         // The search runs between the window's events.
         EXPECT_TRUE(QTest::qWaitFor([bar] {
             return bar->countText().endsWith(QStringLiteral(" из 9"));
         })) << bar->countText().toStdString();
         EXPECT_EQ(t.view()->selectedText(), QStringLiteral("line"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Paths, KeyPathTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<KeyPath>& param) {
                             return std::string(param.param.name);
                         });

// The command keys reach their commands from every control that takes the focus: none of
// them keeps one of these keys for itself.
TEST_F(KeyboardTest, EveryCommandKeyWorksWhereverTheFocusIs) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    struct Place {
        const char* name;
        std::function<void()> reach;
    };
    const Place places[] = {
        {"the tree",
         [this] {
             clickFile(QStringLiteral("a.log"));
             clickFile(QStringLiteral("a.log"));
             ASSERT_EQ(focusedName(), QStringLiteral("TV_logs"));
         }},
        {"the group bar",
         [this] {
             clickFile(QStringLiteral("a.log"));
             clickFile(QStringLiteral("a.log"));
             pressKey(Qt::Key_Tab);
             ASSERT_EQ(focusedName(), QStringLiteral("RzGroupBar1"));
         }},
        {"the view",
         [this] {
             clickFile(QStringLiteral("a.log"));
             clickIntoView();
         }},
        {"the custom edit",
         [this] {
             clickFile(QStringLiteral("a.log"));
             clickItem("Custom");
             ASSERT_EQ(focusedName(), QStringLiteral("Edit_filter_custom"));
         }},
        {"the find field",
         [this] {
             clickFile(QStringLiteral("a.log"));
             pressKey(Qt::Key_F, Qt::ControlModifier);
             ASSERT_EQ(focusedName(), QStringLiteral("Edit_find"));
         }},
        {"the folder search field",
         [this] {
             clickFile(QStringLiteral("a.log"));
             pressKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_EQ(focusedName(), QStringLiteral("Edit_find_all"));
         }},
    };
    // Find_all and Custom last: they move the focus into their fields.
    const char* commands[] = {"Clan",     "Privat",    "Group",    "Say",          "War",
                              "Magic",    "Info",      "System",   "Filter_clear", "Follow",
                              "Open_dir", "Save_file", "Find_all", "Custom"};
    for (const Place& place : places) {
        for (const char* command : commands) {
            SCOPED_TRACE(std::string(command) + " in " + place.name);
            ASSERT_NO_FATAL_FAILURE(place.reach());
            QAction* act = action(command);
            const QKeySequence key = act->shortcut();
            ASSERT_EQ(key.count(), 1);
            QSignalSpy ran(act, &QAction::triggered);
            pressKey(key[0].key(), key[0].keyboardModifiers());
            EXPECT_EQ(ran.count(), 1);
        }
        // The panel opened by Custom closes with its Ok.
        pressKey(Qt::Key_Return);
    }
    EXPECT_TRUE(errors.empty());
}

// Esc in the menu bar opened from the keyboard leaves the menu; once the menu is left, Esc
// hides the program to the tray as ever.
TEST_F(KeyboardTest, EscLeavesTheMenuBarBeforeItHidesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    struct Case {
        const char* name;
        std::vector<Stroke> open;
    };
    const Case cases[] = {
        {"Alt", {{Qt::Key_Alt}}},
        {"F10", {{Qt::Key_F10}}},
        {"F10 and a move to the next menu", {{Qt::Key_F10}, {Qt::Key_Right}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play({{Qt::Key_Tab}});
        ASSERT_EQ(focusedWidget(), tree());
        play(c.open);
        EXPECT_TRUE(QApplication::activePopupWidget() != nullptr ||
                    focusedWidget() == window->menuBar())
            << "the menu bar did not open";
        // Out of the open menu, then out of the menu bar.
        for (int presses = 0; presses < 2 && (QApplication::activePopupWidget() != nullptr ||
                                              focusedWidget() == window->menuBar());
             ++presses) {
            pressKey(Qt::Key_Escape);
            ASSERT_TRUE(window->isVisible());
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(focusedWidget(), tree());
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(window->isInTray());
        ASSERT_NO_FATAL_FAILURE(restoreByTrayIcon());
        // Back at the tab "Логи" for the next case.
        control<QTabBar>("qt_tabwidget_tabbar")->setFocus();
    }
    EXPECT_TRUE(errors.empty());
}

// --- Zoom
// ------------------------------------------------------------------------------------------

// Ctrl with plus, minus and 0, from the view and from the tree, and Ctrl with the wheel over
// the view: the line grows and shrinks by the zoom's steps and comes back to its size.
TEST_F(KeyboardTest, TheViewZoomsByKeysAndByTheWheel) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    play(kChooseFirstFile);
    ASSERT_EQ(focusedWidget(), view());
    // The caret on a log line, the selection on the same line for the copy below.
    play({{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_End, Qt::ShiftModifier}});
    const int rendered = caretLineHeight();
    ASSERT_GT(rendered, 10);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    const QByteArray rtfBefore =
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf"));
    ASSERT_FALSE(rtfBefore.isEmpty());

    auto wheel = [this](int notches) {
        test_support::turnWheel(view()->viewport(), QPoint(60, 60), notches, Qt::ControlModifier);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        double scale;  // of the rendered line height
    };
    const Step steps[] = {
        {"Ctrl+plus", [] { pressKey(Qt::Key_Plus, Qt::ControlModifier); }, 1.10},
        {"Ctrl+plus again", [] { pressKey(Qt::Key_Plus, Qt::ControlModifier); }, 1.25},
        {"Ctrl+= (plus without Shift)", [] { pressKey(Qt::Key_Equal, Qt::ControlModifier); }, 1.5},
        {"Ctrl+minus", [] { pressKey(Qt::Key_Minus, Qt::ControlModifier); }, 1.25},
        {"Ctrl+0", [] { pressKey(Qt::Key_0, Qt::ControlModifier); }, 1.0},
        {"Ctrl+minus at the rendered size", [] { pressKey(Qt::Key_Minus, Qt::ControlModifier); },
         0.9},
        {"the keypad's plus",
         [] { pressKey(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); }, 1.0},
        {"Ctrl and the wheel away", [&] { wheel(1); }, 1.1},
        {"Ctrl and the wheel back by three notches", [&] { wheel(-3); }, 0.8},
        {"Ctrl+0 from the tree",
         [this] {
             play({{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Tab, Qt::ShiftModifier}});
             ASSERT_EQ(focusedWidget(), tree());
             pressKey(Qt::Key_0, Qt::ControlModifier);
             play({{Qt::Key_Tab}, {Qt::Key_Tab}});
             ASSERT_EQ(focusedWidget(), view());
         },
         1.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(step.act());
        test_support::settle();
        // A font's height does not grow exactly with its size: a pixel or two either way.
        EXPECT_NEAR(caretLineHeight(), rendered * step.scale, 2 + rendered * step.scale * 0.05);
    }

    // The document keeps its sizes: a copy at another zoom is the same RTF.
    pressKey(Qt::Key_Plus, Qt::ControlModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")),
              rtfBefore);

    // The bounds: three times the rendered size at most, half of it at least.
    for (int i = 0; i < 20; ++i) {
        pressKey(Qt::Key_Plus, Qt::ControlModifier);
    }
    EXPECT_NEAR(caretLineHeight(), rendered * 3.0, 2 + rendered * 0.15);
    for (int i = 0; i < 20; ++i) {
        wheel(-1);
    }
    EXPECT_NEAR(caretLineHeight(), rendered * 0.5, 2);
    EXPECT_TRUE(errors.empty());
}

// The zoom is written into config.ini only once the player has changed it, and read back at
// the next start.
TEST_F(KeyboardTest, TheZoomIsKeptInConfigOnlyOnceUsed) {
    const QString config = appDir() + QStringLiteral("config.ini");
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    // Ctrl+0 at the rendered size changes nothing.
    pressKey(Qt::Key_0, Qt::ControlModifier);
    exitByKeys();
    EXPECT_FALSE(readBytes(config).contains("view_zoom")) << readBytes(config).constData();

    ASSERT_NO_FATAL_FAILURE(restart());
    play(kChooseFirstFile);
    const int rendered = caretLineHeight();
    pressKey(Qt::Key_Plus, Qt::ControlModifier);
    pressKey(Qt::Key_Plus, Qt::ControlModifier);
    const int zoomed = caretLineHeight();
    EXPECT_GT(zoomed, rendered);
    exitByKeys();
    EXPECT_TRUE(readBytes(config).endsWith("font_name=Arial\r\nview_zoom=125\r\n"))
        << readBytes(config).constData();

    // The next start shows the view zoomed; back at the rendered size the key stays.
    ASSERT_NO_FATAL_FAILURE(restart());
    play(kChooseFirstFile);
    EXPECT_EQ(caretLineHeight(), zoomed);
    pressKey(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(caretLineHeight(), rendered);
    exitByKeys();
    EXPECT_TRUE(readBytes(config).endsWith("font_name=Arial\r\nview_zoom=100\r\n"))
        << readBytes(config).constData();
    EXPECT_TRUE(errors.empty());
}

// --- The desktop's font
// ----------------------------------------------------------------------------

// The controls whose size nothing fixes follow the desktop's font, also when the player
// changes it while the program runs; the others keep their fixed sizes.
TEST_F(KeyboardTest, TheMenuBarAndTheFindBarFollowTheDesktopFont) {
    const QFont desktop = QApplication::font();
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    QFont large = desktop;
    large.setPointSize(18);
    QApplication::setFont(large);
    test_support::settle();
    auto* findBar = control<FindBar>("Pan_find");
    auto* findField = control<QLineEdit>("Edit_find");
    const bool menuFollows = window->menuBar()->font().pointSize() == 18;
    const bool findFollows =
        findBar->font().pointSize() == 18 && findField->font().pointSize() == 18;

    const int treePixels = tree()->font().pixelSize();
    const int panePixels = statusPane("RzStatusPane2")->font().pixelSize();
    const int viewPixels = view()->font().pixelSize();
    QApplication::setFont(desktop);
    EXPECT_TRUE(menuFollows);
    EXPECT_TRUE(findFollows);
    EXPECT_EQ(treePixels, 11);
    EXPECT_EQ(panePixels, 11);
    EXPECT_EQ(viewPixels, 19);
}

// --- What a screen reader reads -----------------------------------------------------------------

TEST_F(KeyboardTest, AScreenReaderReadsTheControlsByName) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    auto read = [](QObject* object) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("(nothing)");
    };
    EXPECT_EQ(read(tree()), QStringLiteral("Файлы логов"));
    EXPECT_EQ(read(view()), QStringLiteral("Сообщения"));
    EXPECT_EQ(read(control<GroupBar>("RzGroupBar1")), QStringLiteral("Команды"));
    EXPECT_EQ(read(control<QLineEdit>("Edit_filter_custom")), QStringLiteral("Input text"));
    // A pane is read by what it is and what it shows.
    EXPECT_EQ(read(statusPane("RzStatusPane2")), QStringLiteral("Выбранный файл: Файл не выбран."));
    EXPECT_EQ(read(statusPane("RzStatusPane4")), QStringLiteral("Состояние: Ожидание..."));
    EXPECT_EQ(read(statusPane("RzStatusPane3")), QStringLiteral("Папка логов: ") + logDir());
    EXPECT_EQ(read(statusPane("RzStatusPane1")),
              QStringLiteral("Найдено файлов: Найдено - 2 файл\\ов"));
    EXPECT_EQ(read(statusPane("RzStatusPane5")), QStringLiteral("Подсказка"));

    play(kChooseFirstFile + std::vector<Stroke>{{Qt::Key_1, Qt::ControlModifier}});
    EXPECT_EQ(read(statusPane("RzStatusPane2")), QStringLiteral("Выбранный файл: Выбран - a.log"));
    // The items are read by their commands, the switches with their state, and their
    // tooltips and the screen reader name the key that runs them.
    QAccessibleInterface* clan = QAccessible::queryAccessibleInterface(filterItem(0));
    EXPECT_EQ(clan->text(QAccessible::Name), QStringLiteral("Clan"));
    EXPECT_TRUE(clan->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(filterItem(1))->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(filterItem(9))->state().checkable);
    for (const char* group : {"RzGroup1", "RzGroup2"}) {
        auto* items = control<GroupBarGroup>(group);
        for (int i = 0; i < items->itemCount(); ++i) {
            GroupBarItem* item = items->item(i);
            SCOPED_TRACE(item->name().toStdString());
            const QString key = item->action()->shortcut().toString(QKeySequence::NativeText);
            EXPECT_FALSE(key.isEmpty());
            EXPECT_TRUE(item->toolTip().contains(key)) << item->toolTip().toStdString();
            EXPECT_EQ(QAccessible::queryAccessibleInterface(item)->text(QAccessible::Accelerator),
                      key);
        }
    }

    // Tab into the group bar: the reader is told of the entry the keys are on.
    play({{Qt::Key_Tab}});
    ASSERT_EQ(focusedName(), QStringLiteral("RzGroupBar1"));
    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(control<GroupBar>("RzGroupBar1"));
    ASSERT_NE(bar->focusChild(), nullptr);
    EXPECT_EQ(bar->focusChild()->text(QAccessible::Name), QStringLiteral("Фильтры"));
    play({{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Down}});
    ASSERT_NE(bar->focusChild(), nullptr);
    EXPECT_EQ(bar->focusChild()->text(QAccessible::Name), QStringLiteral("Privat"));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace brevolta::testing
