#include "reference/lazy_web_navigator.h"

#include <QVBoxLayout>

namespace brevolta {

LazyWebNavigator::LazyWebNavigator(Factory factory, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

// The browser goes before the pane that holds its widget.
LazyWebNavigator::~LazyWebNavigator() {
    target_.reset();
}

void LazyWebNavigator::navigate(const QString& address) {
    if (!target_) {
        target_ = factory_();
        layout_->addWidget(target_->widget());
    }
    target_->navigate(address);
}

}  // namespace brevolta
