#include "platform/error_boundary.h"
#include "reference/browser_loader.h"
#include "reference/fallback_browser.h"
#include "reference/fixed_pane_splitter.h"
#include "reference/lazy_web_navigator.h"
#include "reference/reference_page.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace brevolta {
namespace {

// The reference page as the program makes it, its browser module looked for in pluginDir;
// the player clicks "Целителей" with the page file present.
class BrowserModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(appDir_.isValid());
        const QString gilds = appDir_.filePath(QStringLiteral("base/gilds"));
        ASSERT_TRUE(QDir().mkpath(gilds));
        pagePath_ = gilds + QStringLiteral("/a_celitelei.htm");
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(BREVOLTA_TEST_SOURCE_DIR "/../base/gilds/a_celitelei.htm"), pagePath_));
    }

    // The browser the click made, shown in the page's right pane.
    QWidget* clickGuildPage(const QString& pluginDir) {
        page_ = std::make_unique<ReferencePage>(
            QDir::toNativeSeparators(appDir_.path()) + QDir::separator(), nullptr);
        page_->setPluginDir(pluginDir);
        page_->resize(800, 500);
        page_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        bool boxShown = false;
        setMessageBoxHandler([&](const QString&, const QString&) { boxShown = true; });
        test_support::clickGroupBarItem(page_.get(), "a_celitelei");
        setMessageBoxHandler({});
        EXPECT_FALSE(boxShown);
        auto* lazy = dynamic_cast<LazyWebNavigator*>(page_->navigator());
        EXPECT_NE(lazy, nullptr);
        if (!lazy || !lazy->target()) {
            return nullptr;
        }
        QWidget* browser = lazy->target()->widget();
        EXPECT_TRUE(browser->isVisible());
        EXPECT_TRUE(page_->splitter()->widget(1)->isAncestorOf(browser));
        return browser;
    }

    QTemporaryDir appDir_;
    QString pagePath_;
    std::unique_ptr<ReferencePage> page_;
};

#ifdef BREVOLTA_BROWSER_MODULE_DIR
// The program itself never links the browser engine: the module brings it at this click, long
// after the application object was made, and with it the OpenGL context its engine shares.
TEST_F(BrowserModuleTest, TheModuleShowsTheGuildPageInTheEmbeddedBrowser) {
    // The tests run as root in CI, where Chromium refuses its sandbox.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QWidget* view = clickGuildPage(QStringLiteral(BREVOLTA_BROWSER_MODULE_DIR));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->inherits("QWebEngineView"));
    QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_EQ(view->property("url").toUrl(), QUrl::fromLocalFile(pagePath_));
    const QString title = QStringLiteral("Академия Целителей");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->property("title").toString() == title; }, 10000));
    // What the window shows where the browser is: the page's own background and its navy
    // text, drawn by the engine, not an empty pane.
    const auto showsThePage = [&] {
        const QPoint corner = view->mapTo(page_.get(), QPoint(0, 0));
        const QImage shown =
            view->screen()
                ->grabWindow(page_->winId(), corner.x(), corner.y(), view->width(), view->height())
                .toImage();
        int background = 0;
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                background += pixel == QColor(0xf7, 0xf6, 0xf5) ? 1 : 0;
                ink += pixel.blue() > 60 && pixel.red() < 60 && pixel.green() < 60 ? 1 : 0;
            }
        }
        return background > shown.width() * shown.height() / 2 && ink > 100;
    };
    EXPECT_TRUE(QTest::qWaitFor(showsThePage, 10000));
}

#endif

// An install without the module, or with one that cannot load (the browser engine's
// libraries removed, a broken file): the text browser shows the page.
TEST_F(BrowserModuleTest, WithoutAModuleThatLoadsTheTextBrowserShowsThePage) {
    QTemporaryDir modules;
    ASSERT_TRUE(modules.isValid());
    const QString broken = modules.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(QDir().mkpath(broken));
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".dll");
#else
    const QString suffix = QStringLiteral(".so");
#endif
    QFile file(browserModuleBaseName(broken) + suffix);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "\x7f"
        "ELF this is no module");
    file.close();

    for (const QString& pluginDir : {modules.filePath(QStringLiteral("none")), broken, QString()}) {
        SCOPED_TRACE(pluginDir.toStdString());
        auto* browser = qobject_cast<FallbackBrowser*>(clickGuildPage(pluginDir));
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->documentTitle(), QStringLiteral("Академия Целителей"));
    }
}

}  // namespace
}  // namespace brevolta
