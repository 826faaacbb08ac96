/*
 * Drives a shown GroupBar with simulated mouse moves, clicks, keys and screen reader calls, and
 * checks its geometry, signals, colours and the actions it runs. The fixture builds a window with
 * a line edit above the bar and two groups that start closed, so a test that needs the items on
 * screen first opens their group with a click, a key or an accessible action. Keyboard tests start
 * with the focus on the line edit, tab into the bar and then read back which entry carries the
 * mark. The bar itself holds the focus while its captions and items only show that mark, so the
 * helpers send keys to the focus widget and collect the marks as text. One table of key sequences
 * covers the walking rules, and the appearance of the mark is judged by comparing grabbed
 * pictures.
 */
#include "widgets/group_bar.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brevolta {
namespace {

// The font colour given to both groups. Its HSL lightness is 64, halfway between its channels 0
// and 128, which makes it dark text for the contrast check on the mark.
const QColor kNavy(0, 0, 128);

// A shown group bar with two groups: "Фильтры" with own captions (the first two with a
// hint) and "Файл" whose items show their actions' texts.
class GroupBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        before_ = new QLineEdit;
        layout->addWidget(before_);
        bar_ = new GroupBar;
        layout->addWidget(bar_);

        clan_ = new QAction(QStringLiteral("Clan"), host_.get());
        privat_ = new QAction(QStringLiteral("Privat"), host_.get());
        say_ = new QAction(QStringLiteral("Say"), host_.get());
        openDir_ = new QAction(QStringLiteral("Open_dir"), host_.get());
        saveFile_ = new QAction(QStringLiteral("Save_file"), host_.get());

        filters_ = bar_->addGroup(QStringLiteral("Фильтры"));
        QFont verdana(QStringLiteral("Verdana"));
        verdana.setPixelSize(11);
        filters_->setCaptionFont(verdana);
        filters_->setFontColor(kNavy);
        filters_->setOpenHeight(160);
        // The two leading spaces belong to the caption and caption() returns them, while marked()
        // trims them, so key tests expect "Clan".
        filters_->addItem(clan_, QStringLiteral("  Clan"), QStringLiteral("clan hint"));
        filters_->addItem(privat_, QStringLiteral("  Privat"), QStringLiteral("privat hint"));
        // Added without a hint on purpose: the hover test expects an empty hint from this item.
        filters_->addItem(say_, QStringLiteral("  Say"));

        file_ = bar_->addGroup(QStringLiteral("Файл"));
        file_->setCaptionFont(verdana);
        file_->setFontColor(kNavy);
        file_->setOpenHeight(67);
        // No caption is passed for the items of this group, so they show the text of their actions
        // and change with it.
        file_->addItem(openDir_);
        file_->addItem(saveFile_);

        host_->resize(200, 420);
        host_->show();
        // The order matters: QApplication::focusWidget() reports a widget only in the active
        // window. Were the focus set before the window is active, press() could find no focus
        // widget to send its key to.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
        QApplication::setActiveWindow(host_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
        before_->setFocus();
    }

