/*
 * Swaps the left pane between zero width and a remembered width when the middle of the bar is
 * clicked; elsewhere on the bar the stock QSplitter drag runs. The bar finds the hot spot and
 * calls the splitter, which does the resizing. Collapsed is not kept as a flag but read back from
 * the pane sizes, so a pane dragged shut counts as collapsed too. Panes are addressed by index, 0
 * for the left and 1 for the right, so the order in which they are added matters.
 */
#include "reference/fixed_pane_splitter.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace brevolta {

FixedPaneSplitter::FixedPaneSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setHandleWidth(7);
    setOpaqueResize(false);
    setChildrenCollapsible(true);
}

void FixedPaneSplitter::setFirstPaneWidth(int pixels) {
    // Only the right pane grows and shrinks with the splitter.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // With a width of 800, a 7-pixel bar and 180 pixels asked for, 613 remain. Before the first
    // layout the splitter may be narrower than the pane, so the rest is held at 1 or more.
    const int rest = qMax(width() - handleWidth() - pixels, 1);
    setSizes({pixels, rest});
    restoreWidth_ = pixels;
}

int FixedPaneSplitter::firstPaneWidth() const {
    const QList<int> paneSizes = sizes();
    return paneSizes.isEmpty() ? 0 : paneSizes.first();
}

bool FixedPaneSplitter::isCollapsed() const {
    return count() > 1 && firstPaneWidth() == 0;
}

void FixedPaneSplitter::toggleHotSpot() {
    if (count() < 2) {
        return;
    }
    const QList<int> paneSizes = sizes();
    // The bar is not part of this sum: sizes of 180 and 613 become 0 and 793, then 180 and 613
    // again.
    const int total = paneSizes.at(0) + paneSizes.at(1);
    if (isCollapsed()) {
        // The splitter may have shrunk while the pane was closed, so the remembered width is
        // capped at the space there is.
        const int left = qMin(restoreWidth_, total);
        setSizes({left, total - left});
    } else {
        restoreWidth_ = paneSizes.at(0);
        setSizes({0, total});
    }
    Q_EMIT collapsedChanged(isCollapsed());
}

QRect FixedPaneSplitter::hotSpotRect() const {
    // QSplitter keeps a hidden handle 0 before the first pane; handle 1 is the bar between the
    // two. The cast holds because createHandle makes no other type.
    auto* bar = count() > 1 ? static_cast<FixedPaneSplitterHandle*>(handle(1)) : nullptr;
    return bar != nullptr ? bar->hotSpotRect() : QRect();
}

QSplitterHandle* FixedPaneSplitter::createHandle() {
    return new FixedPaneSplitterHandle(orientation(), this);
}

FixedPaneSplitterHandle::FixedPaneSplitterHandle(Qt::Orientation orientation,
                                                 FixedPaneSplitter* parent)
    : QSplitterHandle(orientation, parent), splitter_(parent) {
    // Without tracking, moves arrive only while a button is down and the cursor would not change
    // on hover.
    setMouseTracking(true);
}

QRect FixedPaneSplitterHandle::hotSpotRect() const {
    // A bar 500 pixels high gets a spot 200 long, starting at y = 150.
    const int length = height() * 40 / 100;
    return QRect(0, (height() - length) / 2, width(), length);
}

void FixedPaneSplitterHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor base = palette().color(QPalette::Button);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, base.lighter(112));
    gradient.setColorAt(1, base.darker(112));
    painter.fillRect(rect(), gradient);

    const QRect spot = hotSpotRect();
    QLinearGradient spotGradient(0, 0, width(), 0);
    spotGradient.setColorAt(0, base.darker(108));
    spotGradient.setColorAt(1, base.darker(125));
    painter.fillRect(spot, spotGradient);

    // An arrow toward the side the left pane goes to on a click.
    const int mid = spot.center().y();
    const int left = 1;
    const int right = width() - 2;
    QPolygon arrow;
    if (splitter_->isCollapsed()) {
        arrow << QPoint(left, mid - 3) << QPoint(right, mid) << QPoint(left, mid + 3);
    } else {
        arrow << QPoint(right, mid - 3) << QPoint(left, mid) << QPoint(right, mid + 3);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ButtonText));
    painter.drawPolygon(arrow);
}

void FixedPaneSplitterHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && hotSpotRect().contains(event->position().toPoint())) {
        // The press is not passed to the base class, so a click on the spot does not also start a
        // drag.
        splitter_->toggleHotSpot();
        update();
        event->accept();
        return;
    }
    QSplitterHandle::mousePressEvent(event);
}

void FixedPaneSplitterHandle::mouseMoveEvent(QMouseEvent* event) {
    const bool overSpot = hotSpotRect().contains(event->position().toPoint());
    setCursor(overSpot ? Qt::PointingHandCursor : Qt::SplitHCursor);
    QSplitterHandle::mouseMoveEvent(event);
}

}  // namespace brevolta
