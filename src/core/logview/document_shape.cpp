#include "core/logview/document_shape.h"

#include <algorithm>
#include <array>

namespace brevolta {

void DocumentShape::FormatColumn::clear() {
    width_ = Width::Nibble;
    size_ = 0;
    bytes_.clear();
    words_.clear();
}

void DocumentShape::FormatColumn::reserve(qsizetype count) {
    const auto n = static_cast<std::size_t>(count);
    switch (width_) {
        case Width::Nibble:
            bytes_.reserve((n + 1) / 2);
            break;
        case Width::Byte:
            bytes_.reserve(n);
            break;
        case Width::Word:
            words_.reserve(n);
            break;
    }
}

// Makes room for an index this large: the column is written out again, wider.
void DocumentShape::FormatColumn::fit(std::uint32_t index) {
    const Width need = index <= 0xF ? Width::Nibble : index <= 0xFF ? Width::Byte : Width::Word;
    if (need <= width_) {
        return;
    }
    std::vector<std::uint32_t> all(static_cast<std::size_t>(size_));
    for (qsizetype p = 0; p < size_; ++p) {
        all[static_cast<std::size_t>(p)] = (*this)[p];
    }
    width_ = need;
    bytes_ = std::vector<std::uint8_t>();
    if (need == Width::Word) {
        words_ = std::move(all);
        return;
    }
    bytes_.assign(all.begin(), all.end());
}

void DocumentShape::FormatColumn::pushWider(std::uint32_t index) {
    fit(index);
    switch (width_) {
        case Width::Nibble:
            if (size_ % 2 == 0) {
                bytes_.push_back(static_cast<std::uint8_t>(index));
            } else {
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (index << 4));
            }
            break;
        case Width::Byte:
            bytes_.push_back(static_cast<std::uint8_t>(index));
            break;
        case Width::Word:
            words_.push_back(index);
            break;
    }
    ++size_;
}

void DocumentShape::FormatColumn::setWider(qsizetype p, std::uint32_t index) {
    fit(index);
    const auto i = static_cast<std::size_t>(p);
    switch (width_) {
        case Width::Nibble: {
            const unsigned shift = i % 2 * 4;
            std::uint8_t& b = bytes_[i / 2];
            b = static_cast<std::uint8_t>((b & ~(0xFu << shift)) | (index << shift));
            break;
        }
        case Width::Byte:
            bytes_[i] = static_cast<std::uint8_t>(index);
            break;
        case Width::Word:
            words_[i] = index;
            break;
    }
}

void DocumentShape::FormatColumn::resize(qsizetype count) {
    Q_ASSERT(count <= size_);
    const auto n = static_cast<std::size_t>(count);
    switch (width_) {
        case Width::Nibble:
            bytes_.resize((n + 1) / 2);
            if (n % 2 == 1) {
                bytes_.back() &= 0xF;
            }
            break;
        case Width::Byte:
            bytes_.resize(n);
            break;
        case Width::Word:
            words_.resize(n);
            break;
    }
    size_ = count;
}

void DocumentShape::FormatColumn::append(const FormatColumn& other, qsizetype from,
                                         const std::vector<std::uint32_t>& mapped) {
    const bool fitsNibbles =
        std::all_of(mapped.begin(), mapped.end(), [](std::uint32_t index) { return index <= 0xF; });
    if (width_ != Width::Nibble || other.width_ != Width::Nibble || !fitsNibbles ||
        from >= other.size_) {
        for (qsizetype p = from; p < other.size_; ++p) {
            push(mapped[other[p]]);
        }
        return;
    }
    // Both half a byte an index: whole bytes of two at a time, each half through a table.
    std::array<std::uint8_t, 16> map{};
    for (std::size_t i = 0; i < map.size() && i < mapped.size(); ++i) {
        map[i] = static_cast<std::uint8_t>(mapped[i]);
    }
    auto nibble = [&other, &map](qsizetype p) -> std::uint8_t {
        const auto i = static_cast<std::size_t>(p);
        return map[(static_cast<unsigned>(other.bytes_[i / 2]) >> (i % 2 * 4)) & 0xFu];
    };
    qsizetype p = from;
    if (size_ % 2 != 0) {
        // The last byte has its high half free.
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (nibble(p) << 4));
        ++size_;
        ++p;
    }
    const qsizetype count = other.size_ - p;
    bytes_.reserve(bytes_.size() + static_cast<std::size_t>((count + 1) / 2));
    if (p % 2 == 0) {
        // The halves line up: a byte of the other's is a byte here.
        std::array<std::uint8_t, 256> pairs{};
        for (unsigned b = 0; b < 256; ++b) {
            pairs[b] = static_cast<std::uint8_t>(map[b & 0xFu] | (map[b >> 4] << 4));
        }
        const auto first = static_cast<std::size_t>(p / 2);
        const auto last = static_cast<std::size_t>((other.size_ + 1) / 2);
        for (std::size_t i = first; i < last; ++i) {
            bytes_.push_back(pairs[other.bytes_[i]]);
        }
    } else {
        for (; p + 1 < other.size_; p += 2) {
            bytes_.push_back(static_cast<std::uint8_t>(nibble(p) | (nibble(p + 1) << 4)));
        }
        if (p < other.size_) {
            bytes_.push_back(nibble(p));
        }
    }
    size_ += count;
    if (size_ % 2 != 0) {
        bytes_.back() &= 0xF;
    }
}

