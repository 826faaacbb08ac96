#include "reference/web_navigator.h"

namespace brevolta {

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

bool hasUrlScheme(const QString& address) {
    // scheme = letter *( letter / digit / "+" / "-" / "." ); two characters at least, so
    // that a Windows drive letter stays a path.
    const qsizetype colon = address.indexOf(u':');
    // "C:\a.htm" has its colon at 1 and fails here; an address without a colon gives -1 and fails
    // too. An empty address also gives -1, so at(0) is not reached for it.
    if (colon < 2 || !isAsciiLetter(address.at(0))) {
        return false;
    }
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = address.at(i);
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') {
            return false;
        }
    }
    return true;
}

QUrl urlForAddress(const QString& address) {
    return hasUrlScheme(address) ? QUrl(address) : QUrl::fromLocalFile(address);
}

}  // namespace brevolta
