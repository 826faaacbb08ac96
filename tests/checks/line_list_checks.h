#pragma once

// The line list checked against its rules written out plainly. Every check here and in the
// other checks/ files returns an empty text when the property holds and a short
// description of the first difference otherwise.

#include <QByteArrayView>

#include <string>
#include <vector>

namespace brevolta::checks {

// The line-list rules written out plainly: the text ends at the first NUL; CR LF, CR and
// LF each end a line; a line end at the very end adds no empty line.
std::vector<QByteArrayView> referenceLines(QByteArrayView bytes);

// Reading, writing and reading the written form again, with the text split into the given
// number of pieces (the result must not depend on it).
std::string checkLineListPieces(QByteArrayView input, int pieces);

// Any bytes as a line list, read whole and in several numbers of pieces.
std::string checkLineList(QByteArrayView input);

}  // namespace brevolta::checks
