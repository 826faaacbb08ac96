#pragma once

#include <QSplitter>
#include <QSplitterHandle>

namespace brevolta {

// A side-by-side splitter whose left pane keeps its width in pixels when the splitter is
// resized; the right pane takes the rest. A hot spot in the middle 40 % of the bar
// collapses the left pane, and a second click gives it back the width it had.
class FixedPaneSplitter : public QSplitter {
    Q_OBJECT

public:
    explicit FixedPaneSplitter(QWidget* parent = nullptr);

    // Call after both panes are added.
    void setFirstPaneWidth(int pixels);
    int firstPaneWidth() const;

    bool isCollapsed() const;
    void toggleHotSpot();

    // The hot spot in the bar's coordinates.
    QRect hotSpotRect() const;

Q_SIGNALS:
    void collapsedChanged(bool collapsed);

protected:
    QSplitterHandle* createHandle() override;

private:
    int restoreWidth_ = 0;
};

// The bar of a FixedPaneSplitter: a gradient with the collapse hot spot in its middle.
class FixedPaneSplitterHandle : public QSplitterHandle {
    Q_OBJECT

public:
    FixedPaneSplitterHandle(Qt::Orientation orientation, FixedPaneSplitter* parent);

    QRect hotSpotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    FixedPaneSplitter* splitter_;
};

}  // namespace brevolta
