/*
 * Widens, joins and searches two packed columns. Format indexes are held as nibbles or bytes in
 * bytes_, or as whole words in words_, with width_ telling which. Writes the header's inline paths
 * don't take go through fit() first, which widens the column but never narrows it. Runs likewise
 * move from packed_ to runs_ on the first one that doesn't fit. Of the methods here, only clear()
 * goes back to the tight form.
 */
#include "core/logview/packed_columns.h"

#include <algorithm>
#include <array>

namespace brevolta {

void FormatColumn::clear() {
    width_ = Width::Nibble;
    size_ = 0;
    bytes_.clear();
    words_.clear();
}

// Counts for the present width only: a later widening builds new storage without this reserve.
void FormatColumn::reserve(qsizetype count) {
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
void FormatColumn::fit(std::uint32_t index) {
    // 15 still goes in a nibble, 16 asks for a byte, 256 for a word. The comparison below relies
    // on Width listing them from narrow to wide.
    const Width need = index <= 0xF ? Width::Nibble : index <= 0xFF ? Width::Byte : Width::Word;
    if (need <= width_) {
        return;
    }
    // Read out before width_ changes, as operator[] decodes by width_.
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
    // Only a column of nibbles gets here, so no index is cut by the narrower type.
    bytes_.assign(all.begin(), all.end());
}

void FormatColumn::pushWider(std::uint32_t index) {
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

void FormatColumn::setWider(qsizetype p, std::uint32_t index) {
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

void FormatColumn::resize(qsizetype count) {
    Q_ASSERT(count <= size_);
    const auto n = static_cast<std::size_t>(count);
    switch (width_) {
        case Width::Nibble:
            bytes_.resize((n + 1) / 2);
            if (n % 2 == 1) {
                // The half left over must be zero, since the next push ORs its index into it: a
                // stale 5 and a pushed 2 would read as 7.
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

void FormatColumn::append(const FormatColumn& other, qsizetype from,
                          const std::vector<std::uint32_t>& mapped) {
    // One entry above 15 anywhere in mapped is enough for the slow path, even if other never uses
    // it.
    const bool fitsNibbles =
        std::all_of(mapped.begin(), mapped.end(), [](std::uint32_t index) { return index <= 0xF; });
    if (width_ != Width::Nibble || other.width_ != Width::Nibble || !fitsNibbles ||
        from >= other.size_) {
        // push() widens this column as needed, so any mix of widths works here.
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
    // Taking one index first puts the end of this column on a whole byte. With 3 held and from at
    // 1, p becomes 2 and the halves line up; with from at 0, p becomes 1 and they don't.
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
        // Rounded up to take in a last byte that is only half used.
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
    // The unused half went through the table too: if 0 maps to 3, a lone index 0 arrives as 0x33
    // and must become 0x03.
    if (size_ % 2 != 0) {
        bytes_.back() &= 0xF;
    }
}

void FormatColumn::squeeze() {
    bytes_.shrink_to_fit();
    words_.shrink_to_fit();
}

void RunColumn::clear() {
    wide_ = false;
    packed_.clear();
    runs_.clear();
}

void RunColumn::reserve(std::size_t count) {
    if (wide_) {
        runs_.reserve(count);
    } else {
        packed_.reserve(count);
    }
}

void RunColumn::push(FormatRun run) {
    if (!wide_ && (run.start >= kMaxPacked || run.format > kFormatMask)) {
        runs_.reserve(packed_.size() + 1);
        for (std::size_t i = 0; i < packed_.size(); ++i) {
            // Still decoded from packed_, so wide_ is set only after the loop.
            runs_.push_back((*this)[i]);
        }
        packed_ = std::vector<std::uint64_t>();
        wide_ = true;
    }
    if (wide_) {
        runs_.push_back(run);
    } else {
        // The start sits in the high bits, so the numbers sort by start, which firstAfter() needs.
        packed_.push_back((static_cast<std::uint64_t>(run.start) << kFormatBits) | run.format);
    }
}

std::size_t RunColumn::firstAfter(qsizetype position) const {
    if (wide_) {
        return static_cast<std::size_t>(
            std::upper_bound(runs_.begin(), runs_.end(), position,
                             [](qsizetype v, const FormatRun& r) { return v < r.start; }) -
            runs_.begin());
    }
    if (position < 0) {
        return 0;
    }
    // No packed start reaches kMaxPacked, so none lies after; going on, position + 1 could shift
    // out of 64 bits.
    if (position >= kMaxPacked - 1) {
        return packed_.size();
    }
    // Every packed run that starts at the position or before is below this one.
    const std::uint64_t key = (static_cast<std::uint64_t>(position + 1) << kFormatBits);
    // For position 9 the key is 10 << 24: a run at 9 is below it whatever its format, and a run at
    // 10 with format 0 equals it and is found.
    return static_cast<std::size_t>(std::lower_bound(packed_.begin(), packed_.end(), key) -
                                    packed_.begin());
}

void RunColumn::squeeze() {
    packed_.shrink_to_fit();
    runs_.shrink_to_fit();
}

}  // namespace brevolta
