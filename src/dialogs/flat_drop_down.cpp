/*
 * Draws the common look of a flat drop-down control in two steps, around the caller's own content.
 * paintDropDownField() fills the background, draws the button and returns its rectangle, so that
 * the caller can place content to its left; paintDropDownFrame() then adds the border on top.
 */
#include "dialogs/flat_drop_down.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <array>

namespace brevolta {

QRect dropButtonRect(const QWidget& control) {
    // Keeps one pixel free at the top, right and bottom for the frame: a control 21 pixels high
    // gets a button of 19.
    return {control.width() - 1 - kDropButtonWidth, 1, kDropButtonWidth, control.height() - 2};
}

QRect paintDropDownField(QPainter& painter, const QWidget& control, bool hot) {
    const bool enabled = control.isEnabled();
    painter.fillRect(control.rect(),
                     enabled ? QColor(255, 255, 255) : control.palette().color(QPalette::Window));
    const QRect button = dropButtonRect(control);
    if (hot) {
        painter.fillRect(button, QColor(225, 234, 245));
        painter.setPen(kDropDownFrameHotColor);
        painter.drawLine(button.topLeft(), button.bottomLeft());
    }
    // The arrow: a small triangle pointing down.
    const QPoint centre = button.center();
    // The triangle is filled without an outline. This pen and brush stay set on return, so the
    // caller must choose its own.
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? QColor(0, 0, 0) : QColor(128, 128, 128));
    const std::array<QPoint, 3> arrow{QPoint(centre.x() - 3, centre.y() - 1),
                                      QPoint(centre.x() + 4, centre.y() - 1),
                                      QPoint(centre.x(), centre.y() + 3)};
    painter.drawPolygon(arrow.data(), static_cast<int>(arrow.size()));
    return button;
}

void paintDropDownFrame(QPainter& painter, const QWidget& control, bool hot) {
    painter.setPen(hot ? kDropDownFrameHotColor : kDropDownFrameColor);
    painter.setBrush(Qt::NoBrush);
    // One pixel smaller, because the pen's right and bottom lines would otherwise fall outside the
    // control.
    painter.drawRect(control.rect().adjusted(0, 0, -1, -1));
}

}  // namespace brevolta
