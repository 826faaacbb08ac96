/*
 * Follows clicks on ReferencePage's group bar to the address the browser is sent to, with a fake
 * browser that loads nothing. The fixture gives the page an empty temporary program folder and
 * collects status texts, message boxes and the fake's addresses, which the tests read after each
 * step; a test that needs guild pages copies them in first. The tests after the fixture's go
 * without it: they take the lazily made browser, the split between web addresses and local paths,
 * and the fallback browser on the shipped pages.
 */
#include "reference/reference_page.h"
#include "platform/error_boundary.h"
#include "reference/fallback_browser.h"
#include "reference/fixed_pane_splitter.h"
#include "reference/lazy_web_navigator.h"
#include "reference/site_address.h"
#include "reference/web_navigator.h"
#include "support/widget_input.h"
#include "widgets/group_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <ostream>
#include <vector>

namespace brevolta {
namespace {

using test_support::clickAt;
using test_support::clickGroupBarItem;

// The real pages, read from the source tree while the tests run, so the tree has to be there at
// the path compiled in.
const QString kShippedPages = QStringLiteral(BREVOLTA_TEST_SOURCE_DIR "/../base/gilds");

// Each name is at once an action's object name and a file name without .htm. The order is that of
// the items in the guild group, which GuildItemsNavigateToTheirPlainLocalPaths checks by index.
const QStringList kGuildPages = {QStringLiteral("a_volcshebnikov"),
                                 QStringLiteral("a_boevoi_iskustv"),
                                 QStringLiteral("a_boevoi_magii"), QStringLiteral("a_celitelei")};

// Records every address it is sent to.
class FakeNavigator : public QWidget, public WebNavigator {
public:
    void navigate(const QString& address) override { addresses.push_back(address); }
    // The fake is itself the pane, so tests can look for it in the splitter and move the mouse
    // over it.
    QWidget* widget() override { return this; }

    std::vector<QString> addresses;
};

struct ShownBox {
    QString title;
    QString text;
};

class ReferencePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tempDir_.isValid());
        // Ends in a separator, as the paths are made by plain joining: appDir_ + "base".
        appDir_ = QDir::toNativeSeparators(tempDir_.path()) + QDir::separator();
        // The handler is set for the program and not for this page, and it holds this, so TearDown
        // has to clear it before the fixture goes.
        setMessageBoxHandler([this](const QString& title, const QString& text) {
            boxes_.push_back({title, text});
        });
        auto navigator = std::make_unique<FakeNavigator>();
        // Taken before the move: from then on the page owns the fake and browser_ just points at
        // it.
        browser_ = navigator.get();
        page_ = std::make_unique<ReferencePage>(
            appDir_, [this](const QString& text) { statusTexts_.push_back(text); },
            std::move(navigator));
    }

    void TearDown() override {
        // The page goes first, by hand. boxes_ and statusTexts_ are declared after page_ and would
        // be destroyed before it, so a callback raised while the page closes would write to a dead
        // vector.
        page_.reset();
        setMessageBoxHandler({});
    }

    QString gildsDir() const {
        return appDir_ + QStringLiteral("base") + QDir::separator() + QStringLiteral("gilds");
    }
    QString expectedPath(const QString& name) const {
        return gildsDir() + QDir::separator() + name + QStringLiteral(".htm");
    }

    // Copies the pages that ship with the program into the test's program folder.
    void installShippedPages(const QStringList& names) {
        // mkpath also succeeds on a folder that is there, so a test may install pages in several
        // steps. QFile::copy, though, does not overwrite: a name already taken fails the test.
        ASSERT_TRUE(QDir().mkpath(gildsDir()));
        for (const QString& name : names) {
            const QString source = kShippedPages + u'/' + name + QStringLiteral(".htm");
            ASSERT_TRUE(QFile::copy(source, expectedPath(name))) << source.toStdString();
        }
    }

    QAction* guildAction(const QString& name) const {
        return page_->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    }

    // Gives an empty string both when nothing was reported and when the last report cleared the
    // text; the size of statusTexts_ tells the two apart.
    QString lastStatus() const { return statusTexts_.empty() ? QString() : statusTexts_.back(); }

    // Visibility, widths and mouse events are tested on a shown window, hence the wait. A failed
    // ASSERT leaves just this helper; the calling test goes on.
    void showPage() {
        page_->resize(800, 500);
        page_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    }

    QTemporaryDir tempDir_;
    QString appDir_;
    FakeNavigator* browser_ = nullptr;
    std::unique_ptr<ReferencePage> page_;
    std::vector<ShownBox> boxes_;
    std::vector<QString> statusTexts_;
};

