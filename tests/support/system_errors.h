#pragma once

#include "core/io/file_io.h"
#include "core/io/system_files.h"

#include <QString>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace brevolta::test_support {

// The reasons the system gives for the failures the tests bring about, and paths as the
// messages show them, on either system.
#ifdef _WIN32
inline constexpr int kMissingFile = ERROR_FILE_NOT_FOUND;
inline constexpr int kMissingFolder = ERROR_PATH_NOT_FOUND;
inline constexpr int kDiskFull = ERROR_DISK_FULL;
inline constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
#else
inline constexpr int kMissingFile = ENOENT;
inline constexpr int kMissingFolder = ENOENT;
inline constexpr int kDiskFull = ENOSPC;
inline constexpr int kAccessDenied = EACCES;
#endif

inline QString reason(int error) {
    return systemErrorReason(error);
}

inline QString shown(const QString& path) {
    return os::shownPath(path);
}

}  // namespace brevolta::test_support
