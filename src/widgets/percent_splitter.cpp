/*
 * Splits a widget into two panes around a bar that the widget paints and hit-tests itself, in the
 * gap layoutPanes leaves between them. percent_ holds the wanted share and position_ the pixels it
 * comes to, so a resize starts again from the share and rounding errors do not add up. A change to
 * the visible bar reads percent(), updates the fields, calls layoutPanes and then lets
 * reportChanges emit what differs. A drag moves only an outline until the release, and collapsing
 * parks the position in savedPosition_.
 */
#include "widgets/percent_splitter.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace brevolta {

namespace {

// The outline that follows the mouse while the bar is dragged: a dark dotted bar drawn in
// front of the panes, which do not change until the button is released.
class DragOutline : public QWidget {
public:
    explicit DragOutline(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dragOutline"));
        // The mouse passes through to the splitter, which tests positions in its own coordinates.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(QColor(48, 48, 48), Qt::Dense4Pattern));
    }
};

// Giving the layout its pane as parent installs it there; putInPane relies on that when it casts
// pane->layout(). Without margins the widget fills the whole pane.
QVBoxLayout* paneLayout(QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Swaps the widget shown in a pane and records it in slot. addWidget makes the pane its parent;
// nullptr leaves the pane empty, and setting the same widget again does nothing.
void putInPane(QWidget* pane, QWidget*& slot, QWidget* widget) {
    if (slot == widget) {
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    if (slot != nullptr) {
        // The old widget stays owned by the pane, out of sight.
        layout->removeWidget(slot);
        slot->hide();
    }
    slot = widget;
    if (widget != nullptr) {
        layout->addWidget(widget);
        widget->show();
    }
}

}  // namespace

PercentSplitter::PercentSplitter(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      orientation_(orientation),
      firstPane_(new QWidget(this)),
      secondPane_(new QWidget(this)),
      barColor_(palette().color(QPalette::Button)),
      borderColor_(palette().color(QPalette::Mid)) {
    firstPane_->setObjectName(QStringLiteral("firstPane"));
    secondPane_->setObjectName(QStringLiteral("secondPane"));
    paneLayout(firstPane_);
    paneLayout(secondPane_);
    setMouseTracking(true);
    layoutPanes();
}

void PercentSplitter::setFirstWidget(QWidget* widget) {
    putInPane(firstPane_, first_, widget);
}

void PercentSplitter::setSecondWidget(QWidget* widget) {
    putInPane(secondPane_, second_, widget);
}

// Moves both the wanted share and the bar into the new range. A maximum below the minimum is
// raised to it, because std::clamp needs ordered bounds: 60 and 40 become 60 and 60. While
// collapsed, the position to reopen at is limited instead.
void PercentSplitter::setLimits(int minPercent, int maxPercent) {
    minPercent_ = minPercent;
    maxPercent_ = std::max(minPercent, maxPercent);
    const int before = percent();
    percent_ = std::clamp(percent_, minPercent_, maxPercent_);
    if (collapsed_) {
        savedPosition_ = clampToLimits(savedPosition_);
    } else {
        position_ = clampToLimits(position_);
    }
    layoutPanes();
    reportChanges(before, collapsed_);
}

void PercentSplitter::setBarWidth(int pixels) {
    barWidth_ = std::max(1, pixels);
    followShare();
}

// The share stays when the extent changes: the bar (or, while collapsed, the position it
// reopens at) moves to it.
void PercentSplitter::followShare() {
    const int before = percent();
    if (collapsed_) {
        savedPosition_ = positionForPercent(percent_);
    } else {
        position_ = positionForPercent(percent_);
    }
    layoutPanes();
    reportChanges(before, collapsed_);
}

void PercentSplitter::setBarColors(const QColor& color, const QColor& borderColor) {
    barColor_ = color;
    borderColor_ = borderColor;
    update();
}

void PercentSplitter::setBumpMarks(bool on) {
    bumpMarks_ = on;
    update();
}

// Computed from the pixel position, so it can differ from percent_: with an extent of 50, a share
// of 33 gives 16.5, rounded to position 17, which reads as 34. With no extent the position says
// nothing, and the wanted share is returned.
int PercentSplitter::percent() const {
    if (collapsed_) {
        return 0;
    }
    const int e = extent();
    if (e <= 0) {
        return percent_;
    }
    return qRound(position_ * 100.0 / e);
}

void PercentSplitter::setPercent(int percent) {
    if (collapsed_) {
        // 0 is what a collapsed splitter reports; it must not replace the share it
        // reopens at.
        if (percent != 0) {
            percent_ = std::clamp(percent, minPercent_, maxPercent_);
            savedPosition_ = positionForPercent(percent_);
        }
        return;
    }
    percent_ = std::clamp(percent, minPercent_, maxPercent_);
    setPosition(positionForPercent(percent_));
}

void PercentSplitter::setDesignPercent(int percent) {
    designPercent_ = percent;
    percent_ = std::clamp(percent, minPercent_, maxPercent_);
    if (collapsed_) {
        savedPosition_ = positionForPercent(percent_);
    } else {
        setPosition(positionForPercent(percent_));
    }
}

void PercentSplitter::toggleHotSpot() {
    if (collapsed_) {
        restore();
    } else {
        collapse();
    }
}

// The position is saved before it is zeroed, and percent() is read before the flag is set, since
// it returns 0 from then on. The limits are not applied, so a minimum share does not stop a
// collapse.
void PercentSplitter::collapse() {
    if (collapsed_) {
        return;
    }
    const int before = percent();
    savedPosition_ = position_;
    collapsed_ = true;
    position_ = 0;
    layoutPanes();
    reportChanges(before, false);
}

// Returns to the saved pixel position, which followShare, setLimits and setPercent keep current
// while the pane is collapsed. The earlier share is passed as 0, which is what percent() gave
// until now.
void PercentSplitter::restore() {
    if (!collapsed_) {
        return;
    }
    collapsed_ = false;
    position_ = savedPosition_;
    layoutPanes();
    reportChanges(0, true);
}

QRect PercentSplitter::barRect() const {
    return barRectAt(position_);
}

// Two fifths of the bar's length, centred: a bar 200 long has a hot spot of 80 starting at 60. It
// spans the bar's full thickness.
QRect PercentSplitter::hotSpotRect() const {
    const QRect bar = barRect();
    if (orientation_ == Qt::Horizontal) {
        const int length = qRound(bar.height() * 0.4);
        return {bar.left(), bar.top() + (bar.height() - length) / 2, bar.width(), length};
    }
    const int length = qRound(bar.width() * 0.4);
    return {bar.left() + (bar.width() - length) / 2, bar.top(), length, bar.height()};
}

void PercentSplitter::resizeEvent(QResizeEvent* event) {
    followShare();
    QWidget::resizeEvent(event);
}

void PercentSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bar = barRect();
    const bool vertical = orientation_ == Qt::Horizontal;  // the bar stands upright

    // Body: a gentle gradient across the bar's thickness, darker edges along its length.
    QLinearGradient gradient(bar.topLeft(), vertical ? bar.topRight() : bar.bottomLeft());
    gradient.setColorAt(0, barColor_.lighter(106));
    gradient.setColorAt(0.45, barColor_);
    gradient.setColorAt(1, barColor_.darker(112));
    painter.fillRect(bar, gradient);
    painter.setPen(borderColor_.darker(118));
    if (vertical) {
        painter.drawLine(bar.topLeft(), bar.bottomLeft());
        painter.drawLine(bar.topRight(), bar.bottomRight());
    } else {
        painter.drawLine(bar.topLeft(), bar.topRight());
        painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    }

    const QRect spot = hotSpotRect();
    if (bumpMarks_) {
        // Raised dots along the middle of the bar, either side of the hot spot.
        const int reach = 36;
        const int mid = vertical ? bar.center().x() - 1 : bar.center().y() - 1;
        auto bump = [&](int along) {
            const QPoint p = vertical ? QPoint(mid, along) : QPoint(along, mid);
            painter.fillRect(QRect(p, QSize(1, 1)), QColor(255, 255, 255));
            painter.fillRect(QRect(p + QPoint(1, 1), QSize(1, 1)), barColor_.darker(150));
        };
        const int start = vertical ? spot.top() : spot.left();
        const int end = vertical ? spot.bottom() : spot.right();
        for (int d = 4; d <= reach; d += 4) {
            bump(start - d);
            // bottom() and right() name the last pixel inside the spot and a mark is two pixels
            // long, so the -1 makes both sides even: a spot from 60 to 139 gets its nearest marks
            // at 56 and 142.
            bump(end + d - 1);
        }
    }

    // Hot spot: a small raised button with an arrow toward where the pane goes.
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward, the antialiased outline falls on whole pixels instead of blurring over
    // two.
    const QRectF button = QRectF(spot).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(button.topLeft(), vertical ? button.topRight() : button.bottomLeft());
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, barColor_.darker(115));
    painter.setPen(borderColor_.darker(150));
    painter.setBrush(face);
    painter.drawRoundedRect(button, 2, 2);

    const QPointF c = button.center();
    // Across the bar the arrow fills most of its thickness; along it, it is wider.
    const qreal across = std::max(1.5, (vertical ? button.width() : button.height()) / 2.0 - 1.0);
    // A bar 7 thick gives a button 6 wide, so across is 2 and along 3; the floor of 1.5 keeps an
    // arrow on thin bars.
    const qreal along = across * 1.5;
    // Open: the arrow points toward the first pane (it collapses); collapsed: away from it.
    const qreal dir = collapsed_ ? 1.0 : -1.0;
    QPainterPath arrow;
    if (vertical) {
        arrow.moveTo(c.x() + dir * across * 0.8, c.y());
        arrow.lineTo(c.x() - dir * across * 0.8, c.y() - along);
        arrow.lineTo(c.x() - dir * across * 0.8, c.y() + along);
    } else {
        arrow.moveTo(c.x(), c.y() + dir * across * 0.8);
        arrow.lineTo(c.x() - along, c.y() - dir * across * 0.8);
        arrow.lineTo(c.x() + along, c.y() - dir * across * 0.8);
    }
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 64, 96));
    painter.drawPath(arrow);
}