// What the player sees of the page's group bar: the guilds open with their four pages, the
// site's group closed until its caption bar is clicked, then its three links.
TEST_F(ReferencePageTest, TheGuildsShowOpenAndTheSiteLinksOpenFromTheirCaptionBar) {
    showPage();
    // isVisible() is true for an item just when its parents are shown too, so this needs
    // showPage() first; before that the list would be empty for an open group as well.
    auto shownCaptions = [](GroupBarGroup* group) {
        QStringList captions;
        for (int i = 0; i < group->itemCount(); ++i) {
            if (group->item(i)->isVisible()) {
                captions << group->item(i)->caption();
            }
        }
        return captions;
    };
    GroupBarGroup* guilds = page_->guildGroup();
    GroupBarGroup* site = page_->siteGroup();
    EXPECT_EQ(guilds->caption(), QStringLiteral("Академии"));
    EXPECT_EQ(shownCaptions(guilds),
              (QStringList{QStringLiteral("Волшебников"), QStringLiteral("Боевых Искусств"),
                           QStringLiteral("Боевой Магии"), QStringLiteral("Целителей")}));
    EXPECT_EQ(site->caption(), QStringLiteral("Valmora"));
    EXPECT_TRUE(shownCaptions(site).isEmpty());

    clickAt(site, site->captionRect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return site->item(2)->isVisible(); }));
    EXPECT_EQ(shownCaptions(site), (QStringList{QStringLiteral("Главная"), QStringLiteral("Форум"),
                                                QStringLiteral("Сделать заказ")}));
    EXPECT_EQ(shownCaptions(guilds).size(), 4);
}

TEST_F(ReferencePageTest, SplitterHoldsTheGroupBarAt180PixelsAndTheBrowserRight) {
    showPage();
    FixedPaneSplitter* splitter = page_->splitter();
    EXPECT_EQ(splitter->objectName(), QStringLiteral("RzSplitter2"));
    EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
    EXPECT_EQ(splitter->handleWidth(), 7);
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), page_->groupBar());
    EXPECT_EQ(splitter->widget(1), browser_);
    EXPECT_EQ(splitter->firstPaneWidth(), 180);

    // Grows and shrinks the page; the browser takes up the whole difference. At 1200 it gets 1200
    // - 180 - 7 = 1013 pixels, at 640 it gets 453.
    for (const int width : {1200, 640, 900}) {
        page_->resize(width, 500);
        ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->width() == width; }));
        EXPECT_EQ(splitter->firstPaneWidth(), 180) << width;
        EXPECT_EQ(browser_->width(), width - 180 - 7) << width;
    }

    // The hot spot collapses the group bar and gives its width back.
    const QRect spot = splitter->hotSpotRect();
    ASSERT_FALSE(spot.isEmpty());
    clickAt(splitter->handle(1), spot.center());
    EXPECT_TRUE(splitter->isCollapsed());
    EXPECT_EQ(splitter->firstPaneWidth(), 0);
    // Resized while collapsed, to show that the width comes back as 180 pixels and is not scaled
    // to the new page.
    page_->resize(1000, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->width() == 1000; }));
    EXPECT_TRUE(splitter->isCollapsed());
    clickAt(splitter->handle(1), splitter->hotSpotRect().center());
    EXPECT_FALSE(splitter->isCollapsed());
    EXPECT_EQ(splitter->firstPaneWidth(), 180);
}

