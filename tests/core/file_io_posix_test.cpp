#include "core/io/file_io.h"

#include "core/base/app_error.h"
#include "core/io/save_journal.h"
#include "core/io/system_files.h"

#include "file_layer_fixture.h"

#include "support/error_message.h"
#include "support/native_names.h"
#include "support/system_faults.h"
#include "support/without_root_rights.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevolta {
namespace {

using test_support::messageOf;
using test_support::runningAsRoot;
using test_support::SystemFaults;
using test_support::WithoutRootRights;

std::int64_t failingWrite(int, const char*, std::int64_t, os::Error& error) {
    error = ENOSPC;
    return -1;
}

os::Error failingSync(int) {
    return EIO;
}

// Writes three bytes at a time and is interrupted every other call.
int writeCalls = 0;
std::int64_t choppyWrite(int fd, const char* data, std::int64_t size, os::Error& error) {
    if (++writeCalls % 2 == 0) {
        error = EINTR;
        return -1;
    }
    return SystemFaults::system().write(fd, data, std::min<std::int64_t>(size, 3), error);
}

// Fails once more than 10 bytes went through, so a file is left half written.
std::int64_t bytesBeforeFailure = 0;
std::int64_t failAfterTenBytes(int fd, const char* data, std::int64_t size, os::Error& error) {
    if (bytesBeforeFailure >= 10) {
        error = ENOSPC;
        return -1;
    }
    const std::int64_t n = std::min<std::int64_t>(size, 10 - bytesBeforeFailure);
    bytesBeforeFailure += n;
    return SystemFaults::system().write(fd, data, n, error);
}

// A file system that cannot reserve room ahead (FAT, CIFS, older NFS).
os::Error unsupportedReserve(int, std::int64_t) {
    return EOPNOTSUPP;
}

os::Error fullDiskSync(int) {
    return ENOSPC;
}

// Files of the process may not grow past `bytes` while it lives; a write past it fails with
// "File too large" instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return set_; }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = nullptr;
    bool set_ = false;
};

class FileIo : public test_support::FileLayerFolder {
protected:
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode & 07777;
    }
    // Lets the user "nobody" into the test's folder, which QTemporaryDir makes 0700.
    void openToEveryone() const {
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    }
};

TEST_F(FileIo, ReadsPastTheSizeTheSystemReports) {
    // Files under /proc report a size of 0 and still have content.
    const QByteArray status = readWholeFile(QStringLiteral("/proc/self/status"));
    EXPECT_TRUE(status.contains("Name:"));
}

TEST_F(FileIo, NamesOfEveryKindOpen) {
    const QString name = path(QString::fromUtf8("журнал ü 1.log"));
    put(name, "x");
    EXPECT_EQ(readWholeFile(name), "x");

    // A name in code page 1251 opens by its bytes, and messages show it as it reads.
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray cp1251 = folder + "/\xca\xeb\xe0\xed.log";
    const int fd = ::open(cp1251.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "y", 1), 1);
    ::close(fd);
    EXPECT_EQ(readWholeFile(cp1251), "y");
    EXPECT_TRUE(isRegularFile(cp1251));
    EXPECT_FALSE(isRegularFile(folder));
    EXPECT_EQ(messageOf([&] { readWholeFile(QByteArray(folder + "/\xc7\xe0.log")); }),
              QStringLiteral("Cannot open file \"%1\". No such file or directory")
                  .arg(path(QString::fromUtf8("За.log"))));
    EXPECT_EQ(nativePathText("/\xd0\xaf/\xdf//b/"), QString::fromUtf8("/Я/Я//b/"));
    // No text names it exactly: a watch cannot take it.
    EXPECT_EQ(textPath(cp1251), QString());
    // A link to nothing is nothing to read.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("dangling.ini")).constData()), 0);
    EXPECT_TRUE(isMissingFile(path("dangling.ini")));
}

