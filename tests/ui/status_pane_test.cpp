#include "widgets/status_pane.h"
#include "widgets/status_pane_row.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <vector>

namespace brevolta {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kFuchsia(255, 0, 255);

bool hasPixel(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Antialiased text: its strongest pixels come close to the pen colour.
            if (std::abs(p.red() - color.red()) < 48 && std::abs(p.green() - color.green()) < 48 &&
                std::abs(p.blue() - color.blue()) < 48) {
                return true;
            }
        }
    }
    return false;
}

// Two panes in a status bar at the bottom of a shown window, as the main window has them.
class StatusPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        bar_ = new QStatusBar;
        bar_->setFixedHeight(19);
        bar_->setSizeGripEnabled(false);
        layout->addWidget(bar_);
        pane_ = new StatusPane;
        pane_->setText(QStringLiteral("Ожидание..."));
        next_ = new StatusPane;
        next_->setText(QStringLiteral("next"));
        // Another colour, so navy pixels can only come from the first pane.
        next_->setTextColor(QColor(0, 120, 0));
        bar_->addWidget(pane_);
        bar_->addWidget(next_);
        window_->resize(600, 120);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QCoreApplication::processEvents();
    }

    // What the window shows now: the backing store's pixels, not a fresh rendering.
    QImage shownPixels(QWidget* widget) const {
        const QPoint topLeft = widget->mapTo(window_.get(), QPoint(0, 0));
        return window_->screen()
            ->grabWindow(window_->winId(), topLeft.x(), topLeft.y(), widget->width(),
                         widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<QWidget> window_;
    QStatusBar* bar_ = nullptr;
    StatusPane* pane_ = nullptr;
    StatusPane* next_ = nullptr;
};

TEST_F(StatusPaneTest, WidthIsTheTextWidthPlusTenOrFortyWhileEmpty) {
    EXPECT_EQ(pane_->font().pixelSize(), 11);
    EXPECT_EQ(pane_->textColor(), kNavy);
    const QFontMetrics fm(pane_->font());
    const QString texts[] = {
        QStringLiteral("Обработка, пожалуйста подождите..."),
        QStringLiteral("Файл не выбран."),
        QString(),
        QStringLiteral("Finde: - xx файла/ов "),
        QStringLiteral("x"),
        QString(),
    };
    for (const QString& text : texts) {
        pane_->setText(text);
        const int expected = text.isEmpty() ? 40 : fm.horizontalAdvance(text) + 10;
        EXPECT_EQ(pane_->sizeHint().width(), expected) << text.toStdString();
        // Laid out at once, before the event loop runs again.
        EXPECT_EQ(pane_->width(), expected) << text.toStdString();
        EXPECT_EQ(pane_->text(), text);
    }
}

TEST_F(StatusPaneTest, SetTextPaintsTheNewTextBeforeReturning) {
    const int oldWidth = pane_->width();
    ASSERT_TRUE(hasPixel(shownPixels(pane_), kNavy));

    pane_->setText(QStringLiteral("Обработка, пожалуйста подождите..."));
    // No return to the event loop: the handler is still at work.
    ASSERT_GT(pane_->width(), oldWidth);
    const QImage shown = shownPixels(pane_);
    EXPECT_EQ(shown, pane_->grab().toImage().convertToFormat(QImage::Format_RGB32));
    // The text reaches into what was not the pane before.
    EXPECT_TRUE(hasPixel(shown.copy(oldWidth, 0, shown.width() - oldWidth, shown.height()), kNavy));

    pane_->setText(QString());
    EXPECT_FALSE(hasPixel(shownPixels(pane_), kNavy));
}

TEST_F(StatusPaneTest, BlinkingAlternatesTheTwoColours) {
    pane_->startBlinking(kNavy, kFuchsia, 20);
    EXPECT_EQ(pane_->textColor(), kNavy);
    for (const QColor& color : {kFuchsia, kNavy, kFuchsia}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane_->textColor() == color; }, 2000));
        EXPECT_TRUE(hasPixel(pane_->grab().toImage(), color));
    }
    // The other pane does not blink.
    EXPECT_EQ(next_->textColor(), QColor(0, 120, 0));
}

// Panes in a row at the bottom of a narrow window: each keeps the width its text asks, left to
// right, and none of them makes the window wider.
TEST(StatusPaneRowTest, PanesKeepTheirWidthsLeftToRightAndNeverWidenTheWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto* row = new StatusPaneRow(6);
    layout->addWidget(row);
    StatusPane* panes[3];
    for (StatusPane*& pane : panes) {
        pane = new StatusPane;
        pane->setText(QStringLiteral("pane"));
        row->addPane(pane);
    }
    window.resize(200, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto expectInARow = [&](const std::vector<StatusPane*>& shown) {
        int x = 0;
        for (StatusPane* pane : shown) {
            EXPECT_EQ(pane->x(), x);
            EXPECT_EQ(pane->width(), pane->sizeHint().width());
            x += pane->width() + 6;
        }
    };
    expectInARow({panes[0], panes[1], panes[2]});

    // Far wider than the window: the text is laid out at once, and the others move on past
    // the window's edge.
    panes[0]->setText(QString(300, u'x'));
    EXPECT_GT(panes[0]->width(), 200);
    expectInARow({panes[0], panes[1], panes[2]});
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), 200);
    EXPECT_LT(window.minimumSizeHint().width(), 200);

    // A hidden pane takes no room; shown again, it takes its place.
    panes[1]->hide();
    QCoreApplication::processEvents();
    expectInARow({panes[0], panes[2]});
    panes[1]->show();
    QCoreApplication::processEvents();
    expectInARow({panes[0], panes[1], panes[2]});
}

}  // namespace
}  // namespace brevolta
