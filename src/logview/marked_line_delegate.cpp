/*
 * Paints the rows of the folder search results that stand for a found line, and leaves rows
 * without a line number to the base class. The style draws the row's background first; then the
 * number and the text go on top, the text cut into plain and marked parts that are laid side by
 * side. The marks come from the model as a flat list of start and length pairs, expected in
 * ascending order.
 */
#include "logview/marked_line_delegate.h"

#include "logview/folder_search_results.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace brevolta {

namespace {

// The colour the message view marks matches with.
const QColor kMarkBackground(255, 228, 92);
const QColor kMarkText(0, 0, 0);
const QColor kNumberText(128, 128, 128);
constexpr int kGap = 8;

}  // namespace

MarkedLineDelegate::MarkedLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void MarkedLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QVariant number = index.data(FolderSearchResults::LineNumberRole);
    if (!number.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and selection as the style draws them, without its text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption() fills in the model's display text, so it is cleared afterwards; otherwise
    // the style would draw it under the parts painted below.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QFontMetrics metrics(option.font);
    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &background, widget);
    area.adjust(2, 0, -2, 0);

    // The view goes on to paint other rows with the same painter, so the clip, font and pen set
    // here are undone at the end.
    painter->save();
    painter->setClipRect(area);
    painter->setFont(option.font);
    const QString numberText = number.toString();
    // Numbers of up to six digits line up.
    const int numberWidth = std::max(metrics.horizontalAdvance(QStringLiteral("000000")),
                                     metrics.horizontalAdvance(numberText));
    // On a selected row the grey gives way to the palette's colour for selected text.
    painter->setPen(selected ? text : kNumberText);
    painter->drawText(QRect(area.left(), area.top(), numberWidth, area.height()),
                      Qt::AlignRight | Qt::AlignVCenter, numberText);

    const QString line = index.data(FolderSearchResults::LineTextRole).toString();
    const QVariantList marks = index.data(FolderSearchResults::MarksRole).toList();
    int x = area.left() + numberWidth + kGap;
    qsizetype at = 0;
    // Draws one part at x and moves x past it, so the parts have to be drawn from left to right.
    // Offsets outside the line are cut to it.
    auto draw = [&](qsizetype from, qsizetype to, bool marked) {
        from = std::clamp<qsizetype>(from, 0, line.size());
        to = std::clamp<qsizetype>(to, from, line.size());
        // Once x is past the right edge the rest of a long line is neither measured nor drawn.
        if (from == to || x > area.right()) {
            return;
        }
        const QString part = line.mid(from, to - from);
        const int width = metrics.horizontalAdvance(part);
        const QRect box(x, area.top(), width, area.height());
        if (marked) {
            painter->fillRect(box.adjusted(0, 1, 0, -1), kMarkBackground);
        }
        painter->setPen(marked ? kMarkText : text);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
        x += width;
    };
    // Starting no earlier than `at` keeps overlapping matches from being drawn twice: the pairs
    // 2,4 and 4,4 mark 2 to 6 and then 6 to 8. The condition on i + 1 leaves out a start without a
    // length.
    for (qsizetype i = 0; i + 1 < marks.size(); i += 2) {
        const qsizetype start = std::max(marks[i].value<qsizetype>(), at);
        const qsizetype end = marks[i].value<qsizetype>() + marks[i + 1].value<qsizetype>();
        draw(at, start, false);
        draw(start, end, true);
        at = std::max(at, end);
    }
    draw(at, line.size(), false);
    painter->restore();
}

}  // namespace brevolta