    // Keys where the focus is, as a person presses them.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The target is looked up again for each key, because a key such as Tab moves the focus
        // and the next key must go to the new widget.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
    }

    // Tab from the control before the bar.
    void tabIntoBar() {
        // A failed ASSERT only returns from this helper, not from the calling test, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE. The focus must be on before_ at this point,
        // otherwise Tab would start from somewhere else.
        ASSERT_EQ(QApplication::focusWidget(), before_);
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), bar_) << "Tab does not reach the group bar";
    }

    // What carries the keyboard's mark: "Фильтры" or "Файл" for a caption bar, the item's
    // caption for an item; several marks are joined, none is empty.
    std::string marked() const {
        // Collects from both groups, including closed ones, instead of stopping at the first mark.
        // A stale mark therefore shows up as "Фильтры+Clan" and fails a comparison with "Clan",
        // which makes each check also a check that there is exactly one mark.
        std::string out;
        auto add = [&out](const QString& text) {
            out += (out.empty() ? "" : "+") + text.trimmed().toStdString();
        };
        for (GroupBarGroup* group : {filters_, file_}) {
            if (group->isCaptionFocusMarked()) {
                add(group->caption());
            }
            for (int i = 0; i < group->itemCount(); ++i) {
                if (group->item(i)->isFocusMarked()) {
                    add(group->item(i)->caption());
                }
            }
        }
        return out;
    }

    void clickCaption(GroupBarGroup* group) {
        // The position is in the group's own coordinates, as captionRect() is. Events are
        // processed afterwards because Qt posts layout requests instead of handling them at once,
        // and callers read heights and positions right after the click.
        QTest::mouseClick(group, Qt::LeftButton, {}, group->captionRect().center());
        QCoreApplication::processEvents();
    }

    // Moves the mouse as the windowing system does, so enter and leave follow.
    void moveTo(QWidget* widget, QPoint pos) {
        // The move goes to the window and not to the widget, so the position has to be mapped into
        // the coordinates of host_, and Qt works out which child is entered or left.
        QTest::mouseMove(host_->windowHandle(), widget->mapTo(host_.get(), pos));
    }

    // Owns the whole scene: the layout makes before_ and bar_ children of this widget and the five
    // actions are created with it as parent. The raw pointers below are valid until it is
    // destroyed and must not be deleted.
    std::unique_ptr<QWidget> host_;
    // The control before the bar in the Tab order, where the focus starts.
    QLineEdit* before_ = nullptr;
    GroupBar* bar_ = nullptr;
    GroupBarGroup* filters_ = nullptr;
    GroupBarGroup* file_ = nullptr;
    QAction* clan_ = nullptr;
    QAction* privat_ = nullptr;
    QAction* say_ = nullptr;
    QAction* openDir_ = nullptr;
    QAction* saveFile_ = nullptr;
};

TEST_F(GroupBarTest, GroupsOpenAndCloseIndependentlyByTheirCaptionBars) {
    // Both groups are closed here, so the caption bar's height is also the full height a closed
    // group must have.
    const int closedHeight = filters_->captionRect().height();
    ASSERT_FALSE(filters_->isOpened());
    ASSERT_FALSE(file_->isOpened());
    EXPECT_EQ(filters_->height(), closedHeight);
    EXPECT_EQ(file_->height(), closedHeight);
    EXPECT_FALSE(filters_->item(0)->isVisible());

    QSignalSpy filtersSpy(filters_, &GroupBarGroup::openedChanged);
    QSignalSpy fileSpy(file_, &GroupBarGroup::openedChanged);

    // One click and the state expected of both groups after it. The steps build on each other, so
    // their order cannot be changed without changing the expected values.
    struct Step {
        GroupBarGroup* clicked;
        bool filtersOpen;
        bool fileOpen;
    };
    const std::vector<Step> steps = {
        {filters_, true, false},
        {file_, true, true},
        {filters_, false, true},
        {file_, false, false},
    };
    for (const Step& step : steps) {
        clickCaption(step.clicked);
        EXPECT_EQ(filters_->isOpened(), step.filtersOpen);
        EXPECT_EQ(file_->isOpened(), step.fileOpen);
        // The open height is the total height of the group, caption bar included, and not an
        // amount added to the closed height.
        EXPECT_EQ(filters_->height(), step.filtersOpen ? 160 : closedHeight);
        EXPECT_EQ(file_->height(), step.fileOpen ? 67 : closedHeight);
        EXPECT_EQ(filters_->item(2)->isVisible(), step.filtersOpen);
        EXPECT_EQ(file_->item(1)->isVisible(), step.fileOpen);
        // 8 pixels above the first group and between the groups, whatever is open.
        const QPoint first = filters_->mapTo(bar_, QPoint(0, 0));
        const QPoint second = file_->mapTo(bar_, QPoint(0, 0));
        EXPECT_EQ(first.y(), 1 + 8);
        EXPECT_EQ(first.x(), 1 + 8);
        // With the first group open its top is at 9 and its height 160, so the second group must
        // start at 9 + 160 + 8 = 177. Closing the first group has to pull the second one up again.
        EXPECT_EQ(second.y(), first.y() + filters_->height() + 8);
    }
    // Each group was clicked twice, once to open and once to close. A count above 2 would mean
    // that a group also signals when its neighbour changes.
    EXPECT_EQ(filtersSpy.count(), 2);
    EXPECT_EQ(fileSpy.count(), 2);

    // A click below the caption bar of an open group does not close it.
    clickCaption(filters_);
    // The open group is 160 pixels high, so this click lands at y = 157, near its bottom edge.
    QTest::mouseClick(filters_, Qt::LeftButton, {}, QPoint(5, filters_->height() - 3));
    EXPECT_TRUE(filters_->isOpened());
}

