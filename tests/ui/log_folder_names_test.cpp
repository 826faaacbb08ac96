// Log folders as players bring them from Windows machines and archives: names in UTF-8 and in
// code page 1251 side by side, dated names, a folder written into config.ini by hand. Driven
// through the main window as a person does it, with the mouse and the keys.
#include "main_window_fixture.h"

#include "platform/qt_translations.h"
#include "support/native_names.h"
#include "support/without_root_rights.h"
#include "widgets/group_bar.h"
#include "widgets/status_pane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevolta::testing {
namespace {

using test_support::nativeEntries;
using test_support::removeNativeFiles;
using test_support::WithoutRootRights;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

struct NamedLog {
    QByteArray name;  // as the file system holds it
    QString text;     // as the player reads it
    QByteArray content;
    QStringList shown;
};

// One folder, one log of each kind of name.
const NamedLog& latinLog() {
    static const NamedLog log{
        "plain.log", QStringLiteral("plain.log"), "<say> latin\r\n", {QStringLiteral("latin")}};
    return log;
}
const NamedLog& utf8Log() {
    static const NamedLog log{QFile::encodeName(utf8("Клан 2026-12-08.log")),
                              utf8("Клан 2026-12-08.log"),
                              toCp1251(utf8("<clan> в UTF-8\r\n")),
                              {utf8("в UTF-8")}};
    return log;
}
const NamedLog& cp1251Log() {
    static const NamedLog log{toCp1251(utf8("Клан 2026-12-09.log")),
                              utf8("Клан 2026-12-09.log"),
                              toCp1251(utf8("<clan> из Windows\r\n<war> бой\r\n")),
                              {utf8("из Windows"), utf8("бой")}};
    return log;
}

class LogFolderNamesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const NamedLog* log : {&latinLog(), &utf8Log(), &cp1251Log()}) {
            put(log->name, log->content);
        }
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        removeNativeFiles(nativeLogDir());
    }

    QByteArray nativeLogDir() const { return QFile::encodeName(logDir()); }

    // A file whose name is given as bytes, whatever their encoding.
    void put(const QByteArray& name, const QByteArray& content) const {
        const int fd =
            ::open((nativeLogDir() + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name.toHex().toStdString();
        ASSERT_EQ(::write(fd, content.constData(), content.size()), content.size());
        ::close(fd);
    }

    QByteArray contentOf(const QByteArray& name) const {
        return readWholeFileOrEmpty(nativeLogDir() + name);
    }
    static QByteArray readWholeFileOrEmpty(const QByteArray& nativePath) {
        QByteArray bytes;
        const int fd = ::open(nativePath.constData(), O_RDONLY);
        if (fd < 0) {
            return bytes;
        }
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, n);
        }
        ::close(fd);
        return bytes;
    }

    // Starts the program and makes its window the active one, so keys go where the focus is.
    void startActive(const QByteArray& config) {
        writeConfig(config);
        start();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void startActiveWithLogDir() {
        startActive("[Form]\r\nPathDir_log=" + toCp1251(logDir()) + "\r\n");
    }

    QString pane(const char* name) const {
        return window->findChild<StatusPane*>(QLatin1String(name))->text();
    }
    const RichDocument& document() const {
        return window->findChild<MessageView*>(QStringLiteral("RzRichEdit1"))->document();
    }

    QStringList treeTexts() const {
        QStringList texts;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            texts << tree()->topLevelItem(i)->text(0);
        }
        return texts;
    }
    QTreeWidgetItem* nodeShowing(const QString& text) const {
        const auto found = tree()->findItems(text, Qt::MatchExactly);
        return found.size() == 1 ? found.constFirst() : nullptr;
    }

    // The heading as the document holds it (code page 1251), and the log lines below it.
    QByteArray heading() const { return document().paragraphText(0).toByteArray(); }
    QStringList shownLines() const {
        QStringList lines;
        for (qsizetype p = 2; p < document().paragraphCount(); ++p) {
            lines << fromCp1251(document().paragraphText(p));
        }
        while (!lines.isEmpty() && lines.constLast().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }

    void expectShown(const NamedLog& log) {
        SCOPED_TRACE(log.text.toStdString());
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
        EXPECT_EQ(state.selectedFileName, log.text);
        EXPECT_EQ(state.selectedFilePath, nativeLogDir() + log.name);
        EXPECT_EQ(pane("RzStatusPane2"), QStringLiteral(" Выбран - ") + log.text + u' ');
        EXPECT_EQ(pane("RzStatusPane4"), QStringLiteral("Ожидание..."));
        // The heading names the file in code page 1251: a 1251 name with its own bytes.
        EXPECT_TRUE(heading().contains(toCp1251(log.text))) << heading().toStdString();
        EXPECT_EQ(shownLines(), log.shown);
        EXPECT_EQ(filteredText(), log.content);
    }
};