TEST_F(FileIo, ReadErrorsNameTheFullPathAndTheReason) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.log")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.log")));

    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {path("missing.log"), QStringLiteral("Cannot open file \"%1\". No such file or directory")
                                  .arg(path("missing.log"))},
        {path("folder.log"),
         QStringLiteral("Cannot open file \"%1\". Is a directory").arg(path("folder.log"))},
        // A pipe must neither block nor be read.
        {path("pipe.log"),
         QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path("pipe.log"))},
        {QStringLiteral("/dev/null"),
         QStringLiteral("Cannot open file \"/dev/null\". Not a regular file")},
        {QStringLiteral("no-such-file-here.log"),
         QStringLiteral("Cannot open file \"%1/no-such-file-here.log\". No such file or directory")
             .arg(QDir::currentPath())},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf([&] { readWholeFile(c.path); }), c.message);
    }
}

TEST_F(FileIo, UnreadableFileIsAnOpenError) {
    openToEveryone();
    put(path("locked.log"), "x");
    ASSERT_TRUE(QFile::setPermissions(path("locked.log"), QFileDevice::WriteOwner));
    QString message;
    {
        const WithoutRootRights rights;
        ASSERT_TRUE(rights.inEffect());
        message = messageOf([&] { readWholeFile(path("locked.log")); });
    }
    EXPECT_EQ(message,
              QStringLiteral("Cannot open file \"%1\". Permission denied").arg(path("locked.log")));
}

TEST_F(FileIo, FileLargerThanMemoryIsAnErrorNotACrash) {
    const QString name = path("huge.log");
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // A sparse file of 8 TiB takes no room on the disk.
    const bool sized = ::ftruncate(fd, off_t{8} << 40) == 0;
    ::close(fd);
    if (!sized) {
        GTEST_SKIP() << "the file system refuses a file that large";
    }
    EXPECT_EQ(messageOf([&] { readWholeFile(name); }),
              QStringLiteral("Cannot open file \"%1\". Cannot allocate memory").arg(name));
}

TEST_F(FileIo, NewFileGetsTheDefaultMode) {
    const mode_t old = ::umask(022);
    writeWholeFile(path("a.log"), "a");
    replaceFileSafely(path("b.log"), "b");
    ::umask(old);
    EXPECT_EQ(modeOf(path("a.log")), 0644u);
    EXPECT_EQ(modeOf(path("b.log")), 0644u);
}

TEST_F(FileIo, WriteGoesOnAfterShortAndInterruptedWrites) {
    writeCalls = 0;
    SystemFaults faults;
    faults.onWrite = &choppyWrite;
    writeWholeFile(path("a.log"), "0123456789abcdef");
    replaceFileSafely(path("b.log"), "fedcba9876543210");
    EXPECT_EQ(contents(path("a.log")), "0123456789abcdef");
    EXPECT_EQ(contents(path("b.log")), "fedcba9876543210");
}

TEST_F(FileIo, WriteErrors) {
    EXPECT_EQ(messageOf([&] { writeWholeFile(path("none/a.log"), "x"); }),
              QStringLiteral("Cannot create file \"%1\". No such file or directory")
                  .arg(path("none/a.log")));
    EXPECT_EQ(messageOf([&] { writeWholeFile(dir_.path(), "x"); }),
              QStringLiteral("Cannot create file \"%1\". Is a directory").arg(dir_.path()));
    EXPECT_EQ(messageOf([&] { writeWholeFile(QStringLiteral("/dev/full"), "x"); }),
              QStringLiteral("Cannot write to file \"/dev/full\". No space left on device"));
    {
        SystemFaults faults;
        faults.onWrite = &failingWrite;
        EXPECT_EQ(messageOf([&] { writeWholeFile(path("full.log"), "x"); }),
                  QStringLiteral("Cannot write to file \"%1\". No space left on device")
                      .arg(path("full.log")));
    }
    if (!runningAsRoot()) {
        put(path("ro.log"), "x");
        ASSERT_TRUE(QFile::setPermissions(path("ro.log"), QFileDevice::ReadOwner));
        EXPECT_EQ(
            messageOf([&] { writeWholeFile(path("ro.log"), "y"); }),
            QStringLiteral("Cannot create file \"%1\". Permission denied").arg(path("ro.log")));
    }
}

