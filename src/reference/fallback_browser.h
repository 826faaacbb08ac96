#pragma once

#include "reference/web_navigator.h"

#include <QTextBrowser>

namespace brevolta {

// The browser of builds without Qt WebEngine: shows local HTML files and their local links;
// for a web address it shows a short text with the address as a link.
class FallbackBrowser : public QTextBrowser, public WebNavigator {
    Q_OBJECT

public:
    explicit FallbackBrowser(QWidget* parent = nullptr);

    void navigate(const QString& address) override;
    QWidget* widget() override { return this; }
};

}  // namespace brevolta
