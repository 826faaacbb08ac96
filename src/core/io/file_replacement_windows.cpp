// Saving a file whole on Windows: the new file is marked for deletion while it is written, so
// that the system removes it if the save is cut short, takes the target's attributes, and is
// renamed over the target (MoveFileExW), which the file system does in one step. ReplaceFileW
// is not used: where it fails part-way it can leave the target under another name, and
// Wine's leaves a file of its own behind.
#include "core/io/file_replacement.h"

#include "core/io/folder_listing.h"
#include "core/io/wide_path.h"

#include <io.h>
#include <windows.h>

namespace brevolta::os {

namespace {

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool markForDeletion(int fd, bool gone) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(gone ? TRUE : FALSE)};
    return ::SetFileInformationByHandle(handleOf(fd), FileDispositionInfo, &disposition,
                                        sizeof(disposition)) != 0;
}

// "\\?\C:\logs\a.log" as "C:\logs\a.log", "\\?\UNC\server\share" as "\\server\share".
std::u16string withoutPrefix(std::u16string path) {
    if (path.rfind(u"\\\\?\\UNC\\", 0) == 0) {
        return u"\\\\" + path.substr(8);
    }
    if (path.rfind(u"\\\\?\\", 0) == 0) {
        return path.substr(4);
    }
    return path;
}

}  // namespace

Error findReplaced(const QByteArray& absolutePath, Replaced& replaced) {
    const HANDLE handle = ::CreateFileW(
        systemPath(absolutePath).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const Error error = lastError();
        if (!isMissing(error)) {
            return error;
        }
        replaced = {absolutePath, false, {}};
        return 0;
    }
    replaced = {absolutePath, true, {}};
    // The file a link leads to is the one replaced; the link stays.
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= final.size()) {
        final.resize(n);
        n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (n > 0 && n < final.size()) {
        final.resize(n);
        replaced.path = wtf8FromUtf16(withoutPrefix(std::u16string(final.begin(), final.end())));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    Error error = 0;
    if (::GetFileInformationByHandle(handle, &info)) {
        FileStatus& st = replaced.status;
        st.kind =
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::Regular;
        st.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                            info.nFileSizeLow);
        st.identity = {info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        st.links = info.nNumberOfLinks;
    } else {
        error = lastError();
    }
    ::CloseHandle(handle);
    return error;
}

Error checkWritable(const Replaced& replaced) {
    const DWORD attributes = ::GetFileAttributesW(systemPath(replaced.path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return lastError();
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? accessError() : 0;
}

Error TemporaryFile::create(const Replaced& target) {
    remove();
    const QByteArray folder = folderOf(target.path);
    removeStaleTemporaries(folder);
    Error error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        name_ = temporaryName(folder);
        fd_ = systemCalls().createNew(name_, 0, error);
        if (fd_ < 0) {
            name_.clear();
            if (!isNameTaken(error)) {
                return error;
            }
        }
    }
    if (fd_ < 0) {
        return nameTakenError();
    }
    // Until commit takes this back, the system deletes the file once it is closed, by us or
    // by the end of the process, however that comes.
    markForDeletion(fd_, true);
    if (target.exists) {
        // The target's attributes (hidden, system, archive, not indexed) go with its content.
        const DWORD attributes = ::GetFileAttributesW(systemPath(target.path).c_str());
        FILE_BASIC_INFO basic{};
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            ::GetFileInformationByHandleEx(handleOf(fd_), FileBasicInfo, &basic, sizeof(basic))) {
            basic.FileAttributes = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
            ::SetFileInformationByHandle(handleOf(fd_), FileBasicInfo, &basic, sizeof(basic));
        }
    }
    return 0;
}

Error TemporaryFile::commit(const Replaced& target) {
    if (const Error error = systemCalls().sync(fd_)) {
        return error;
    }
    if (!markForDeletion(fd_, false)) {
        return lastError();
    }
    const int fd = fd_;
    fd_ = -1;
    if (const Error error = closeReporting(fd)) {
        return error;
    }
    if (!::MoveFileExW(systemPath(name_).c_str(), systemPath(target.path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastError();
    }
    name_.clear();
    return 0;
}

void removeStaleTemporaries(const QByteArray& folder) {
    // A temporary file a save still writes is open without the right to delete it for anyone
    // else, so the deletion fails for it.
    for (const QByteArray& name : fileNamesIn(folder, isTemporaryName)) {
        ::DeleteFileW(systemPath(folder + '\\' + name).c_str());
    }
}

}  // namespace brevolta::os
