/*
 * Clamps zoom percentages and finds the neighbouring step in one shared table.
 */
#include "core/logview/view_zoom.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace brevolta {

namespace {

// Must stay ascending, because both step lookups are binary searches.
constexpr std::array kSteps = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
static_assert(kSteps.front() == kMinViewZoom && kSteps.back() == kMaxViewZoom);

}  // namespace

int boundedViewZoom(int percent) {
    return std::clamp(percent, kMinViewZoom, kMaxViewZoom);
}

int viewZoomIn(int percent) {
    // An equal step is passed over, so 100 and 105 both give 110.
    const auto above = std::upper_bound(kSteps.begin(), kSteps.end(), percent);
    return above != kSteps.end() ? *above : kMaxViewZoom;
}

int viewZoomOut(int percent) {
    // Stops at an equal step, so 100 gives 90; 400 is past the end and gives 300.
    const auto below = std::lower_bound(kSteps.begin(), kSteps.end(), percent);
    return below != kSteps.begin() ? *std::prev(below) : kMinViewZoom;
}

}  // namespace brevolta
