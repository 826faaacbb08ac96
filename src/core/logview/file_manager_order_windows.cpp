#include "core/logview/file_manager_order.h"

#include "core/base/cp1251.h"
#include "core/logview/name_order.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace brevolta {

// The Qt of Windows collates through the system, whose order is not ICU's (Latin before
// Cyrillic, and not the same under Wine): the key of our own gives the order of Linux.
void sortLikeAFileManager(QByteArrayList& names) {
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    entries.reserve(static_cast<std::size_t>(names.size()));
    for (QByteArray& name : names) {
        entries.emplace_back(readingOrderKey(fileNameText(name)), std::move(name));
    }
    std::sort(entries.begin(), entries.end());
    names.clear();
    for (auto& entry : entries) {
        names.append(std::move(entry.second));
    }
}

}  // namespace brevolta
