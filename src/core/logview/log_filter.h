#pragma once

#include "core/text/line_list.h"

#include <QByteArray>

namespace brevolta {

// The nine filter slots; an empty slot is off.
struct FilterSlots {
    QByteArray clan, privat, group, say, war, info, system, magic, custom;

    bool anySet() const {
        return !(clan.isEmpty() && privat.isEmpty() && group.isEmpty() && say.isEmpty() &&
                 war.isEmpty() && info.isEmpty() && system.isEmpty() && magic.isEmpty() &&
                 custom.isEmpty());
    }
};

// A line passes when it contains the text of one of the category slots or the custom slot
// (an empty slot matches nothing; byte-exact, case-sensitive), or, failing that, when the
// magic slot is set and the line's third character equals it.
bool linePasses(QByteArrayView line, const FilterSlots& slots);

struct FilterResult {
    QByteArray lineListBytes;  // the passing lines, each followed by CR LF
    qsizetype passedCount = 0;
};

// Keeps the lines that pass, in file order, unchanged.
// A large list is filtered by several threads; the second form says into how many pieces
// it is cut, and the result is the same for every number.
FilterResult filterLines(const LineList& lines, const FilterSlots& slots);
FilterResult filterLines(const LineList& lines, const FilterSlots& slots, int pieces);
// The same from the bytes of a line list, read by the line-list rules without an index: a
// text that is filtered once needs none.
FilterResult filterLines(QByteArrayView lineListBytes, const FilterSlots& slots);
FilterResult filterLines(QByteArrayView lineListBytes, const FilterSlots& slots, int pieces);

}  // namespace brevolta
