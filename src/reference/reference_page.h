#pragma once

#include "reference/web_navigator.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;

namespace brevolta {

class FixedPaneSplitter;
class GroupBar;
class GroupBarGroup;
class GroupBarItem;

// The main window's reference page: a group bar with links to the makers' site and to the
// guild pages in the program folder, and a browser beside it that shows the page chosen.
class ReferencePage : public QWidget {
    Q_OBJECT

public:
    // appDir: the program folder ending in the platform's separator. setStatusText shows the
    // hint of the guild item under the mouse. Without a navigator the page makes the default
    // browser at its first navigation: the browser module's from the plugin folder, else the
    // text browser.
    ReferencePage(QString appDir, std::function<void(const QString&)> setStatusText,
                  std::unique_ptr<WebNavigator> navigator = {}, QWidget* parent = nullptr);
    ~ReferencePage() override;

    // The program folder is known only once the main window has read its configuration.
    void setAppDir(QString appDir) { appDir_ = std::move(appDir); }
    // Where the browser module is looked for at the first navigation.
    void setPluginDir(QString pluginDir) { pluginDir_ = std::move(pluginDir); }

    QAction* action1() const { return Action1; }
    QAction* action2() const { return Action2; }
    QAction* action3() const { return Action3; }
    QAction* volcshebnikovAction() const { return a_volcshebnikov; }
    QAction* boevoiIskustvAction() const { return a_boevoi_iskustv; }
    QAction* boevoiMagiiAction() const { return a_boevoi_magii; }
    QAction* celiteleiAction() const { return a_celitelei; }

    GroupBar* groupBar() const { return RzGroupBar2; }
    GroupBarGroup* siteGroup() const { return RzGroup3; }
    GroupBarGroup* guildGroup() const { return RzGroup4; }
    FixedPaneSplitter* splitter() const { return RzSplitter2; }
    WebNavigator* navigator() const { return navigator_.get(); }

    // The guild page's file for a page name ("a_celitelei"): AppDir + base/gilds/<name>.htm.
    QString guildPagePath(const QString& pageName) const;

    void Action1Execute();
    void Action2Execute();
    void Action3Execute();
    void a_volcshebnikovExecute();
    void a_boevoi_iskustvExecute();
    void a_boevoi_magiiExecute();
    void a_celiteleiExecute();
    void RzGroup4MouseOverItem(GroupBarItem* item);

private:
    QAction* makeAction(const char* name, const QString& caption, void (ReferencePage::*handler)());
    void showGuildPage(const QString& pageName);

    QString appDir_;
    QString pluginDir_;
    std::function<void(const QString&)> setStatusText_;
    std::unique_ptr<WebNavigator> navigator_;

    FixedPaneSplitter* RzSplitter2;
    GroupBar* RzGroupBar2;
    GroupBarGroup* RzGroup3;
    GroupBarGroup* RzGroup4;

    QAction* Action1;
    QAction* Action2;
    QAction* Action3;
    QAction* a_volcshebnikov;
    QAction* a_boevoi_iskustv;
    QAction* a_boevoi_magii;
    QAction* a_celitelei;
};

}  // namespace brevolta
