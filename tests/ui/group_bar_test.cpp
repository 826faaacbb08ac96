/*
 * Exercises a bar of collapsible groups through real widget events: clicks and mouse moves go in,
 * and geometry, captions, colours and signals are read back. The fixture shows a host window with
 * two groups, both closed at the start of each test, and items tied to QAction objects. Tests that
 * click, paint or hover over items first open the groups through their caption bars. Signal spies
 * count what the widgets and actions emit, so a test sees reports that are missing as well as
 * surplus ones.
 */
#include "widgets/group_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <vector>

namespace brevolta {
namespace {

const QColor kNavy(0, 0, 128);

// A shown group bar with two groups: "Фильтры" with own captions (the first two with a
// hint) and "Файл" whose items show their actions' texts.
class GroupBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent: addWidget() hands the bar to host_, which deletes it along with
        // the layout.
        bar_ = new GroupBar;
        layout->addWidget(bar_);

        // The actions belong to the host window and not to a group, so they live as long as the
        // items that refer to them.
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
        // The open height is fixed, not computed from the items. 160 leaves a free strip below the
        // three items, which the mouse test needs for its point 4 pixels above the bottom edge.
        filters_->setOpenHeight(160);
        // The leading blanks make the own caption differ from the action's text "Clan", so a test
        // can tell which of the two an item shows.
        filters_->addItem(clan_, QStringLiteral("  Clan"), QStringLiteral("clan hint"));
        filters_->addItem(privat_, QStringLiteral("  Privat"), QStringLiteral("privat hint"));
        filters_->addItem(say_, QStringLiteral("  Say"));

        file_ = bar_->addGroup(QStringLiteral("Файл"));
        file_->setCaptionFont(verdana);
        file_->setFontColor(kNavy);
        file_->setOpenHeight(67);
        file_->addItem(openDir_);
        file_->addItem(saveFile_);

        // Tall enough for both groups open at once: 9 + 160 + 8 + 67 = 244 pixels of the 420.
        host_->resize(200, 420);
        host_->show();
        // moveTo() sends its moves through the window handle, so the window must be on screen
        // first. A failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    }

    // Toggles the group: a second call closes it again. The events are processed so that the
    // layout has moved the other group before a test reads positions.
    void clickCaption(GroupBarGroup* group) {
        QTest::mouseClick(group, Qt::LeftButton, {}, group->captionRect().center());
        QCoreApplication::processEvents();
    }

    // Moves the mouse as the windowing system does, so enter and leave follow.
    void moveTo(QWidget* widget, QPoint pos) {
        QTest::mouseMove(host_->windowHandle(), widget->mapTo(host_.get(), pos));
    }

    std::unique_ptr<QWidget> host_;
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
    const int closedHeight = filters_->captionRect().height();
    ASSERT_FALSE(filters_->isOpened());
    ASSERT_FALSE(file_->isOpened());
    EXPECT_EQ(filters_->height(), closedHeight);
    EXPECT_EQ(file_->height(), closedHeight);
    EXPECT_FALSE(filters_->item(0)->isVisible());

    QSignalSpy filtersSpy(filters_, &GroupBarGroup::openedChanged);
    QSignalSpy fileSpy(file_, &GroupBarGroup::openedChanged);

    struct Step {
        GroupBarGroup* clicked;
        bool filtersOpen;
        bool fileOpen;
    };
    // Each click changes one group and must leave the other as it was, tried with the other one
    // closed and open. Every group is clicked twice, hence the two openedChanged signals each at
    // the end.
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
        EXPECT_EQ(filters_->height(), step.filtersOpen ? 160 : closedHeight);
        EXPECT_EQ(file_->height(), step.fileOpen ? 67 : closedHeight);
        EXPECT_EQ(filters_->item(2)->isVisible(), step.filtersOpen);
        EXPECT_EQ(file_->item(1)->isVisible(), step.fileOpen);
        // 8 pixels above the first group and between the groups, whatever is open.
        const QPoint first = filters_->mapTo(bar_, QPoint(0, 0));
        const QPoint second = file_->mapTo(bar_, QPoint(0, 0));
        EXPECT_EQ(first.y(), 1 + 8);
        EXPECT_EQ(first.x(), 1 + 8);
        // With the first group open the second starts at 9 + 160 + 8 = 177; once the first closes,
        // it moves up to 9 + closedHeight + 8.
        EXPECT_EQ(second.y(), first.y() + filters_->height() + 8);
    }
    EXPECT_EQ(filtersSpy.count(), 2);
    EXPECT_EQ(fileSpy.count(), 2);

