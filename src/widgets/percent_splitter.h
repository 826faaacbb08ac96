#pragma once

#include <QColor>
#include <QWidget>

namespace brevolta {

// A two-pane splitter whose first pane's share is a whole percentage of its extent (its
// width or height less half the bar width). The share stays when the splitter is resized.
// The bar is dragged with the left button: an outline follows the mouse and the panes change
// on release, within the limits. A hot spot in the middle 40 % of the bar collapses the first
// pane (share 0, limits off) and a second click restores the position it had; dragging the
// bar of a collapsed splitter also clears the collapsed flag.
class PercentSplitter : public QWidget {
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
    int barWidth() const { return barWidth_; }
    void setBarColors(const QColor& color, const QColor& borderColor);
    void setBumpMarks(bool on);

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

    bool isCollapsed() const { return collapsed_; }
    // The hot spot's click: collapses the first pane, or restores it.
    void toggleHotSpot();
    void collapse();
    void restore();

    // The bar and its hot spot, in the splitter's coordinates.
    QRect barRect() const;
    QRect hotSpotRect() const;
    // The bar's position: the first pane's extent in pixels.
    int barPosition() const { return position_; }

Q_SIGNALS:
    void percentChanged(int percent);
    void collapsedChanged(bool collapsed);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int extent() const;
    int positionForPercent(int percent) const;
    int clampToLimits(int position) const;
    void setPosition(int position);
    void layoutPanes();
    void followShare();
    int coordinate(const QPoint& pos) const;
    QRect barRectAt(int position) const;
    void updateCursor(const QPoint& pos);
    // Emits the signals for what changed since before.
    void reportChanges(int percentBefore, bool collapsedBefore);

    Qt::Orientation orientation_;
    QWidget* first_ = nullptr;
    QWidget* second_ = nullptr;
    QWidget* firstPane_;
    QWidget* secondPane_;
    QWidget* dragOutline_ = nullptr;
    int minPercent_ = 0;
    int maxPercent_ = 100;
    int barWidth_ = 7;
    int percent_ = 50;
    int position_ = 0;
    int savedPosition_ = 0;
    int designPercent_ = 50;
    bool collapsed_ = false;
    bool dragging_ = false;
    bool dragMoved_ = false;
    bool hotSpotPressed_ = false;
    int dragOffset_ = 0;
    int dragPosition_ = 0;
    bool bumpMarks_ = false;
    QColor barColor_;
    QColor borderColor_;
};

}  // namespace brevolta