TEST_F(LogFolderNamesTest, EveryKindOfNameIsListedAsItReadsAndOpensWithAClick) {
    startActiveWithLogDir();
    EXPECT_EQ(pane("RzStatusPane1"), QStringLiteral(" Найдено - 3 файл\\ов "));
    for (const NamedLog* log : {&cp1251Log(), &latinLog(), &utf8Log()}) {
        clickNode(nodeShowing(log->text));
        expectShown(*log);
    }
    // The tree never shows a replacement character for a name it could not read.
    EXPECT_FALSE(treeTexts().join(QString()).contains(QChar::ReplacementCharacter));
}

TEST_F(LogFolderNamesTest, AnOpenErrorShowsTheNameAsItReads) {
    startActiveWithLogDir();
    ASSERT_EQ(::unlink((nativeLogDir() + cp1251Log().name).constData()), 0);
    clickNode(nodeShowing(cp1251Log().text));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("Cannot open file \"") + logDir() + cp1251Log().text +
                             QStringLiteral("\". No such file or directory."));
}

TEST_F(LogFolderNamesTest, ArrowKeysOpenEveryNameInTheOrderOfAFileManager) {
    put("c 10.log", "<say> ten\r\n");
    put("c 9.log", "<say> nine\r\n");
    put(QFile::encodeName(utf8("клан 2026-01-15.log")), "<say> january\r\n");
    startActiveWithLogDir();
    EXPECT_EQ(treeTexts(), (QStringList{utf8("клан 2026-01-15.log"), utf8Log().text,
                                        cp1251Log().text, QStringLiteral("c 9.log"),
                                        QStringLiteral("c 10.log"), latinLog().text}));

    clickNode(tree()->topLevelItem(0));
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("january")});
    const QStringList shown[] = {utf8Log().shown,
                                 cp1251Log().shown,
                                 {QStringLiteral("nine")},
                                 {QStringLiteral("ten")},
                                 latinLog().shown};
    for (int i = 1; i < tree()->topLevelItemCount(); ++i) {
        // Loading moves the focus into the view; a click on the chosen node brings it back to
        // the tree without loading again, and the arrow key moves on.
        clickNode(tree()->currentItem());
        ASSERT_EQ(QApplication::focusWidget(), tree());
        pressKey(Qt::Key_Down);
        EXPECT_EQ(state.selectedFileName, tree()->topLevelItem(i)->text(0));
        EXPECT_EQ(shownLines(), shown[i - 1]) << i;
    }
    expectShown(latinLog());
}

// A name of 250 bytes in the file pane, and a long folder in the folder pane, run on past the
// status bar's end: the panes keep their widths, cut off at the bar's end, and the window
// keeps its width, on the screen and in config.ini.
TEST_F(LogFolderNamesTest, ALongNameOrFolderLeavesTheWindowAsWideAsItWas) {
    const QString longName = QString(123, QChar(0x0436)) + QStringLiteral(".log");
    ASSERT_EQ(QFile::encodeName(longName).size(), 250);
    QString folder = logDir();
    for (int i = 0; i < 8; ++i) {
        folder += QString(40, QChar(0x043f)) + QLatin1Char('/');
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(folder + longName, "<say> long\r\n");
    startActive("[Form]\r\nPathDir_log=" + toCp1251(folder) + "\r\nWinWidth=600\r\n");
    const int width = window->width();
    EXPECT_EQ(width, 600);
    StatusPane* folderPane = statusPane("RzStatusPane3");
    EXPECT_EQ(folderPane->text(), folder);
    EXPECT_EQ(folderPane->width(), folderPane->sizeHint().width());
    EXPECT_GT(folderPane->width(), width);

    clickNode(nodeShowing(longName));
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("long")});
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), width);
    EXPECT_LE(window->minimumSizeHint().width(), width);
    StatusPane* filePane = statusPane("RzStatusPane2");
    EXPECT_EQ(filePane->text(), QStringLiteral(" Выбран - ") + longName + u' ');
    EXPECT_EQ(filePane->width(), filePane->sizeHint().width());
    // Left to right, each as wide as its text, the ones past the end cut off.
    EXPECT_EQ(filePane->x(), folderPane->x() + folderPane->width() + 6);

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(
        readBytes(appDir() + QStringLiteral("config.ini")).contains("\r\nWinWidth=600\r\n"));
    removeNativeFiles(QFile::encodeName(folder));
}