TEST_F(GroupBarTest, ClickOnAnItemRunsItsActionOnly) {
    clickCaption(filters_);
    clickCaption(file_);
    QSignalSpy clan(clan_, &QAction::triggered);
    QSignalSpy privat(privat_, &QAction::triggered);
    QSignalSpy openDir(openDir_, &QAction::triggered);

    QTest::mouseClick(filters_->item(1), Qt::LeftButton);
    EXPECT_EQ(privat.count(), 1);
    EXPECT_EQ(clan.count(), 0);
    QTest::mouseClick(file_->item(0), Qt::LeftButton);
    EXPECT_EQ(openDir.count(), 1);
    // The right button runs nothing.
    QTest::mouseClick(filters_->item(0), Qt::RightButton);
    EXPECT_EQ(clan.count(), 0);
    // A press that leaves the item before its release is no click.
    QTest::mousePress(filters_->item(0), Qt::LeftButton);
    // The point is relative to the item, so (-20, -20) lies above and to the left of it. The press
    // alone must not run the action.
    QTest::mouseRelease(filters_->item(0), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(clan.count(), 0);
}

TEST_F(GroupBarTest, ItemShowsItsOwnCaptionElseTheActionsTextAndFollowsIt) {
    GroupBarItem* own = filters_->item(0);
    GroupBarItem* fromAction = file_->item(0);
    EXPECT_EQ(own->caption(), QStringLiteral("  Clan"));
    EXPECT_EQ(fromAction->caption(), QStringLiteral("Open_dir"));

    // The width is remembered before the text changes, to show that the size hint is worked out
    // again for the longer text and not only the caption replaced.
    const int widthBefore = fromAction->sizeHint().width();
    openDir_->setText(QStringLiteral("Open the log folder"));
    EXPECT_EQ(fromAction->caption(), QStringLiteral("Open the log folder"));
    EXPECT_GT(fromAction->sizeHint().width(), widthBefore);

    // Changing the action's text must not touch an item that has its own caption, yet the new text
    // is kept: it appears below as soon as the own caption is cleared.
    clan_->setText(QStringLiteral("Clan!"));
    EXPECT_EQ(own->caption(), QStringLiteral("  Clan"));
    own->setCaption(QStringLiteral("  Clan  (on)"));
    EXPECT_EQ(own->caption(), QStringLiteral("  Clan  (on)"));
    own->setCaption(QString());
    EXPECT_EQ(own->caption(), QStringLiteral("Clan!"));
}

TEST_F(GroupBarTest, ItemTextColourDefaultsToTheGroupsFontColour) {
    clickCaption(filters_);
    GroupBarItem* item = filters_->item(0);
    EXPECT_EQ(item->textColor(), kNavy);

    // The colour drawn is the colour set: the text's strongest pixels come close to it.
    auto paintsIn = [](QWidget* widget, const QColor& color) {
        const QImage image = widget->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Smoothed text rarely contains the exact colour, so each channel may be off by up
                // to 47. That still separates the colours used here: black misses navy by 128 in
                // blue, and red (220, 0, 0) misses it by 220 in red.
                if (std::abs(p.red() - color.red()) < 48 &&
                    std::abs(p.green() - color.green()) < 48 &&
                    std::abs(p.blue() - color.blue()) < 48) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(paintsIn(item, kNavy));

    const QColor red(220, 0, 0);
    item->setTextColor(red);
    EXPECT_EQ(item->textColor(), red);
    EXPECT_TRUE(paintsIn(item, red));
    // A navy pixel left over would mean that only part of the item was drawn in its own colour.
    EXPECT_FALSE(paintsIn(item, kNavy));
    EXPECT_EQ(filters_->item(1)->textColor(), kNavy);

    const QColor green(0, 128, 0);
    // The group's colour is looked up by items without a colour of their own even after they were
    // added, so item 1 turns green while the first item keeps its red.
    filters_->setFontColor(green);
    EXPECT_EQ(filters_->item(1)->textColor(), green);
    EXPECT_EQ(item->textColor(), red);
}

TEST_F(GroupBarTest, MouseOverItemReportsTheItemUnderTheMouseAndNullOnLeaving) {
    clickCaption(filters_);
    // Start outside the group, so its first move is an entry.
    moveTo(bar_, QPoint(3, 3));
    // Created after the mouse was parked in the margin outside the group, so the counts below
    // start from zero with the first entry.
    QSignalSpy spy(filters_, &GroupBarGroup::mouseOverItem);
    // Reads the argument of the newest signal. It may be called only once something has been
    // recorded, which is why the first count is an ASSERT.
    auto lastItem = [&] { return spy.last().at(0).value<GroupBarItem*>(); };

    GroupBarItem* clan = filters_->item(0);
    GroupBarItem* say = filters_->item(2);

    moveTo(clan, QPoint(10, clan->height() / 2));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastItem(), clan);
    EXPECT_EQ(lastItem()->hint(), QStringLiteral("clan hint"));

    // Every move reports, the same item again included.
    moveTo(clan, QPoint(14, clan->height() / 2));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(lastItem(), clan);

    moveTo(say, QPoint(10, say->height() / 2));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(lastItem(), say);
    EXPECT_TRUE(lastItem()->hint().isEmpty());

    // Below the items, still inside the group: no item.
    moveTo(filters_, QPoint(20, filters_->height() - 4));
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(lastItem(), nullptr);

    // Over the caption bar nothing is reported, whatever was reported before.
    moveTo(say, QPoint(10, say->height() / 2));
    ASSERT_EQ(spy.count(), 5);
    // These two moves must leave both the count and the last reported item alone. The caption bar
    // does not report null, so a listener still has the "Say" item until the mouse leaves the
    // group or moves on within its body.
    moveTo(filters_, filters_->captionRect().center());
    moveTo(filters_, filters_->captionRect().center() + QPoint(5, 0));
    EXPECT_EQ(spy.count(), 5);
    EXPECT_EQ(lastItem(), say);

    // Leaving the group reports no item, once.
    moveTo(bar_, QPoint(3, 3));
    ASSERT_EQ(spy.count(), 6);
    EXPECT_EQ(lastItem(), nullptr);
    // Still outside the group, so a second move there must not repeat the null report.
    moveTo(bar_, QPoint(4, 4));
    EXPECT_EQ(spy.count(), 6);
}

// --- The keyboard -------------------------------------------------------------------------------

struct KeyWalk {
    // Also becomes part of the test's name, so it must be unique and made of ASCII letters and
    // digits only.
    const char* name;
    std::vector<Qt::Key> keys;  // after Tab into the bar
    std::string marked;         // what carries the mark after them
    bool filtersOpen;
    bool fileOpen;
    // Texts in the order the actions ran, with repeats: pressing Space twice on "Privat" gives two
    // entries.
    std::vector<std::string> triggered;  // the actions run, by their text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyWalk. Without it a failing walk would be printed as raw bytes.
void PrintTo(const KeyWalk& walk, std::ostream* os) {
    *os << walk.name;
}

// Reuses the fixture's scene and helpers for the table of walks. The tests written for
// GroupBarTest are not run again for this class.
class GroupBarKeysTest : public GroupBarTest, public ::testing::WithParamInterface<KeyWalk> {};

TEST_P(GroupBarKeysTest, KeysMoveTheMarkAndRunTheItems) {
    const KeyWalk& walk = GetParam();
    std::vector<std::string> triggered;
    for (QAction* action : {clan_, privat_, say_, openDir_, saveFile_}) {
        // All five actions are watched, so running a wrong one fails as well. The list is a local
        // captured by reference, so the actions may be triggered only while this test body runs.
        QObject::connect(action, &QAction::triggered, host_.get(), [&triggered, action] {
            triggered.push_back(action->text().toStdString());
        });
    }
    ASSERT_NO_FATAL_FAILURE(tabIntoBar());
    // The first caption bar is current when the bar first takes the focus.
    EXPECT_EQ(marked(), "Фильтры");
    for (const Qt::Key key : walk.keys) {
        press(key);
    }
    EXPECT_EQ(marked(), walk.marked);
    EXPECT_EQ(filters_->isOpened(), walk.filtersOpen);
    EXPECT_EQ(file_->isOpened(), walk.fileOpen);
    EXPECT_EQ(triggered, walk.triggered);
    // Walking and running items must not move the focus into an item, since only the bar handles
    // the next key.
    EXPECT_EQ(QApplication::focusWidget(), bar_);
}

// The walk goes through a caption, then its items if the group is open, then the next caption. In
// the longest row, Return opens the first group, two Downs reach "Privat", two Ups return to the
// caption and Space closes the group. The next Down therefore skips the hidden items to "Файл",
// Return opens it, Down reaches "Open_dir" and the last Return runs it.
const KeyWalk kWalks[] = {
    {"DownGoesFromCaptionToCaptionOfClosedGroups", {Qt::Key_Down}, "Файл", false, false, {}},
    {"UpAtTheTopStays", {Qt::Key_Up, Qt::Key_Up}, "Фильтры", false, false, {}},
    {"DownAtTheBottomStays", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "Файл", false, false, {}},
    {"EnterOpensTheGroup", {Qt::Key_Return}, "Фильтры", true, false, {}},
    {"SpaceOpensAndClosesTheGroup", {Qt::Key_Space, Qt::Key_Space}, "Фильтры", false, false, {}},
    {"KeypadEnterOpensTheGroup", {Qt::Key_Enter}, "Фильтры", true, false, {}},
    {"DownEntersAnOpenGroup",
     {Qt::Key_Return, Qt::Key_Down, Qt::Key_Down},
     "Privat",
     true,
     false,
     {}},
    {"DownLeavesAnOpenGroupForTheNextCaption",
     {Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
     "Файл",
     true,
     false,
     {}},
    {"EnterRunsTheItem",
     {Qt::Key_Return, Qt::Key_Down, Qt::Key_Return},
     "Clan",
     true,
     false,
     {"Clan"}},
    {"SpaceRunsTheItem",
     {Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Space},
     "Privat",
     true,
     false,
     {"Privat", "Privat"}},
    {"EndGoesToTheLastItemOfTheLastOpenGroup",
     {Qt::Key_Down, Qt::Key_Return, Qt::Key_Home, Qt::Key_End},
     "Save_file",
     false,
     true,
     {}},
    {"EndGoesToTheLastCaptionWhenItsGroupIsClosed",
     {Qt::Key_Return, Qt::Key_End},
     "Файл",
     true,
     false,
     {}},
    {"HomeGoesToTheFirstCaption",
     {Qt::Key_Return, Qt::Key_End, Qt::Key_Up, Qt::Key_Home},
     "Фильтры",
     true,
     false,
     {}},
    {"UpFromAGroupGoesToTheLastItemAboveIt",
     {Qt::Key_Return, Qt::Key_End, Qt::Key_Up},
     "Say",
     true,
     false,
     {}},
    {"RightOpensThenEnters", {Qt::Key_Right, Qt::Key_Right}, "Clan", true, false, {}},
    {"LeftGoesToTheCaptionThenCloses",
     {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left},
     "Фильтры",
     false,
     false,
     {}},
    {"ClosingTheGroupOfTheCurrentItemMarksItsCaption",
     {Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Space,
      Qt::Key_Down, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return},
     "Open_dir",
     false,
     true,
     {"Open_dir"}},
    {"OtherKeysChangeNothing",
     {Qt::Key_Return, Qt::Key_Down, Qt::Key_A, Qt::Key_PageDown, Qt::Key_F2},
     "Clan",
     true,
     false,
     {}},
};

// Each row becomes a test of its own with a fresh fixture, so no walk depends on what an earlier
// one left open.
INSTANTIATE_TEST_SUITE_P(Walks, GroupBarKeysTest, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<KeyWalk>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(GroupBarTest, TabLeavesTheBarAndTheMarkGoesWithTheFocus) {
    ASSERT_NO_FATAL_FAILURE(tabIntoBar());
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    EXPECT_EQ(marked(), "Clan");
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), bar_);
    EXPECT_EQ(marked(), "");
    // Back with Shift+Tab the same item is current again.
    before_->setFocus();
    // Entering the bar again continues at the entry that was current when the focus left. Only the
    // first entry into the bar starts at the first caption.
    press(Qt::Key_Tab);
    EXPECT_EQ(marked(), "Clan");
    // A click on an item runs it and leaves the focus where it was.
    before_->setFocus();
    QSignalSpy say(say_, &QAction::triggered);
    // The focus is on before_ and must stay there, so that clicking an item does not interrupt
    // typing in another control.
    QTest::mouseClick(filters_->item(2), Qt::LeftButton);
    EXPECT_EQ(say.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), before_);
}

TEST_F(GroupBarTest, AGroupClosedByTheMouseTakesTheMarkToItsCaption) {
    ASSERT_NO_FATAL_FAILURE(tabIntoBar());
    press(Qt::Key_Return);
    press(Qt::Key_End);
    // With only the first group open, End goes to the closed "Файл" caption and Up from there to
    // the last item above it, "Say".
    press(Qt::Key_Up);
    ASSERT_EQ(marked(), "Say");
    clickCaption(filters_);
    EXPECT_EQ(marked(), "Фильтры");
    // Shows that the current entry itself moved and not just its mark: from the caption of a
    // closed group the next entry down is the other caption.
    press(Qt::Key_Down);
    EXPECT_EQ(marked(), "Файл");
}

TEST_F(GroupBarTest, ItemsAddedLaterAreWalkedAndRunToo) {
    // A local action, so it is destroyed at the end of the body, before the fixture takes down the
    // group with the item made for it.
    QAction extra(QStringLiteral("Найти во всех логах"));
    QSignalSpy ran(&extra, &QAction::triggered);
    file_->addItem(&extra);
    // 20 pixels more than the 67 of the fixture, for the third item.
    file_->setOpenHeight(87);
    ASSERT_NO_FATAL_FAILURE(tabIntoBar());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    press(Qt::Key_End);
    EXPECT_EQ(marked(), "Найти во всех логах");
    press(Qt::Key_Return);
    EXPECT_EQ(ran.count(), 1);
    // A hidden item is stepped over.
    file_->item(1)->hide();
    // The current entry is the third item and the second is now hidden, so a single Up must land
    // on the first.
    press(Qt::Key_Up);
    EXPECT_EQ(marked(), "Open_dir");
}

TEST_F(GroupBarTest, TheCurrentEntryIsScrolledIntoSight) {
    // The window is 120 pixels high while the first group opens to 400, so the second caption
    // starts at about 9 + 400 + 8 = 417, far out of sight unless the bar scrolls.
    host_->resize(200, 120);
    filters_->setOpenHeight(400);
    ASSERT_NO_FATAL_FAILURE(tabIntoBar());
    press(Qt::Key_Return);
    press(Qt::Key_End);
    ASSERT_EQ(marked(), "Файл");
    QCoreApplication::processEvents();
    // Caption and bar are both mapped into the coordinates of host_, so that one rectangle can be
    // tested for lying wholly inside the other.
    const QRect caption(file_->mapTo(host_.get(), file_->captionRect().topLeft()),
                        file_->captionRect().size());
    EXPECT_TRUE(QRect(bar_->mapTo(host_.get(), QPoint(0, 0)), bar_->size()).contains(caption))
        << "the caption bar at " << caption.y() << " is out of the bar's sight";
    press(Qt::Key_Home);
    QCoreApplication::processEvents();
    // mapTo() includes the scroll offset, so a negative y would mean that the top of the first
    // group is still cut off.
    EXPECT_GE(filters_->mapTo(bar_, QPoint(0, 0)).y(), 0);
}

// The mark stands out by a clear difference of lightness wherever it is drawn, in a light
// theme and a dark one: against the caption bar's light gradient and the group's body.
TEST_F(GroupBarTest, TheMarkIsPlainlyVisibleInALightAndADarkTheme) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    // A highlight colour this light hardly differs from a light background, so a mark that merely
    // used the palette's highlight could not pass the thresholds below.
    QPalette paleHighlight = QApplication::palette();
    paleHighlight.setColor(QPalette::Highlight, QColor(200, 220, 255));
    const std::pair<const char*, QPalette> themes[] = {
        {"light", QApplication::palette()}, {"dark", dark}, {"pale selection", paleHighlight}};

    // The largest difference of lightness between the two pictures, and where pixels differ
    // by at least `clear`, how many they are.
    struct Difference {
        int largest = 0;
        int clearPixels = 0;
    };
    // Compares only the area both pictures share. Lightness runs from 0 to 255 and leaves hue
    // aside, so a mark that differs in hue alone does not count as visible.
    auto compare = [](const QImage& a, const QImage& b, int clear) {
        Difference d;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                const int diff =
                    std::abs(a.pixelColor(x, y).lightness() - b.pixelColor(x, y).lightness());
                d.largest = std::max(d.largest, diff);
                d.clearPixels += diff >= clear ? 1 : 0;
            }
        }
        return d;
    };
    for (const auto& [name, palette] : themes) {
        SCOPED_TRACE(name);
        host_->setPalette(palette);
        // The focus has to leave the bar before the reference pictures are taken, or they would
        // already contain the mark and the differences would vanish.
        before_->setFocus();
        clickCaption(filters_);
        ASSERT_TRUE(filters_->isOpened());
        GroupBarItem* clan = filters_->item(0);
        const QImage plainCaption = filters_->grab(filters_->captionRect()).toImage();
        const QImage plainItem = clan->grab().toImage();

        ASSERT_NO_FATAL_FAILURE(tabIntoBar());
        // The bar remembers its current entry from the round before, so Home makes each theme
        // start at the first caption.
        press(Qt::Key_Home);
        ASSERT_EQ(marked(), "Фильтры");
        const Difference caption =
            compare(filters_->grab(filters_->captionRect()).toImage(), plainCaption, 60);
        EXPECT_GE(caption.largest, 80);
        // A frame all round the caption bar, not a speck.
        EXPECT_GE(caption.clearPixels, filters_->captionRect().width());

        press(Qt::Key_Down);
        ASSERT_EQ(marked(), "Clan");
        const QImage markedItem = clan->grab().toImage();
        const Difference item = compare(markedItem, plainItem, 60);
        EXPECT_GE(item.largest, 80);
        EXPECT_GE(item.clearPixels, clan->width());
        // The caption's text stays readable on the mark: its darkest pixel is far from the
        // mark's fill, taken in the middle of the right half, where no text is.
        int darkest = 255;
        for (int y = 0; y < markedItem.height(); ++y) {
            for (int x = 0; x < markedItem.width() / 2; ++x) {
                // Only the left half is searched, where the caption's text is.
                darkest = std::min(darkest, markedItem.pixelColor(x, y).lightness());
            }
        }
        const int fill =
            markedItem.pixelColor(markedItem.width() * 3 / 4, markedItem.height() / 2).lightness();
        // If navy text with its lightness of 64 is the darkest thing found, the fill must be at
        // least 164, so a dark mark behind dark text fails in each of the themes.
        EXPECT_GE(fill - darkest, 100);

        // Gone with the focus.
        before_->setFocus();
        // A threshold of 1 and a largest difference of 0 demand the same lightness in each pixel
        // as before the mark was drawn.
        EXPECT_EQ(compare(clan->grab().toImage(), plainItem, 1).largest, 0);
        // A click toggles the group, so it must be closed again here, or the click at the start of
        // the next round would close it instead of opening it.
        clickCaption(filters_);
    }
}

