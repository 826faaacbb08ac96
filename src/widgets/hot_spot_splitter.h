#pragma once

#include <QColor>
#include <QSplitter>
#include <QSplitterHandle>

namespace brevolta {

// A splitter of two panes whose bar carries a hot spot: a button in the middle 40 % of the bar
// that collapses the first pane, and brings it back on a second click. The bar is dragged with
// the left button as an outline that follows the mouse; the panes change when the button is
// released. What a position of the bar means is the subclass's: it says where a drag may put
// the bar and what letting it go there does.
class HotSpotSplitter : public QSplitter {
    Q_OBJECT

public:
    HotSpotSplitter(Qt::Orientation orientation, QWidget* parent);

    virtual bool isCollapsed() const = 0;
    // The hot spot's click.
    virtual void toggleHotSpot() = 0;

    // The bar's body; its border runs along its length. The palette's button colours until set.
    void setBarColors(const QColor& color, const QColor& borderColor);
    QColor barColor() const { return barColor_; }
    QColor borderColor() const { return borderColor_; }
    // Raised dots along the bar either side of the hot spot.
    void setBumpMarks(bool on);
    bool bumpMarks() const { return bumpMarks_; }

Q_SIGNALS:
    void collapsedChanged(bool collapsed);

protected:
    // Where a drag that would take the bar to position may put it; positions count from the
    // splitter's start along its orientation.
    virtual int legalBarPosition(int position) = 0;
    // The bar was dragged and let go at position, one legalBarPosition gave.
    virtual void dropBar(int position) = 0;

    QSplitterHandle* createHandle() override;
    // The drag outline is a child of the splitter, never one of its panes.
    void childEvent(QChildEvent* event) override;

private:
    friend class SplitterBar;
    QWidget* dragOutline();

    QWidget* dragOutline_ = nullptr;
    QColor barColor_;
    QColor borderColor_;
    bool bumpMarks_ = false;
};

// The bar of a HotSpotSplitter: a gradient with the hot spot in its middle, showing an arrow
// toward where the first pane goes on a click.
class SplitterBar : public QSplitterHandle {
    Q_OBJECT

public:
    SplitterBar(Qt::Orientation orientation, HotSpotSplitter* parent);

    // The hot spot in the bar's coordinates.
    QRect hotSpotRect() const { return hotSpotOf(rect(), orientation()); }
    // The hot spot of a bar that has that rectangle.
    static QRect hotSpotOf(const QRect& bar, Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A point's coordinate along the splitter's orientation, in the splitter's coordinates.
    int along(QPoint pos) const;
    // The bar's rectangle were it at position, in the splitter's coordinates.
    QRect rectAt(int position) const;
    void updateCursor(QPoint pos);

    HotSpotSplitter* splitter_;
    bool hotSpotPressed_ = false;
    bool dragging_ = false;
    bool dragMoved_ = false;
    int dragOffset_ = 0;
    int dragPosition_ = 0;
};

}  // namespace brevolta
