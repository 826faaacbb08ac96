#pragma once

#include <QLineEdit>

namespace brevolta {

// A text field with Qt's clear button at its end. The button comes when the field is first
// shown, not when it is made: its icon is looked up in the desktop's icon theme, a walk
// through every folder of the theme under several names (on a plain desktop some 8000 file
// checks, a quarter of the time to the main window), and the fields are hidden at start.
class ClearableLineEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool buttonAdded_ = false;
};

}  // namespace brevolta
