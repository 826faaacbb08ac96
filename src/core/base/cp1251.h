#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace brevolta {

// Log bytes, filter texts, RTF documents and config.ini are 8-bit text in code page 1251.
// These two are the only places where such bytes meet the UTF-16 text of widgets: convert
// at the edge, never a whole document.
QString fromCp1251(QByteArrayView bytes);

// The character of one byte, without making a string for it.
QChar charFromCp1251(char byte);

// Characters that code page 1251 cannot hold become '?'.
QByteArray toCp1251(QStringView text);

// A file name's bytes as the player reads them: UTF-8 when they are valid UTF-8, otherwise
// code page 1251, the encoding of names copied from Windows. A code page 1251 name comes back
// from toCp1251 with its bytes unchanged.
QString fileNameText(QByteArrayView name);

}  // namespace brevolta
