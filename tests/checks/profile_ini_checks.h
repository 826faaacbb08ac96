#pragma once

// Writing one key of an INI file, checked line by line against the file before.

#include <QByteArrayView>
#include <QString>

#include <string>

namespace brevolta::checks {

// The first input byte picks the key to write, the second its value; the rest is the file.
// The file is written to path, read, one key is written, and every line the write does not
// own must stay byte for byte.
std::string checkProfileIni(QByteArrayView data, const QString& path);

}  // namespace brevolta::checks
