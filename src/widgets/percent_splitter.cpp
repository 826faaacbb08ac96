/*
 * Keeps the first of two panes at a percentage share of the splitter, between two limits, and lets
 * it collapse to nothing and come back. percent_ holds the wanted share and position_ the bar's
 * place in pixels; while collapsed, position_ is 0 and savedPosition_ is where the bar reopens. A
 * change updates these fields, has layoutPanes push them into QSplitter, and ends in
 * reportChanges, which signals what differs from before. A resize derives the pixels from the
 * share, a finished drag the share from the pixels.
 */
#include "widgets/percent_splitter.h"

#include <QVBoxLayout>

#include <algorithm>

namespace brevolta {

namespace {

// A pane asks for no size of its own, so the bar goes wherever the share puts it.
QVBoxLayout* paneLayout(QWidget* pane) {
    pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// slot is the caller's first_ or second_, updated in place. The pane must have been through
// paneLayout, since the cast relies on that layout; a null widget just leaves the pane empty.
void putInPane(QWidget* pane, QWidget*& slot, QWidget* widget, bool shown) {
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
        widget->setVisible(shown);
    }
}

}  // namespace

PercentSplitter::PercentSplitter(Qt::Orientation orientation, QWidget* parent)
    : HotSpotSplitter(orientation, parent), firstPane_(new QWidget), secondPane_(new QWidget) {
    firstPane_->setObjectName(QStringLiteral("firstPane"));
    secondPane_->setObjectName(QStringLiteral("secondPane"));
    paneLayout(firstPane_);
    paneLayout(secondPane_);
    addWidget(firstPane_);
    addWidget(secondPane_);
    // The first pane keeps the extent the share gives it, the second takes the rest.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setChildrenCollapsible(false);
    layoutPanes();
}

void PercentSplitter::setFirstWidget(QWidget* widget) {
    putInPane(firstPane_, first_, widget, !collapsed_);
}

void PercentSplitter::setSecondWidget(QWidget* widget) {
    putInPane(secondPane_, second_, widget, true);
}

void PercentSplitter::setLimits(int minPercent, int maxPercent) {
    minPercent_ = minPercent;
    // std::clamp needs a lower bound no greater than the upper, so limits of 60 and 40 become 60
    // and 60.
    maxPercent_ = std::max(minPercent, maxPercent);
    const int before = percent();
    percent_ = std::clamp(percent_, minPercent_, maxPercent_);
    if (collapsed_) {
        savedPosition_ = clampToLimits(savedPosition_);
    } else {
        // Clamped, not recomputed from the share, so a bar already within the limits stays on its
        // pixel.
        position_ = clampToLimits(position_);
    }
    layoutPanes();
    reportChanges(before, collapsed_);
}

void PercentSplitter::setBarWidth(int pixels) {
    setHandleWidth(std::max(1, pixels));
    followShare();
}

// The share stays when the extent changes: the bar (or, while collapsed, the position it
// reopens at) moves to it.
void PercentSplitter::followShare() {
    const int before = percent();
    if (collapsed_) {
        // Derived from percent_, not percent(), so rounding does not build up over resizes: 25
        // percent of an extent of 50 puts the bar at 13, which percent() reads back as 26.
        savedPosition_ = positionForPercent(percent_);
    } else {
        position_ = positionForPercent(percent_);
    }
    layoutPanes();
    reportChanges(before, collapsed_);
}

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
        // Unlike in setPercent, 0 counts here too and is raised to the lower limit.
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

void PercentSplitter::collapse() {
    if (collapsed_) {
        return;
    }
    const int before = percent();
    // Must come before position_ is zeroed. percent_ stays untouched, so a resize while collapsed
    // can still move the reopening position.
    savedPosition_ = position_;
    collapsed_ = true;
    position_ = 0;
    layoutPanes();
    reportChanges(before, false);
}

void PercentSplitter::restore() {
    if (!collapsed_) {
        return;
    }
    collapsed_ = false;
    position_ = savedPosition_;
    layoutPanes();
    reportChanges(0, true);
}

QRect PercentSplitter::hotSpotRect() const {
    return SplitterBar::hotSpotOf(barRect(), orientation());
}

void PercentSplitter::resizeEvent(QResizeEvent* event) {
    // QSplitter spreads the new size its own way first; followShare then overrides that with the
    // share.
    QSplitter::resizeEvent(event);
    followShare();
}

int PercentSplitter::legalBarPosition(int position) {
    return clampToLimits(position);
}

void PercentSplitter::dropBar(int position) {
    const int before = percent();
    const bool wasCollapsed = collapsed_;
    // Dropping the bar of a collapsed splitter opens it at the dropped position, not at
    // savedPosition_.
    collapsed_ = false;
    position_ = position;
    const int e = extent();
    if (e > 0) {
        percent_ = std::clamp(qRound(position_ * 100.0 / e), minPercent_, maxPercent_);
    }
    layoutPanes();
    reportChanges(before, wasCollapsed);
}

int PercentSplitter::length() const {
    return orientation() == Qt::Horizontal ? width() : height();
}

int PercentSplitter::extent() const {
    // With a width of 407 and a bar of 7 this is 404, so 25 percent puts the bar at 101.
    return length() - handleWidth() / 2;
}

int PercentSplitter::positionForPercent(int percent) const {
    const int e = extent();
    if (e <= 0) {
        return 0;
    }
    return qRound(percent * e / 100.0);
}

int PercentSplitter::clampToLimits(int position) const {
    return std::clamp(position, positionForPercent(minPercent_), positionForPercent(maxPercent_));
}

void PercentSplitter::setPosition(int position) {
    const int before = percent();
    position_ = position;
    layoutPanes();
    reportChanges(before, collapsed_);
}

void PercentSplitter::layoutPanes() {
    const int pos = collapsed_ ? 0 : position_;
    // At 100 percent the rest can fall below zero: 407 - 404 - 7 is -4, hence the floor of 0.
    setSizes({pos, std::max(0, length() - pos - handleWidth())});
    // A collapsed pane's widget is out of reach of the mouse and the keyboard.
    if (first_ != nullptr && first_->isHidden() != collapsed_) {
        first_->setVisible(!collapsed_);
    }
    handle(1)->update();
}

QRect PercentSplitter::barRect() const {
    if (orientation() == Qt::Horizontal) {
        return {position_, 0, handleWidth(), height()};
    }
    return {0, position_, width(), handleWidth()};
}

// Both arguments are the state before the change, so callers must read percent() before touching
// the fields.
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
