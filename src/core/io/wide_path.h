#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <string>
#include <string_view>

// Native paths on Windows: the system's UTF-16 paths held as bytes, written in UTF-8 with any
// unpaired surrogate kept (WTF-8), so that every name the system lists converts back to the
// very same name, and every byte-wise path operation of the POSIX side works unchanged.
namespace brevolta::os {

QByteArray wtf8FromUtf16(std::u16string_view text);
// Bytes that are not WTF-8 become U+FFFD, as in UTF-8.
std::u16string utf16FromWtf8(QByteArrayView bytes);

// Whether a path names its drive and folder ("C:\logs", "C:/logs") or a share
// ("\\server\share").
bool isAbsoluteWindowsPath(QByteArrayView path);

// The path made absolute against the current folder, with backslashes, "." and ".." taken
// out by their text (as the system does, but keeping a name's trailing dots and blanks).
std::u16string windowsAbsolutePath(QByteArrayView path, std::u16string_view currentFolder);

// The same with the "\\?\" prefix that makes the wide-character API take every name as it
// stands: a name longer than MAX_PATH, one ending in a dot or a blank, "CON.log".
std::u16string windowsSystemPath(QByteArrayView path, std::u16string_view currentFolder);

// windowsSystemPath against the process's current folder (Windows only).
std::wstring systemPath(QByteArrayView nativePath);

}  // namespace brevolta::os
