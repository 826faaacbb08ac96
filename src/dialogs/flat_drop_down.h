#pragma once

#include <QColor>
#include <QRect>

class QPainter;
class QWidget;

namespace brevolta {

// The look the colour edit and the font list share: a white field, a flat drop button with
// a small arrow at the right end, and a frame that lights up while the mouse is over it.
inline const QColor kDropDownFrameColor{127, 157, 185};
inline const QColor kDropDownFrameHotColor{49, 106, 197};
inline constexpr int kDropButtonWidth = 17;

// The drop button's place in a control of that size.
QRect dropButtonRect(const QWidget& control);

// Paints the field and the drop button; returns the button's rectangle.
QRect paintDropDownField(QPainter& painter, const QWidget& control, bool hot);
// Paints the frame last, over everything inside it.
void paintDropDownFrame(QPainter& painter, const QWidget& control, bool hot);

}  // namespace brevolta