void DocumentShape::FormatColumn::squeeze() {
    bytes_.shrink_to_fit();
    words_.shrink_to_fit();
}

void DocumentShape::RunColumn::clear() {
    wide_ = false;
    packed_.clear();
    runs_.clear();
}

void DocumentShape::RunColumn::reserve(std::size_t count) {
    if (wide_) {
        runs_.reserve(count);
    } else {
        packed_.reserve(count);
    }
}

void DocumentShape::RunColumn::push(Run run) {
    if (!wide_ && (run.start >= kMaxPacked || run.format > kFormatMask)) {
        runs_.reserve(packed_.size() + 1);
        for (std::size_t i = 0; i < packed_.size(); ++i) {
            runs_.push_back((*this)[i]);
        }
        packed_ = std::vector<std::uint64_t>();
        wide_ = true;
    }
    if (wide_) {
        runs_.push_back(run);
    } else {
        packed_.push_back((static_cast<std::uint64_t>(run.start) << kFormatBits) | run.format);
    }
}

std::size_t DocumentShape::RunColumn::firstAfter(qsizetype position) const {
    if (wide_) {
        return static_cast<std::size_t>(
            std::upper_bound(runs_.begin(), runs_.end(), position,
                             [](qsizetype v, const Run& r) { return v < r.start; }) -
            runs_.begin());
    }
    if (position < 0) {
        return 0;
    }
    if (position >= kMaxPacked - 1) {
        return packed_.size();
    }
    // Every packed run that starts at the position or before is below this one.
    const std::uint64_t key = (static_cast<std::uint64_t>(position + 1) << kFormatBits);
    return static_cast<std::size_t>(std::lower_bound(packed_.begin(), packed_.end(), key) -
                                    packed_.begin());
}

void DocumentShape::RunColumn::squeeze() {
    packed_.shrink_to_fit();
    runs_.shrink_to_fit();
}

void DocumentShape::clear() {
    paragraphs_.clear();
    formats_ = FormatTable();
    startFormats_.clear();
    startFormats_.push(0);
    innerRuns_.clear();
    longParagraphs_.clear();
    end_ = 0;
    textSize_ = 0;
    current_ = 0;
    lastTextFormat_ = 0;
    waiting_ = 0;
    touched_ = false;
}

void DocumentShape::reserveToAppend(const std::vector<DocumentShape>& others) {
    ParagraphIndex::Sizes index;
    qsizetype paragraphs = paragraphCount();
    std::size_t inner = innerRuns_.size();
    std::size_t longOnes = longParagraphs_.size();
    for (const DocumentShape& other : others) {
        const ParagraphIndex::Sizes s = other.paragraphs_.sizes();
        index.lengthBytes += s.lengthBytes + 4;
        index.blocks += s.blocks;
        index.gaps += s.gaps + 1;
        paragraphs += other.paragraphCount();
        inner += other.innerRuns_.size() + 1;
        longOnes += other.longParagraphs_.size() + 1;
    }
    paragraphs_.reserveMore(index);
    startFormats_.reserve(paragraphs);
    innerRuns_.reserve(inner);
    longParagraphs_.reserve(longOnes);
}

void DocumentShape::squeeze() {
    paragraphs_.squeeze();
    startFormats_.squeeze();
    innerRuns_.squeeze();
    longParagraphs_.shrink_to_fit();
}