TEST_F(FileIo, ReplaceKeepsTheModeOfTheTarget) {
    put(path("config.ini"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path("config.ini")).constData(), 0640), 0);
    replaceFileSafely(path("config.ini"), "new");
    EXPECT_EQ(modeOf(path("config.ini")), 0640u);
}

TEST_F(FileIo, ReplaceWritesThroughASymbolicLink) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("real")));
    put(path("real/config.ini"), "old");
    ASSERT_TRUE(QFile::link(path("real/config.ini"), path("config.ini")));
    replaceFileSafely(path("config.ini"), "new");
    EXPECT_TRUE(QFileInfo(path("config.ini")).isSymLink());
    EXPECT_EQ(contents(path("real/config.ini")), "new");
}

TEST_F(FileIo, FailedReplaceLeavesTheTargetAndNoTemporaryFile) {
    const QByteArray old("[Form]\r\nWinLeft=5\r\n");
    put(path("config.ini"), old);

    struct Case {
        const char* what;
        std::function<void(SystemFaults&)> arm;
        QString message;
    };
    const QString full = path("config.ini");
    const Case cases[] = {
        {"write fails at once", [](SystemFaults& faults) { faults.onWrite = &failingWrite; },
         QStringLiteral("Cannot write to file \"%1\". No space left on device").arg(full)},
        {"write fails half way",
         [](SystemFaults& faults) {
             bytesBeforeFailure = 0;
             faults.onWrite = &failAfterTenBytes;
         },
         QStringLiteral("Cannot write to file \"%1\". No space left on device").arg(full)},
        {"flush fails", [](SystemFaults& faults) { faults.onSync = &failingSync; },
         QStringLiteral("Cannot write to file \"%1\". Input/output error").arg(full)},
    };
    for (const Case& c : cases) {
        SystemFaults faults;
        c.arm(faults);
        EXPECT_EQ(messageOf([&] { replaceFileSafely(full, QByteArray(100, 'n')); }), c.message)
            << c.what;
        EXPECT_EQ(contents(full), old) << c.what;
        EXPECT_EQ(entries(), QStringList{QStringLiteral("config.ini")}) << c.what;
    }
}

TEST_F(FileIo, ReplaceRefusesTargetsItCannotCreate) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("config.ini")));
    EXPECT_EQ(messageOf([&] { replaceFileSafely(path("config.ini"), "x"); }),
              QStringLiteral("Cannot create file \"%1\". Is a directory").arg(path("config.ini")));
    EXPECT_EQ(messageOf([&] { replaceFileSafely(path("none/config.ini"), "x"); }),
              QStringLiteral("Cannot create file \"%1\". No such file or directory")
                  .arg(path("none/config.ini")));
    EXPECT_EQ(messageOf([&] { replaceFileSafely(QStringLiteral("/dev/null"), "x"); }),
              QStringLiteral("Cannot create file \"/dev/null\". Not a regular file"));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
}

TEST_F(FileIo, ReplaceRespectsReadOnlyFilesAndFolders) {
    openToEveryone();
    put(path("config.ini"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path("config.ini")).constData(), 0444), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
    put(path("locked/config.ini"), "old");
    // Writable by everyone, in a folder nobody may write into.
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked/config.ini")).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0555), 0);
    QString readOnlyFile;
    QString readOnlyFolder;
    {
        const WithoutRootRights rights;
        ASSERT_TRUE(rights.inEffect());
        readOnlyFile = messageOf([&] { replaceFileSafely(path("config.ini"), "new"); });
        readOnlyFolder = messageOf([&] { replaceFileSafely(path("locked/config.ini"), "new"); });
    }
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
    EXPECT_EQ(
        readOnlyFile,
        QStringLiteral("Cannot create file \"%1\". Permission denied").arg(path("config.ini")));
    EXPECT_EQ(contents(path("config.ini")), "old");
    EXPECT_EQ(readOnlyFolder, QStringLiteral("Cannot create file \"%1\". Permission denied")
                                  .arg(path("locked/config.ini")));
    EXPECT_EQ(contents(path("locked/config.ini")), "old");
}

