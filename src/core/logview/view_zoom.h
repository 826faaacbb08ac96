#pragma once

namespace brevolta {

// How large the message view draws its text: a percentage of the sizes the document gives,
// 100 as rendered. The steps go as a browser's do, finer near 100.
inline constexpr int kDefaultViewZoom = 100;
inline constexpr int kMinViewZoom = 50;
inline constexpr int kMaxViewZoom = 300;

// The percentage within the bounds.
int boundedViewZoom(int percent);
// The next step above the percentage, and the next below, within the bounds: a percentage
// between two steps (one written by hand into config.ini) goes to the step beside it.
int viewZoomIn(int percent);
int viewZoomOut(int percent);

}  // namespace brevolta
