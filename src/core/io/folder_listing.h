#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <functional>

// The system's side of listing a folder. folder_listing_posix.cpp and
// folder_listing_windows.cpp implement it.
namespace brevolta::os {

// The names (native bytes, without the folder) of the folder's entries that keep(name) takes,
// folders and links to folders left out. Anything whose kind cannot be found out (a dangling
// link, a link loop) is listed: opening it reports the problem. None where the folder cannot
// be read.
QByteArrayList fileNamesIn(const QByteArray& folder,
                           const std::function<bool(QByteArrayView name)>& keep);

// Whether nothing at all is at the path: not a file, not a folder, not even a dangling link.
bool nothingAt(const QByteArray& nativePath);

}  // namespace brevolta::os