// The bar is dragged as an outline: the panes change when the button is released, where the
// group bar's smallest width allows, and a drag far enough to the left collapses it.
TEST_F(ReferencePageTest, DraggingTheSplitterBarMovesItOnRelease) {
    showPage();
    page_->resize(900, 500);
    FixedPaneSplitter* splitter = page_->splitter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->width() == 900; }));
    QWidget* bar = splitter->handle(1);
    QSignalSpy collapsed(splitter, &FixedPaneSplitter::collapsedChanged);
    // Clear of the hot spot, in the bar's upper part.
    const QPoint grip(3, 20);

    // The bar stays where it is until the release, so positions relative to it stay good during
    // the drag. From 180, 120 pixels to the right put the outline at 300 while the pane keeps its
    // 180.
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip + QPoint(120, 0));
    const auto* outline = splitter->findChild<QWidget*>(QStringLiteral("dragOutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(outline->x(), 300);
    EXPECT_EQ(splitter->firstPaneWidth(), 180);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(120, 0));
    EXPECT_FALSE(outline->isVisible());
    EXPECT_EQ(splitter->firstPaneWidth(), 300);
    EXPECT_EQ(splitter->count(), 2);
    // A plain move is no change of the collapsed state and must not announce one.
    EXPECT_EQ(collapsed.count(), 0);

    // The bar now stands at 300, so 320 pixels to the left aim at -20, past the left edge, and
    // collapse the pane instead of stopping at its smallest width.
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip - QPoint(320, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip - QPoint(320, 0));
    EXPECT_TRUE(splitter->isCollapsed());
    ASSERT_EQ(collapsed.count(), 1);
    EXPECT_TRUE(collapsed.at(0).at(0).toBool());
}

TEST_F(ReferencePageTest, SiteLinksNavigateToTheSiteAddresses) {
    EXPECT_EQ(siteBaseAddress(), QStringLiteral("https://valmora.example"));
    showPage();
    // The site's group is closed at first: the first click opens it by its caption bar.
    const char* const items[] = {"Action1", "Action2", "Action3"};
    const QString expected[] = {QStringLiteral("https://valmora.example"),
                                QStringLiteral("https://valmora.example/forum"),
                                QStringLiteral("https://valmora.example/forum/13-36-1")};
    for (int i = 0; i < 3; ++i) {
        browser_->addresses.clear();
        clickGroupBarItem(page_.get(), items[i]);
        ASSERT_EQ(browser_->addresses.size(), 1u) << i;
        EXPECT_EQ(browser_->addresses[0], expected[i]);
    }
    // No guild page is installed here, so a box would mean the links had gone through the check
    // for a local file.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ReferencePageTest, GuildItemsNavigateToTheirPlainLocalPaths) {
    installShippedPages(kGuildPages);
    showPage();
    GroupBarGroup* guilds = page_->guildGroup();
    for (int i = 0; i < guilds->itemCount(); ++i) {
        SCOPED_TRACE(kGuildPages[i].toStdString());
        browser_->addresses.clear();
        // The click below finds the item by name, so this is what checks its place in the group.
        ASSERT_EQ(guilds->item(i)->action(), guildAction(kGuildPages[i]));
        clickGroupBarItem(page_.get(), kGuildPages[i].toLatin1().constData());
        ASSERT_EQ(browser_->addresses.size(), 1u);
        EXPECT_EQ(browser_->addresses[0], expectedPath(kGuildPages[i]));
        EXPECT_EQ(page_->guildPagePath(kGuildPages[i]), expectedPath(kGuildPages[i]));
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ReferencePageTest, MissingGuildPageShowsTheMessageAndKeepsThePage) {
    // Only the wizards' page is there; the healers' name is taken by a folder.
    installShippedPages({QStringLiteral("a_volcshebnikov")});
    // A folder by the name a_celitelei.htm makes the path exist without being a page, so a check
    // for existence alone would send the browser there.
    ASSERT_TRUE(QDir().mkpath(expectedPath(QStringLiteral("a_celitelei"))));
    showPage();

    clickGroupBarItem(page_.get(), "a_volcshebnikov");
    ASSERT_EQ(browser_->addresses.size(), 1u);

    for (const QString& name : {QStringLiteral("a_boevoi_iskustv"),
                                QStringLiteral("a_boevoi_magii"), QStringLiteral("a_celitelei")}) {
        SCOPED_TRACE(name.toStdString());
        boxes_.clear();
        clickGroupBarItem(page_.get(), name.toLatin1().constData());
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, QStringLiteral("Данные не найдены!"));
        EXPECT_EQ(browser_->addresses.size(), 1u);
    }

    // Once the file is there, the same item shows it.
    ASSERT_TRUE(QDir().rmdir(expectedPath(QStringLiteral("a_celitelei"))));
    installShippedPages({QStringLiteral("a_celitelei")});
    boxes_.clear();
    clickGroupBarItem(page_.get(), "a_celitelei");
    EXPECT_TRUE(boxes_.empty());
    ASSERT_EQ(browser_->addresses.size(), 2u);
    EXPECT_EQ(browser_->addresses[1], expectedPath(QStringLiteral("a_celitelei")));
}

