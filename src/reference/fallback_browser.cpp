#include "reference/fallback_browser.h"

namespace brevolta {

FallbackBrowser::FallbackBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("WebBrowser1"));
    // Web links in a shown page go to the system's browser; local ones open here.
    setOpenExternalLinks(true);
}

void FallbackBrowser::navigate(const QString& address) {
    const QUrl url = urlForAddress(address);
    if (url.isLocalFile()) {
        setSource(url);
        return;
    }
    setSource(QUrl());
    setHtml(QStringLiteral("<p>Эта сборка не показывает веб-страницы внутри программы.</p>"
                           "<p>Адрес страницы: <a href=\"%1\">%2</a></p>")
                .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), address.toHtmlEscaped()));
}

}  // namespace brevolta
