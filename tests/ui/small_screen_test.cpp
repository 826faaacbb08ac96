// The main window's saved layout on small screens: a 1024x768 screen and a 1366x768 one
// right of it, as tests/ui/screens/small_screens.json lays them out for the offscreen
// platform (ctest's ui.small_screens, also at QT_SCALE_FACTOR=2). Elsewhere these tests skip.
#include "ui/main_window_fixture.h"

#include <QScreen>

#include <limits>

namespace brevolta::testing {
namespace {

class SmallScreenTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() != 2 || QGuiApplication::screenAt(QPoint(10, 10)) == nullptr ||
            QGuiApplication::screenAt(QPoint(10, 10))->name() != QLatin1String("small")) {
            GTEST_SKIP() << "needs the screens of tests/ui/screens/small_screens.json";
        }
    }

    static QScreen* screenNamed(const char* name) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == QLatin1String(name)) {
                return screen;
            }
        }
        return nullptr;
    }

    // The window and its frame, and what the exit wrote.
    void closeAndReadConfig() {
        chooseMenu("File1", "Exit1");
        config_ = readBytes(appDir() + QStringLiteral("config.ini"));
    }
    int configValue(const char* key) const {
        const QByteArray prefix = QByteArray("\r\n") + key + '=';
        const qsizetype at = config_.indexOf(prefix);
        EXPECT_GE(at, 0) << key;
        const qsizetype start = at + prefix.size();
        return config_.mid(start, config_.indexOf('\r', start) - start).toInt();
    }

    QByteArray config_;
};

TEST_F(SmallScreenTest, AWindowThatWouldNotFitIsMovedThenShrunkOntoItsScreen) {
    const int scale = qRound(screenNamed("small")->devicePixelRatio());
    const QString max = QString::number(std::numeric_limits<std::int32_t>::max());
    struct Case {
        const char* what;
        QByteArray form;  // the [Form] keys, empty for a first start
        const char* screen;
        bool keepsSize;
    };
    const Case cases[] = {
        {"the first start's layout", "", "small", true},
        {"a position from a bigger monitor right of the laptop",
         "WinLeft=2500\r\nWinTop=100\r\nWinHeight=600\r\nWinWidth=900\r\n", "laptop", true},
        {"a position left of and above every screen",
         "WinLeft=-3\r\nWinTop=-30\r\nWinHeight=500\r\nWinWidth=700\r\n", "small", true},
        {"a window larger than the laptop's screen",
         "WinLeft=1100\r\nWinTop=0\r\nWinHeight=1000\r\nWinWidth=1300\r\n", "laptop", false},
        {"every key 2147483647",
         "WinLeft=" + max.toLatin1() + "\r\nWinTop=" + max.toLatin1() +
             "\r\nWinHeight=" + max.toLatin1() + "\r\nWinWidth=" + max.toLatin1() + "\r\n",
         "laptop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        writeConfig(c.form.isEmpty() ? QByteArray() : "[Form]\r\nWinState=wsNormal\r\n" + c.form);
        start();
        const QRect area = screenNamed(c.screen)->availableGeometry();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->frameGeometry().x() << ',' << window->frameGeometry().y() << ' '
            << window->frameGeometry().width() << 'x' << window->frameGeometry().height();
        EXPECT_EQ(window->screen()->name(), QLatin1String(c.screen));
        if (c.keepsSize && scale == 1) {
            EXPECT_EQ(window->size(), c.form.isEmpty() ? QSize(891, 669)
                                                       : QSize(c.form.contains("900") ? 900 : 700,
                                                               c.form.contains("900") ? 600 : 500));
        }
        // The status bar at the window's foot is on the screen.
        const auto* bar = control<QWidget>("RzStatusBar1");
        EXPECT_TRUE(area.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));

        // What this run used is what the exit writes, and that fits the screen again.
        closeAndReadConfig();
        const QRect written(configValue("WinLeft"), configValue("WinTop"), configValue("WinWidth"),
                            configValue("WinHeight"));
        EXPECT_EQ(written.topLeft(), window->pos());
        EXPECT_EQ(written.size(), window->size());
        EXPECT_TRUE(area.contains(written));
    }
}

}  // namespace
}  // namespace brevolta::testing
