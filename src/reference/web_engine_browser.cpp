/*
 * Turns the address into a URL and hands it to the Qt WebEngine view.
 */
#include "reference/web_engine_browser.h"

namespace brevolta {

WebEngineBrowser::WebEngineBrowser(QWidget* parent) : QWebEngineView(parent) {
    setObjectName(QStringLiteral("WebBrowser1"));
}

void WebEngineBrowser::navigate(const QString& address) {
    load(urlForAddress(address));
}

}  // namespace brevolta