void PercentSplitter::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The hot spot is tested first because it lies within the bar.
    if (hotSpotRect().contains(pos)) {
        hotSpotPressed_ = true;
        event->accept();
        return;
    }
    if (barRect().contains(pos)) {
        dragging_ = true;
        dragMoved_ = false;
        // Keeps the grabbed point of the bar under the mouse: with the bar at 100 and a press at
        // 103 the offset is 3, so a mouse at 150 puts the outline at 147.
        dragOffset_ = coordinate(pos) - position_;
        dragPosition_ = position_;
        if (dragOutline_ == nullptr) {
            dragOutline_ = new DragOutline(this);
        }
        dragOutline_->setGeometry(barRectAt(position_));
        dragOutline_->show();
        dragOutline_->raise();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PercentSplitter::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        dragMoved_ = true;
        dragPosition_ = clampToLimits(coordinate(pos) - dragOffset_);
        dragOutline_->setGeometry(barRectAt(dragPosition_));
        event->accept();
        return;
    }
    updateCursor(pos);
    QWidget::mouseMoveEvent(event);
}

void PercentSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        dragging_ = false;
        dragOutline_->hide();
        // A press and release without a move leaves the bar where it is.
        if (dragMoved_) {
            const int before = percent();
            const bool wasCollapsed = collapsed_;
            collapsed_ = false;
            position_ = dragPosition_;
            const int e = extent();
            if (e > 0) {
                // Stores the dragged share for later resizes. Rounding can step past a limit: with
                // an extent of 50 and a maximum of 33 the bar stops at 17, which gives 34 and is
                // clamped back.
                percent_ = std::clamp(qRound(position_ * 100.0 / e), minPercent_, maxPercent_);
            }
            layoutPanes();
            reportChanges(before, wasCollapsed);
        }
        event->accept();
        return;
    }
    if (hotSpotPressed_) {
        hotSpotPressed_ = false;
        if (hotSpotRect().contains(pos)) {
            toggleHotSpot();
        }
        // The toggle moves the bar without a mouse move, so the cursor is worked out again.
        updateCursor(pos);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Leaves out half the bar, rounded down, so part of the bar stays in view at 100 percent: 203
// pixels and a bar of 7 give 200, and a bar at 200 shows 3 of its pixels.
int PercentSplitter::extent() const {
    const int length = orientation_ == Qt::Horizontal ? width() : height();
    return length - barWidth_ / 2;
}

int PercentSplitter::positionForPercent(int percent) const {
    const int e = extent();
    if (e <= 0) {
        return 0;
    }
    return qRound(percent * e / 100.0);
}

// With limits of 20 and 80 and an extent of 200, positions stay between 40 and 160. An extent of 0
// or less makes both bounds 0.
int PercentSplitter::clampToLimits(int position) const {
    return std::clamp(position, positionForPercent(minPercent_), positionForPercent(maxPercent_));
}

void PercentSplitter::setPosition(int position) {
    const int before = percent();
    position_ = position;
    layoutPanes();
    reportChanges(before, collapsed_);
}

// Must run after a change to the position, the bar width or the collapsed flag. With 203 pixels
// and the bar at 100, the first pane takes 100, the bar 7 and the second pane the remaining 96.
void PercentSplitter::layoutPanes() {
    const int w = width();
    const int h = height();
    const int pos = collapsed_ ? 0 : position_;
    if (orientation_ == Qt::Horizontal) {
        firstPane_->setGeometry(0, 0, pos, h);
        secondPane_->setGeometry(pos + barWidth_, 0, std::max(0, w - pos - barWidth_), h);
    } else {
        firstPane_->setGeometry(0, 0, w, pos);
        secondPane_->setGeometry(0, pos + barWidth_, w, std::max(0, h - pos - barWidth_));
    }
    // A collapsed pane is out of reach of the mouse and the keyboard.
    firstPane_->setVisible(!collapsed_);
    update();
}

int PercentSplitter::coordinate(const QPoint& pos) const {
    return orientation_ == Qt::Horizontal ? pos.x() : pos.y();
}

QRect PercentSplitter::barRectAt(int position) const {
    if (orientation_ == Qt::Horizontal) {
        return {position, 0, barWidth_, height()};
    }
    return {0, position, width(), barWidth_};
}

void PercentSplitter::updateCursor(const QPoint& pos) {
    if (hotSpotRect().contains(pos)) {
        setCursor(Qt::PointingHandCursor);
    } else if (barRect().contains(pos)) {
        setCursor(orientation_ == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    } else {
        unsetCursor();
    }
}

// Called once the fields and the layout are settled, so a slot that reads percent() or barRect()
// gets the new values. The collapsed signal goes first, and percent() is read after it.
void PercentSplitter::reportChanges(int percentBefore, bool collapsedBefore) {
    if (collapsed_ != collapsedBefore) {
        Q_EMIT collapsedChanged(collapsed_);
    }
    const int now = percent();
    if (now != percentBefore) {
        Q_EMIT percentChanged(now);
    }
}

}  // namespace brevolta
