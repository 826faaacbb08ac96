/*
 * Stores ascending offsets compactly, in blocks chosen by their high bits. Each block holds the
 * low 16 bits of its offsets, first as a sorted list and, once that is full, as a bit set with a
 * count for each group of 4096 places. A block also records how many offsets lie before it, so
 * looking up by index or by offset is a binary search over the blocks followed by counting inside
 * one. Offsets must be added in ascending order without repeats.
 */
#include "core/logview/match_offsets.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace brevolta {

namespace {

// The place of the k-th set bit of a word, k from 0.
int selectInWord(std::uint64_t word, qsizetype k) {
    // Each round clears the lowest set bit: for 10110 in binary and k = 1, 10100 is left and the
    // result is 2. The word must have more than k bits set.
    for (; k > 0; --k) {
        word &= word - 1;
    }
    return std::countr_zero(word);
}

}  // namespace

// The exchange leaves the source empty with size 0, so its size never disagrees with its blocks.
MatchOffsets::MatchOffsets(MatchOffsets&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})), size_(std::exchange(other.size_, 0)) {}

MatchOffsets& MatchOffsets::operator=(MatchOffsets&& other) noexcept {
    blocks_ = std::exchange(other.blocks_, {});
    size_ = std::exchange(other.size_, 0);
    return *this;
}

MatchOffsets::~MatchOffsets() = default;

// A repeated place would raise the counts without setting a new bit, and select() would then look
// for a bit that isn't there.
void MatchOffsets::Block::add(std::uint16_t place) {
    if (!bits && places.size() == kListLimit) {
        // From here the bits take less room than the list.
        bits = std::make_unique<Bits>();
        // Place 4163 goes to word 65, bit 3, and is counted in group 1.
        for (const std::uint16_t p : places) {
            bits->words[p >> 6] |= std::uint64_t{1} << (p & 63);
            ++bits->groupCounts[p >> 12];
        }
        // Swapping with an empty vector gives the list's memory back; clear() would keep its
        // capacity.
        std::vector<std::uint16_t>().swap(places);
    }
    ++count;
    if (bits) {
        bits->words[place >> 6] |= std::uint64_t{1} << (place & 63);
        ++bits->groupCounts[place >> 12];
    } else {
        places.push_back(place);
    }
}

// k must be below count, or the search runs past the stored places.
std::uint16_t MatchOffsets::Block::select(qsizetype k) const {
    if (!bits) {
        return places[static_cast<std::size_t>(k)];
    }
    int group = 0;
    // Whole groups are skipped by their counts: with counts 10 and 5, k = 12 becomes k = 2 in
    // group 1.
    while (k >= bits->groupCounts[static_cast<std::size_t>(group)]) {
        k -= bits->groupCounts[static_cast<std::size_t>(group)];
        ++group;
    }
    for (int w = group * kWordsPerGroup;; ++w) {
        const std::uint64_t word = bits->words[static_cast<std::size_t>(w)];
        const int ones = std::popcount(word);
        if (k < ones) {
            return static_cast<std::uint16_t>(w * 64 + selectInWord(word, k));
        }
        k -= ones;
    }
}

// Counts the places below the given one, which need not be stored itself.
qsizetype MatchOffsets::Block::rank(std::uint16_t place) const {
    if (!bits) {
        return std::lower_bound(places.begin(), places.end(), place) - places.begin();
    }
    const int group = place >> 12;
    const int word = place >> 6;
    qsizetype below = 0;
    for (int g = 0; g < group; ++g) {
        below += bits->groupCounts[static_cast<std::size_t>(g)];
    }
    for (int w = group * kWordsPerGroup; w < word; ++w) {
        below += std::popcount(bits->words[static_cast<std::size_t>(w)]);
    }
    // The mask covers the bits under the place: 111 in binary for bit 3, nothing for bit 0.
    const std::uint64_t lower = (std::uint64_t{1} << (place & 63)) - 1;
    return below + std::popcount(bits->words[static_cast<std::size_t>(word)] & lower);
}

// The block must not be empty: the walk down the words stops only at a set bit.
std::uint16_t MatchOffsets::Block::last() const {
    if (!bits) {
        return places.back();
    }
    int w = kWords - 1;
    while (bits->words[static_cast<std::size_t>(w)] == 0) {
        --w;
    }
    return static_cast<std::uint16_t>(w * 64 + 63 -
                                      std::countl_zero(bits->words[static_cast<std::size_t>(w)]));
}

