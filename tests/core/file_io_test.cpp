// The file layer as both systems have it: reads, writes, saves and their journal.
#include "core/io/file_io.h"

#include "core/base/app_error.h"
#include "core/io/save_journal.h"
#include "core/io/system_files.h"

#include "file_layer_fixture.h"

#include "support/error_message.h"
#include "support/native_names.h"
#include "support/system_errors.h"
#include "support/system_faults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace brevolta {
namespace {

using test_support::messageOf;
using test_support::SystemFaults;

class FileLayer : public test_support::FileLayerFolder {
protected:
    // No new file can be made beside a target; the journals' folder still takes them.
    static void refuseNewFiles(SystemFaults& faults) {
        const QByteArray journals = os::nativePath(saveJournalFolder());
        faults.failCreating([journals](const QByteArray& at) { return !at.startsWith(journals); },
                            test_support::kAccessDenied);
    }
};

TEST_F(FileLayer, ReadsEveryByte) {
    QByteArray bytes;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) {
        bytes.append(static_cast<char>(i * 7));
    }
    put(path("big.log"), bytes);
    EXPECT_EQ(readWholeFile(path("big.log")), bytes);

    put(path("empty.log"), QByteArray());
    EXPECT_EQ(readWholeFile(path("empty.log")), QByteArray());
}

TEST_F(FileLayer, WriteCreatesOrEmptiesTheFile) {
    writeWholeFile(path("new.log"), "abc");
    EXPECT_EQ(contents(path("new.log")), "abc");
    writeWholeFile(path("new.log"), "z");
    EXPECT_EQ(contents(path("new.log")), "z");
    writeWholeFile(path("new.log"), QByteArrayView());
    EXPECT_EQ(contents(path("new.log")), QByteArray());

    const QByteArray big(3 * 1024 * 1024 + 5, 'q');
    writeWholeFile(path("big.log"), big);
    EXPECT_EQ(contents(path("big.log")), big);
}

TEST_F(FileLayer, ReplaceSwapsInTheNewContent) {
    put(path("config.ini"), "old content that is longer");
    replaceFileSafely(path("config.ini"), "new");
    EXPECT_EQ(contents(path("config.ini")), "new");
    replaceFileSafely(path("fresh.ini"), "first");
    EXPECT_EQ(contents(path("fresh.ini")), "first");
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("config.ini"), QStringLiteral("fresh.ini")}));
}

// What one load may hold is what the machine could hold: a file larger than that fails with
// the system's reason for too little memory, before a byte of it is read.
TEST_F(FileLayer, AFileLargerThanALoadMayHoldIsTheMemoryError) {
    put(path("fits.log"), QByteArray(1000, 'x'));
    put(path("large.log"), QByteArray(1001, 'x'));
    SystemFaults faults;
    faults.memory = 1000;
    EXPECT_EQ(readWholeFile(path("fits.log")).size(), 1000);
    bool opened = false;
    FileIdentity identity;
    EXPECT_EQ(
        messageOf([&] {
            readWholeFile(os::nativePath(path("large.log")), identity, [&] { opened = true; });
        }),
        QStringLiteral("Cannot open file \"%1\". %2")
            .arg(test_support::shown(path("large.log")), test_support::reason(os::memoryError())));
    EXPECT_FALSE(opened);
}

