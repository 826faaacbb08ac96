#include "core/logview/log_listing.h"

#include "log_listing_fixture.h"

#include <gtest/gtest.h>

namespace brevolta {
namespace {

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
        QStringLiteral("Клан 2026-02-01.log"),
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
    const QByteArrayList onDisk = encoded(expected);
    for (qsizetype i = onDisk.size() - 1; i >= 0; --i) {
        file(onDisk[i]);
    }
    QByteArrayList names;
    ListLogFiles(folder(), names);
    EXPECT_EQ(names, onDisk);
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
    const QByteArray expected = os::nativePath(dir_.path()) + "/" + name;
    EXPECT_EQ(logFilePath(dir_.path(), name), expected);
    EXPECT_EQ(logFilePath(folder(), name), expected);
    EXPECT_EQ(logFilePath(QStringLiteral("/"), "a.log"), QByteArray("/a.log"));
}

}  // namespace
}  // namespace brevolta
