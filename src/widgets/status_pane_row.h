#pragma once

#include <QWidget>

namespace brevolta {

class StatusPane;

// The status bar's panes, left to right in the order they were added, each as wide as its
// text asks (StatusPane::sizeHint) whatever room is left: a pane is never squeezed, and the
// row asks for no width of its own, so a long text never makes the window wider. What does
// not fit ends at the row's right edge, cut off there. Hidden panes take no room, and take
// their place again when shown. The gap between two shown panes is `spacing` pixels.
class StatusPaneRow : public QWidget {
    Q_OBJECT

public:
    explicit StatusPaneRow(int spacing, QWidget* parent = nullptr);

    // Adds the pane at the right end; the row owns it.
    void addPane(StatusPane* pane);
};

}  // namespace brevolta