// Names with control characters, as an archive or a script can make them: each is one row
// of the tree, of a plain name's height, showing which character it holds, and the status
// pane names it so too; a click opens it by its real name, and the save dialog proposes that
// name, under which the save is made.
TEST_F(LogFolderNamesTest, ControlCharactersInANameShowAndTheRealNameOpensAndSaves) {
    struct Odd {
        QByteArray name;
        QString shown;
    };
    const Odd odds[] = {
        {"two\nlines.log", QStringLiteral("two\\nlines.log")},
        {"tab\tcut.log", QStringLiteral("tab\\tcut.log")},
        {"cr\rmid.log", QStringLiteral("cr\\rmid.log")},
        {"esc\x1b\x7f.log", QStringLiteral("esc\\033\\177.log")},
        {"\xcb\xee\xe3\t1251.log", QStringLiteral("Лог\\t1251.log")},
    };
    for (const Odd& odd : odds) {
        put(odd.name, "<say> " + odd.name.toHex() + "\r\n");
    }
    startActiveWithLogDir();
    EXPECT_EQ(tree()->topLevelItemCount(), 3 + static_cast<int>(std::size(odds)));
    const int rowHeight = tree()->visualItemRect(nodeShowing(latinLog().text)).height();
    QTemporaryDir saves;
    ASSERT_TRUE(saves.isValid());
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.name.toHex().toStdString());
        QTreeWidgetItem* row = nodeShowing(odd.shown);
        ASSERT_NE(row, nullptr) << "no row shows " << odd.shown.toStdString();
        EXPECT_EQ(tree()->visualItemRect(row).height(), rowHeight);

        clickNode(row);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
        EXPECT_EQ(state.selectedFileName, fileNameText(odd.name));
        EXPECT_EQ(state.selectedFilePath, nativeLogDir() + odd.name);
        EXPECT_EQ(pane("RzStatusPane2"), QStringLiteral(" Выбран - ") + odd.shown + u' ');
        EXPECT_EQ(shownLines(), QStringList{QString::fromLatin1(odd.name.toHex())});

        const QString target = saves.path() + u'/' + fileNameText(odd.name);
        dialogs->saveFiles.push(target);
        clickItem("Save_file");
        ASSERT_FALSE(dialogs->saveRequests.empty());
        EXPECT_EQ(dialogs->saveRequests.back().fileName, fileNameText(odd.name));
        EXPECT_EQ(readBytes(target), "<say> " + odd.name.toHex() + "\r\n");
    }
    EXPECT_TRUE(errors.empty());
}

// A log folder with a line break in its name, chosen in the folder dialog, is shown on one
// line in its status pane, and its logs open.
TEST_F(LogFolderNamesTest, AFolderWithAControlCharacterShowsInOneLine) {
    const QString folder = logDir() + QStringLiteral("game\nlogs");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(folder + QStringLiteral("/a.log"), "<say> inside\r\n");
    startActive("[Form]\r\n");
    dialogs->folders.push(folder);
    clickItem("Open_dir");
    EXPECT_EQ(pane("RzStatusPane3"), logDir() + QStringLiteral("game\\nlogs/"));
    EXPECT_EQ(state.logDir, folder + u'/');
    clickNode(nodeShowing(QStringLiteral("a.log")));
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("inside")});
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/a.log")));
    ASSERT_TRUE(QDir(folder).removeRecursively());
}

// A folder written into config.ini by hand, without its trailing separator.
TEST_F(LogFolderNamesTest, AFolderWithoutItsSeparatorOpensItsFilesAndIsWrittenBackAsItWas) {
    const QString folder = logDir().chopped(1);
    startActive("[Form]\r\nPathDir_log=" + toCp1251(folder) + "\r\n");
    EXPECT_EQ(pane("RzStatusPane3"), folder);
    clickNode(nodeShowing(cp1251Log().text));
    expectShown(cp1251Log());

    clickItem("Save_file");
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].folder, folder);

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(readBytes(appDir() + QStringLiteral("config.ini"))
                    .contains("\r\nPathDir_log=" + toCp1251(folder) + "\r\n"));
}

