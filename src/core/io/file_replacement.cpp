// What saving a file whole does alike on every system: the names of its temporary files, and
// their removal.
#include "core/io/file_replacement.h"

#include <QRandomGenerator>

namespace brevolta::os {

namespace {

constexpr QByteArrayView kPrefix(".brevolta-");
constexpr QByteArrayView kSuffix(".tmp");
constexpr qsizetype kRandomLength = 13;

}  // namespace

QByteArray temporaryName(const QByteArray& folder) {
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64(), 36)
                                  .rightJustified(kRandomLength, '0');
    QByteArray name = folder;
    if (name.isEmpty() || !isSeparator(name.back())) {
        name += '/';
    }
    return name.append(kPrefix).append(random).append(kSuffix);
}

bool isTemporaryName(QByteArrayView name) {
    if (name.size() != kPrefix.size() + kRandomLength + kSuffix.size() ||
        !name.startsWith(kPrefix) || !name.endsWith(kSuffix)) {
        return false;
    }
    for (const char c : name.sliced(kPrefix.size(), kRandomLength)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

TemporaryFile::~TemporaryFile() {
    remove();
}

void TemporaryFile::remove() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!name_.isEmpty()) {
        // Gone already where the system removed it at its close.
        (void)removeFile(name_);
        name_.clear();
    }
}

}  // namespace brevolta::os