TEST_F(ReferencePageTest, NoGuildFolderAtAllShowsTheMessage) {
    showPage();
    for (const QString& name : kGuildPages) {
        clickGroupBarItem(page_.get(), name.toLatin1().constData());
    }
    // One box for each click: a missing page is reported afresh, not just the first time.
    ASSERT_EQ(boxes_.size(), 4u);
    for (const ShownBox& box : boxes_) {
        EXPECT_EQ(box.text, QStringLiteral("Данные не найдены!"));
    }
    EXPECT_TRUE(browser_->addresses.empty());
}

TEST_F(ReferencePageTest, StatusTextFollowsTheGuildItemUnderTheMouse) {
    showPage();
    GroupBarGroup* guilds = page_->guildGroup();
    GroupBarGroup* site = page_->siteGroup();
    // The hints are fixed texts with backslashes, unlike expectedPath(), which uses the platform's
    // separator. Of the four guild items the first two have one; the other two clear the text.
    const QString wizardsHint = QStringLiteral("...base\\gilds\\a_volcshebnikov.htm");
    const QString martialHint = QStringLiteral("...base\\gilds\\a_boevoi_iskustv.htm");

    auto moveOver = [](QWidget* widget, QPoint pos) { test_support::moveMouseTo(widget, pos); };
    auto centreOf = [](QWidget* widget) { return widget->rect().center(); };

    moveOver(guilds->item(0), centreOf(guilds->item(0)));
    EXPECT_EQ(lastStatus(), wizardsHint);

    moveOver(guilds->item(2), centreOf(guilds->item(2)));
    EXPECT_EQ(lastStatus(), QString());
    EXPECT_FALSE(statusTexts_.empty());

    moveOver(guilds->item(1), centreOf(guilds->item(1)));
    EXPECT_EQ(lastStatus(), martialHint);

    // The caption bar raises nothing: the last hint stays.
    const std::size_t before = statusTexts_.size();
    moveOver(guilds, guilds->captionRect().center());
    moveOver(guilds, guilds->captionRect().center() + QPoint(5, 0));
    EXPECT_EQ(lastStatus(), martialHint);
    EXPECT_EQ(statusTexts_.size(), before);

    moveOver(guilds->item(3), centreOf(guilds->item(3)));
    EXPECT_EQ(lastStatus(), QString());
    moveOver(guilds->item(0), centreOf(guilds->item(0)));
    EXPECT_EQ(lastStatus(), wizardsHint);

    // Leaving the group clears the text.
    moveOver(browser_, centreOf(browser_));
    EXPECT_EQ(lastStatus(), QString());

    // The site group has no handler: its items leave the text alone.
    moveOver(guilds->item(1), centreOf(guilds->item(1)));
    EXPECT_EQ(lastStatus(), martialHint);
    moveOver(guilds, guilds->captionRect().center());
    moveOver(site, site->captionRect().center());
    clickAt(site, site->captionRect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return site->item(0)->isVisible(); }));
    // Counted once the mouse is off the guilds and the site's group is open, so the clearing text
    // from leaving is not laid to the site's items.
    const std::size_t afterLeaving = statusTexts_.size();
    moveOver(site->item(0), centreOf(site->item(0)));
    moveOver(site->item(1), centreOf(site->item(1)));
    EXPECT_EQ(statusTexts_.size(), afterLeaving);
}

TEST(ReferencePageDefaultBrowserTest, MakesTheBrowserOnlyAtTheFirstNavigation) {
    // With no navigator passed in, the page falls back on a LazyWebNavigator. A null target shows
    // that building the page made no browser yet, while the lazy widget already holds the
    // right-hand pane.
    ReferencePage page(QDir::tempPath() + QDir::separator(), {});
    auto* lazy = dynamic_cast<LazyWebNavigator*>(page.navigator());
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->target(), nullptr);
    EXPECT_EQ(page.splitter()->widget(1), lazy->widget());
}

