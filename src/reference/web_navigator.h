#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace brevolta {

// The browser of the reference page as its actions see it: one navigate call and the widget
// that shows the page. A navigator owns its widget; the page shows it in its right pane.
class WebNavigator {
public:
    virtual ~WebNavigator() = default;
    // A web address ("https://...") or a plain local file path.
    virtual void navigate(const QString& address) = 0;
    virtual QWidget* widget() = 0;
};

// True when the address starts with a URL scheme ("https:", "file:"). A drive letter
// ("C:\...") is a local path, not a scheme.
bool hasUrlScheme(const QString& address);

// The URL to load for an address: a local path as a file URL, anything else as it is.
QUrl urlForAddress(const QString& address);

}  // namespace brevolta
