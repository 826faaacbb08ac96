#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

namespace brevolta {

// Saved window positions and sizes are read from a file anyone may edit: they are bounded to
// what a window system can place before anything is computed with them. X11 keeps window
// coordinates and sizes in 16 bits.
inline constexpr int kMaxWindowCoordinate = 32767;
inline constexpr int kMaxWindowExtent = 32767;

// The frame's rectangle for a saved layout: its top-left corner at (left, top) and room for
// a client area of clientWidth × clientHeight inside the frame margins; every value bounded
// first.
QRect savedFrameRect(qint64 left, qint64 top, qint64 clientWidth, qint64 clientHeight,
                     const QMargins& frame);

// The screen a window with this frame is on: the one holding the most of it, else the
// nearest. -1 when there are no screens.
int screenOfWindow(const QRect& frame, const QList<QRect>& screens);

// The frame moved, then shrunk, into area: a frame that fits keeps its size and is moved
// only as far as it must; one larger than area in a direction takes the whole of it there.
QRect fitIntoArea(const QRect& frame, const QRect& area);

}  // namespace brevolta
