// What the settings dialog and the About box do alike, for each of them: a box of a fixed
// size that shows every one of its texts whole, and Esc that closes it before the focused
// control sees the key.

#include "core/app/viewer_state.h"
#include "dialogs/about_dialog.h"
#include "dialogs/settings_dialog.h"

#include "support/key_eater.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace brevolta {
namespace {

using test_support::KeyEater;

class NoHost : public SettingsHost {
public:
    void setMessageViewFontName(const QString&) override {}
    void RefreshView(std::uint8_t) override {}
};

struct DialogCase {
    const char* name;
    const char* title;
    // Makes the dialog and shows it as the program does.
    std::function<std::unique_ptr<QDialog>(ViewerState&, SettingsHost&)> show;
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

const DialogCase kDialogs[] = {
    {"Settings", "Настройки",
     [](ViewerState& state, SettingsHost& host) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<SettingsDialog>(state, host);
         dialog->fillFromState();
         dialog->show();
         return dialog;
     }},
    {"About", "О программе...",
     [](ViewerState&, SettingsHost&) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<AboutDialog>();
         dialog->show();
         return dialog;
     }},
};

class DialogTest : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override {
        state_.colors.fill("0");
        state_.messageFontName = QStringLiteral("Arial");
        dialog_ = GetParam().show(state_, host_);
        ASSERT_TRUE(test_support::activateShown(dialog_.get()));
    }

    ViewerState state_;
    NoHost host_;
    std::unique_ptr<QDialog> dialog_;
};

TEST_P(DialogTest, EscClosesBeforeTheFocusedControlSeesIt) {
    auto* eater = new KeyEater(dialog_.get());
    eater->show();
    test_support::click(eater);
    ASSERT_EQ(test_support::focusedWidget(), eater);
    test_support::pressKey(Qt::Key_A);
    EXPECT_EQ(eater->keys, 1);
    EXPECT_TRUE(dialog_->isVisible());
    test_support::pressKey(Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(eater->keys, 1);
}

// The player can neither resize the box nor find a text cut off in it, and the buttons and
// the memo keep the dialog's font whatever their style sheets say.
TEST_P(DialogTest, AFixedBoxThatShowsEveryTextWhole) {
    EXPECT_EQ(dialog_->windowTitle(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(dialog_->minimumSize(), dialog_->maximumSize());
    const QRect box = dialog_->rect();
    int texts = 0;
    for (QLabel* label : dialog_->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) {
            continue;
        }
        SCOPED_TRACE(label->objectName().toStdString());
        ++texts;
        const QRect onBox(label->mapTo(dialog_.get(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(box.contains(onBox));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width());
    }
    for (QAbstractButton* button : dialog_->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(button->objectName().toStdString());
        ++texts;
        const QRect onBox(button->mapTo(dialog_.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(box.contains(onBox));
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width());
        EXPECT_EQ(button->font().pixelSize(), dialog_->font().pixelSize());
    }
    for (QPlainTextEdit* memo : dialog_->findChildren<QPlainTextEdit*>()) {
        EXPECT_EQ(memo->font().pixelSize(), dialog_->font().pixelSize()) << "a memo";
    }
    EXPECT_GT(texts, 1);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTest, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace brevolta
