#pragma once

#include <QByteArray>

namespace brevolta {

// A log of `lines` lines of every kind that reading, filtering and rendering tell apart:
// each tag, two tags in one line, magic lines, markup the renderer escapes, lines shorter
// than the bytes a tag removes, empty lines, a word a custom filter finds. Lines end in
// CR LF, about one in ten in an LF alone. The same seed gives the same log.
QByteArray mixedLog(int lines, unsigned seed);

}  // namespace brevolta
