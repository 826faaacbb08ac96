#include "reference/browser_loader.h"

#include "reference/browser_plugin.h"
#include "reference/fallback_browser.h"
#include "reference/gl_share_context.h"
#include "reference/lazy_web_navigator.h"

#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>

namespace brevolta {

QString browserModuleBaseName(const QString& pluginDir) {
    return QDir(pluginDir).filePath(QStringLiteral("brevolta_web_engine"));
}

std::unique_ptr<WebNavigator> loadModuleBrowser(const QString& pluginDir) {
    if (pluginDir.isEmpty()) {
        return nullptr;
    }
    // The loader adds the platform's suffix. The module stays loaded until the program ends:
    // its browsers may live as long.
    QPluginLoader loader(browserModuleBaseName(pluginDir));
    // Read from the file without loading it: no module there, or none of ours, and nothing
    // else is done.
    if (loader.metaData().value(QStringLiteral("IID")).toString() !=
        QLatin1String(BrevoltaBrowserPlugin_iid)) {
        return nullptr;
    }
    // The engine looks for the shared context as soon as its libraries are loaded.
    provideGlobalShareContext();
    auto* plugin = qobject_cast<BrowserPlugin*>(loader.instance());
    return plugin ? plugin->createBrowser() : nullptr;
}

std::unique_ptr<WebNavigator> createDefaultWebNavigator(std::function<QString()> pluginDir) {
    return std::make_unique<LazyWebNavigator>(
        [pluginDir = std::move(pluginDir)]() -> std::unique_ptr<WebNavigator> {
            if (std::unique_ptr<WebNavigator> browser = loadModuleBrowser(pluginDir())) {
                return browser;
            }
            return std::make_unique<FallbackBrowser>();
        });
}

}  // namespace brevolta
