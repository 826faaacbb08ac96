/*
 * Works out the one widget that gets a key first and compares the receiver with it.
 */
#include "widgets/first_key_receiver.h"

#include <QWidget>

namespace brevolta {

bool isFirstKeyReceiver(const QWidget& window, const QObject* receiver) {
    // Objects that are not widgets, such as a QWindow, do not count.
    if (receiver == nullptr || !receiver->isWidgetType()) {
        return false;
    }
    const QWidget* first = QWidget::keyboardGrabber();
    if (first == nullptr) {
        first = window.focusWidget() ? window.focusWidget() : &window;
    }
    // Popups and other windows keep their keys.
    return receiver == first && first->window() == &window;
}

}  // namespace brevolta
