/*
 * Turns on the clear button at the first show event, and just once.
 */
#include "widgets/clearable_line_edit.h"

namespace brevolta {

void ClearableLineEdit::showEvent(QShowEvent* event) {
    if (!buttonAdded_) {
        buttonAdded_ = true;
        setClearButtonEnabled(true);
    }
    QLineEdit::showEvent(event);
}

}  // namespace brevolta
