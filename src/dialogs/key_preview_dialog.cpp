#include "dialogs/key_preview_dialog.h"

#include "core/app/window_placement.h"
#include "platform/error_boundary.h"
#include "widgets/first_key_receiver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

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

namespace {

// The window manager's frame around a top-level widget; none until it has drawn one.
QMargins frameOf(const QWidget& widget) {
    const QRect frame = widget.frameGeometry();
    const QRect client = widget.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

}  // namespace

std::optional<QPoint> KeyPreviewDialog::centredPosition() const {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) {
        return std::nullopt;
    }
    // Not yet framed: it gets the frame the same window manager gave its owner.
    const QMargins frame = frameGeometry() != geometry() ? frameOf(*this) : frameOf(*owner);
    QRect placed(QPoint(), size().grownBy(frame));
    placed.moveCenter(owner->frameGeometry().center());
    if (const QScreen* screen = owner->screen()) {
        placed = fitIntoArea(placed, screen->availableGeometry());
    }
    return placed.topLeft();
}

void KeyPreviewDialog::centreOverOwner() {
    const std::optional<QPoint> position = centredPosition();
    if (!position) {
        return;
    }
    // A top-level widget's position is its frame's. A window system that takes it for the
    // client's while the frame is not drawn yet, or a frame unlike the owner's, is corrected
    // once the dialog is framed (correctPlacement).
    placing_ = true;
    move(*position);
}

void KeyPreviewDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    correctPlacement();
}

bool KeyPreviewDialog::event(QEvent* event) {
    const bool done = QDialog::event(event);
    // A window framed where it was asked to be does not move: its activation comes after.
    if (event->type() == QEvent::WindowActivate) {
        correctPlacement();
    }
    return done;
}

void KeyPreviewDialog::correctPlacement() {
    if (!placing_ || frameGeometry() == geometry()) {
        return;
    }
    placing_ = false;
    const std::optional<QPoint> position = centredPosition();
    if (position && (frameGeometry().topLeft() - *position).manhattanLength() > 1) {
        QTimer::singleShot(0, this, [this, wanted = *position] { move(wanted); });
    }
}

void KeyPreviewDialog::showEvent(QShowEvent* event) {
    // An opening, not the window system showing it again (after a minimize).
    if (!event->spontaneous()) {
        centreOverOwner();
    }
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