// --- What a screen reader reads --------------------------------------------------------------

TEST_F(GroupBarTest, AScreenReaderReadsTheEntriesTheirStateAndTheFocusedOne) {
    clan_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    filters_->item(0)->setCheckable(true);
    // Qt keeps and owns the interfaces it returns, so they are not deleted here. They read the
    // widget's present state at each call, which is why the same pointer can be asked again after
    // a change.
    auto read = [](QObject* object) { return QAccessible::queryAccessibleInterface(object); };

    QAccessibleInterface* clan = read(filters_->item(0));
    ASSERT_NE(clan, nullptr);
    EXPECT_EQ(clan->text(QAccessible::Name), QStringLiteral("Clan"));
    EXPECT_EQ(clan->role(), QAccessible::Button);
    EXPECT_TRUE(clan->state().checkable);
    EXPECT_FALSE(clan->state().checked);
    EXPECT_EQ(clan->text(QAccessible::Accelerator), QStringLiteral("Ctrl+1"));
    // The tooltip a player reads under the mouse names the key too.
    EXPECT_EQ(filters_->item(0)->toolTip(), QStringLiteral("Clan (Ctrl+1)"));
    EXPECT_TRUE(filters_->item(1)->toolTip().isEmpty());
    // A caption may carry decoration such as "! " for the eye. The spoken name must stay "Clan",
    // so it cannot simply be the caption.
    filters_->item(0)->setCaption(QStringLiteral("! Clan"));
    filters_->item(0)->setChecked(true);
    EXPECT_EQ(clan->text(QAccessible::Name), QStringLiteral("Clan"));
    EXPECT_TRUE(clan->state().checked);
    EXPECT_FALSE(read(filters_->item(1))->state().checkable);
    EXPECT_EQ(read(file_->item(1))->text(QAccessible::Name), QStringLiteral("Save_file"));

    QAccessibleInterface* filters = read(filters_);
    EXPECT_EQ(filters->text(QAccessible::Name), QStringLiteral("Фильтры"));
    EXPECT_TRUE(filters->state().collapsed);
    EXPECT_FALSE(filters->state().expanded);
    // The screen reader's own way to open the group.
    QAccessibleActionInterface* toggle = filters->actionInterface();
    ASSERT_NE(toggle, nullptr);
    // Opens the group with neither mouse nor focus, so the accessible action must work while the
    // keyboard is elsewhere. The state read afterwards has to follow.
    toggle->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(filters_->isOpened());
    EXPECT_TRUE(filters->state().expanded);

    QSignalSpy privat(privat_, &QAction::triggered);
    QAccessibleActionInterface* pressItem = read(filters_->item(1))->actionInterface();
    ASSERT_NE(pressItem, nullptr);
    pressItem->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(privat.count(), 1);

    // The bar's focus child is the entry the keys made current.
    QAccessibleInterface* bar = read(bar_);
    // The focus widget is the bar, so a screen reader learns the current entry only through
    // focusChild(), which has to change with each key although the focus does not.
    ASSERT_NO_FATAL_FAILURE(tabIntoBar());
    ASSERT_NE(bar->focusChild(), nullptr);
    EXPECT_EQ(bar->focusChild()->text(QAccessible::Name), QStringLiteral("Фильтры"));
    EXPECT_TRUE(bar->focusChild()->state().focused);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_NE(bar->focusChild(), nullptr);
    EXPECT_EQ(bar->focusChild()->text(QAccessible::Name), QStringLiteral("Privat"));
    EXPECT_TRUE(bar->focusChild()->state().focused);
    // After two Downs the current entry is "Privat", so the item passed on the way must no longer
    // report itself as focused.
    EXPECT_FALSE(clan->state().focused);
}

}  // namespace
}  // namespace brevolta