// A save in place that fails once the old content is being overwritten puts that content back
// from its journal, and reports the failure; nothing of the save is left.
TEST_F(FileLayer, ASaveInPlaceThatFailsPartWayPutsTheOldContentBack) {
    const QString target = path("a.log");
    const QByteArray old = QByteArray(300000, 'o');
    struct Case {
        const char* what;
        qsizetype newSize;
        qsizetype failAfter;  // bytes written into the target before the disk is full
    };
    const Case cases[] = {
        {"shorter, the disk full half way", 200000, 100000},
        {"longer, the disk full while overwriting", 400000, 100000 + 200000},
        {"longer, the disk full past the old end", 400000, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(target, old);
        qsizetype written = 0;
        bool failed = false;
        QString message;
        {
            SystemFaults faults;
            refuseNewFiles(faults);
            faults.onWrite = [&](int fd, const char* data, std::int64_t size, os::Error& error) {
                if (!test_support::isFileAt(fd, target)) {
                    return SystemFaults::system().write(fd, data, size, error);
                }
                const std::int64_t room = c.failAfter - written;
                if (room <= 0 && !failed) {
                    // Once: putting the old content back needs no room it did not have.
                    failed = true;
                    error = test_support::kDiskFull;
                    return std::int64_t{-1};
                }
                const std::int64_t n = SystemFaults::system().write(
                    fd, data, failed ? size : std::min(size, room), error);
                written += n;
                return n;
            };
            message = messageOf([&] { saveFileSafely(target, QByteArray(c.newSize, 'n')); });
        }
        EXPECT_EQ(message, QStringLiteral("Cannot write to file \"%1\". %2")
                               .arg(test_support::shown(target),
                                    test_support::reason(test_support::kDiskFull)));
        EXPECT_EQ(contents(target), old);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("a.log")});
        EXPECT_TRUE(QDir(saveJournalFolder()).isEmpty(QDir::Files | QDir::Hidden));
    }
}

// The journal of a save cut short puts the old content back at the next start, but only into
// the very file it was made for: a file put in its place since is another file.
TEST_F(FileLayer, AJournalLeftBehindRestoresOnlyTheFileItWasMadeFor) {
    const QString target = path("a.log");
    const QByteArray old("old content, the whole of it\r\n");
    struct Case {
        const char* what;
        std::function<void(const QString& file)> afterTheCut;
        QByteArray expected;  // the target's content once the saves are finished
    };
    const Case cases[] = {
        {"left half written",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("new co");
         },
         old},
        {"replaced by another file since, the old one renamed away",
         [](const QString& file) {
             ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".old")));
             put(file, "another file");
             ASSERT_TRUE(QFile::remove(file + QStringLiteral(".old")));
         },
         "another file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(target, old);
        {
            const int fd = os::openExisting(os::nativePath(target));
            ASSERT_GE(fd, 0);
            SaveJournal journal;
            ASSERT_EQ(journal.begin(os::nativePath(target), fd, old.size()), 0);
            os::close(fd);
            c.afterTheCut(target);
            // Neither finished nor rolled back: the save was cut short.
        }
        EXPECT_FALSE(QDir(saveJournalFolder()).isEmpty(QDir::Files | QDir::Hidden));
        finishInterruptedSaves();
        EXPECT_EQ(contents(target), c.expected);
        EXPECT_TRUE(QDir(saveJournalFolder()).isEmpty(QDir::Files | QDir::Hidden));
    }
    // A target gone since leaves nothing to restore, and the journal goes.
    put(target, old);
    {
        const int fd = os::openExisting(os::nativePath(target));
        ASSERT_GE(fd, 0);
        SaveJournal journal;
        ASSERT_EQ(journal.begin(os::nativePath(target), fd, old.size()), 0);
        os::close(fd);
    }
    ASSERT_TRUE(QFile::remove(target));
    finishInterruptedSaves();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(saveJournalFolder()).isEmpty(QDir::Files | QDir::Hidden));
}

// What takes paths as text (a watch on a file) gets the very path, or none at all.
TEST_F(FileLayer, APathOfTextComesBackAsItsText) {
    const QString named = path(QString::fromUtf8("журнал \u65E5.log"));
    EXPECT_EQ(textPath(os::nativePath(named)), named);
    put(named, "x");
    EXPECT_FALSE(isMissingFile(named));
    EXPECT_TRUE(isMissingFile(path("missing.log")));
    EXPECT_TRUE(isMissingFile(path("no-folder/missing.log")));
}

}  // namespace
}  // namespace brevolta