// Keeps the places below the given one. A bit set stays a bit set however few are left, and its
// group counts are taken anew because select() and rank() rely on them.
void MatchOffsets::Block::truncateFrom(std::uint16_t place) {
    if (!bits) {
        places.erase(std::lower_bound(places.begin(), places.end(), place), places.end());
        count = static_cast<qsizetype>(places.size());
        return;
    }
    const int word = place >> 6;
    bits->words[static_cast<std::size_t>(word)] &= (std::uint64_t{1} << (place & 63)) - 1;
    std::fill(bits->words.begin() + word + 1, bits->words.end(), 0);
    count = 0;
    for (int g = 0; g < kGroups; ++g) {
        int ones = 0;
        for (int w = g * kWordsPerGroup; w < (g + 1) * kWordsPerGroup; ++w) {
            ones += std::popcount(bits->words[static_cast<std::size_t>(w)]);
        }
        bits->groupCounts[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(ones);
        count += ones;
    }
}

// Finds the last block whose before is not above index. The first block's before is 0, so for an
// index from 0 on there is one to step back to, provided any offset is stored.
const MatchOffsets::Block& MatchOffsets::blockOfIndex(qsizetype index) const {
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                        [](qsizetype i, const Block& b) { return i < b.before; });
    return *(after - 1);
}

qsizetype MatchOffsets::at(qsizetype index) const {
    const Block& block = blockOfIndex(index);
    return (block.number << kBlockShift) + block.select(index - block.before);
}

qsizetype MatchOffsets::back() const {
    const Block& block = blocks_.back();
    return (block.number << kBlockShift) + block.last();
}

qsizetype MatchOffsets::lowerBound(qsizetype offset) const {
    if (offset <= 0) {
        return 0;
    }
    const qsizetype number = offset >> kBlockShift;
    const auto it = std::lower_bound(blocks_.begin(), blocks_.end(), number,
                                     [](const Block& b, qsizetype n) { return b.number < n; });
    if (it == blocks_.end()) {
        return size_;
    }
    // The block of this offset holds nothing, so the first offset not below it opens the next
    // block.
    if (it->number > number) {
        return it->before;
    }
    return it->before + it->rank(static_cast<std::uint16_t>(offset & (kBlockBytes - 1)));
}

void MatchOffsets::add(qsizetype offset) {
    const qsizetype number = offset >> kBlockShift;
    if (blocks_.empty() || blocks_.back().number != number) {
        Block& block = blocks_.emplace_back();
        block.number = number;
        block.before = size_;
    }
    blocks_.back().add(static_cast<std::uint16_t>(offset & (kBlockBytes - 1)));
    ++size_;
}

// Every offset of other must lie above those stored here, since its blocks are put at the end
// unsorted.
void MatchOffsets::append(MatchOffsets&& other) {
    if (other.empty()) {
        return;
    }
    if (empty()) {
        *this = std::move(other);
        return;
    }
    const qsizetype base = size_;
    auto from = other.blocks_.begin();
    if (from->number == blocks_.back().number) {
        // Both end and start in one block: its offsets join this one's last.
        Block& into = blocks_.back();
        for (qsizetype k = 0; k < from->count; ++k) {
            into.add(from->select(k));
        }
        ++from;
    }
    for (; from != other.blocks_.end(); ++from) {
        // The shift also holds after a merge: with 100 offsets here and 5 merged, the next block's
        // before goes from 5 to 105.
        from->before += base;
        blocks_.push_back(std::move(*from));
    }
    size_ = base + other.size_;
    other.clear();
}

void MatchOffsets::truncateFrom(qsizetype offset) {
    const qsizetype number = std::max<qsizetype>(offset, 0) >> kBlockShift;
    auto it = std::lower_bound(blocks_.begin(), blocks_.end(), number,
                               [](const Block& b, qsizetype n) { return b.number < n; });
    if (it != blocks_.end() && it->number == number && offset > 0) {
        it->truncateFrom(static_cast<std::uint16_t>(offset & (kBlockBytes - 1)));
        // A block left without offsets is erased with those after it, because last() needs one to
        // find.
        if (it->count > 0) {
            ++it;
        }
    }
    blocks_.erase(it, blocks_.end());
    size_ = blocks_.empty() ? 0 : blocks_.back().before + blocks_.back().count;
}

void MatchOffsets::clear() {
    std::vector<Block>().swap(blocks_);
    size_ = 0;
}

// Counts reserved capacity rather than used entries, and the bit sets that blocks hold outside
// themselves.
qsizetype MatchOffsets::memoryBytes() const {
    std::size_t bytes = blocks_.capacity() * sizeof(Block);
    for (const Block& block : blocks_) {
        bytes += block.places.capacity() * sizeof(std::uint16_t);
        if (block.bits) {
            bytes += sizeof(Bits);
        }
    }
    return static_cast<qsizetype>(bytes);
}

}  // namespace brevolta
