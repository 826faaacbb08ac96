// The listing where names are bytes of any encoding and a folder holds links, pipes and
// files that differ only in case.
#include "core/logview/log_listing.h"

#include "core/base/cp1251.h"

#include "log_listing_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevolta {
namespace {

TEST_F(ListLogFilesTest, ListsLogFilesOfEveryKindAndSkipsFolders) {
    const QStringList expected = {
        QStringLiteral("чат клана.log"), QStringLiteral("with spaces and {braces}.log"),
        QStringLiteral("Chat.LOG"),      QStringLiteral("mixed.LoG"),
        QStringLiteral("empty.log"),     QStringLiteral(".log"),
        QStringLiteral("loop.log"),      QStringLiteral("x.log"),
        QStringLiteral("dangling.log"),  QStringLiteral("locked.log"),
    };
    file(expected[0]);
    file(expected[1]);
    file(expected[2]);
    file(expected[3]);
    file(expected[4], "");
    file(expected[5]);
    ASSERT_EQ(symlink("loop.log", pathOf(QStringLiteral("loop.log")).constData()), 0);
    ASSERT_EQ(mkfifo(pathOf(QStringLiteral("x.log")).constData(), 0644), 0);
    ASSERT_EQ(symlink("nowhere", pathOf(QStringLiteral("dangling.log")).constData()), 0);
    file(expected[9]);
    ASSERT_EQ(chmod(pathOf(expected[9]).constData(), 0), 0);

    // Not listed: folders (also behind a link), other extensions, names that only look alike.
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("old.log")));
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("sub")));
    ASSERT_EQ(symlink("sub", pathOf(QStringLiteral("linked folder.log")).constData()), 0);
    file(QStringLiteral("notes.txt"));
    file(QStringLiteral("archive.log.bak"));
    file(QStringLiteral("log"));
    file(QStringLiteral("xlog"));
    file(QStringLiteral("a.lo"));

    QByteArrayList names;
    ListLogFiles(folder(), names);
    EXPECT_EQ(sorted(names), sorted(encoded(expected)));
}

TEST_F(ListLogFilesTest, NamesKeepTheBytesOfTheFileSystemInEveryEncoding) {
    const QByteArrayList made = {
        "plain.log",
        "\xd0\x9a\xd0\xbb\xd0\xb0\xd0\xbd 2026-12-08.log",  // UTF-8
        "\xca\xeb\xe0\xed 2026-12-09.log",                  // code page 1251
        "\xff\xfe\x80.log",                                 // neither
    };
    for (const QByteArray& name : made) {
        file(name);
    }
    QByteArrayList names;
    ListLogFiles(folder(), names);
    EXPECT_EQ(sorted(names), sorted(made));
    for (const QByteArray& name : names) {
        const int fd = ::open(logFilePath(folder(), name).constData(), O_RDONLY);
        EXPECT_GE(fd, 0) << name.toHex().toStdString();
        ::close(fd);
    }
}

// A name in code page 1251 takes its place by the name it reads as.
TEST_F(ListLogFilesTest, ACodePage1251NameComesWhereItsReadingDoes) {
    const QStringList expected = {
        QStringLiteral("клан 2026-01-10.log"),
        QStringLiteral("Клан 2026-02-01.log"),  // in code page 1251 on the disk
        QStringLiteral("клан 2026-12-09.log"),
        QStringLiteral("Яблоко.log"),
    };
    QByteArrayList onDisk = encoded(expected);
    onDisk[1] = toCp1251(expected[1]);
    for (qsizetype i = onDisk.size() - 1; i >= 0; --i) {
        file(onDisk[i]);
    }
    QByteArrayList names;
    ListLogFiles(folder(), names);
    EXPECT_EQ(names, onDisk);
}

TEST_F(ListLogFilesTest, NamesThatCollateAlikeKeepTheOrderOfTheirBytes) {
    file(QStringLiteral("a.log"));
    file(QStringLiteral("A.log"));
    for (int run = 0; run < 3; ++run) {
        QByteArrayList names;
        ListLogFiles(folder(), names);
        EXPECT_EQ(names, (QByteArrayList{"A.log", "a.log"}));
    }
}

// The save dialog gives back text; a log whose name is in code page 1251 is found by the name
// it reads as, and only where nothing is there under the text's own bytes.
TEST_F(ListLogFilesTest, ASaveTargetIsTheFileThatReadsAsTheChosenName) {
    const QString clan = QString::fromUtf8("Клан 2026-12-11.log");
    const QString war = QString::fromUtf8("Война.log");
    const QString folderName = QString::fromUtf8("Папка.log");
    file(toCp1251(clan));
    file(toCp1251(war));
    file(war);
    ASSERT_EQ(::mkdir(pathOf(toCp1251(folderName)).constData(), 0755), 0);
    struct Case {
        QString chosen;
        QByteArray target;
        bool readsAlike;
    };
    const Case cases[] = {
        {clan, toCp1251(clan), true},
        // The name in UTF-8 is there: the dialog listed it and asked.
        {war, QFile::encodeName(war), false},
        // A folder is no file to save over.
        {folderName, QFile::encodeName(folderName), false},
        // Nothing reads alike: a new file under the text's bytes.
        {QString::fromUtf8("клан 2026-12-11.log"),
         QFile::encodeName(QString::fromUtf8("клан 2026-12-11.log")), false},
        {QStringLiteral("new.log"), "new.log", false},
    };
    for (const Case& c : cases) {
        const SaveTarget target = saveTarget(folder() + c.chosen);
        EXPECT_EQ(target.nativePath, pathOf(c.target)) << c.chosen.toStdString();
        EXPECT_EQ(target.readsAlike, c.readsAlike) << c.chosen.toStdString();
    }
    // A folder that is not there, or is not a folder, holds nothing alike.
    const QString nowhere = folder() + QStringLiteral("none/") + clan;
    EXPECT_EQ(saveTarget(nowhere).nativePath, QFile::encodeName(nowhere));
    EXPECT_FALSE(saveTarget(nowhere).readsAlike);
    // A folder whose name is not UTF-8 is more than QTemporaryDir can remove.
    EXPECT_EQ(::rmdir(pathOf(toCp1251(folderName)).constData()), 0);
}

}  // namespace
}  // namespace brevolta
