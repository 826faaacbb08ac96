/*
 * Drives a real About box with mouse and key input and checks how it closes, where its focus sits,
 * and that its text can be copied but not edited. Each test gets a fresh dialog from the fixture,
 * whose helpers look controls up by object name. Tests that send keys call show() first, because
 * pressKey names no target and relies on the focus in the active window.
 */
#include "dialogs/about_dialog.h"

#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace brevolta {
namespace {

using test_support::click;
using test_support::pressKey;

class AboutDialogTest : public ::testing::Test {
protected:
    template <typename T>
    T* child(const char* name) {
        auto* widget = dialog_.findChild<T*>(QLatin1String(name));
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A wrong name is
        // reported and null is still returned.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPlainTextEdit* memo() { return child<QPlainTextEdit>("RzMemo1"); }
    QPushButton* ok() { return child<QPushButton>("btn_ok"); }

    // Shows the box, active as on a desktop.
    void show() {
        dialog_.show();
        ASSERT_TRUE(test_support::activateShown(&dialog_));
    }

    AboutDialog dialog_;
};

TEST_F(AboutDialogTest, OkHasTheFocusAtEveryShowingSoEnterOrSpaceCloses) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        show();
        EXPECT_EQ(dialog_.focusWidget(), ok());
        pressKey(key);
        EXPECT_FALSE(dialog_.isVisible());
        // The OK button has no accepting result of its own, so a caller cannot tell it from Esc.
        EXPECT_EQ(dialog_.result(), QDialog::Rejected);
        // Leave the focus elsewhere; the next showing moves it back.
        show();
        click(memo());
        ASSERT_EQ(dialog_.focusWidget(), memo());
        pressKey(Qt::Key_Escape);
    }
}

TEST_F(AboutDialogTest, EscClosesAlsoFromTheMemo) {
    show();
    click(memo());
    ASSERT_EQ(dialog_.focusWidget(), memo());
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
}

TEST_F(AboutDialogTest, OkAndTitleBarCloseWithTheCancelResult) {
    show();
    click(ok());
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
    show();
    // What the window system sends for the title bar's close button.
    dialog_.close();
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
}

TEST_F(AboutDialogTest, TermsCanBeCopiedButNotChanged) {
    show();
    const QString text = memo()->toPlainText();
    // Blocks are paragraphs, so the count does not depend on where the lines wrap.
    EXPECT_EQ(memo()->document()->blockCount(), 13);

    click(memo());
    ASSERT_EQ(dialog_.focusWidget(), memo());
    test_support::typeText(QStringLiteral("abc"));
    pressKey(Qt::Key_Backspace);
    EXPECT_EQ(memo()->toPlainText(), text);

    // A memo that refuses edits must still take the focus and the selection keys, or nothing would
    // reach the clipboard here.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(AboutDialogTest, PictureIsBuiltIn) {
    const QPixmap picture = child<QLabel>("Image1")->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(49, 49));
}

}  // namespace
}  // namespace brevolta
