#pragma once

#include "reference/web_navigator.h"

#include <QString>

#include <functional>
#include <memory>

namespace brevolta {

// The browser module's file in pluginDir, without the platform's suffix (.so, .dll).
QString browserModuleBaseName(const QString& pluginDir);

// A browser made by the browser module in pluginDir, or nullptr where there is none or it
// cannot be loaded (the browser engine is not installed, the file is broken).
std::unique_ptr<WebNavigator> loadModuleBrowser(const QString& pluginDir);

// The reference page's browser: an empty pane until the first navigate call, which loads
// the browser module from the folder pluginDir() names then, or takes the text browser
// where the module cannot be loaded.
std::unique_ptr<WebNavigator> createDefaultWebNavigator(std::function<QString()> pluginDir);

}  // namespace brevolta
