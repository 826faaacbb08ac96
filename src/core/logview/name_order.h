#pragma once

#include <QByteArray>
#include <QStringView>

namespace brevolta {

// The order a file manager shows names in, as a key of bytes: two names' keys compare (as
// QByteArray does) the way the names collate in the Russian locale with case left aside and
// the numbers in them compared by value, spaces and punctuation before digits, digits before
// Cyrillic, Cyrillic before Latin, accents only where the letters are alike otherwise. It is
// our own, so the order is the same where no collation library is at hand; it follows the
// Unicode collation's order for the characters names are made of (Cyrillic, Latin, digits,
// ASCII punctuation) and puts any other character after those of its kind by its code.
QByteArray readingOrderKey(QStringView name);

}  // namespace brevolta
