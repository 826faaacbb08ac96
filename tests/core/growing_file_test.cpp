// Telling a file that only grew from one that was replaced or changed, on real files.
#include "core/io/growing_file.h"
#include "core/io/file_io.h"
#include "core/io/system_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace brevolta {
namespace {

using Change = GrowingFile::Change;

// The ASSERT macros return from this function only, so a failed write is recorded while the
// calling test runs on. Leaving the function closes the file, so the bytes are out before the next
// look.
void writeFile(const QString& path, const QByteArray& bytes,
               QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate) {
    QFile file(path);
    ASSERT_TRUE(file.open(mode)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The file as read whole at first: a few hundred bytes, longer than both samples.
QByteArray firstContent() {
    QByteArray text;
    // Ten lines of 14 bytes and thirty of 15 make 590 bytes.
    for (int i = 0; i < 40; ++i) {
        text += "<say> line " + QByteArray::number(i) + "\r\n";
    }
    return text;
}

// One way to disturb the file between the first read and the look, with the result the look must
// give.
struct ChangeCase {
    const char* name;
    std::function<void(const QString& path, const QString& folder)> change;
    Change expected;
    // Compared in every case, so it stays empty unless the file is expected to have grown.
    QByteArray appended;
};

class GrowingFileTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(GrowingFileTest, TellsWhatHappenedToTheFile) {
    const ChangeCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("today.log"));
    writeFile(path, firstContent());
    FileIdentity identity;
    const QByteArray native = os::nativePath(path);
    // The bytes and the identity come from the same read, and together they are the state that
    // later looks compare against. The change must therefore come after reset().
    const QByteArray read = readWholeFile(native, identity);

    GrowingFile file;
    file.reset(native, identity, read);
    c.change(path, dir.path());
    const GrowingFile::Look look = file.look();
    EXPECT_EQ(look.change, c.expected);
    EXPECT_EQ(look.appended, c.appended);
    if (c.expected == Change::Grown) {
        // For the appended case this is 590 + 12 = 602 bytes.
        EXPECT_EQ(file.size(), read.size() + c.appended.size());
        // What was handed over counts as read.
        EXPECT_EQ(file.look().change, Change::None);
    } else {
        EXPECT_EQ(file.size(), read.size());
        // Nothing was taken: the next look sees the same.
        EXPECT_EQ(file.look().change, c.expected);
    }
}

// Append keeps the old content; WriteOnly alone would make QFile truncate it.
const QIODevice::OpenMode kAppend = QIODevice::WriteOnly | QIODevice::Append;

INSTANTIATE_TEST_SUITE_P(
    Changes, GrowingFileTest,
    ::testing::Values(
        ChangeCase{"Untouched", [](const QString&, const QString&) {}, Change::None, {}},
        ChangeCase{
            "Appended",
            [](const QString& path, const QString&) { writeFile(path, "<clan> new\r\n", kAppend); },
            Change::Grown, "<clan> new\r\n"},
        ChangeCase{"Shrunk",
                   [](const QString& path, const QString&) {
                       // One byte less, 589 of 590, is the smallest loss there can be.
                       QFile::resize(path, firstContent().size() - 1);
                   },
                   Change::Changed,
                   {}},
        ChangeCase{"WrittenAnewLonger",
                   [](const QString& path, const QString&) {
                       // At 608 bytes the file is longer than before, so size alone would pass for
                       // growth; only the bytes at the old positions differ.
                       writeFile(path, "<info> a new day\r\n" + firstContent());
                   },
                   Change::Changed,
                   {}},
        ChangeCase{"OneByteChangedBeforeTheEnd",
                   [](const QString& path, const QString&) {
                       QFile file(path);
                       // ReadWrite opens the file without truncating it, so the rest of the
                       // content stays.
                       ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                       // Offset 587 holds the 9 of the last "39". The size stays 590, so only the
                       // content can give the change away.
                       file.seek(firstContent().size() - 3);
                       file.write("X");
                   },
                   Change::Changed,
                   {}},
        ChangeCase{"ReplacedByRename",
                   [](const QString& path, const QString& folder) {
                       // The replacement starts with the very same 590 bytes and goes on, so by
                       // content and size it looks grown; what differs is which file it is. It
                       // lies in the same folder, so the rename stays within one file system.
                       const QString other = folder + QStringLiteral("/other.log");
                       writeFile(other, firstContent() + "more\r\n");
                       ASSERT_EQ(os::renameFile(os::nativePath(other), os::nativePath(path)), 0);
                   },
                   Change::Changed,
                   {}},
        ChangeCase{"Deleted",
                   [](const QString& path, const QString&) { QFile::remove(path); },
                   Change::Missing,
                   {}},
        ChangeCase{"DeletedAndWrittenAgain",
                   [](const QString& path, const QString&) {
                       // The new file may well get the old one's inode number.
                       QFile::remove(path);
                       // Should the identity match after all, the different beginning still has to
                       // show the change.
                       writeFile(path, "<info> a new day\r\n" + firstContent());
                   },
                   Change::Changed,
                   {}},
        ChangeCase{"AFolderInItsPlace",
                   [](const QString& path, const QString&) {
                       QFile::remove(path);
                       // The path exists again, but a folder there counts as no file.
                       QDir().mkdir(path);
                   },
                   Change::Missing,
                   {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) {
        // GoogleTest appends this to the test's name, so each case name must be unique and made of
        // letters, digits or underscores.
        return std::string(param.param.name);
    });

// The first read gives just 3 bytes, so whatever is sampled then has to be extended as later looks
// take in more.
TEST(GrowingFile, AShortFileKeepsItsSamplesAsItGrows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("short.log"));
    writeFile(path, "a\r\n");
    FileIdentity identity;
    const QByteArray native = os::nativePath(path);
    GrowingFile file;
    file.reset(native, identity, readWholeFile(native, identity));
    QByteArray whole = "a\r\n";
    for (int i = 0; i < 200; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + "\r\n";
        writeFile(path, line, kAppend);
        whole += line;
        const GrowingFile::Look look = file.look();
        // Stops at the first wrong round, since each look builds on what the one before took.
        ASSERT_EQ(look.change, Change::Grown) << i;
        ASSERT_EQ(look.appended, line);
    }
    // A change at the very start, long after the first read, is still seen.
    writeFile(path, "b" + whole.sliced(1));
    // The rewritten file has the same length as the one last seen, and only its first byte went
    // from "a" to "b".
    EXPECT_EQ(file.look().change, Change::Changed);
}

}  // namespace
}  // namespace brevolta
