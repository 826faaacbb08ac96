#pragma once

// How the checks show bytes and texts in what they report.

#include <QByteArrayView>
#include <QString>

#include <string>

namespace brevolta::checks {

// Bytes as a C-escaped text, cut after a few hundred, for failure messages.
std::string describe(QByteArrayView bytes);
// A text as its UTF-8 bytes, escaped the same way.
std::string describeText(const QString& text);

}  // namespace brevolta::checks
