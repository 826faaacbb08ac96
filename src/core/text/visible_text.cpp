/*
 * Copies a text one UTF-16 unit at a time, writing control characters and separators as backslash
 * escapes.
 */
#include "core/text/visible_text.h"

namespace brevolta {

QString visibleText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x07 && u <= 0x0D) {
            out.append(u'\\');
            // The letters stand in code order from 0x07: a line feed, 0x0A, takes index 3, 'n'.
            out.append(QChar(u"abtnvfr"[u - 0x07]));
        } else if (u < 0x20 || u == 0x7F) {
            out.append(QStringLiteral("\\%1").arg(static_cast<int>(u), 3, 8, QLatin1Char('0')));
        } else if ((u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
            out.append(QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0')));
        } else {
            out.append(c);
        }
    }
    return out;
}

}  // namespace brevolta