// --- Saving a file the player names ----------------------------------------------------------

// Makes the faults given hit the file at path alone.
void onTargetOnly(SystemFaults& faults, const QString& path, SystemFaults::Reserve reserve,
                  SystemFaults::Write write, SystemFaults::Sync sync) {
    if (reserve) {
        faults.onReserve = [=](int fd, std::int64_t size) {
            return test_support::isFileAt(fd, path) ? reserve(fd, size)
                                                    : SystemFaults::system().reserve(fd, size);
        };
    }
    if (write) {
        faults.onWrite = [=](int fd, const char* data, std::int64_t size, os::Error& error) {
            return test_support::isFileAt(fd, path)
                       ? write(fd, data, size, error)
                       : SystemFaults::system().write(fd, data, size, error);
        };
    }
    if (sync) {
        faults.onSync = [=](int fd) {
            return test_support::isFileAt(fd, path) ? sync(fd) : SystemFaults::system().sync(fd);
        };
    }
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_ino;
}

// A name of 250 bytes, and one of 255, the most a name may have: the new file that takes the
// target's place must fit in the folder whatever the target's own name.
TEST_F(FileIo, TheLongestNamesAreReplacedAndSaved) {
    const QString names[] = {QString(123, QChar(0x0436)) + QStringLiteral(".log"),
                             QString(125, QChar(0x0436)) + QStringLiteral("x.log")};
    ASSERT_EQ(QFile::encodeName(names[0]).size(), 250);
    ASSERT_EQ(QFile::encodeName(names[1]).size(), 255);
    using Write = void (*)(const QString&, QByteArrayView);
    for (const Write write : {Write{&replaceFileSafely}, Write{&saveFileSafely}}) {
        for (const QString& name : names) {
            write(path(name), "first");
            EXPECT_EQ(contents(path(name)), "first");
            write(path(name), "second");
            EXPECT_EQ(contents(path(name)), "second");
            EXPECT_EQ(entries(), QStringList{name});
            ASSERT_TRUE(QFile::remove(path(name)));
        }
    }
}

