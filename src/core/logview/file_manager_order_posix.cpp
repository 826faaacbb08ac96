/*
 * Computes one collation key for each name up front, sorts the pairs of key and name, and moves
 * the names back into the list in their new order.
 */
#include "core/logview/file_manager_order.h"

#include "core/base/cp1251.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace brevolta {

// ICU's collation needs no locale installed on the machine.
void sortLikeAFileManager(QByteArrayList& names) {
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    struct Entry {
        QCollatorSortKey key;
        QByteArray name;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(names.size()));
    for (QByteArray& name : names) {
        // Braces evaluate left to right, so the key is made while name still holds its bytes.
        entries.push_back({collator.sortKey(fileNameText(name)), std::move(name)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.key.compare(b.key);
        // On a tie, byte 0x41 puts "A.log" before "a.log".
        return order != 0 ? order < 0 : a.name < b.name;
    });
    names.clear();
    for (Entry& entry : entries) {
        names.append(std::move(entry.name));
    }
}

}  // namespace brevolta
