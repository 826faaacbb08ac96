/*
 * Lays out panes in one row through a private QLayout that the row widget creates and hands its
 * panes to. Qt asks the layout for its sizes and then calls setGeometry; these walk the same
 * filtered list, so a hidden pane counts in none of them.
 */
#include "widgets/status_pane_row.h"

#include "widgets/status_pane.h"

#include <QLayout>
#include <QList>

#include <algorithm>

namespace brevolta {

namespace {

// Places its items left to right at their preferred widths and the full height; its minimum
// width is 0, so the widget it lays out may be narrower than the items and cuts them off.
class PaneRowLayout : public QLayout {
public:
    explicit PaneRowLayout(QWidget* parent, int spacing) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(spacing);
        // The default constraint would set the row's minimum size from the layout's.
        setSizeConstraint(QLayout::SetNoConstraint);
    }
    // QLayout leaves its items to the subclass. This frees the item wrappers, not the panes, which
    // are children of the row.
    ~PaneRowLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }
    PaneRowLayout(const PaneRowLayout&) = delete;
    PaneRowLayout& operator=(const PaneRowLayout&) = delete;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        // An index out of range gives nullptr, which ends the destructor's loop.
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }

    QSize sizeHint() const override {
        int width = 0;
        int height = 0;
        for (const QLayoutItem* item : shownItems()) {
            // The gap is added only once something stands before it: widths 50 and 30 with a
            // spacing of 4 give 84.
            width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSize() const override {
        int height = 0;
        for (const QLayoutItem* item : shownItems()) {
            height = std::max(height, item->minimumSize().height());
        }
        return {0, height};
    }

    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        int x = rect.x();
        for (QLayoutItem* item : shownItems()) {
            // The width is not checked against rect: in a row of 100, panes of 80 and 60 with a
            // spacing of 4 put the second at 84, and it is cut off after 16 pixels.
            const int width = item->sizeHint().width();
            item->setGeometry(QRect(x, rect.y(), width, rect.height()));
            x += width + spacing();
        }
    }

private:
    QList<QLayoutItem*> shownItems() const {
        QList<QLayoutItem*> shown;
        for (QLayoutItem* item : items_) {
            if (!item->isEmpty()) {
                shown.append(item);
            }
        }
        return shown;
    }

    QList<QLayoutItem*> items_;
};

}  // namespace

StatusPaneRow::StatusPaneRow(int spacing, QWidget* parent) : QWidget(parent) {
    // The parent argument installs the layout, so layout() returns it in addPane and the row
    // deletes it.
    new PaneRowLayout(this, spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StatusPaneRow::addPane(StatusPane* pane) {
    layout()->addWidget(pane);
}

}  // namespace brevolta
