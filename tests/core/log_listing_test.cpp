#include "core/logview/log_listing.h"

#include "core/base/cp1251.h"

#include "support/native_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace brevolta {
namespace {

class ListLogFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { test_support::removeNativeFiles(QFile::encodeName(dir_.path())); }

    QString folder() const { return dir_.path() + QLatin1Char('/'); }
    QByteArray pathOf(const QString& name) const { return QFile::encodeName(folder() + name); }
    QByteArray pathOf(const QByteArray& name) const { return QFile::encodeName(folder()) + name; }

    void file(const QString& name, QByteArrayView content = "x") const {
        file(QFile::encodeName(name), content);
    }
    // A name given as bytes is made as it stands, whatever its encoding.
    void file(const QByteArray& name, QByteArrayView content = "x") const {
        const int fd = ::open(pathOf(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, content.data(), content.size()), content.size());
        ::close(fd);
    }

    static QByteArrayList encoded(const QStringList& names) {
        QByteArrayList out;
        for (const QString& name : names) {
            out.append(QFile::encodeName(name));
        }
        return out;
    }
    static QByteArrayList sorted(QByteArrayList names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir dir_;
};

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

// The order a file manager shows: by the name read, case left aside, numbers by value, and
// the Russian alphabet's order, whatever order the file system keeps the entries in.
TEST_F(ListLogFilesTest, NamesComeInTheOrderOfAFileManager) {
    QStringList expected = {
        QStringLiteral("1.log"),
        QStringLiteral("2.log"),
        QStringLiteral("10.log"),
        QStringLiteral("ежик.log"),
        QStringLiteral("Ёлка.log"),
        QStringLiteral("клан 2026-01-10.log"),
        QStringLiteral("Клан 2026-02-01.log"),  // in code page 1251 on the disk
        QStringLiteral("клан 2026-12-09.log"),
        QStringLiteral("Яблоко.log"),
        QStringLiteral("a.log"),
        QStringLiteral("B.log"),
        QStringLiteral("c 9.log"),
        QStringLiteral("c 10.log"),
        QStringLiteral("C 11.log"),
        QStringLiteral("c 100.log"),
    };
    // A month of dated logs, which the file system would hand out in a hash order.
    for (int day = 1; day <= 31; ++day) {
        expected.append(QStringLiteral("chat 2026-03-%1.log").arg(day, 2, 10, QLatin1Char('0')));
    }
    QByteArrayList onDisk = encoded(expected);
    onDisk[6] = toCp1251(expected[6]);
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

TEST_F(ListLogFilesTest, AppendsToWhatTheListHolds) {
    file(QStringLiteral("b.log"));
    file(QStringLiteral("a.log"));
    QByteArrayList names = {"before", "z"};
    ListLogFiles(folder(), names);
    EXPECT_EQ(names, (QByteArrayList{"before", "z", "a.log", "b.log"}));
}

TEST_F(ListLogFilesTest, MissingOrEmptyFolderLeavesNamesUnchanged) {
    const QByteArrayList before = {"kept"};
    for (const QString& f : {folder() + QStringLiteral("missing/"), folder(), QString()}) {
        QByteArrayList names = before;
        ListLogFiles(f, names);
        EXPECT_EQ(names, before) << f.toStdString();
    }
    // A file given as the folder is no folder.
    file(QStringLiteral("plain.log"));
    QByteArrayList names = before;
    ListLogFiles(folder() + QStringLiteral("plain.log/"), names);
    EXPECT_EQ(names, before);
}

TEST_F(ListLogFilesTest, AFolderWithoutItsSeparatorListsAndBuildsTheSamePaths) {
    file(QStringLiteral("a.log"));
    QByteArrayList names;
    ListLogFiles(dir_.path(), names);
    EXPECT_EQ(names, QByteArrayList{"a.log"});

    const QByteArray name("\xca\xeb\xe0\xed.log");
    const QByteArray expected = QFile::encodeName(dir_.path()) + "/" + name;
    EXPECT_EQ(logFilePath(dir_.path(), name), expected);
    EXPECT_EQ(logFilePath(folder(), name), expected);
    EXPECT_EQ(logFilePath(QStringLiteral("/"), "a.log"), QByteArray("/a.log"));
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
}

}  // namespace
}  // namespace brevolta
