#pragma once

#include "reference/web_navigator.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace brevolta {

// Stands in for a browser that is costly to start: an empty pane until the first navigate
// call, which makes the real browser, puts it into the pane and passes the call on.
class LazyWebNavigator : public QWidget, public WebNavigator {
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<WebNavigator>()>;

    explicit LazyWebNavigator(Factory factory, QWidget* parent = nullptr);
    ~LazyWebNavigator() override;

    void navigate(const QString& address) override;
    QWidget* widget() override { return this; }

    // The real browser, or nullptr before the first navigate call.
    WebNavigator* target() const { return target_.get(); }

private:
    Factory factory_;
    std::unique_ptr<WebNavigator> target_;
    QVBoxLayout* layout_;
};

}  // namespace brevolta