TEST(LazyWebNavigatorTest, CreatesTheTargetOnceAndPassesCallsOn) {
    int made = 0;
    FakeNavigator* fake = nullptr;
    LazyWebNavigator lazy([&]() -> std::unique_ptr<WebNavigator> {
        ++made;
        auto navigator = std::make_unique<FakeNavigator>();
        fake = navigator.get();
        return navigator;
    });
    EXPECT_EQ(made, 0);
    lazy.navigate(QStringLiteral("https://valmora.example"));
    lazy.navigate(QStringLiteral("/tmp/page.htm"));
    EXPECT_EQ(made, 1);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(lazy.target(), fake);
    // The made browser goes inside the lazy widget, which keeps its own place in the splitter.
    EXPECT_EQ(fake->parentWidget(), &lazy);
    // The address that caused the making is passed on too, not lost.
    EXPECT_EQ(fake->addresses, (std::vector<QString>{QStringLiteral("https://valmora.example"),
                                                     QStringLiteral("/tmp/page.htm")}));
}

TEST(WebNavigatorAddressTest, TellsWebAddressesFromLocalPaths) {
    struct Case {
        QString address;
        bool web;
    };
    const Case cases[] = {
        {QStringLiteral("https://valmora.example/forum"), true},
        {QStringLiteral("http://valmora.example"), true},
        {QStringLiteral("file:///opt/brevolta/base/gilds/a_celitelei.htm"), true},
        {QStringLiteral("/opt/brevolta/base/gilds/a_celitelei.htm"), false},
        {QStringLiteral("C:\\Brevolta\\base\\gilds\\a_celitelei.htm"), false},
        {QStringLiteral("c:/Brevolta/base/gilds/a_celitelei.htm"), false},
        {QStringLiteral("base/gilds/a:b.htm"), false},
        {QStringLiteral("1http://x"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(hasUrlScheme(c.address), c.web);
        const QUrl url = urlForAddress(c.address);
        if (c.web) {
            EXPECT_EQ(url, QUrl(c.address));
        } else if (!c.address.isEmpty()) {
            EXPECT_TRUE(url.isLocalFile());
            EXPECT_EQ(url, QUrl::fromLocalFile(c.address));
        }
    }
}

TEST(FallbackBrowserTest, ShowsLocalPagesAndNamesWebAddresses) {
    FallbackBrowser browser;
    browser.navigate(kShippedPages + QStringLiteral("/a_celitelei.htm"));
    EXPECT_EQ(browser.documentTitle(), QStringLiteral("Академия Целителей"));
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("Дом Целителей")));

    // This browser names a web address as text instead of loading it, and the healers' page from
    // before must be gone.
    browser.navigate(QStringLiteral("https://valmora.example/forum/13-36-1"));
    EXPECT_TRUE(
        browser.toPlainText().contains(QStringLiteral("https://valmora.example/forum/13-36-1")));
    EXPECT_FALSE(browser.toPlainText().contains(QStringLiteral("Дом Целителей")));
}

TEST(GuildPagesTest, EveryShippedPageHasItsTitle) {
    const std::pair<QString, QString> pages[] = {
        {QStringLiteral("a_volcshebnikov"), QStringLiteral("Академия Волшебников")},
        {QStringLiteral("a_boevoi_iskustv"), QStringLiteral("Академия Боевых Искусств")},
        {QStringLiteral("a_boevoi_magii"), QStringLiteral("Академия Боевой Магии")},
        {QStringLiteral("a_celitelei"), QStringLiteral("Академия Целителей")},
    };
    for (const auto& [name, title] : pages) {
        // A new browser for each page, so that a title left from the page before cannot pass for
        // this one's.
        FallbackBrowser browser;
        browser.navigate(kShippedPages + u'/' + name + QStringLiteral(".htm"));
        EXPECT_EQ(browser.documentTitle(), title) << name.toStdString();
    }
}

}  // namespace
}  // namespace brevolta