void DocumentShape::truncate(qsizetype paragraphs, qsizetype end) {
    Q_ASSERT(paragraphs >= 1 && paragraphs <= paragraphCount());
    Q_ASSERT(end >= paragraphStart(paragraphs - 1) && end <= end_);
    // The text cut away: the rest of the open paragraph, and the paragraphs after it.
    qsizetype removed = end_ - paragraphs_.lastStart();
    for (qsizetype p = paragraphs - 1; p + 1 < paragraphCount(); ++p) {
        removed += paragraphs_.closedLength(p);
    }
    removed -= end - paragraphStart(paragraphs - 1);
    paragraphs_.truncate(paragraphs);
    startFormats_.resize(paragraphs);
    innerRuns_.resize(end > 0 ? innerRuns_.firstAfter(end - 1) : 0);
    while (!longParagraphs_.empty() && longParagraphs_.back() >= paragraphs - 1) {
        longParagraphs_.pop_back();
    }
    textSize_ -= removed;
    end_ = end;
    // In effect: the format of the last byte, where there is one.
    current_ = 0;
    for (qsizetype p = paragraphs - 1; p >= 0; --p) {
        const qsizetype length =
            p == paragraphs - 1 ? end_ - paragraphs_.lastStart() : paragraphs_.closedLength(p);
        if (length > 0) {
            current_ = formatIndexAt(p, length - 1);
            break;
        }
    }
    lastTextFormat_ = current_;
    // The paragraphs at the end with no text after their start wait for what comes again.
    waiting_ = paragraphs;
    if (paragraphs_.lastStart() == end_) {
        waiting_ = paragraphs - 1;
        while (waiting_ > 0 && paragraphs_.closedLength(waiting_ - 1) == 0 &&
               paragraphs_.start(waiting_ - 1) == end_) {
            --waiting_;
        }
    }
}

void DocumentShape::append(const DocumentShape& other, qsizetype base) {
    Q_ASSERT(base >= end_);
    if (!other.touched_) {
        return;
    }
    if (base > end_) {
        Q_ASSERT(paragraphLength(paragraphCount() - 1) == 0);
        paragraphs_.moveOpen(base);
        end_ = base;
    }
    touched_ = true;
    // Other's formats in this shape's numbers.
    std::vector<std::uint32_t> mapped(other.formats_.size());
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        mapped[i] = formats_.intern(other.formats_[static_cast<std::uint32_t>(i)]);
    }
    const qsizetype first = paragraphCount() - 1;
    const qsizetype openStart = paragraphs_.lastStart();
    const bool openHasText = waiting_ == paragraphCount();
    if (other.waiting_ > 0) {
        // Text came after other's start: the paragraphs waiting here start in its first
        // format, and it changes the format inside the open paragraph when the text follows
        // there.
        commit(mapped[other.startFormats_[0]], other.paragraphLength(0) > 0);
    }
    if (other.paragraphCount() > 1 &&
        base - openStart + other.paragraphs_.closedLength(0) > kLongParagraph) {
        longParagraphs_.push_back(first);
    }
    paragraphs_.append(other.paragraphs_, base);
    startFormats_.append(other.startFormats_, 1, mapped);
    for (std::size_t i = 0; i < other.innerRuns_.size(); ++i) {
        const Run run = other.innerRuns_[i];
        innerRuns_.push({base + run.start, mapped[run.format]});
    }
    for (const qsizetype p : other.longParagraphs_) {
        if (p > 0) {
            longParagraphs_.push_back(first + p);
        }
    }
    end_ = base + other.end_;
    textSize_ += other.textSize_;
    current_ = mapped[other.current_];
    if (other.textSize_ > 0) {
        lastTextFormat_ = mapped[other.lastTextFormat_];
    }
    if (other.waiting_ == other.paragraphCount()) {
        waiting_ = paragraphCount();
    } else if (other.waiting_ > 0) {
        waiting_ = first + other.waiting_;
    } else if (openHasText) {
        // Other has no text: the open paragraph keeps its own, the paragraphs after it wait.
        waiting_ = first + 1;
    }
}

DocumentShape::RunList DocumentShape::runsFor(qsizetype p) const {
    const ParagraphIndex::Span span = paragraphSpan(p);
    const qsizetype start = span.start;
    const qsizetype end = start + span.length;
    RunList runs;
    runs.append({start, startFormat(p)});
    for (std::size_t i = innerRuns_.firstAfter(start); i < innerRuns_.size(); ++i) {
        const Run run = innerRuns_[i];
        if (run.start >= end) {
            break;
        }
        runs.append(run);
    }
    return runs;
}

std::uint32_t DocumentShape::formatIndexAt(qsizetype p, qsizetype offset) const {
    const ParagraphIndex::Span span = paragraphSpan(p);
    const qsizetype length = span.length;
    if (offset >= length && length > 0) {
        // At the end: what follows the paragraph.
        return p + 1 < paragraphCount() ? startFormat(p + 1) : current_;
    }
    const qsizetype start = span.start;
    const qsizetype at = start + std::max<qsizetype>(offset, 0);
    const std::size_t after = innerRuns_.firstAfter(at);
    if (after > 0 && innerRuns_[after - 1].start > start) {
        return innerRuns_[after - 1].format;
    }
    return startFormat(p);
}

const TextFormat& DocumentShape::formatAt(qsizetype position) const {
    const qsizetype p = paragraphs_.paragraphAt(position);
    return formatAt(p, position - paragraphStart(p));
}

}  // namespace brevolta
