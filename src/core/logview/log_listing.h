#pragma once

#include <QString>
#include <QStringList>

namespace brevolta {

// ListLogFiles: appends the names (without folder) of the folder's "*.log" entries, in the
// order the file system returns them. The match is case-insensitive ("Chat.LOG" is listed).
// Folders are skipped. A file that cannot be opened is still listed (selecting it fails
// with the open error). A missing or unreadable folder leaves names as it was.
void ListLogFiles(const QString& folder, QStringList& names);

}  // namespace brevolta
