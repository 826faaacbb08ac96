#pragma once

#include "reference/web_navigator.h"

#include <QWebEngineView>

namespace brevolta {

// The reference page's browser over Qt WebEngine.
class WebEngineBrowser : public QWebEngineView, public WebNavigator {
    Q_OBJECT

public:
    explicit WebEngineBrowser(QWidget* parent = nullptr);

    // A local path loads as a file URL, a web address as it is.
    void navigate(const QString& address) override;
    QWidget* widget() override { return this; }
};

}  // namespace brevolta
