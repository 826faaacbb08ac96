/*
 * Works out where a saved window goes, as pure rectangle arithmetic with no state kept. Saved
 * numbers are first bounded and turned into a frame rectangle, a screen can then be picked for
 * that frame, and the frame fitted into a given area. Sums and products that could leave the int
 * range are computed in 64 bits.
 */
#include "core/app/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brevolta {

namespace {

// The cast loses nothing as long as both bounds fit an int; low must not exceed high.
int bounded(qint64 value, qint64 low, qint64 high) {
    return static_cast<int>(std::clamp(value, low, high));
}

qint64 distanceSquared(const QRect& a, const QRect& b) {
    // Between the nearest edges; 0 where they meet or overlap.
    const qint64 dx =
        std::max<qint64>({0, qint64{b.left()} - a.right(), qint64{a.left()} - b.right()});
    const qint64 dy =
        std::max<qint64>({0, qint64{b.top()} - a.bottom(), qint64{a.top()} - b.bottom()});
    // Left squared, since only the order of distances matters: gaps of 3 and 4 give 25.
    return dx * dx + dy * dy;
}

// One direction of fitIntoArea: the start and length of a span moved, then shrunk, into
// [areaStart, areaStart + areaLength).
void fitSpan(int& start, int& length, int areaStart, int areaLength) {
    if (length >= areaLength) {
        start = areaStart;
        length = areaLength;
        return;
    }
    // The length is smaller than the area here, so last lies beyond areaStart and the clamp's
    // bounds are in order. With an area from 0 of length 1920 and a span of 800, last is 1120: a
    // start of 1500 becomes 1120, and -50 becomes 0.
    const qint64 last = qint64{areaStart} + areaLength - length;
    start = static_cast<int>(std::clamp<qint64>(start, areaStart, last));
}

}  // namespace

QRect savedFrameRect(qint64 left, qint64 top, qint64 clientWidth, qint64 clientHeight,
                     const QMargins& frame) {
    // A negative client width becomes 0, leaving just the margins. They are added after bounding,
    // so the frame may exceed kMaxWindowExtent by them.
    const int width = bounded(clientWidth, 0, kMaxWindowExtent) + frame.left() + frame.right();
    const int height = bounded(clientHeight, 0, kMaxWindowExtent) + frame.top() + frame.bottom();
    return {bounded(left, -kMaxWindowCoordinate, kMaxWindowCoordinate),
            bounded(top, -kMaxWindowCoordinate, kMaxWindowCoordinate), width, height};
}

int screenOfWindow(const QRect& frame, const QList<QRect>& screens) {
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect common = frame.intersected(screens[i]);
        const qint64 area = qint64{common.width()} * common.height();
        // Strictly greater, so a screen without overlap is not chosen and the earlier of two equal
        // ones wins.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0) {
        return best;
    }
    // Reached when no screen overlaps the frame; an empty list leaves best at -1.
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < screens.size(); ++i) {
        const qint64 distance = distanceSquared(frame, screens[i]);
        if (distance < nearest) {
            best = i;
            nearest = distance;
        }
    }
    return best;
}

QRect fitIntoArea(const QRect& frame, const QRect& area) {
    int left = frame.left();
    int width = frame.width();
    int top = frame.top();
    int height = frame.height();
    // Each direction is fitted alone, so a frame that is too wide still keeps a height that fits.
    fitSpan(left, width, area.left(), area.width());
    fitSpan(top, height, area.top(), area.height());
    return {left, top, width, height};
}

}  // namespace brevolta
