// The file layer on Windows: share modes, names only the wide-character API can spell,
// a swap keeping attributes, the read-only attribute, hard links, a target another program holds
// open.
#include "core/io/file_io.h"

#include "core/base/app_error.h"
#include "core/io/file_replacement.h"
#include "core/io/system_files.h"
#include "core/io/wide_path.h"
#include "core/logview/log_listing.h"

#include "support/error_message.h"
#include "support/native_names.h"
#include "support/system_errors.h"
#include "support/system_faults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <windows.h>

namespace brevolta {
namespace {

using test_support::messageOf;
using test_support::reason;
using test_support::shown;
using test_support::SystemFaults;

std::wstring wide(const QByteArray& nativePath) {
    return os::systemPath(nativePath);
}

// A handle of "another program": opened straight through the system.
class OtherProgram {
public:
    OtherProgram(const QByteArray& nativePath, DWORD access, DWORD share)
        : handle_(::CreateFileW(wide(nativePath).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)),
          error_(handle_ == INVALID_HANDLE_VALUE ? ::GetLastError() : 0) {}
    ~OtherProgram() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD error() const { return error_; }

private:
    HANDLE handle_;
    DWORD error_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { test_support::removeNativeFiles(folder()); }

    QByteArray folder() const { return os::nativePath(dir_.path()); }
    QByteArray native(const char* name) const { return folder() + '/' + name; }
    QString text(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    static void put(const QByteArray& nativePath, QByteArrayView bytes) {
        ASSERT_TRUE(test_support::writeNativeFile(nativePath, bytes));
    }
    static QByteArray contents(const QByteArray& nativePath) { return readWholeFile(nativePath); }
    QByteArrayList entries() const { return test_support::nativeEntries(folder()); }

    QTemporaryDir dir_;
};

// A log is read with writing by others denied while it is open; a look at a followed file
// lets the game go on writing.
TEST_F(WindowsFiles, ALogBeingLoadedKeepsWritersOutAndALookLetsThemIn) {
    const QByteArray log = native("chat.log");
    put(log, "<say> hello\r\n");
    DWORD writerError = 0;
    bool readerOpened = false;
    FileIdentity identity;
    EXPECT_EQ(readWholeFile(log, identity,
                            [&] {
                                const OtherProgram writer(log, GENERIC_WRITE, kShareAll);
                                writerError = writer.error();
                                readerOpened = OtherProgram(log, GENERIC_READ, kShareAll).opened();
                            }),
              "<say> hello\r\n");
    EXPECT_EQ(writerError, DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_TRUE(readerOpened);

    // A log the game holds open for writing does not load, with the system's reason.
    {
        const OtherProgram game(log, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(game.opened());
        EXPECT_EQ(messageOf([&] { readWholeFile(log); }),
                  QStringLiteral("Cannot open file \"%1\". %2")
                      .arg(shown(text("chat.log")), reason(ERROR_SHARING_VIOLATION)));
        // The follow's look opens it all the same.
        const int fd = openForReading(log);
        EXPECT_GE(fd, 0);
        closeFile(fd);
    }
    const int fd = openForReading(log);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(OtherProgram(log, GENERIC_WRITE, kShareAll).opened());
    closeFile(fd);
}

// Names that no code page spells, one in a folder whose name ends in a dot, and a reserved
// device name: each is listed, read and saved by the very name the system holds.
TEST_F(WindowsFiles, EveryNameIsListedReadAndSaved) {
    const std::u16string names[] = {
        u"\u0416\u0443\u0440\u043D\u0430\u043B \u65E5\u672C \U0001F600.log",
        u"CON.log",
        u"\u00FC\u00DF 10.log",
    };
    QByteArrayList made;
    for (const std::u16string& name : names) {
        const QByteArray bytes = os::wtf8FromUtf16(name);
        put(folder() + '/' + bytes, bytes);
        made.append(bytes);
    }
    // A name with an unpaired surrogate, where the file system can hold one.
    const QByteArray lone = os::wtf8FromUtf16(u"lone \xD800.log");
    const HANDLE handle = ::CreateFileW(wide(folder() + '/' + lone).c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        made.append(lone);
    }
    QByteArrayList listed;
    ListLogFiles(dir_.path(), listed);
    std::sort(listed.begin(), listed.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(listed, made);
    for (const QByteArray& name : listed) {
        const QByteArray path = logFilePath(dir_.path(), name);
        EXPECT_NO_THROW(readWholeFile(path)) << name.toHex().toStdString();
        saveFileSafely(path, "saved " + name);
        EXPECT_EQ(contents(path), "saved " + name);
    }
    EXPECT_EQ(entries(), made);

    const QByteArray dotted = folder() + "/logs.";
    ASSERT_TRUE(::CreateDirectoryW(wide(dotted).c_str(), nullptr));
    saveFileSafely(dotted + "/a.log", "in a folder whose name ends in a dot");
    EXPECT_EQ(contents(dotted + "/a.log"), "in a folder whose name ends in a dot");
    os::removeFile(dotted + "/a.log");
    ::RemoveDirectoryW(wide(dotted).c_str());
}

// A save swaps the new content in, keeping the target's attributes.
TEST_F(WindowsFiles, ASaveKeepsTheTargetsAttributesAndLeavesNoTemporaryFile) {
    const QByteArray target = native("a.log");
    put(target, "old");
    ASSERT_TRUE(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_HIDDEN));
    saveFileSafely(target, "new");
    EXPECT_EQ(contents(target), "new");
    EXPECT_NE(::GetFileAttributesW(wide(target).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    replaceFileSafely(text("config.ini"), "first");
    EXPECT_EQ(contents(native("config.ini")), "first");
    EXPECT_EQ(entries(), (QByteArrayList{"a.log", "config.ini"}));
}

TEST_F(WindowsFiles, AReadOnlyTargetIsRefusedAndKept) {
    const QByteArray target = native("config.ini");
    put(target, "old");
    ASSERT_TRUE(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    const QString refused = QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(shown(text("config.ini")), reason(ERROR_ACCESS_DENIED));
    EXPECT_EQ(messageOf([&] { replaceFileSafely(text("config.ini"), "new"); }), refused);
    EXPECT_EQ(messageOf([&] { saveFileSafely(target, "new"); }), refused);
    EXPECT_EQ(contents(target), "old");
    ::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(entries(), QByteArrayList{"config.ini"});
}

// Another name of the same file must see the save: the target is written in place.
TEST_F(WindowsFiles, AHardLinkedTargetIsWrittenInPlace) {
    put(native("a.log"), "old content, longer than the new");
    ASSERT_TRUE(
        ::CreateHardLinkW(wide(native("b.log")).c_str(), wide(native("a.log")).c_str(), nullptr));
    saveFileSafely(native("a.log"), "new");
    EXPECT_EQ(contents(native("b.log")), "new");
    saveFileSafely(native("b.log"), QByteArray(100000, 'x'));
    EXPECT_EQ(contents(native("a.log")), QByteArray(100000, 'x'));
    EXPECT_EQ(entries(), (QByteArrayList{"a.log", "b.log"}));
}

// A target another program holds open without letting it be deleted cannot be swapped: it is
// written in place where that program lets others write, else refused with the reason.
TEST_F(WindowsFiles, ATargetAnotherProgramHoldsOpenIsWrittenInPlaceOrRefused) {
    const QByteArray target = native("a.log");
    struct Case {
        const char* what;
        DWORD access;
        bool written;
    };
    const Case cases[] = {
        {"held for reading", GENERIC_READ, true},
        {"held for writing", GENERIC_WRITE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(target, "old");
        QString message;
        {
            const OtherProgram other(target, c.access, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(other.opened());
            message = messageOf([&] { saveFileSafely(target, "new"); });
        }
        if (c.written) {
            EXPECT_EQ(message, QStringLiteral("(no error)"));
            EXPECT_EQ(contents(target), "new");
        } else {
            EXPECT_EQ(message, QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(shown(text("a.log")), reason(ERROR_SHARING_VIOLATION)));
            EXPECT_EQ(contents(target), "old");
        }
        EXPECT_EQ(entries(), QByteArrayList{"a.log"});
    }
}

// A write or a flush that fails leaves the target whole, and the temporary file goes.
TEST_F(WindowsFiles, AFailedSaveLeavesTheTargetAndNoTemporaryFile) {
    const QByteArray target = native("a.log");
    put(target, "old");
    SystemFaults faults;
    faults.onWrite = [](int, const char*, std::int64_t, os::Error& error) {
        error = ERROR_DISK_FULL;
        return std::int64_t{-1};
    };
    EXPECT_EQ(messageOf([&] { saveFileSafely(target, "new"); }),
              QStringLiteral("Cannot write to file \"%1\". %2")
                  .arg(shown(text("a.log")), reason(ERROR_DISK_FULL)));
    faults.onWrite = nullptr;
    faults.onSync = [](int) { return os::Error{ERROR_DISK_FULL}; };
    EXPECT_EQ(messageOf([&] { replaceFileSafely(text("a.log"), "new"); }),
              QStringLiteral("Cannot write to file \"%1\". %2")
                  .arg(shown(text("a.log")), reason(ERROR_DISK_FULL)));
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(entries(), QByteArrayList{"a.log"});
}

}  // namespace
}  // namespace brevolta
