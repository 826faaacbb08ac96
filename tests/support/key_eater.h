#pragma once

#include <QKeyEvent>
#include <QWidget>

namespace brevolta::test_support {

// A control that keeps every key for itself, to show a dialog sees keys before it.
class KeyEater : public QWidget {
public:
    explicit KeyEater(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        event->accept();
    }
};

}  // namespace brevolta::test_support
