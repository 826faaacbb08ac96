#pragma once

#include "reference/web_navigator.h"

#include <QtPlugin>

#include <memory>

namespace brevolta {

// What the browser module, loaded at run time, offers the reference page: its browsers.
// The module is the only part of the program that links the costly browser engine, so a
// start that never shows the page never loads the engine either.
class BrowserPlugin {
public:
    virtual ~BrowserPlugin() = default;
    virtual std::unique_ptr<WebNavigator> createBrowser() = 0;
};

}  // namespace brevolta

#define BrevoltaBrowserPlugin_iid "example.valmora.Brevolta.BrowserPlugin/1"
Q_DECLARE_INTERFACE(brevolta::BrowserPlugin, BrevoltaBrowserPlugin_iid)
