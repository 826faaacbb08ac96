#include "widgets/hot_spot_splitter.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace brevolta {

namespace {

// The outline that follows the mouse while the bar is dragged: a dark dotted bar drawn in
// front of the panes, which do not change until the button is released.
class DragOutline : public QWidget {
public:
    DragOutline() {
        setObjectName(QStringLiteral("dragOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(QColor(48, 48, 48), Qt::Dense4Pattern));
    }
};

}  // namespace

HotSpotSplitter::HotSpotSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent),
      barColor_(palette().color(QPalette::Button)),
      borderColor_(palette().color(QPalette::Mid)) {
    setHandleWidth(7);
}

void HotSpotSplitter::setBarColors(const QColor& color, const QColor& borderColor) {
    barColor_ = color;
    borderColor_ = borderColor;
    if (count() > 1) {
        handle(1)->update();
    }
}

void HotSpotSplitter::setBumpMarks(bool on) {
    bumpMarks_ = on;
    if (count() > 1) {
        handle(1)->update();
    }
}

QSplitterHandle* HotSpotSplitter::createHandle() {
    return new SplitterBar(orientation(), this);
}

void HotSpotSplitter::childEvent(QChildEvent* event) {
    // QObject and the widget classes under QSplitter do nothing with it.
    if (event->child() != nullptr && event->child() == dragOutline_) {
        return;
    }
    QSplitter::childEvent(event);
}

QWidget* HotSpotSplitter::dragOutline() {
    if (dragOutline_ == nullptr) {
        // Known before it becomes a child, so that the splitter does not take it for a pane.
        dragOutline_ = new DragOutline;
        dragOutline_->setParent(this);
    }
    return dragOutline_;
}

SplitterBar::SplitterBar(Qt::Orientation orientation, HotSpotSplitter* parent)
    : QSplitterHandle(orientation, parent), splitter_(parent) {
    setMouseTracking(true);
}

QRect SplitterBar::hotSpotOf(const QRect& bar, Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) {
        const int length = qRound(bar.height() * 0.4);
        return {bar.left(), bar.top() + (bar.height() - length) / 2, bar.width(), length};
    }
    const int length = qRound(bar.width() * 0.4);
    return {bar.left() + (bar.width() - length) / 2, bar.top(), length, bar.height()};
}

int SplitterBar::along(QPoint pos) const {
    const QPoint inSplitter = mapToParent(pos);
    return orientation() == Qt::Horizontal ? inSplitter.x() : inSplitter.y();
}

QRect SplitterBar::rectAt(int position) const {
    QRect r = geometry();
    if (orientation() == Qt::Horizontal) {
        r.moveLeft(position);
    } else {
        r.moveTop(position);
    }
    return r;
}

void SplitterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bar = rect();
    const bool upright = orientation() == Qt::Horizontal;
    const QColor barColor = splitter_->barColor();
    const QColor borderColor = splitter_->borderColor();

    // Body: a gentle gradient across the bar's thickness, darker edges along its length.
    QLinearGradient gradient(bar.topLeft(), upright ? bar.topRight() : bar.bottomLeft());
    gradient.setColorAt(0, barColor.lighter(106));
    gradient.setColorAt(0.45, barColor);
    gradient.setColorAt(1, barColor.darker(112));
    painter.fillRect(bar, gradient);
    painter.setPen(borderColor.darker(118));
    if (upright) {
        painter.drawLine(bar.topLeft(), bar.bottomLeft());
        painter.drawLine(bar.topRight(), bar.bottomRight());
    } else {
        painter.drawLine(bar.topLeft(), bar.topRight());
        painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    }

    const QRect spot = hotSpotRect();
    if (splitter_->bumpMarks()) {
        // Raised dots along the middle of the bar, either side of the hot spot.
        const int reach = 36;
        const int mid = upright ? bar.center().x() - 1 : bar.center().y() - 1;
        auto bump = [&](int at) {
            const QPoint p = upright ? QPoint(mid, at) : QPoint(at, mid);
            painter.fillRect(QRect(p, QSize(1, 1)), QColor(255, 255, 255));
            painter.fillRect(QRect(p + QPoint(1, 1), QSize(1, 1)), barColor.darker(150));
        };
        const int start = upright ? spot.top() : spot.left();
        const int end = upright ? spot.bottom() : spot.right();
        for (int d = 4; d <= reach; d += 4) {
            bump(start - d);
            bump(end + d - 1);
        }
    }

    // Hot spot: a small raised button with an arrow toward where the pane goes.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF button = QRectF(spot).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(button.topLeft(), upright ? button.topRight() : button.bottomLeft());
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, barColor.darker(115));
    painter.setPen(borderColor.darker(150));
    painter.setBrush(face);
    painter.drawRoundedRect(button, 2, 2);

    const QPointF c = button.center();
    // Across the bar the arrow fills most of its thickness; along it, it is wider.
    const qreal across = std::max(1.5, (upright ? button.width() : button.height()) / 2.0 - 1.0);
    const qreal length = across * 1.5;
    // Open: the arrow points toward the first pane (it collapses); collapsed: away from it.
    const qreal dir = splitter_->isCollapsed() ? 1.0 : -1.0;
    QPainterPath arrow;
    if (upright) {
        arrow.moveTo(c.x() + dir * across * 0.8, c.y());
        arrow.lineTo(c.x() - dir * across * 0.8, c.y() - length);
        arrow.lineTo(c.x() - dir * across * 0.8, c.y() + length);
    } else {
        arrow.moveTo(c.x(), c.y() + dir * across * 0.8);
        arrow.lineTo(c.x() - length, c.y() - dir * across * 0.8);
        arrow.lineTo(c.x() + length, c.y() - dir * across * 0.8);
    }
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 64, 96));
    painter.drawPath(arrow);
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (hotSpotRect().contains(pos)) {
        hotSpotPressed_ = true;
        return;
    }
    dragging_ = true;
    dragMoved_ = false;
    const int position = orientation() == Qt::Horizontal ? x() : y();
    dragOffset_ = along(pos) - position;
    dragPosition_ = position;
    QWidget* outline = splitter_->dragOutline();
    outline->setGeometry(rectAt(position));
    outline->show();
    outline->raise();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        dragMoved_ = true;
        dragPosition_ = splitter_->legalBarPosition(along(pos) - dragOffset_);
        splitter_->dragOutline()->setGeometry(rectAt(dragPosition_));
        return;
    }
    updateCursor(pos);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        dragging_ = false;
        splitter_->dragOutline()->hide();
        // A press and release without a move leaves the bar where it is.
        if (dragMoved_) {
            splitter_->dropBar(dragPosition_);
        }
        update();
        return;
    }
    if (hotSpotPressed_) {
        hotSpotPressed_ = false;
        if (hotSpotRect().contains(pos)) {
            splitter_->toggleHotSpot();
        }
        updateCursor(pos);
        update();
    }
}

void SplitterBar::updateCursor(QPoint pos) {
    if (hotSpotRect().contains(pos)) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
}

}  // namespace brevolta
