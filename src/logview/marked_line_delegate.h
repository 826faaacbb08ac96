#pragma once

#include <QStyledItemDelegate>

namespace brevolta {

// Draws a line found by the folder search: its number in grey, then its text with the matches
// marked in the colour the view marks matches with. Other rows are drawn as usual.
class MarkedLineDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MarkedLineDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace brevolta
