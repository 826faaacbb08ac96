#include "dialogs/about_dialog.h"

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

class AboutDialogTest : public ::testing::Test {
protected:
    template <typename T>
    T* child(const char* name) {
        auto* widget = dialog_.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPlainTextEdit* memo() { return child<QPlainTextEdit>("RzMemo1"); }
    QPushButton* ok() { return child<QPushButton>("btn_ok"); }

    AboutDialog dialog_;
};

TEST_F(AboutDialogTest, OkHasTheFocusAtEveryShowingSoEnterOrSpaceCloses) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        dialog_.show();
        EXPECT_EQ(dialog_.focusWidget(), ok());
        QTest::keyClick(dialog_.focusWidget(), key);
        EXPECT_FALSE(dialog_.isVisible());
        EXPECT_EQ(dialog_.result(), QDialog::Rejected);
        // Leave the focus elsewhere; the next showing moves it back.
        memo()->setFocus();
    }
}

TEST_F(AboutDialogTest, EscClosesAlsoFromTheMemo) {
    dialog_.show();
    memo()->setFocus();
    ASSERT_EQ(dialog_.focusWidget(), memo());
    QTest::keyClick(memo(), Qt::Key_Escape);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
}

TEST_F(AboutDialogTest, OkAndTitleBarCloseWithTheCancelResult) {
    dialog_.show();
    QTest::mouseClick(ok(), Qt::LeftButton);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
    dialog_.show();
    dialog_.close();
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
}

TEST_F(AboutDialogTest, TermsCanBeCopiedButNotChanged) {
    dialog_.show();
    const QString text = memo()->toPlainText();
    EXPECT_EQ(memo()->document()->blockCount(), 13);

    memo()->setFocus();
    QTest::keyClicks(memo(), QStringLiteral("abc"));
    QTest::keyClick(memo(), Qt::Key_Backspace);
    EXPECT_EQ(memo()->toPlainText(), text);

    QTest::keyClick(memo(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(AboutDialogTest, PictureIsBuiltIn) {
    const QPixmap picture = child<QLabel>("Image1")->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(49, 49));
}

}  // namespace
}  // namespace brevolta
