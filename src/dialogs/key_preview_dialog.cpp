#include "dialogs/key_preview_dialog.h"

#include "platform/error_boundary.h"
#include "widgets/first_key_receiver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace brevolta {

KeyPreviewDialog::KeyPreviewDialog(QWidget* parent) : QDialog(parent) {}

bool KeyPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    // Each key once, where the dialog delivers it first: at the focused control, or the
    // dialog when nothing has focus. Popups (a drop-down list) are windows of their own and
    // keep their keys.
    if (event->type() != QEvent::KeyPress || !isFirstKeyReceiver(*this, watched)) {
        return QDialog::eventFilter(watched, event);
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int key = keyEvent->key();
    const Qt::KeyboardModifiers shift = keyEvent->modifiers();
    runGuarded([&] { FormKeyDown(key, shift); });
    // A key that closed the dialog is not passed on to a control no longer on screen.
    return !isVisible();
}

void KeyPreviewDialog::showEvent(QShowEvent* event) {
    // Enter must not reach a default button from another control.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (!previewing_) {
        qApp->installEventFilter(this);
        previewing_ = true;
    }
    QDialog::showEvent(event);
    runGuarded([this] { FormActivate(); });
}

void KeyPreviewDialog::hideEvent(QHideEvent* event) {
    if (previewing_) {
        qApp->removeEventFilter(this);
        previewing_ = false;
    }
    QDialog::hideEvent(event);
}

void KeyPreviewDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (button->isEnabled()) {
                button->click();
            }
            return;
        }
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace brevolta
