/*
 * Answers an item view's tooltip requests itself, by comparing the width a row needs with the
 * width visible on screen.
 */
#include "widgets/cut_text_tooltips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace brevolta {

CutTextToolTips::CutTextToolTips(QAbstractItemView* view) : QObject(view), view_(view) {
    // Item views get their mouse and tooltip events on the viewport, not on the view.
    view->viewport()->installEventFilter(this);
}

bool CutTextToolTips::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport() || event->type() != QEvent::ToolTip) {
        return QObject::eventFilter(watched, event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view_->indexAt(help->pos());
    if (!index.isValid()) {
        QToolTip::hideText();
        return true;
    }
    // What the row needs whole, against what the view shows of it.
    const QRect shown = view_->visualRect(index).intersected(view_->viewport()->rect());
    const int needed = view_->sizeHintForIndex(index).width();
    // A row that needs 200 pixels in a 300-pixel column still gets the tooltip when scrolling
    // leaves 120 of them in sight.
    if (needed > shown.width()) {
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                           view_->viewport(), view_->visualRect(index));
    } else {
        QToolTip::hideText();
    }
    return true;
}

}  // namespace brevolta
