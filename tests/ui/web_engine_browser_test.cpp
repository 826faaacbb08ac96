/*
 * Runs the reference page with a real web engine view: it copies one guild page into a temporary
 * program folder, clicks that page's item and checks that the right file loads and shows. The
 * whole test is compiled only when the web engine macro is defined. Loading is asynchronous, so
 * the test waits for signals and for the title.
 */
#ifdef BREVOLTA_HAVE_WEBENGINE

#include "reference/web_engine_browser.h"
#include "platform/error_boundary.h"
#include "reference/fixed_pane_splitter.h"
#include "reference/lazy_web_navigator.h"
#include "reference/reference_page.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace brevolta {
namespace {

TEST(WebEngineBrowserTest, LoadsAGuildPageFromTheProgramFolder) {
    // The tests run as root in CI, where Chromium refuses its sandbox.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QTemporaryDir appDir;
    ASSERT_TRUE(appDir.isValid());
    const QString gilds = appDir.filePath(QStringLiteral("base/gilds"));
    ASSERT_TRUE(QDir().mkpath(gilds));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(BREVOLTA_TEST_SOURCE_DIR "/../base/gilds/a_celitelei.htm"),
                    gilds + QStringLiteral("/a_celitelei.htm")));

    bool boxShown = false;
    // Records a message box instead of showing one, so an error during the click fails the test.
    setMessageBoxHandler([&](const QString&, const QString&) { boxShown = true; });
    ReferencePage page(QDir::toNativeSeparators(appDir.path()) + QDir::separator(), {});
    page.resize(800, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    test_support::clickGroupBarItem(&page, "a_celitelei");
    // The handler refers to a local variable, so it is removed before the assertion below can
    // leave the test.
    setMessageBoxHandler({});
    ASSERT_FALSE(boxShown);

    auto* lazy = dynamic_cast<LazyWebNavigator*>(page.navigator());
    ASSERT_NE(lazy, nullptr);
    auto* view = dynamic_cast<WebEngineBrowser*>(lazy->target());
    ASSERT_NE(view, nullptr);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    // wait() only notices a new signal, so the count is checked first; the limit is 60 seconds.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(gilds + QStringLiteral("/a_celitelei.htm")));
    const QString title = QStringLiteral("Академия Целителей");
    // The title can arrive separately from the load signal, so it is polled for up to 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->title() == title; }, 10000));
    EXPECT_EQ(view->title(), title);
    // It shows in the page's right pane.
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(page.splitter()->widget(1)->isAncestorOf(view));
}

}  // namespace
}  // namespace brevolta

#endif
