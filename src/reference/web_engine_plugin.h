#pragma once

#include "reference/browser_plugin.h"

#include <QObject>

namespace brevolta {

// The browser module over Qt WebEngine.
class WebEnginePlugin : public QObject, public BrowserPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BrevoltaBrowserPlugin_iid)
    Q_INTERFACES(brevolta::BrowserPlugin)

public:
    WebEnginePlugin();
    std::unique_ptr<WebNavigator> createBrowser() override;
};

}  // namespace brevolta
