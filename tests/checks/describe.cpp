/*
 * Turns bytes into a quoted, printable string for messages, escaping what is not plain ASCII and
 * marking a cut after 300 bytes with dots.
 */
#include "checks/describe.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>

namespace brevolta::checks {

std::string describe(QByteArrayView bytes) {
    std::string out = "\"";
    const qsizetype shown = std::min<qsizetype>(bytes.size(), 300);
    for (qsizetype i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Backslash, x, two digits and the terminator: byte 10 becomes \x0A.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    out += shown < bytes.size() ? "\"..." : "\"";
    return out;
}

std::string describeText(const QString& text) {
    // Non-ASCII characters appear as their UTF-8 bytes, é as \xC3\xA9.
    return describe(QByteArrayView(text.toUtf8()));
}

}  // namespace brevolta::checks
