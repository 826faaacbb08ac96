#include "reference/web_engine_plugin.h"

#include "reference/web_engine_browser.h"

#include <QQuickWindow>

namespace brevolta {

// The engine draws through Qt Quick on OpenGL. Loaded before the application object exists
// it would choose that itself; loaded later, as here, the choice is made before its first view.
WebEnginePlugin::WebEnginePlugin() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

std::unique_ptr<WebNavigator> WebEnginePlugin::createBrowser() {
    return std::make_unique<WebEngineBrowser>();
}

}  // namespace brevolta
