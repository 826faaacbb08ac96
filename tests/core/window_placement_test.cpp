/*
 * Checks how a saved position and size become a frame inside one screen's available area, and how
 * the screen for a window is chosen. The first test passes each saved geometry through
 * savedFrameRect, which adds the frame's margins, and then through fitIntoArea. The second calls
 * screenOfWindow alone, with a fixed list of screens.
 */
#include "core/app/window_placement.h"

#include <gtest/gtest.h>

#include <limits>

#include <ostream>

// Rectangles in the failure messages, found by gtest beside QRect.
void PrintTo(const QRect& r, std::ostream* out);
void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace brevolta {
namespace {

// Openbox's frame: a title bar of 20 pixels, a border of one, a handle of four at the bottom.
const QMargins kFrame(1, 20, 1, 4);

TEST(WindowPlacementTest, ASavedWindowIsMovedThenShrunkIntoTheScreensAvailableArea) {
    struct Case {
        const char* what;
        // The position is that of the frame's outer corner, but the size leaves the frame out:
        // with kFrame, 800x600 becomes 802x624 at the same place.
        qint64 left, top, width, height;
        QRect area;
        QRect expected;  // the frame
    };
    const QRect laptop(0, 0, 1366, 768);
    const QRect small(0, 0, 1024, 768);
    // A desktop with a 24-pixel panel at the top.
    const QRect belowPanel(0, 24, 1366, 744);
    // Held in 64 bits, so -huge - 1 below is exactly -2147483648. A negative size is expected to
    // count as 0, which leaves only the margins, 2x24.
    const qint64 huge = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {"a window that fits stays", 100, 50, 800, 600, laptop, {100, 50, 802, 624}},
        {"the first start's layout, status bar below the screen",
         5,
         272,
         891,
         669,
         small,
         {5, 768 - 693, 893, 693}},
        {"the same on a 1366x768 screen", 5, 272, 891, 669, laptop, {5, 75, 893, 693}},
        {"a position from a bigger monitor",
         2500,
         100,
         891,
         500,
         laptop,
         {1366 - 893, 100, 893, 524}},
        {"a position above and left of the screen (a Wayland run's)",
         -3,
         -30,
         891,
         600,
         laptop,
         {0, 0, 893, 624}},
        {"under a panel", 5, 0, 800, 600, belowPanel, {5, 24, 802, 624}},
        {"larger than the screen both ways", 40, 40, 2600, 2000, laptop, laptop},
        {"wider only", 300, 10, 1500, 400, small, {0, 10, 1024, 424}},
        {"keys of 2147483647 everywhere", huge, huge, huge, huge, laptop, laptop},
        {"the smallest values there are",
         -huge - 1,
         -huge - 1,
         -huge - 1,
         -huge - 1,
         laptop,
         {0, 0, 2, 24}},
        {"on a second screen right of the first",
         1500,
         100,
         800,
         600,
         QRect(1366, 0, 1024, 768),
         {1500, 100, 802, 624}},
        {"past the second screen's right edge",
         2000,
         100,
         800,
         600,
         QRect(1366, 0, 1024, 768),
         {1366 + 1024 - 802, 100, 802, 624}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect frame = savedFrameRect(c.left, c.top, c.width, c.height, kFrame);
        // Each axis is fitted by itself. A frame 693 high at 272 would end at 965 on a screen 768
        // high, so its top moves to 75 and its height stays.
        const QRect fitted = fitIntoArea(frame, c.area);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_TRUE(c.area.contains(fitted));
    }
}

TEST(WindowPlacementTest, TheScreenOfAWindowHoldsMostOfItElseIsTheNearest) {
    // 1024x768 and 1366x768 side by side, and a third one below the second.
    const QList<QRect> screens{{0, 0, 1024, 768}, {1024, 0, 1366, 768}, {1024, 768, 1366, 768}};
    struct Case {
        const char* what;
        QRect frame;
        int screen;
    };
    // The larger overlap decides: the frame at 900 has 124 of its 800 columns on the first screen
    // and 676 on the second. Frames that touch no screen go to the nearest one.
    const Case cases[] = {
        {"inside the first", {10, 10, 400, 300}, 0},
        {"mostly on the second", {900, 10, 800, 300}, 1},
        {"mostly on the first", {500, 10, 800, 300}, 0},
        {"far right of everything", {5000, 100, 800, 600}, 1},
        {"far below the third", {1500, 5000, 800, 600}, 2},
        {"above and left of everything", {-900, -700, 800, 600}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(screenOfWindow(c.frame, screens), c.screen);
    }
    // With no screens there is no valid index, so the answer is -1, which callers must check
    // before indexing.
    EXPECT_EQ(screenOfWindow({0, 0, 10, 10}, {}), -1);
}

}  // namespace
}  // namespace brevolta
