// Listing a folder on Windows, through the wide-character API so that every name is listed as
// the system holds it.
#include "core/io/folder_listing.h"

#include "core/io/wide_path.h"

#include <windows.h>

namespace brevolta::os {

QByteArrayList fileNamesIn(const QByteArray& folder,
                           const std::function<bool(QByteArrayView name)>& keep) {
    QByteArrayList found;
    // An empty path would name the current folder.
    if (folder.isEmpty()) {
        return found;
    }
    // A root ("C:\\") ends in its separator already; the prefixed path is taken as it stands.
    std::wstring pattern = systemPath(folder);
    if (pattern.empty() || pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return found;
    }
    do {
        const std::u16string_view wide(reinterpret_cast<const char16_t*>(entry.cFileName));
        if (wide == u"." || wide == u"..") {
            continue;
        }
        // A link or a junction to a folder carries the folder's attribute too.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const QByteArray name = wtf8FromUtf16(wide);
        if (keep(name)) {
            found.append(name);
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return found;
}

bool nothingAt(const QByteArray& nativePath) {
    if (::GetFileAttributesW(systemPath(nativePath).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace brevolta::os
