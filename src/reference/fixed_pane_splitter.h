#pragma once

#include "widgets/hot_spot_splitter.h"

namespace brevolta {

// A side-by-side splitter whose left pane keeps its width in pixels when the splitter is
// resized; the right pane takes the rest. The hot spot collapses the left pane, and a second
// click gives it back the width it had. A drag puts the bar where the splitter's panes allow
// it, the left pane collapsing when the bar goes far enough past its smallest width.
class FixedPaneSplitter : public HotSpotSplitter {
    Q_OBJECT

public:
    explicit FixedPaneSplitter(QWidget* parent = nullptr);

    // Call after both panes are added.
    void setFirstPaneWidth(int pixels);
    int firstPaneWidth() const;

    bool isCollapsed() const override;
    void toggleHotSpot() override;

    // The hot spot in the bar's coordinates.
    QRect hotSpotRect() const;

protected:
    int legalBarPosition(int position) override;
    void dropBar(int position) override;

private:
    int restoreWidth_ = 0;
};

}  // namespace brevolta