// A name in code page 1251 is saved by its bytes, through a link named so too, and no file
// with the name in UTF-8 appears beside it.
TEST_F(FileIo, SaveWritesANameInAnyEncodingByItsBytes) {
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray log = folder + "/\xca\xeb\xe0\xed.log";
    const QByteArray link = folder + "/\xf1\xf1\xfb\xeb\xea\xe0.log";
    const int fd = ::open(log.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::symlink("\xca\xeb\xe0\xed.log", link.constData()), 0);
    saveFileSafely(log, "first");
    saveFileSafely(link, "second");
    EXPECT_EQ(readWholeFile(log), "second");
    struct stat st {};
    ASSERT_EQ(::lstat(link.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test_support::nativeEntries(folder),
              (QByteArrayList{"\xca\xeb\xe0\xed.log", "\xf1\xf1\xfb\xeb\xea\xe0.log"}));
    EXPECT_EQ(messageOf([&] { saveFileSafely(QByteArray(folder + "/\xc0/x.log"), "x"); }),
              QStringLiteral("Cannot create file \"%1\". No such file or directory")
                  .arg(path(QString::fromUtf8("А/x.log"))));
}

// Where the file system reserves room ahead and where it cannot.
const SystemFaults::Reserve kReserveRoutes[] = {nullptr, &unsupportedReserve};

TEST_F(FileIo, SaveWritesATargetWithOtherLinksInPlace) {
    for (const SystemFaults::Reserve& route : kReserveRoutes) {
        SCOPED_TRACE(route ? "no room reserved" : "room reserved");
        SystemFaults faults;
        faults.onReserve = route;
        put(path("a.log"), "old content, longer than the new one");
        ASSERT_EQ(::link(QFile::encodeName(path("a.log")).constData(),
                         QFile::encodeName(path("b.log")).constData()),
                  0);
        const ino_t inode = inodeOf(path("a.log"));

        saveFileSafely(path("a.log"), "new");
        EXPECT_EQ(contents(path("a.log")), "new");
        EXPECT_EQ(contents(path("b.log")), "new");
        const QByteArray big(3 * 1024 * 1024 + 5, 'q');
        saveFileSafely(path("b.log"), big);
        EXPECT_EQ(contents(path("a.log")), big);
        EXPECT_EQ(inodeOf(path("a.log")), inode);
        EXPECT_EQ(inodeOf(path("b.log")), inode);
        EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.log"), QStringLiteral("b.log")}));
        ASSERT_TRUE(QFile::remove(path("a.log")) && QFile::remove(path("b.log")));
    }
}

// A disk too full for the longer content is found before a byte of the old content is
// overwritten, whether the file system reserves room ahead or not.
TEST_F(FileIo, FailedSaveInPlaceNamesTheReasonAndKeepsTheOldContent) {
    const QByteArray old("old content");
    const QString target = path("a.log");
    struct Case {
        const char* what;
        SystemFaults::Reserve reserve;  // empty: the system's own call
        SystemFaults::Write write;
        SystemFaults::Sync sync;
        rlim_t sizeLimit;  // 0: none
        QString reason;
    };
    const Case cases[] = {
        {"the size limit refuses the room",
         {},
         {},
         {},
         static_cast<rlim_t>(old.size()),
         QStringLiteral("File too large")},
        {"no room reserved, the size limit refuses the first byte past the old end",
         &unsupportedReserve,
         {},
         {},
         static_cast<rlim_t>(old.size()),
         QStringLiteral("File too large")},
        {"no room reserved, the disk fills ten bytes past the old end",
         &unsupportedReserve,
         &failAfterTenBytes,
         {},
         0,
         QStringLiteral("No space left on device")},
        {"no room reserved, the flush finds the disk full",
         &unsupportedReserve,
         {},
         &fullDiskSync,
         0,
         QStringLiteral("No space left on device")},
        {"nothing written at all",
         {},
         &failingWrite,
         {},
         0,
         QStringLiteral("No space left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(target, old);
        ASSERT_EQ(::link(QFile::encodeName(target).constData(),
                         QFile::encodeName(path("b.log")).constData()),
                  0);
        QString message;
        {
            // The faults hit the target alone, not the journal of its old content.
            SystemFaults faults;
            onTargetOnly(faults, target, c.reserve, c.write, c.sync);
            bytesBeforeFailure = 0;
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit != 0) {
                limit.emplace(c.sizeLimit);
                ASSERT_TRUE(limit->isSet());
            }
            message = messageOf([&] { saveFileSafely(target, QByteArray(100, 'n')); });
        }
        EXPECT_EQ(message, QStringLiteral("Cannot write to file \"%1\". %2").arg(target, c.reason));
        EXPECT_EQ(contents(path("b.log")), old);
        EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.log"), QStringLiteral("b.log")}));
        ASSERT_TRUE(QFile::remove(path("b.log")));
    }
    // A flush that fails once the new content is in place still reports it.
    ASSERT_EQ(
        ::link(QFile::encodeName(target).constData(), QFile::encodeName(path("b.log")).constData()),
        0);
    SystemFaults faults;
    onTargetOnly(faults, target, {}, {}, &failingSync);
    EXPECT_EQ(messageOf([&] { saveFileSafely(target, "n"); }),
              QStringLiteral("Cannot write to file \"%1\". Input/output error").arg(target));
}

// The target is written in place only where its folder refuses the player a new file; a new
// file that fails for any other reason would not fit on the disk in place either, and the
// target is left whole.
TEST_F(FileIo, SaveWritesInPlaceOnlyWhereTheFolderRefusesANewFile) {
    const QString target = path("a.log");
    struct Case {
        int error;
        QString reason;  // empty: written in place
    };
    const Case cases[] = {
        {EACCES, QString()},
        {EPERM, QString()},
        {ENOSPC, QStringLiteral("No space left on device")},
        {EDQUOT, QStringLiteral("Disk quota exceeded")},
        {EMFILE, QStringLiteral("Too many open files")},
        {EIO, QStringLiteral("Input/output error")},
        {EROFS, QStringLiteral("Read-only file system")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        put(target, "old content");
        const ino_t inode = inodeOf(target);
        QString message;
        QString freshMessage;
        {
            // No new file in the target's folder; the journal's folder lets one be made.
            SystemFaults faults;
            const QByteArray folder = QFile::encodeName(dir_.path());
            faults.failCreating([folder](const QByteArray& at) { return at.startsWith(folder); },
                                c.error);
            message = messageOf([&] { saveFileSafely(target, "new"); });
            // A name that is not there yet has no file to write in place.
            freshMessage = messageOf([&] { saveFileSafely(path("fresh.log"), "new"); });
        }
        if (c.reason.isEmpty()) {
            EXPECT_EQ(message, QStringLiteral("(no error)"));
            EXPECT_EQ(contents(target), "new");
        } else {
            EXPECT_EQ(message,
                      QStringLiteral("Cannot create file \"%1\". %2").arg(target, c.reason));
            EXPECT_EQ(contents(target), "old content");
        }
        EXPECT_EQ(freshMessage, QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(path("fresh.log"), systemErrorReason(c.error)));
        EXPECT_EQ(inodeOf(target), inode);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("a.log")});
    }
}

// The player may write the file but not the folder: the file is saved in place, a new file
// cannot be made there, and config.ini, which is only ever replaced whole, is refused.
TEST_F(FileIo, SaveIntoAFolderThePlayerMayNotWriteWritesAWritableTargetInPlace) {
    // Root becomes nobody for the saving: the folders on the way stay open to every user.
    openToEveryone();
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
    put(path("locked/a.log"), "old content");
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked/a.log")).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0555), 0);
    const ino_t inode = inodeOf(path("locked/a.log"));
    QString newFileMessage;
    QString configMessage;
    {
        const WithoutRootRights rights;
        saveFileSafely(path("locked/a.log"), "new");
        newFileMessage = messageOf([&] { saveFileSafely(path("locked/new.log"), "x"); });
        configMessage = messageOf([&] { replaceFileSafely(path("locked/a.log"), "x"); });
    }
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
    EXPECT_EQ(contents(path("locked/a.log")), "new");
    EXPECT_EQ(inodeOf(path("locked/a.log")), inode);
    EXPECT_EQ(
        newFileMessage,
        QStringLiteral("Cannot create file \"%1\". Permission denied").arg(path("locked/new.log")));
    EXPECT_EQ(
        configMessage,
        QStringLiteral("Cannot create file \"%1\". Permission denied").arg(path("locked/a.log")));
    EXPECT_EQ(QDir(path("locked")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("a.log")});
}

// A sticky folder lets the player make files but not replace another user's file, even one
// the player may write: that file is saved in place, and keeps its owner.
TEST_F(FileIo, SaveOverAnotherUsersFileInAStickyFolderWritesItInPlace) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs a file of another user";
    }
    openToEveryone();
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared")).constData(), 01777), 0);
    put(path("shared/a.log"), "old content");
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared/a.log")).constData(), 0666), 0);
    {
        const WithoutRootRights rights;
        saveFileSafely(path("shared/a.log"), "new");
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("shared/a.log")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(contents(path("shared/a.log")), "new");
    EXPECT_EQ(QDir(path("shared")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("a.log")});
}

