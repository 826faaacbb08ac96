// The main window as a person uses it: every key goes to the control that has the focus,
// every click and wheel turn to the control under the mouse, one after the other, and the
// controls are found by their names.
#include "main_window_fixture.h"

#include "dialogs/about_dialog.h"
#include "dialogs/settings_dialog.h"
#include "widgets/group_bar.h"
#include "widgets/status_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace brevolta::testing {
namespace {

// One key as a person presses it.
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class InputTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Long enough for PageDown to move.
        QByteArray say;
        for (int i = 1; i <= 120; ++i) {
            say += "<say> line " + QByteArray::number(i) + "\r\n";
        }
        writeBytes(logPath(QStringLiteral("a.log")), say + "<clan> hello clan\r\n");
        writeBytes(logPath(QStringLiteral("b.log")), "<war> b one\r\n<clan> hello b\r\n");
    }

    // Starts with the log folder chosen, the window active as on a desktop.
    void startPlaying() { startWithLogDir(); }

    // A key where the focus is.
    static void press(const Stroke& stroke) { pressKey(stroke.key, stroke.modifiers); }

public:
    // Where a key history starts, named in the table below.
    // The view on a.log, clicked into.
    void reachView() {
        clickFile(QStringLiteral("a.log"));
        clickIntoView();
    }
    // The custom filter panel open on a.log, with the focus in its edit.
    void reachCustomEdit() {
        clickFile(QStringLiteral("a.log"));
        clickItem("Custom");
        ASSERT_EQ(focusedName(), QStringLiteral("Edit_filter_custom"));
    }
    // a.log chosen, and the tree clicked again so that it keeps the focus.
    void reachTree() {
        clickFile(QStringLiteral("a.log"));
        clickFile(QStringLiteral("a.log"));
        ASSERT_EQ(focusedName(), QStringLiteral("TV_logs"));
    }
};

// --- Esc and F2 after whatever was pressed before -------------------------------------------

struct KeyHistory {
    const char* name;
    void (InputTest::*reach)();
    std::vector<Stroke> before;
};

void PrintTo(const KeyHistory& history, std::ostream* os) {
    *os << history.name;
}

class KeyHistoryTest : public InputTest, public ::testing::WithParamInterface<KeyHistory> {
protected:
    // Reaches the history's control, then presses its keys and `last` one after another
    // through one path, as the platform delivers them; `beforeLast` runs just before the last.
    void playHistoryThen(Stroke last, const std::function<void()>& beforeLast = {}) {
        (this->*GetParam().reach)();
        std::vector<Stroke> strokes = GetParam().before;
        strokes.push_back(last);
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            if (i + 1 == strokes.size() && beforeLast) {
                beforeLast();
            }
            press(strokes[i]);
        }
    }
};

TEST_P(KeyHistoryTest, EscHidesTheProgramToTheTray) {
    startPlaying();
    bool panelOpen = false;
    QString typed;
    playHistoryThen({Qt::Key_Escape}, [&] {
        panelOpen = control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get());
        typed = control<QLineEdit>("Edit_filter_custom")->text();
    });
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isInTray());

    // Back from the tray, the custom panel is as it was, with its text.
    restoreByTrayIcon();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get()), panelOpen);
    EXPECT_EQ(control<QLineEdit>("Edit_filter_custom")->text(), typed);
    EXPECT_TRUE(errors.empty());
}

TEST_P(KeyHistoryTest, F2RebuildsTheViewExactlyOnce) {
    startPlaying();
    // With the shown file gone, every rebuild shows one error box: their count is the
    // number of times F2 was seen.
    playHistoryThen({Qt::Key_F2}, [this] {
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(QFile::remove(QFile::decodeName(state.selectedFilePath)));
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot open file \"") +
                                     QFile::decodeName(state.selectedFilePath)))
        << errors[0].toStdString();
    EXPECT_TRUE(window->isVisible());
}

const KeyHistory kHistories[] = {
    {"NothingInTheView", &InputTest::reachView, {}},
    {"ArrowsInTheView",
     &InputTest::reachView,
     {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Right}, {Qt::Key_Up}, {Qt::Key_Left}}},
    {"PageDownInTheView", &InputTest::reachView, {{Qt::Key_PageDown}, {Qt::Key_PageDown}}},
    {"CtrlCInTheView",
     &InputTest::reachView,
     {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_C, Qt::ControlModifier}}},
    {"NothingInTheCustomEdit", &InputTest::reachCustomEdit, {}},
    {"LettersInTheCustomEdit",
     &InputTest::reachCustomEdit,
     {{Qt::Key_H}, {Qt::Key_E}, {Qt::Key_L}, {Qt::Key_Backspace}, {Qt::Key_Home}}},
    {"ArrowsInTheTree", &InputTest::reachTree, {{Qt::Key_Up}, {Qt::Key_Right}, {Qt::Key_Left}}},
    // Down chooses the next file, which moves the focus to the view.
    {"DownInTheTree", &InputTest::reachTree, {{Qt::Key_Down}}},
};

INSTANTIATE_TEST_SUITE_P(AfterKeys, KeyHistoryTest, ::testing::ValuesIn(kHistories),
                         [](const ::testing::TestParamInfo<KeyHistory>& param) {
                             return std::string(param.param.name);
                         });

// --- The custom filter --------------------------------------------------------------------

