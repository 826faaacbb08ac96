#pragma once

// The RTF reader and the view's loading on any bytes.

#include <QByteArrayView>

#include <string>

namespace brevolta::checks {

// Any bytes as an RTF document and as the view loads them: the document's shape, the same
// document in any number of pieces, plain text where it is not RTF, and the clipboard form
// read back.
std::string checkRtfReader(QByteArrayView bytes);

}  // namespace brevolta::checks
