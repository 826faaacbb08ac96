#include "reference/fixed_pane_splitter.h"

namespace brevolta {

FixedPaneSplitter::FixedPaneSplitter(QWidget* parent) : HotSpotSplitter(Qt::Horizontal, parent) {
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
    auto* bar = count() > 1 ? static_cast<SplitterBar*>(handle(1)) : nullptr;
    return bar != nullptr ? bar->hotSpotRect() : QRect();
}

int FixedPaneSplitter::legalBarPosition(int position) {
    return closestLegalPosition(position, 1);
}

void FixedPaneSplitter::dropBar(int position) {
    const bool wasCollapsed = isCollapsed();
    moveSplitter(position, 1);
    if (isCollapsed() != wasCollapsed) {
        Q_EMIT collapsedChanged(isCollapsed());
    }
}

}  // namespace brevolta