TEST_F(InputTest, TypedTextAndOneEnterApplyTheCustomFilter) {
    const Stroke enters[] = {{Qt::Key_Return},
                             {Qt::Key_Return, Qt::ShiftModifier},
                             {Qt::Key_Return, Qt::ControlModifier},
                             {Qt::Key_Enter, Qt::KeypadModifier}};
    startPlaying();
    for (const Stroke& enter : enters) {
        SCOPED_TRACE(::testing::Message()
                     << "key " << enter.key << " modifiers " << enter.modifiers.toInt());
        reachCustomEdit();
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("hello"));
        press(enter);

        EXPECT_FALSE(control<QFrame>("Pan_filter_custom")->isVisibleTo(window.get()));
        EXPECT_EQ(control<GroupBarGroup>("RzGroup1")->item(8)->caption(),
                  QStringLiteral("! Custom"));
        EXPECT_EQ(filteredText(), QByteArray("<clan> hello clan\r\n"));
        EXPECT_EQ(shownLines(), QStringList{QStringLiteral("hello clan")});
        EXPECT_EQ(focusedName(), QStringLiteral("TV_logs"));

        // The next file is shown through the same text.
        clickFile(QStringLiteral("b.log"));
        EXPECT_EQ(filteredText(), QByteArray("<clan> hello b\r\n"));
        clickItem("Filter_clear");
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(InputTest, TheCustomTextHasNoLengthLimit) {
    // Longer than the 32767 characters Qt's edit takes by default; cut there, the text
    // would find the second line too.
    const QByteArray text = QByteArray(39999, 'a') + '!';
    writeBytes(logPath(QStringLiteral("long.log")),
               QByteArray(40000, 'a') + "!\r\n" + QByteArray(35000, 'a') + "\r\nshort\r\n");
    startPlaying();
    clickFile(QStringLiteral("long.log"));
    clickItem("Custom");
    // What the player copied elsewhere, pasted into the edit.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
    press({Qt::Key_V, Qt::ControlModifier});
    EXPECT_EQ(control<QLineEdit>("Edit_filter_custom")->text().size(), text.size());
    press({Qt::Key_Return});
    EXPECT_EQ(filteredText(), QByteArray(40000, 'a') + "!\r\n");
}

// --- The hidden reference page ----------------------------------------------------------------

TEST_F(InputTest, NoKeyClickOrWheelShowsTheHiddenPage) {
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    startPlaying();
    auto* pages = control<QTabWidget>("RzPageControl1");
    QTabBar* tabs = pages->tabBar();
    auto wheel = [tabs](int notches) {
        test_support::turnWheel(tabs, tabs->tabRect(0).center(), notches);
    };
    const Way ways[] = {
        {"Ctrl+Tab in the view",
         [this] {
             reachView();
             press({Qt::Key_Tab, Qt::ControlModifier});
         }},
        {"Ctrl+Shift+Tab in the view",
         [this] {
             reachView();
             press({Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier});
         }},
        {"Ctrl+Shift+Backtab in the view",
         [this] {
             reachView();
             press({Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier});
         }},
        {"Ctrl+Tab in the tree",
         [this] {
             reachTree();
             press({Qt::Key_Tab, Qt::ControlModifier});
         }},
        {"Ctrl+Shift+Tab in the custom edit",
         [this] {
             reachCustomEdit();
             press({Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier});
             press({Qt::Key_Tab, Qt::ControlModifier});
         }},
        {"the wheel over the tabs",
         [&] {
             wheel(-1);
             wheel(1);
             wheel(-3);
         }},
        {"a click where the hidden tab would be",
         [&] {
             // The bar ends with the shown tab: the click lands on the tab widget beside it.
             const QRect first = tabs->tabRect(0);
             test_support::clickAt(
                 pages, tabs->mapTo(pages, QPoint(first.right() + 30, first.center().y())));
         }},
    };
    QWidget* hiddenPage = pages->widget(1);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.act();
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_FALSE(hiddenPage->isVisible());
        EXPECT_TRUE(control<StatusPane>("RzStatusPane4")->isVisible());
        EXPECT_FALSE(control<StatusPane>("RzStatusPane5")->isVisible());
    }
    EXPECT_FALSE(pages->isTabVisible(1));
}

// --- The settings dialog ---------------------------------------------------------------------

TEST_F(InputTest, SaveWithTheShownFileGoneShowsTheErrorAndEndsTheClickCleanly) {
    startPlaying();
    SettingsDialog settings(state, *window, window.get());
    AboutDialog about(window.get());
    window->setDialogs(&settings, &about);
    clickFile(QStringLiteral("a.log"));
    ASSERT_TRUE(QFile::remove(logPath(QStringLiteral("a.log"))));

    auto* save = settings.findChild<QPushButton*>(QStringLiteral("btn_save"));
    ASSERT_NE(save, nullptr);
    // Connected after the dialog's own handler: it sees the click only if the handler's error
    // did not unwind through the signal.
    QSignalSpy clicked(save, &QPushButton::clicked);
    bool shown = false;
    whenModal([&] {
        shown = settings.isVisible();
        test_support::click(save);
    });
    chooseMenu("File1", "N1");

    EXPECT_TRUE(shown);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot open file")))
        << errors[0].toStdString();
    // The state was saved before the rebuild, and the view takes input again.
    EXPECT_EQ(state.messageFontName, QStringLiteral("Arial"));
    EXPECT_TRUE(control<MessageView>("RzRichEdit1")->isEnabled());
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace brevolta::testing
