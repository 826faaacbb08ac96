#include "reference/web_engine_plugin.h"

#include "reference/web_engine_browser.h"

namespace brevolta {

std::unique_ptr<WebNavigator> WebEnginePlugin::createBrowser() {
    return std::make_unique<WebEngineBrowser>();
}

}  // namespace brevolta
