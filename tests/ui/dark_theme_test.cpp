// Readable under a dark theme: with a dark palette on the application, every text the
// program draws in a fixed colour, or on a fixed background, keeps its contrast, read from
// the pixels the window shows.
#include "ui/main_window_fixture.h"

#include "dialogs/about_dialog.h"
#include "dialogs/settings_dialog.h"
#include "logview/find_bar.h"
#include "widgets/group_bar.h"
#include "widgets/status_pane.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <map>

namespace brevolta::testing {
namespace {

// A dark theme as qt6ct with Adwaita-Dark gives one: light text on dark grey.
QPalette darkPalette() {
    QPalette p;
    const QColor window(53, 53, 53);
    const QColor base(36, 36, 36);
    const QColor text(238, 238, 236);
    for (const auto& [role, color] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, window},
             {QPalette::WindowText, text},
             {QPalette::Base, base},
             {QPalette::AlternateBase, window},
             {QPalette::Text, text},
             {QPalette::Button, window},
             {QPalette::ButtonText, text},
             {QPalette::BrightText, Qt::white},
             {QPalette::Light, QColor(80, 80, 80)},
             {QPalette::Midlight, QColor(66, 66, 66)},
             {QPalette::Mid, QColor(44, 44, 44)},
             {QPalette::Dark, QColor(30, 30, 30)},
             {QPalette::Shadow, Qt::black},
             {QPalette::Highlight, QColor(21, 83, 158)},
             {QPalette::HighlightedText, Qt::white},
             {QPalette::ToolTipBase, window},
             {QPalette::ToolTipText, text},
             {QPalette::PlaceholderText, QColor(150, 150, 150)}}) {
        p.setColor(role, color);
    }
    return p;
}

double luminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The contrast of the text in an image: between its commonest colour (the background) and
// the pixel that stands out from it most (the core of a letter), as WCAG measures contrast.
double textContrast(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y) | 0xFF000000u];
        }
    }
    QRgb background = 0;
    int most = -1;
    for (const auto& [rgb, count] : counts) {
        if (count > most) {
            background = rgb;
            most = count;
        }
    }
    const double back = luminance(background);
    double best = 1.0;
    for (const auto& [rgb, count] : counts) {
        const double l = luminance(rgb);
        best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
    }
    return best;
}

// What the widget's top-level window shows of the rectangle (the widget's own coordinates).
QImage shown(QWidget* widget, QRect rect = {}) {
    if (rect.isNull()) {
        rect = widget->rect();
    }
    QWidget* top = widget->window();
    return top->grab(QRect(widget->mapTo(top, rect.topLeft()), rect.size())).toImage();
}

class NoHost : public SettingsHost {
public:
    void setMessageViewFontName(const QString&) override {}
    void RefreshView(std::uint8_t) override {}
};

class DarkThemeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QApplication::setPalette(darkPalette());
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // At least the contrast WCAG asks of large text.
    static void expectReadable(const char* what, const QImage& image) {
        EXPECT_GE(textContrast(image), 3.0) << what;
    }
};

TEST_F(DarkThemeTest, TheMainWindowsFixedColoursKeepTheirTextReadable) {
    writeBytes(logPath(QStringLiteral("a.log")), "<say> Hello one\r\n");
    startWithLogDir();
    clickFile(QStringLiteral("a.log"));
    clickItem("Clan");  // opens the filter group on the way
    clickItem("Clan");
    clickItem("Save_file");  // and the file group; the save is cancelled

    QMenuBar* bar = window->menuBar();
    expectReadable("the menu bar", shown(bar, bar->actionGeometry(bar->actions().at(0))));
    auto* tabs = control<QTabWidget>("RzPageControl1");
    expectReadable("the tab", shown(tabs->tabBar(), tabs->tabBar()->tabRect(0)));
    for (const char* group : {"RzGroup1", "RzGroup2"}) {
        SCOPED_TRACE(group);
        auto* g = control<GroupBarGroup>(group);
        expectReadable("the group's caption", shown(g, g->captionRect()));
        ASSERT_TRUE(g->isOpened());
        expectReadable("its first item", shown(g->item(0)));
    }
    expectReadable("a status pane", shown(statusPane("RzStatusPane2")));
    expectReadable("the message view", shown(view()->viewport(), QRect(0, 0, 400, 60)));

    clickItem("Custom");
    auto* panel = control<QWidget>("Pan_filter_custom");
    ASSERT_TRUE(panel->isVisible());
    expectReadable("the custom filter's caption", shown(control<QLabel>("RzLabel1")));
    expectReadable("its button", shown(control<QPushButton>("Btn_filter_custom_ok")));
    test_support::clickAt(view()->viewport(), QPoint(10, 10));
    pressKey(Qt::Key_F, Qt::ControlModifier);
    typeText(QStringLiteral("Hello"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !control<FindBar>("Pan_find")->isSearching(); }));
    expectReadable("the find bar's caption", shown(control<QLabel>("Lbl_find")));
    expectReadable("the find bar's count", shown(control<QLabel>("Lbl_find_count")));
    typeText(QStringLiteral("zz"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !control<FindBar>("Pan_find")->isSearching(); }));
    ASSERT_EQ(control<QLabel>("Lbl_find_count")->text(), QStringLiteral("0 из 0"));
    expectReadable("a field found nowhere", shown(control<QWidget>("Edit_find")));
}

TEST_F(DarkThemeTest, TheDialogsFixedColoursKeepTheirTextReadable) {
    for (QByteArray& text : state.colors) {
        text = "0";
    }
    // A category of no colour draws its label in the plain text colour.
    state.colors[3] = "536870911";
    state.messageFontName = QStringLiteral("Liberation Sans");
    NoHost host;
    SettingsDialog settings(state, host);
    settings.fillFromState();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    auto child = [&settings](const char* name) {
        return settings.findChild<QWidget*>(QLatin1String(name));
    };
    for (const char* name : {"lbl_font", "lbl_clan", "lbl_say", "clEdit_font", "btn_save"}) {
        ASSERT_NE(child(name), nullptr) << name;
        expectReadable(name, shown(child(name)));
    }
    auto* tabs = settings.findChild<QTabWidget*>();
    expectReadable("the settings tab", shown(tabs->tabBar(), tabs->tabBar()->tabRect(0)));

    AboutDialog about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            expectReadable(label->text().toUtf8().constData(), shown(label));
        }
    }
    auto* memo = about.findChild<QWidget*>(QStringLiteral("RzMemo1"));
    ASSERT_NE(memo, nullptr);
    expectReadable("the memo", shown(memo));
}

}  // namespace
}  // namespace brevolta::testing