// The save dialog proposes the name as it reads. The path it gives back is text, which cannot
// spell a name in code page 1251, and the dialog, which lists names as text, neither showed
// that log nor asked before replacing it. The name chosen is still that log's: the program
// asks the dialog's own question, in Qt's Russian; "No" (the default, taken with Enter)
// writes nothing, "Yes" saves over the log, and no second log that reads the same appears.
TEST_F(LogFolderNamesTest, SavingOverALogNamedInCodePage1251AsksAsTheSaveDialogWould) {
    QTranslator* translator = installQtTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's Russian translations (qt6-translations-l10n)";
    const auto removeTranslator = qScopeGuard([translator] {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    });
    startActiveWithLogDir();
    clickNode(nodeShowing(cp1251Log().text));
    // Changed on the disk since it was shown: a save writes the lines shown.
    put(cp1251Log().name, "<say> changed\r\n");
    const QByteArrayList names = nativeEntries(nativeLogDir());

    struct Asked {
        QString title, text;
        QStringList buttons;
        QString defaultButton;
    };
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        dialogs->saveFiles.push(logDir() + cp1251Log().text);
        std::optional<Asked> asked;
        // Answers the question once it is up and has the focus, as the player would.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isActiveWindow()) {
                return;
            }
            answer.stop();
            Asked seen{box->windowTitle(), box->text(), {}, {}};
            for (QAbstractButton* button : box->buttons()) {
                seen.buttons << button->text();
            }
            if (box->defaultButton() != nullptr) {
                seen.defaultButton = box->defaultButton()->text();
            }
            asked = seen;
            if (replace) {
                test_support::click(box->button(QMessageBox::Yes));
            } else {
                pressKey(Qt::Key_Return);
            }
        });
        answer.start();
        clickItem("Save_file");
        ASSERT_TRUE(asked.has_value());
        EXPECT_EQ(asked->title, QStringLiteral("Сохранить как"));
        EXPECT_EQ(asked->text,
                  cp1251Log().text + QStringLiteral(" уже существует.\nЗаменить его?"));
        EXPECT_EQ(asked->buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
        EXPECT_EQ(asked->defaultButton, QStringLiteral("&Нет"));
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
        EXPECT_EQ(contentOf(cp1251Log().name),
                  replace ? cp1251Log().content : QByteArray("<say> changed\r\n"));
        EXPECT_EQ(nativeEntries(nativeLogDir()), names);
    }
    ASSERT_EQ(dialogs->saveRequests.size(), 2u);
    EXPECT_EQ(dialogs->saveRequests[0].fileName, cp1251Log().text);
    EXPECT_EQ(dialogs->saveRequests[0].folder, logDir());

    // Listed again, the folder still shows the log once.
    dialogs->folders.push(logDir().chopped(1));
    clickItem("Open_dir");
    EXPECT_EQ(treeTexts().count(cp1251Log().text), 1);
}

// A name the dialog gives back that is there, even beside a log in code page 1251 that reads
// the same, or that nothing in the folder reads as, is saved as it stands and asks nothing
// more: the dialog itself asked about a file it listed.
TEST_F(LogFolderNamesTest, SavingUnderANameThatIsThereOrIsNewAsksNothingMore) {
    const QByteArray twin = toCp1251(utf8Log().text);
    put(twin, "<say> twin\r\n");
    startActiveWithLogDir();
    clickNode(nodeShowing(cp1251Log().text));
    const QString fresh = utf8("Клан новый.log");
    for (const QString& name : {utf8Log().text, fresh}) {
        SCOPED_TRACE(name.toStdString());
        dialogs->saveFiles.push(logDir() + name);
        // Closes any question that comes up, so that one would fail the test, not hang it.
        bool asked = false;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&asked] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                asked = true;
                modal->close();
            }
        });
        closer.start();
        clickItem("Save_file");
        closer.stop();
        EXPECT_FALSE(asked);
        EXPECT_EQ(contentOf(QFile::encodeName(name)), cp1251Log().content);
    }
    EXPECT_EQ(contentOf(twin), "<say> twin\r\n");
    EXPECT_EQ(contentOf(cp1251Log().name), cp1251Log().content);
    EXPECT_TRUE(errors.empty());
}

// The player may write the shown log but not its folder (a folder shared by another user):
// saving over the log writes it in place.
TEST_F(LogFolderNamesTest, SavingOverTheShownLogInAFolderThePlayerMayNotWrite) {
    startActiveWithLogDir();
    clickNode(nodeShowing(QStringLiteral("plain.log")));
    const QString target = logPath(QStringLiteral("plain.log"));
    // Changed on the disk since it was shown: the saved lines are those shown.
    writeBytes(target, "changed\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
    ASSERT_EQ(::chmod(nativeLogDir().constData(), 0555), 0);
    dialogs->saveFiles.push(target);
    {
        const WithoutRootRights rights;
        clickItem("Save_file");
    }
    ::chmod(nativeLogDir().constData(), 0755);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
    EXPECT_EQ(readBytes(target), latinLog().content);
    // Sorted by their bytes: no file left beside them.
    EXPECT_EQ(nativeEntries(nativeLogDir()),
              (QByteArrayList{"plain.log", cp1251Log().name, utf8Log().name}));

    // A new file cannot be made there: the error names it and the reason.
    const QString fresh = logPath(QStringLiteral("fresh.log"));
    ASSERT_EQ(::chmod(nativeLogDir().constData(), 0555), 0);
    dialogs->saveFiles.push(fresh);
    {
        const WithoutRootRights rights;
        clickItem("Save_file");
    }
    ::chmod(nativeLogDir().constData(), 0755);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(fresh));
}

}  // namespace
}  // namespace brevolta::testing
