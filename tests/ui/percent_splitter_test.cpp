/*
 * Drives a real, shown splitter with synthetic mouse events and checks bar position, rounded
 * percentage, pane size and signals after each action. The fixture keeps one splitter in
 * splitter_, which the helpers read, so a test has to create it before calling them. Expected
 * positions are pixels out of the extent, mostly round numbers so that a share can be checked by
 * eye. Two kinds of memory are told apart: the exact pixel where a drag ended, and the whole
 * percentage that takes over once the size changes.
 */
#include "widgets/percent_splitter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace brevolta {
namespace {

// A shown splitter whose extent (size less half the 7-pixel bar, i.e. 3) is a round number.
class PercentSplitterTest : public ::testing::Test {
protected:
    // Limits and design share are set before show(), so the first layout already has them. A
    // second call destroys the previous splitter, which leaves earlier returned references
    // dangling; the loops therefore take a new reference, and build their spies, inside each pass.
    PercentSplitter& make(Qt::Orientation orientation, int minPercent, int maxPercent, int extent,
                          int designPercent) {
        splitter_ = std::make_unique<PercentSplitter>(orientation);
        splitter_->setFirstWidget(new QWidget);
        splitter_->setSecondWidget(new QWidget);
        splitter_->setLimits(minPercent, maxPercent);
        splitter_->setDesignPercent(designPercent);
        show(orientation, extent);
        return *splitter_;
    }

    // Returns void because the fatal assertion below needs it. A failure there leaves only this
    // helper, and the calling test carries on. The fixed 400-pixel height also sets the length of
    // a horizontal splitter's bar, on which the hot-spot numbers depend.
    void show(Qt::Orientation orientation, int extent) {
        if (orientation == Qt::Horizontal) {
            splitter_->resize(extent + 3, 400);
        } else {
            splitter_->resize(300, extent + 3);
        }
        splitter_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splitter_.get()));
    }

    // A point on the bar at offset `along` from its start, clear of the hot spot.
    QPoint onBar(int along = 10) const {
        // A bar narrower than it is tall belongs to a horizontal splitter, so the orientation is
        // read from the geometry. The added 3 is the middle of the 7-pixel thickness.
        const QRect bar = splitter_->barRect();
        return bar.width() < bar.height() ? QPoint(bar.left() + 3, along)
                                          : QPoint(along, bar.top() + 3);
    }

    // Keeps the coordinate along the bar and replaces the other one. The 3 matches the grab offset
    // in onBar(), so position is where the bar's start goes: for 250 the mouse goes to 253.
    QPoint shifted(QPoint p, int position) const {
        const QRect bar = splitter_->barRect();
        if (bar.width() < bar.height()) {
            return {position + 3, p.y()};
        }
        return {p.x(), position + 3};
    }

    // Drags the bar so that its start would land on `position`.
    void dragTo(int position) {
        const QPoint from = onBar();
        QTest::mousePress(splitter_.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(splitter_.get(), shifted(from, position));
        QTest::mouseRelease(splitter_.get(), Qt::LeftButton, {}, shifted(from, position));
    }

    void clickHotSpot() {
        QTest::mouseClick(splitter_.get(), Qt::LeftButton, {}, splitter_->hotSpotRect().center());
    }

    // Measures the pane that wraps the first widget, so that widget must have been set. Visibility
    // is checked first because a hidden widget keeps its last size, which would otherwise be
    // reported for a collapsed pane.
    int firstPaneExtent() const {
        const QWidget* pane = splitter_->firstWidget()->parentWidget();
        if (!pane->isVisible()) {
            return 0;
        }
        return splitter_->barRect().width() < splitter_->barRect().height() ? pane->width()
                                                                            : pane->height();
    }

    std::unique_ptr<PercentSplitter> splitter_;
};

