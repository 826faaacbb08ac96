#include "core/logview/log_listing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace brevolta {
namespace {

class ListLogFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString folder() const { return dir_.path() + QLatin1Char('/'); }
    QByteArray pathOf(const QString& name) const { return QFile::encodeName(folder() + name); }

    void file(const QString& name, QByteArrayView content = "x") const {
        QFile f(folder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), content.size());
    }

    // The order readdir gives, filtered by hand, is the order the listing must keep.
    QStringList readdirOrder(const QStringList& wanted) const {
        QStringList order;
        DIR* d = opendir(QFile::encodeName(folder()).constData());
        if (d == nullptr) {
            return order;
        }
        while (const dirent* e = readdir(d)) {
            const QString name = QFile::decodeName(e->d_name);
            if (wanted.contains(name)) {
                order.append(name);
            }
        }
        closedir(d);
        return order;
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

    QStringList names;
    ListLogFiles(folder(), names);
    EXPECT_EQ(names, readdirOrder(expected));
    QStringList sortedNames = names;
    QStringList sortedExpected = expected;
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedNames, sortedExpected);
}

TEST_F(ListLogFilesTest, AppendsToWhatTheListHolds) {
    file(QStringLiteral("a.log"));
    QStringList names = {QStringLiteral("before")};
    ListLogFiles(folder(), names);
    EXPECT_EQ(names, QStringList({QStringLiteral("before"), QStringLiteral("a.log")}));
}

TEST_F(ListLogFilesTest, MissingOrEmptyFolderLeavesNamesUnchanged) {
    const QStringList before = {QStringLiteral("kept")};
    for (const QString& f : {folder() + QStringLiteral("missing/"), folder(), QString()}) {
        QStringList names = before;
        ListLogFiles(f, names);
        EXPECT_EQ(names, before) << f.toStdString();
    }
    // A file given as the folder is no folder.
    file(QStringLiteral("plain.log"));
    QStringList names = before;
    ListLogFiles(folder() + QStringLiteral("plain.log/"), names);
    EXPECT_EQ(names, before);
}

}  // namespace
}  // namespace brevolta
