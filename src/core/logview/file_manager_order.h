#pragma once

#include <QByteArrayList>

namespace brevolta {

// Sorts names (native bytes) as a file manager shows them: by the name the player reads
// (fileNameText), ignoring case, digits compared as numbers ("c 9.log" before "c 10.log"),
// Cyrillic and Latin as the Russian locale collates them. Names that collate alike ("a.log",
// "A.log") keep one fixed order, that of their bytes. On POSIX the collation is ICU's, which
// Qt is built with there; on Windows, whose Qt has no ICU, it is readingOrderKey().
void sortLikeAFileManager(QByteArrayList& names);

}  // namespace brevolta