// A link another user planted in a sticky folder that everyone may write (/tmp) is followed
// only where Linux's protected_symlinks rule would follow it on open: where the link is the
// player's, or the folder owner's, or the folder is not sticky and writable by all. Elsewhere
// the save is refused as open refuses it, and the file the link points to stays as it was.
TEST_F(FileIo, SaveFollowsALinkInASharedStickyFolderOnlyWhereLinuxWould) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs links and folders of other users";
    }
    constexpr uid_t kPlanter = 12345;  // another user, who plants the link
    const uid_t player = test_support::kNobody;
    openToEveryone();
    // The player's own file, in a folder of the player's.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("home")));
    ASSERT_EQ(::chown(QFile::encodeName(path("home")).constData(), player, test_support::kNogroup),
              0);
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a shared sticky folder", 01777, 0, kPlanter, false},
        {"the player's own link there", 01777, 0, player, true},
        {"a link of the folder's owner", 01777, kPlanter, kPlanter, true},
        {"a folder that is not sticky", 0777, 0, kPlanter, true},
        {"a sticky folder that not everyone may write", 01775, 0, kPlanter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString victim = path("home/mine.log");
        put(victim, "the player's own content");
        ASSERT_EQ(::chown(QFile::encodeName(victim).constData(), player, test_support::kNogroup),
                  0);
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("shared")));
        const QByteArray shared = QFile::encodeName(path("shared"));
        ASSERT_EQ(::chown(shared.constData(), c.folderOwner, 0), 0);
        ASSERT_EQ(::chmod(shared.constData(), c.folderMode), 0);
        const QString planted = path("shared/planted.log");
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                            QFile::encodeName(planted).constData()),
                  0);
        ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), c.linkOwner, 0), 0);

        QString saved;
        QString replaced;
        {
            const WithoutRootRights rights;
            saved = messageOf([&] { saveFileSafely(planted, "written through the link"); });
            replaced = messageOf([&] { replaceFileSafely(planted, "written through the link"); });
        }
        if (c.followed) {
            EXPECT_EQ(saved, QStringLiteral("(no error)"));
            EXPECT_EQ(replaced, QStringLiteral("(no error)"));
            EXPECT_EQ(contents(victim), "written through the link");
        } else {
            const QString refused =
                QStringLiteral("Cannot create file \"%1\". Permission denied").arg(planted);
            EXPECT_EQ(saved, refused);
            EXPECT_EQ(replaced, refused);
            EXPECT_EQ(contents(victim), "the player's own content");
        }
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
        ASSERT_TRUE(QFile::remove(planted));
        ASSERT_TRUE(QDir(path("shared")).removeRecursively());
    }
}