    // A click below the caption bar of an open group does not close it.
    clickCaption(filters_);
    // 3 pixels above the bottom edge is y = 157 of 160, far from the caption bar.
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
    // The position is relative to the item, so -20, -20 lies outside it, above and to the left.
    QTest::mouseRelease(filters_->item(0), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(clan.count(), 0);
}

TEST_F(GroupBarTest, ItemShowsItsOwnCaptionElseTheActionsTextAndFollowsIt) {
    GroupBarItem* own = filters_->item(0);
    GroupBarItem* fromAction = file_->item(0);
    EXPECT_EQ(own->caption(), QStringLiteral("  Clan"));
    EXPECT_EQ(fromAction->caption(), QStringLiteral("Open_dir"));

    // The longer text must widen the size hint too; an item that changed only its caption would
    // keep a stale width and cut the text off.
    const int widthBefore = fromAction->sizeHint().width();
    openDir_->setText(QStringLiteral("Open the log folder"));
    EXPECT_EQ(fromAction->caption(), QStringLiteral("Open the log folder"));
    EXPECT_GT(fromAction->sizeHint().width(), widthBefore);

    clan_->setText(QStringLiteral("Clan!"));
    EXPECT_EQ(own->caption(), QStringLiteral("  Clan"));
    own->setCaption(QStringLiteral("  Clan  (on)"));
    EXPECT_EQ(own->caption(), QStringLiteral("  Clan  (on)"));
    // An empty caption gives the item back to its action. The text is the current "Clan!",
    // although it was set while the own caption hid it.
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
                // Smoothed glyph edges blend with the background, so an exact match could fail.
                // For navy (0, 0, 128) a pixel passes with red and green below 48 and blue from 81
                // to 175.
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
    // Red 220 is far beyond the tolerance of 48 around navy's 0, so a hit here would mean that the
    // old colour is still drawn.
    EXPECT_FALSE(paintsIn(item, kNavy));
    EXPECT_EQ(filters_->item(1)->textColor(), kNavy);

    const QColor green(0, 128, 0);
    // The group's colour is looked up by items without one of their own, even after they were
    // added; the item set to red keeps it.
    filters_->setFontColor(green);
    EXPECT_EQ(filters_->item(1)->textColor(), green);
    EXPECT_EQ(item->textColor(), red);
}

TEST_F(GroupBarTest, MouseOverItemReportsTheItemUnderTheMouseAndNullOnLeaving) {
    clickCaption(filters_);
    // Start outside the group, so its first move is an entry.
    moveTo(bar_, QPoint(3, 3));
    // Made after the move to the start point, so the counts below begin at zero.
    QSignalSpy spy(filters_, &GroupBarGroup::mouseOverItem);
    // Needs at least one recorded signal, as last() on an empty spy is invalid; the counts are
    // therefore asserted before the item is read.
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
    // Going back to an item makes the last report a non-null one, so a null sent from the caption
    // bar would show up in the checks that follow.
    ASSERT_EQ(spy.count(), 5);
    moveTo(filters_, filters_->captionRect().center());
    moveTo(filters_, filters_->captionRect().center() + QPoint(5, 0));
    EXPECT_EQ(spy.count(), 5);
    EXPECT_EQ(lastItem(), say);

    // Leaving the group reports no item, once.
    moveTo(bar_, QPoint(3, 3));
    // The null comes even though the mouse left by way of the caption bar, where nothing was
    // reported: the last item reported was still "say".
    ASSERT_EQ(spy.count(), 6);
    EXPECT_EQ(lastItem(), nullptr);
    moveTo(bar_, QPoint(4, 4));
    EXPECT_EQ(spy.count(), 6);
}

}  // namespace
}  // namespace brevolta
