#pragma once

#include <QObject>

class QAbstractItemView;

namespace brevolta {

// Gives the rows of an item view whose text the view cuts (a long file name in a narrow
// column) a tooltip with the whole text; rows shown whole get none. It lives as long as
// the view, whose child it becomes.
class CutTextToolTips : public QObject {
    Q_OBJECT

public:
    explicit CutTextToolTips(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
};

}  // namespace brevolta
