// The file layer's system calls on Windows: every path goes to the wide-character API, so
// that every name opens whatever the player's code page, and descriptors are the C runtime's,
// each over a handle of its own.
#include "core/io/system_files.h"

#include "core/io/wide_path.h"

#include <QDir>

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace brevolta::os {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// A descriptor of the C runtime for the handle, which it then owns; -1 where it has no room.
int descriptorFor(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

std::u16string currentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (n >= folder.size()) {
        folder.resize(n);
        n = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    }
    folder.resize(n < folder.size() ? n : 0);
    return std::u16string(folder.begin(), folder.end());
}

HANDLE openHandle(const QByteArray& nativePath, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    const std::wstring path = systemPath(nativePath);
    return ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool statusOfHandle(HANDLE handle, FileStatus& status) {
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        status = FileStatus();
        return type != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    status = FileStatus();
    status.kind =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::Regular;
    status.size =
        static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    status.identity = {info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    status.links = info.nNumberOfLinks;
    // No birth time: NTFS's file index carries a sequence number and is not given again, and
    // the creation time is not the file's own (a new file under a name just freed gets the
    // old one's, and Wine reports the time of the last change).
    return true;
}

}  // namespace

Error lastError() {
    return static_cast<Error>(::GetLastError());
}

QString errorReason(Error error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return QStringLiteral("System error %1").arg(error);
    }
    QString text = QString::fromWCharArray(buffer, static_cast<qsizetype>(length));
    ::LocalFree(buffer);
    // The system ends its texts with a full stop and a line end; the messages add their own.
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

Error folderError() {
    return ERROR_ACCESS_DENIED;
}

Error memoryError() {
    return ERROR_NOT_ENOUGH_MEMORY;
}

Error nameTakenError() {
    return ERROR_FILE_EXISTS;
}

Error accessError() {
    return ERROR_ACCESS_DENIED;
}

Error ioError() {
    return ERROR_WRITE_FAULT;
}

// A target another program holds open without letting others delete it cannot be replaced,
// but may still be written.
bool refusesNewFiles(Error error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

bool isNameTaken(Error error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool isMissing(Error error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool isInterrupted(Error) {
    return false;
}

QByteArray nativePath(const QString& path) {
    return wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()),
                                             static_cast<std::size_t>(path.size())));
}

QString pathText(const QByteArray& nativePath) {
    return QString::fromStdU16String(utf16FromWtf8(nativePath));
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(
        QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

QByteArray folderOf(const QByteArray& absolutePath) {
    qsizetype last = -1;
    for (qsizetype i = 0; i < absolutePath.size(); ++i) {
        if (isSeparator(absolutePath[i])) {
            last = i;
        }
    }
    // "C:\x" lies in "C:\", not in "C:".
    if (last == 2 && absolutePath[1] == ':') {
        return absolutePath.left(3);
    }
    return last <= 0 ? absolutePath.left(1) : absolutePath.left(last);
}

QByteArray absolutePath(const QByteArray& nativePath) {
    if (isAbsoluteWindowsPath(nativePath)) {
        return nativePath;
    }
    return wtf8FromUtf16(windowsAbsolutePath(nativePath, currentFolder()));
}

std::wstring systemPath(QByteArrayView nativePath) {
    const std::u16string path = windowsSystemPath(nativePath, currentFolder());
    return std::wstring(path.begin(), path.end());
}

int openForReading(const QByteArray& nativePath, Sharing sharing) {
    const DWORD share = sharing == Sharing::DenyWriters ? FILE_SHARE_READ : kShareAll;
    return descriptorFor(openHandle(nativePath, GENERIC_READ, share, OPEN_EXISTING), _O_RDONLY);
}

int openExisting(const QByteArray& nativePath) {
    return descriptorFor(openHandle(nativePath, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING),
                         _O_WRONLY);
}

int createOrEmpty(const QByteArray& nativePath) {
    // Opened, then emptied: CREATE_ALWAYS refuses a hidden or system file.
    const int fd = descriptorFor(
        openHandle(nativePath, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS), _O_WRONLY);
    if (fd >= 0 && !::SetEndOfFile(handleOf(fd))) {
        const DWORD error = ::GetLastError();
        ::_close(fd);
        ::SetLastError(error);
        return -1;
    }
    return fd;
}

void close(int fd) {
    ::_close(fd);
}

Error closeReporting(int fd) {
    return ::_close(fd) == 0 ? 0 : ioError();
}

std::int64_t read(int fd, char* buffer, std::int64_t size, std::int64_t offset) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(size, DWORD{1} << 30));
    OVERLAPPED at{};
    if (offset >= 0) {
        at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    }
    DWORD got = 0;
    if (!::ReadFile(handleOf(fd), buffer, want, &got, offset >= 0 ? &at : nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return -1;
    }
    return got;
}

bool status(int fd, FileStatus& status) {
    return statusOfHandle(handleOf(fd), status);
}

bool statusOfPath(const QByteArray& nativePath, FileStatus& status) {
    // No rights asked for: the status of a file opens even where its content does not, and
    // a folder opens with the backup semantics.
    const HANDLE handle =
        openHandle(nativePath, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool got = statusOfHandle(handle, status);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    ::SetLastError(error);
    return got;
}

Error seek(int fd, std::int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return ::SetFilePointerEx(handleOf(fd), to, nullptr, FILE_BEGIN) ? 0 : lastError();
}

Error truncate(int fd, std::int64_t size) {
    if (const Error error = seek(fd, size)) {
        return error;
    }
    return ::SetEndOfFile(handleOf(fd)) ? 0 : lastError();
}

std::uint64_t SystemCalls::memoryLimit() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!::GlobalMemoryStatusEx(&status)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    // The commit limit: the memory and the paging files together.
    return status.ullTotalPageFile;
}

Error removeFile(const QByteArray& nativePath) {
    return ::DeleteFileW(systemPath(nativePath).c_str()) ? 0 : lastError();
}

Error renameFile(const QByteArray& from, const QByteArray& to) {
    return ::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : lastError();
}

// The folders under the player's profile are the player's alone already.
Error makePrivateFolder(const QByteArray& nativePath) {
    if (::CreateDirectoryW(systemPath(nativePath).c_str(), nullptr)) {
        return 0;
    }
    Error error = lastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        const QByteArray parent = folderOf(absolutePath(nativePath));
        if (parent != nativePath && makePrivateFolder(parent) == 0) {
            error = ::CreateDirectoryW(systemPath(nativePath).c_str(), nullptr) ? 0 : lastError();
        }
    }
    FileStatus status;
    if (error == ERROR_ALREADY_EXISTS && statusOfPath(nativePath, status) &&
        status.kind == Kind::Folder) {
        return 0;
    }
    return error;
}

void syncFolder(const QByteArray&) {}

std::int64_t SystemCalls::write(int fd, const char* data, std::int64_t size, Error& error) {
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(size, DWORD{1} << 30));
    DWORD done = 0;
    if (!::WriteFile(handleOf(fd), data, want, &done, nullptr)) {
        error = lastError();
        return -1;
    }
    error = 0;
    return done;
}

Error SystemCalls::sync(int fd) {
    if (::FlushFileBuffers(handleOf(fd))) {
        return 0;
    }
    const Error error = lastError();
    return error == ERROR_INVALID_FUNCTION ? 0 : error;
}

Error SystemCalls::reserve(int fd, std::int64_t size) {
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = size;
    return ::SetFileInformationByHandle(handleOf(fd), FileAllocationInfo, &room, sizeof(room))
               ? 0
               : lastError();
}

int SystemCalls::createNew(const QByteArray& nativePath, std::uint32_t, Error& error) {
    // Shared with nobody while it is written; DELETE lets it be removed through this handle.
    const int fd =
        descriptorFor(openHandle(nativePath, GENERIC_WRITE | DELETE, 0, CREATE_NEW), _O_WRONLY);
    error = fd < 0 ? lastError() : 0;
    return fd;
}

int SystemCalls::createUnnamed(const QByteArray&, std::uint32_t, Error& error) {
    error = noUnnamedFiles();
    return -1;
}

bool cannotReserve(Error error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED;
}

Error noUnnamedFiles() {
    return ERROR_NOT_SUPPORTED;
}

}  // namespace brevolta::os
