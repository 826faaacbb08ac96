#pragma once

#include "widgets/hot_spot_splitter.h"

namespace brevolta {

// A two-pane splitter whose first pane's share is a whole percentage of its extent (its
// width or height less half the bar width). The share stays when the splitter is resized.
// A drag of the bar stays within the limits, and the share becomes the percentage of where
// it was let go. The hot spot collapses the first pane (share 0, limits off) and a second
// click restores the position it had; dragging the bar of a collapsed splitter also clears
// the collapsed flag.
class PercentSplitter : public HotSpotSplitter {
    Q_OBJECT

public:
    // Qt::Horizontal: panes side by side with a vertical bar; Qt::Vertical: stacked.
    PercentSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setFirstWidget(QWidget* widget);
    void setSecondWidget(QWidget* widget);
    QWidget* firstWidget() const { return first_; }
    QWidget* secondWidget() const { return second_; }
    // The pane widgets' container, for floating children of the second pane.
    QWidget* secondPane() const { return secondPane_; }

    void setLimits(int minPercent, int maxPercent);
    int minPercent() const { return minPercent_; }
    int maxPercent() const { return maxPercent_; }
    void setBarWidth(int pixels);
    int barWidth() const { return handleWidth(); }

    // The share of the first pane in whole percent; 0 while collapsed.
    int percent() const;
    // Puts the bar at that share, moved into the limits; the share then reads as the
    // percentage of the bar's actual position.
    void setPercent(int percent);
    // The share the form is designed with: the bar's share until setPercent moves it, and
    // the share a pane that was collapsed before it was ever open reopens at. While the
    // pane is collapsed, a setPercent of 0 keeps the share it will reopen at; any other
    // share (moved into the limits) replaces it, and the pane stays collapsed.
    void setDesignPercent(int percent);
    int designPercent() const { return designPercent_; }

    bool isCollapsed() const override { return collapsed_; }
    void toggleHotSpot() override;
    void collapse();
    void restore();

    // The bar and its hot spot, in the splitter's coordinates.
    QRect barRect() const;
    QRect hotSpotRect() const;
    // The bar's position: the first pane's extent in pixels.
    int barPosition() const { return position_; }

    // No size of its own to ask for, as a plain widget: the layout it sits in sizes it.
    QSize sizeHint() const override { return {}; }
    QSize minimumSizeHint() const override { return {}; }

Q_SIGNALS:
    void percentChanged(int percent);

protected:
    int legalBarPosition(int position) override;
    void dropBar(int position) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int length() const;
    int extent() const;
    int positionForPercent(int percent) const;
    int clampToLimits(int position) const;
    void setPosition(int position);
    void layoutPanes();
    void followShare();
    // Emits the signals for what changed since before.
    void reportChanges(int percentBefore, bool collapsedBefore);

    QWidget* first_ = nullptr;
    QWidget* second_ = nullptr;
    QWidget* firstPane_;
    QWidget* secondPane_;
    int minPercent_ = 0;
    int maxPercent_ = 100;
    int percent_ = 50;
    int position_ = 0;
    int savedPosition_ = 0;
    int designPercent_ = 50;
    bool collapsed_ = false;
};

}  // namespace brevolta
