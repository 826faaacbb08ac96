// Qt's own dialogs speak Russian like the rest of the program.
#include "platform/qt_translations.h"
#include "app/file_dialogs.h"
#include "platform/error_boundary.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <ostream>

static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace brevolta {
namespace {

struct ShownDialog {
    QString title;
    QString text;         // a message box's message
    QStringList buttons;  // every push button's text, in the button box's order
};

// Runs opener, which shows a modal dialog; once it is up, runs whileShown, reads the dialog
// and closes it with a click on the button of the given role, as the player would.
ShownDialog readModalDialog(const std::function<void()>& opener,
                            QDialogButtonBox::ButtonRole closeWith,
                            const std::function<void(QWidget*)>& whileShown = {}) {
    ShownDialog shown;
    bool closed = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        poll.stop();
        if (whileShown) {
            whileShown(dialog);
        }
        shown.title = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            shown.text = box->text();
        }
        auto* box = dialog->findChild<QDialogButtonBox*>();
        if (!box) {
            dialog->close();
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            shown.buttons << button->text();
        }
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == closeWith) {
                QTest::mouseClick(button, Qt::LeftButton);
                closed = true;
                return;
            }
        }
        dialog->close();
    });
    poll.start();
    opener();
    EXPECT_TRUE(closed) << "no button of the expected role";
    return shown;
}

class QtTranslationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        translator_ = installQtTranslations(*qApp);
        ASSERT_NE(translator_, nullptr) << "Qt's Russian translations (qt6-translations-l10n)";
    }
    void TearDown() override {
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
    }

    QTranslator* translator_ = nullptr;
};

TEST_F(QtTranslationsTest, TheFolderDialogReadsInRussian) {
    // The folder dialog of Open_dir, in Qt's own form: the platform here has no native one.
    PlatformFileDialogs dialogs;
    std::optional<QString> chosen = QStringLiteral("not asked");
    const ShownDialog shown = readModalDialog([&] { chosen = dialogs.selectFolder(nullptr); },
                                              QDialogButtonBox::RejectRole);
    EXPECT_EQ(shown.title, QStringLiteral("Найти каталог"));
    EXPECT_EQ(shown.buttons, QStringList({QStringLiteral("&Выбрать"), QStringLiteral("Отмена")}));
    EXPECT_FALSE(chosen) << "the cancel button cancels";
}

TEST_F(QtTranslationsTest, TheSaveDialogAndItsReplaceQuestionReadInRussian) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile existing(folder.filePath(QStringLiteral("x.log")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    // Save_file proposes the name of a file that is there: Enter asks before replacing it, and
    // "No" goes back to the dialog, which is then cancelled.
    PlatformFileDialogs dialogs;
    std::optional<QString> chosen = QStringLiteral("not asked");
    ShownDialog question;
    const ShownDialog saveDialog = readModalDialog(
        [&] {
            chosen = dialogs.selectSaveFile(nullptr, QStringLiteral("x.log"),
                                            QStringLiteral("*.log"), folder.path());
        },
        QDialogButtonBox::RejectRole,
        [&](QWidget* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            question = readModalDialog([focused] { QTest::keyClick(focused, Qt::Key_Return); },
                                       QDialogButtonBox::NoRole);
        });
    EXPECT_EQ(saveDialog.buttons,
              QStringList({QStringLiteral("&Сохранить"), QStringLiteral("Отмена")}));
    EXPECT_FALSE(chosen);
    EXPECT_EQ(question.title, QStringLiteral("Сохранить как"));
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("x.log уже существует.")))
        << question.text.toStdString();
    EXPECT_EQ(question.buttons, QStringList({QStringLiteral("&Да"), QStringLiteral("&Нет")}));
}

TEST_F(QtTranslationsTest, TheColourDialogReadsInRussian) {
    const ShownDialog shown =
        readModalDialog([] { QColorDialog::getColor(Qt::red); }, QDialogButtonBox::RejectRole);
    EXPECT_EQ(shown.title, QStringLiteral("Выбор цвета"));
    EXPECT_EQ(shown.buttons, QStringList({QStringLiteral("OK"), QStringLiteral("Отмена")}));
}

TEST_F(QtTranslationsTest, TheErrorBoxKeepsTheProgramsOwnTexts) {
    const QString message = QStringLiteral("Unable to write to /x/config.ini");
    const ShownDialog shown =
        readModalDialog([&] { showErrorBox(message); }, QDialogButtonBox::AcceptRole);
    EXPECT_EQ(shown.title, applicationTitle());
    EXPECT_EQ(shown.text, message + u'.');
    // Qt's Russian keeps OK as it is.
    EXPECT_EQ(shown.buttons, QStringList({QStringLiteral("OK")}));
}

}  // namespace
}  // namespace brevolta
