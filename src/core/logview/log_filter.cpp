#include "core/logview/log_filter.h"

#include <cstring>
#include <functional>
#include <vector>

namespace brevolta {

namespace {

// The filter slots turned into something that tests a line in one pass: the tag slots
// (texts starting with '<') are compared at every '<' that memchr finds, any other text
// (the custom one) gets a searcher built once.
class LineMatcher {
public:
    explicit LineMatcher(const FilterSlots& slots) {
        texts_.reserve(8);
        for (const QByteArray* slot : {&slots.clan, &slots.privat, &slots.say, &slots.war,
                                       &slots.system, &slots.info, &slots.group, &slots.custom}) {
            if (slot->isEmpty()) {
                continue;
            }
            if (slot->front() == '<') {
                tags_.push_back(*slot);
            } else {
                texts_.emplace_back(*slot);
            }
        }
        if (slots.magic.size() == 1) {
            magic_ = slots.magic.front();
            hasMagic_ = true;
        }
    }

    bool matchesNothing() const { return tags_.empty() && texts_.empty() && !hasMagic_; }

    bool passes(QByteArrayView line) const {
        // Every slot text is non-empty and magic needs a third byte: an empty line never
        // passes.
        if (line.isEmpty()) {
            return false;
        }
        if (!tags_.empty() && containsTag(line)) {
            return true;
        }
        for (const TextSearch& t : texts_) {
            if (t.foundIn(line)) {
                return true;
            }
        }
        return hasMagic_ && line.size() >= 3 && line[2] == magic_;
    }

private:
    bool containsTag(QByteArrayView line) const {
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p < end) {
            const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
            if (found == nullptr) {
                return false;
            }
            p = static_cast<const char*>(found);
            const qsizetype left = end - p;
            for (const QByteArray& tag : tags_) {
                if (tag.size() <= left &&
                    std::memcmp(p, tag.constData(), static_cast<std::size_t>(tag.size())) == 0) {
                    return true;
                }
            }
            ++p;
        }
        return false;
    }

    class TextSearch {
    public:
        explicit TextSearch(const QByteArray& needle)
            : needle_(needle),
              searcher_(needle_.constData(), needle_.constData() + needle_.size()) {}
        TextSearch(const TextSearch& other) : TextSearch(other.needle_) {}
        TextSearch& operator=(const TextSearch&) = delete;

        bool foundIn(QByteArrayView line) const {
            if (needle_.size() == 1) {
                return std::memchr(line.data(), needle_.front(),
                                   static_cast<std::size_t>(line.size())) != nullptr;
            }
            if (line.size() < needle_.size()) {
                return false;
            }
            const char* const end = line.data() + line.size();
            return searcher_(line.data(), end).first != end;
        }

    private:
        QByteArray needle_;
        std::boyer_moore_horspool_searcher<const char*> searcher_;
    };

    std::vector<QByteArray> tags_;
    std::vector<TextSearch> texts_;
    char magic_ = 0;
    bool hasMagic_ = false;
};

}  // namespace

bool linePasses(QByteArrayView line, const FilterSlots& slots) {
    return LineMatcher(slots).passes(line);
}

FilterResult filterLines(const LineList& lines, const FilterSlots& slots) {
    FilterResult result;
    const LineMatcher matcher(slots);
    if (matcher.matchesNothing() || lines.isEmpty()) {
        return result;
    }
    // At most every line passes: size the buffer for that, copy the passing lines in, and
    // give the unused part back at the end.
    QByteArray& out = result.lineListBytes;
    out.resize(lines.writtenSize());
    char* p = out.data();
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArrayView line = lines.at(i);
        if (!matcher.passes(line)) {
            continue;
        }
        std::memcpy(p, line.data(), static_cast<std::size_t>(line.size()));
        p += line.size();
        *p++ = '\r';
        *p++ = '\n';
        ++result.passedCount;
    }
    out.truncate(p - out.constData());
    out.squeeze();
    return result;
}

}  // namespace brevolta
