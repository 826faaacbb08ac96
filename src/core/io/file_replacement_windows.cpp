// Saving a file whole on Windows: the new file is marked for deletion while it is written, so
// that the system removes it if the save is cut short, and ReplaceFileW puts it in the
// target's place, keeping the target's attributes and rights.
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
    FILE_DISPOSITION_INFO disposition{gone ? TRUE : FALSE};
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
        Status& st = replaced.status;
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

TemporaryFile::~TemporaryFile() {
    remove();
}

void TemporaryFile::remove() {
    if (fd_ >= 0) {
        ::_close(fd_);
        fd_ = -1;
    }
    if (!name_.isEmpty()) {
        ::DeleteFileW(systemPath(name_).c_str());
        name_.clear();
    }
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
    const std::wstring from = systemPath(name_);
    const std::wstring to = systemPath(target.path);
    if (target.exists &&
        ::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr)) {
        name_.clear();
        return 0;
    }
    if (target.exists) {
        const Error error = lastError();
        // Where ReplaceFileW moved the target away but could not put the new file in its
        // place, the new file goes there by a rename.
        if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            return error;
        }
    }
    if (!::MoveFileExW(from.c_str(), to.c_str(),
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
