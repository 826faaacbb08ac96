/*
 * Builds a pane with two groups of links beside a browser and turns a click on a link into a
 * navigation. Each link is a QAction whose handler runs inside an error guard and ends either in a
 * web address made from the site's base or in a guild page looked up on disk. The program folder
 * is read when a guild link is used, not at construction, so the owner may set it later, as long
 * as it does so before that click. Guild hints travel the other way, from the group's hover signal
 * to the status callback.
 */
#include "reference/reference_page.h"

#include "platform/error_boundary.h"
#include "platform/system_colors.h"
#include "reference/browser_loader.h"
#include "reference/fixed_pane_splitter.h"
#include "reference/site_address.h"
#include "widgets/group_bar.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QVBoxLayout>

namespace brevolta {

namespace {

constexpr int kGroupBarWidth = 180;
// The Windows system colour of button shadows.
constexpr int kButtonShadowColor = 16;

}  // namespace

// A navigator passed in is used as it is. Otherwise the default one gets a lambda, not the folder
// itself, since pluginDir_ is still empty here and is filled by setPluginDir(). That member is
// declared before navigator_, so it already exists when the lambda is made.
ReferencePage::ReferencePage(QString appDir, std::function<void(const QString&)> setStatusText,
                             std::unique_ptr<WebNavigator> navigator, QWidget* parent)
    : QWidget(parent),
      appDir_(std::move(appDir)),
      setStatusText_(std::move(setStatusText)),
      navigator_(navigator ? std::move(navigator)
                           : createDefaultWebNavigator([this] { return pluginDir_; })) {
    setObjectName(QStringLiteral("TabSheet1"));
    // A plain child widget leaves its background to its parent; without this the Window colour set
    // below would not be painted.
    setAutoFillBackground(true);
    QPalette pagePalette = palette();
    pagePalette.setColor(QPalette::Window, QColor(247, 246, 245));
    // Text on the fixed background is fixed with it, whatever the theme.
    pagePalette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(pagePalette);

    // The actions come before the groups, whose addItem() calls take these pointers.
    Action1 = makeAction("Action1", QStringLiteral("Главная"), &ReferencePage::Action1Execute);
    Action2 = makeAction("Action2", QStringLiteral("Форум"), &ReferencePage::Action2Execute);
    Action3 =
        makeAction("Action3", QStringLiteral("Сделать заказ"), &ReferencePage::Action3Execute);
    a_volcshebnikov = makeAction("a_volcshebnikov", QStringLiteral("Волшебников"),
                                 &ReferencePage::a_volcshebnikovExecute);
    a_boevoi_iskustv = makeAction("a_boevoi_iskustv", QStringLiteral("Боевых Искусств"),
                                  &ReferencePage::a_boevoi_iskustvExecute);
    a_boevoi_magii = makeAction("a_boevoi_magii", QStringLiteral("Боевой Магии"),
                                &ReferencePage::a_boevoi_magiiExecute);
    a_celitelei =
        makeAction("a_celitelei", QStringLiteral("Целителей"), &ReferencePage::a_celiteleiExecute);

    RzGroupBar2 = new GroupBar;
    RzGroupBar2->setObjectName(QStringLiteral("RzGroupBar2"));
    RzGroupBar2->setBackground(systemColor(kButtonShadowColor));
    RzGroupBar2->setGroupSpacing(8);

    RzGroup3 = RzGroupBar2->addGroup(QStringLiteral("Valmora"));
    RzGroup3->setObjectName(QStringLiteral("RzGroup3"));
    // The open height includes the caption bar: with a caption 22 pixels high, 87 leaves 65 for
    // the three items.
    RzGroup3->setOpenHeight(87);
    RzGroup3->addItem(Action1);
    RzGroup3->addItem(Action2);
    RzGroup3->addItem(Action3);
    RzGroup3->setOpened(false);

    RzGroup4 = RzGroupBar2->addGroup(QStringLiteral("Академии"));
    RzGroup4->setObjectName(QStringLiteral("RzGroup4"));
    RzGroup4->setOpenHeight(107);
    // The empty caption lets the item show its action's text. The last argument is merely the hint
    // for the status text; the file that opens is worked out by guildPagePath().
    RzGroup4->addItem(a_volcshebnikov, {}, QStringLiteral("...base\\gilds\\a_volcshebnikov.htm"));
    RzGroup4->addItem(a_boevoi_iskustv, {}, QStringLiteral("...base\\gilds\\a_boevoi_iskustv.htm"));
    RzGroup4->addItem(a_boevoi_magii);
    RzGroup4->addItem(a_celitelei);
    RzGroup4->setOpened(true);
    // The signal also comes with a null item, when the mouse is over none.
    connectGuarded(RzGroup4, &GroupBarGroup::mouseOverItem, this,
                   &ReferencePage::RzGroup4MouseOverItem);

    QWidget* browser = navigator_->widget();

    RzSplitter2 = new FixedPaneSplitter(this);
    RzSplitter2->setObjectName(QStringLiteral("RzSplitter2"));
    RzSplitter2->addWidget(RzGroupBar2);
    RzSplitter2->addWidget(browser);
    RzSplitter2->setFirstPaneWidth(kGroupBarWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RzSplitter2);
}

// The navigator goes first: its widget sits in the splitter, which the page deletes after.
ReferencePage::~ReferencePage() {
    // A widget deleted on its own leaves its parent's list of children, so the splitter does not
    // delete it a second time.
    navigator_.reset();
}

// Takes the handler as a member pointer, so one lambda serves the seven actions. The page is the
// action's parent and the connection's context, so both end with it.
QAction* ReferencePage::makeAction(const char* name, const QString& caption,
                                   void (ReferencePage::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // An error of the browser control ends the handler in the error box, never in Qt.
    connect(action, &QAction::triggered, this,
            [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    return action;
}

// Nothing is put between appDir_ and "base", so the folder has to bring its own separator:
// "C:\App\" and "a_celitelei" give "C:\App\base\gilds\a_celitelei.htm" on Windows.
QString ReferencePage::guildPagePath(const QString& pageName) const {
    const QChar sep = QDir::separator();
    return appDir_ + QStringLiteral("base") + sep + QStringLiteral("gilds") + sep + pageName +
           QStringLiteral(".htm");
}

// Checks the file first, so that a missing page brings a message and the browser keeps what it
// shows.
void ReferencePage::showGuildPage(const QString& pageName) {
    const QString path = guildPagePath(pageName);
    // A folder of that name is no page.
    if (QFileInfo(path).isFile()) {
        navigator_->navigate(path);
    } else {
        showMessageBox(QStringLiteral("Данные не найдены!"));
    }
}

void ReferencePage::Action1Execute() {
    navigator_->navigate(siteBaseAddress());
}

void ReferencePage::Action2Execute() {
    // The base address has no slash at its end, so the path starts with one.
    navigator_->navigate(siteBaseAddress() + QStringLiteral("/forum"));
}

void ReferencePage::Action3Execute() {
    navigator_->navigate(siteBaseAddress() + QStringLiteral("/forum/13-36-1"));
}

void ReferencePage::a_volcshebnikovExecute() {
    showGuildPage(QStringLiteral("a_volcshebnikov"));
}

void ReferencePage::a_boevoi_iskustvExecute() {
    showGuildPage(QStringLiteral("a_boevoi_iskustv"));
}

void ReferencePage::a_boevoi_magiiExecute() {
    showGuildPage(QStringLiteral("a_boevoi_magii"));
}

void ReferencePage::a_celiteleiExecute() {
    showGuildPage(QStringLiteral("a_celitelei"));
}

void ReferencePage::RzGroup4MouseOverItem(GroupBarItem* item) {
    // Calling an empty std::function throws, so a page made without a callback skips the hint. A
    // null item clears the text.
    if (setStatusText_) {
        setStatusText_(item != nullptr ? item->hint() : QString());
    }
}

}  // namespace brevolta