// A log that is a link to a file of /proc that reports no size and never ends is read only as
// far as a file of that size could be, then fails as such a file does.
TEST_F(FileIo, AnEndlessFileIsReadNoFurtherThanALargeFileCouldBe) {
    const QString endless = path("endless.log");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), endless));
    test_support::SystemFaults faults;
    faults.memory = std::uint64_t{16} << 20;
    EXPECT_EQ(messageOf([&] { readWholeFile(endless); }),
              QStringLiteral("Cannot open file \"%1\". Cannot allocate memory").arg(endless));
    // What reports no size but ends is still read whole.
    EXPECT_TRUE(readWholeFile(QStringLiteral("/proc/self/status")).contains("Name:"));
}

// A file deleted and made again under its name may get the inode number back: the journal
// tells it from the file it was made for by the time the file was made.
TEST_F(FileIo, AJournalLeavesAFileMadeLaterWithTheSameInodeAlone) {
    const QString target = path("a.log");
    put(target, "old content");
    {
        const int fd = os::openExisting(QFile::encodeName(target));
        ASSERT_GE(fd, 0);
        SaveJournal journal;
        ASSERT_EQ(journal.begin(QFile::encodeName(target), fd, 11), 0);
        os::close(fd);
    }
    const ino_t inode = inodeOf(target);
    ASSERT_TRUE(QFile::remove(target));
    put(target, "a new file");
    if (inodeOf(target) != inode) {
        GTEST_SKIP() << "the file system gave the new file another inode number";
    }
    os::FileStatus status;
    ASSERT_TRUE(os::statusOfPath(QFile::encodeName(target), status));
    if (status.created == 0) {
        GTEST_SKIP() << "the file system keeps no birth times";
    }
    finishInterruptedSaves();
    EXPECT_EQ(contents(target), "a new file");
}

}  // namespace
}  // namespace brevolta
