#pragma once

#include <QByteArrayList>
#include <QString>

namespace brevolta {

// ListLogFiles: appends the names (without folder) of the folder's "*.log" entries, each
// as the bytes the file system holds, so that every listed name opens whatever its encoding.
// They come in the order a file manager shows them: by the name the player reads
// (fileNameText), ignoring case, digits compared as numbers ("c 9.log" before "c 10.log"),
// Cyrillic and Latin as the Russian locale collates them. The match is case-insensitive
// ("Chat.LOG" is listed). Folders are skipped. A file that cannot be opened is still listed
// (selecting it fails with the open error). A missing or unreadable folder leaves names as
// it was.
void ListLogFiles(const QString& folder, QByteArrayList& names);

// The native path of a listed name in the folder. A folder written without its trailing
// separator (by hand, in config.ini) is taken as if it had one.
QByteArray logFilePath(const QString& folder, const QByteArray& name);

// The file a path chosen as text (in the save dialog) saves to. Its own bytes
// (QFile::encodeName), unless nothing is there and its folder holds a file whose name reads
// as the chosen name (fileNameText) - a name in code page 1251, which no text can spell in
// the file system's encoding: then that file's path, with readsAlike set, since a dialog
// that lists names as text neither showed that file nor asked before replacing it.
struct SaveTarget {
    QByteArray nativePath;
    bool readsAlike = false;
};
SaveTarget saveTarget(const QString& chosenPath);

}  // namespace brevolta