TEST_F(PercentSplitterTest, DragStaysWithinTheLimitsAndRoundsTheShare) {
    struct Case {
        Qt::Orientation orientation;
        int minPercent, maxPercent, extent;
        int target;    // where the mouse takes the bar
        int position;  // where it lands
        int percent;
    };
    const std::vector<Case> cases = {
        {Qt::Horizontal, 12, 30, 1000, 250, 250, 25},
        {Qt::Horizontal, 12, 30, 1000, 50, 120, 12},  // not under the minimum
        {Qt::Horizontal, 12, 30, 1000, -40, 120, 12},
        {Qt::Horizontal, 12, 30, 1000, 900, 300, 30},  // not above the maximum
        {Qt::Horizontal, 12, 30, 800, 130, 130, 16},   // 16.25 %
        {Qt::Horizontal, 12, 30, 800, 132, 132, 17},   // 16.5 % rounds up
        {Qt::Horizontal, 12, 30, 800, 94, 96, 12},
        {Qt::Vertical, 35, 50, 800, 350, 350, 44},  // 43.75 %
        {Qt::Vertical, 35, 50, 800, 100, 280, 35},
        {Qt::Vertical, 35, 50, 800, 790, 400, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extent " << c.extent << " target " << c.target);
        // The design share starts the bar at 21 % or 42 %. No case ends on its starting share, so
        // each drag has to emit percentChanged exactly once.
        PercentSplitter& s = make(c.orientation, c.minPercent, c.maxPercent, c.extent,
                                  (c.minPercent + c.maxPercent) / 2);
        QSignalSpy percentSpy(&s, &PercentSplitter::percentChanged);
        const int before = s.barPosition();

        const QPoint from = onBar();
        QTest::mousePress(&s, Qt::LeftButton, {}, from);
        QTest::mouseMove(&s, shifted(from, c.target));
        // While dragging only the outline moves, itself within the limits.
        const auto* outline = s.findChild<QWidget*>(QStringLiteral("dragOutline"));
        // Fatal, since the following lines dereference the pointer.
        ASSERT_NE(outline, nullptr);
        EXPECT_TRUE(outline->isVisible());
        EXPECT_EQ(c.orientation == Qt::Horizontal ? outline->x() : outline->y(), c.position);
        EXPECT_EQ(s.barPosition(), before);
        EXPECT_EQ(firstPaneExtent(), before);

        QTest::mouseRelease(&s, Qt::LeftButton, {}, shifted(from, c.target));
        EXPECT_FALSE(outline->isVisible());
        EXPECT_EQ(s.barPosition(), c.position);
        EXPECT_EQ(firstPaneExtent(), c.position);
        EXPECT_EQ(s.percent(), c.percent);
        // Fatal as well: at(0) needs a recorded emission.
        ASSERT_EQ(percentSpy.count(), 1);
        EXPECT_EQ(percentSpy.at(0).at(0).toInt(), c.percent);
    }
}

// The click lands 10 pixels along the bar, outside the hot spot, so it is a drag of zero length.
// On the collapsed bar it must neither reopen the pane nor pull the bar up to the 12 % minimum.
TEST_F(PercentSplitterTest, PressAndReleaseWithoutMovingChangesNothing) {
    PercentSplitter& s = make(Qt::Horizontal, 12, 30, 1000, 20);
    QTest::mouseClick(&s, Qt::LeftButton, {}, onBar());
    EXPECT_EQ(s.barPosition(), 200);
    s.collapse();
    QTest::mouseClick(&s, Qt::LeftButton, {}, onBar());
    EXPECT_TRUE(s.isCollapsed());
    EXPECT_EQ(s.barPosition(), 0);
}

TEST_F(PercentSplitterTest, ResizeKeepsTheShare) {
    PercentSplitter& s = make(Qt::Horizontal, 12, 30, 1000, 20);
    // 253 of 1000 is 25.3 %, reported as 25. The resizes then follow the whole percentage: 600
    // gives 150, not 152, and returning to 1000 gives 250, not 253. An extent of 803 gives 200.75,
    // rounded to 201.
    dragTo(253);
    ASSERT_EQ(s.percent(), 25);
    struct Step {
        int extent, position;
    };
    for (const Step step : {Step{600, 150}, Step{400, 100}, Step{803, 201}, Step{1000, 250}}) {
        s.resize(step.extent + 3, s.height());
        EXPECT_EQ(s.barPosition(), step.position) << step.extent;
        EXPECT_EQ(firstPaneExtent(), step.position);
        EXPECT_EQ(s.percent(), 25);
    }
}

TEST_F(PercentSplitterTest, SetPercentMovesIntoTheLimits) {
    PercentSplitter& s = make(Qt::Horizontal, 12, 30, 800, 20);
    struct Case {
        int set, position, percent;
    };
    // Zero and negative values are raised to the 12 % minimum, 96 of 800, and don't collapse an
    // open pane.
    const std::vector<Case> cases = {
        {14, 112, 14}, {12, 96, 12},  {5, 96, 12},   {0, 96, 12},
        {-5, 96, 12},  {30, 240, 30}, {31, 240, 30}, {100, 240, 30},
    };
    for (const Case& c : cases) {
        s.setPercent(c.set);
        EXPECT_EQ(s.barPosition(), c.position) << c.set;
        EXPECT_EQ(s.percent(), c.percent) << c.set;
        EXPECT_FALSE(s.isCollapsed());
    }
}

TEST_F(PercentSplitterTest, SetPercentBeforeTheFirstLayoutAppliesOnceSized) {
    splitter_ = std::make_unique<PercentSplitter>(Qt::Horizontal);
    splitter_->setLimits(12, 30);
    splitter_->setDesignPercent(20);
    // Set while no size has been given yet, the share must survive until show() and win over the
    // design share, which would put the bar at 200.
    splitter_->setPercent(14);
    show(Qt::Horizontal, 1000);
    EXPECT_EQ(splitter_->barPosition(), 140);
    EXPECT_EQ(splitter_->percent(), 14);
}

TEST_F(PercentSplitterTest, HotSpotCollapsesAndRestoresTheSamePosition) {
    PercentSplitter& s = make(Qt::Horizontal, 12, 30, 1000, 20);
    // 137 is 13.7 %, reported as 14. Reopening from the percentage would give 140, so landing on
    // 137 again proves that the pixel position was remembered.
    dragTo(137);
    ASSERT_EQ(s.barPosition(), 137);
    QSignalSpy collapsedSpy(&s, &PercentSplitter::collapsedChanged);

    // The hot spot is the middle 40 % of the bar.
    const QRect spot = s.hotSpotRect();
    // The bar is 400 long: 40 % is 160, and centring leaves 120 above it.
    EXPECT_EQ(spot.height(), 160);
    EXPECT_EQ(spot.top(), 120);
    EXPECT_EQ(spot.left(), 137);

    clickHotSpot();
    EXPECT_TRUE(s.isCollapsed());
    EXPECT_EQ(s.barPosition(), 0);
    EXPECT_EQ(s.percent(), 0);
    EXPECT_EQ(firstPaneExtent(), 0);
    // With the bar at 0, the second pane begins right after its 7 pixels.
    EXPECT_EQ(s.secondWidget()->parentWidget()->x(), 7);

    clickHotSpot();
    EXPECT_FALSE(s.isCollapsed());
    EXPECT_EQ(s.barPosition(), 137);
    EXPECT_EQ(s.percent(), 14);
    EXPECT_EQ(firstPaneExtent(), 137);

    ASSERT_EQ(collapsedSpy.count(), 2);
    EXPECT_TRUE(collapsedSpy.at(0).at(0).toBool());
    EXPECT_FALSE(collapsedSpy.at(1).at(0).toBool());
}

TEST_F(PercentSplitterTest, CollapsedPaneReopensAtItsShareOfTheNewSize) {
    PercentSplitter& s = make(Qt::Horizontal, 12, 30, 1000, 20);
    dragTo(250);
    clickHotSpot();
    // The new extent is 600, so the remembered 25 % reopens at 150 and the old 250 pixels no
    // longer count.
    s.resize(603, s.height());
    EXPECT_EQ(s.percent(), 0);
    EXPECT_EQ(s.barPosition(), 0);
    clickHotSpot();
    EXPECT_EQ(s.barPosition(), 150);
    EXPECT_EQ(s.percent(), 25);
}

TEST_F(PercentSplitterTest, CollapsedFromTheStartReopensAtTheDesignShare) {
    // Start-up order: design share, the saved collapsed flag, then the saved share.
    struct Case {
        int savedPercent, reopenPosition, reopenPercent;
    };
    // A share of 0, which is what percent() reports while collapsed, leaves the design share in
    // place instead of being raised to the minimum. 90 is limited to 30 %.
    for (const Case c : {Case{0, 200, 20}, Case{25, 250, 25}, Case{90, 300, 30}}) {
        SCOPED_TRACE(c.savedPercent);
        splitter_ = std::make_unique<PercentSplitter>(Qt::Horizontal);
        splitter_->setFirstWidget(new QWidget);
        splitter_->setLimits(12, 30);
        splitter_->setDesignPercent(20);
        splitter_->collapse();
        // Setting a share on a collapsed splitter only changes where it will reopen; the pane
        // stays closed.
        splitter_->setPercent(c.savedPercent);
        show(Qt::Horizontal, 1000);

        EXPECT_TRUE(splitter_->isCollapsed());
        EXPECT_EQ(splitter_->percent(), 0);
        EXPECT_EQ(splitter_->barPosition(), 0);
        EXPECT_EQ(firstPaneExtent(), 0);

        clickHotSpot();
        EXPECT_FALSE(splitter_->isCollapsed());
        EXPECT_EQ(splitter_->barPosition(), c.reopenPosition);
        EXPECT_EQ(splitter_->percent(), c.reopenPercent);
    }
}

TEST_F(PercentSplitterTest, DraggingACollapsedBarClearsTheFlag) {
    PercentSplitter& s = make(Qt::Vertical, 35, 50, 800, 42);
    clickHotSpot();
    ASSERT_TRUE(s.isCollapsed());
    // Created after the collapsing click, so it counts only the signal from the drag.
    QSignalSpy collapsedSpy(&s, &PercentSplitter::collapsedChanged);

    dragTo(300);
    EXPECT_FALSE(s.isCollapsed());
    EXPECT_EQ(s.barPosition(), 300);
    EXPECT_EQ(s.percent(), 38);  // 37.5 %
    EXPECT_EQ(firstPaneExtent(), 300);
    ASSERT_EQ(collapsedSpy.count(), 1);
    EXPECT_FALSE(collapsedSpy.at(0).at(0).toBool());

    // The next hot-spot click collapses again and remembers the dragged place.
    clickHotSpot();
    EXPECT_TRUE(s.isCollapsed());
    clickHotSpot();
    // 38 % of 800 would be 304, so 300 shows that the exact dragged position was kept.
    EXPECT_EQ(s.barPosition(), 300);
}

}  // namespace
}  // namespace brevolta
