#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace brevolta {

// Ascending offsets of matches in a text, kept compactly. The text is seen in blocks of
// 64 KiB; a block that holds matches keeps their places in it as 16-bit numbers while they are
// few, and as one bit for each byte of the block once the bits take less room. So the matches
// of any text take at most an eighth of its size, plus a few dozen bytes for each block that
// holds one: a letter found at every byte of a 300 MB log keeps 38 MB, where its offsets as
// 64-bit numbers would take 2.5 GB.
class MatchOffsets {
public:
    MatchOffsets() = default;
    // A list moved away from is left empty.
    MatchOffsets(MatchOffsets&& other) noexcept;
    MatchOffsets& operator=(MatchOffsets&& other) noexcept;
    ~MatchOffsets();

    qsizetype size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The index-th offset, from 0; index must be below size().
    qsizetype at(qsizetype index) const;
    qsizetype front() const { return at(0); }
    qsizetype back() const;
    // The index of the first offset at or after the given one; size() when none is.
    qsizetype lowerBound(qsizetype offset) const;

    // Adds an offset after every one held.
    void add(qsizetype offset);
    // Adds all of other, whose offsets lie after every one held here.
    void append(MatchOffsets&& other);
    // Drops every offset at or after the given one.
    void truncateFrom(qsizetype offset);
    void clear();

    // The bytes the offsets take in memory.
    qsizetype memoryBytes() const;

private:
    static constexpr int kBlockShift = 16;
    static constexpr qsizetype kBlockBytes = qsizetype{1} << kBlockShift;
    // The bits of a block: 1024 words in 16 groups of 64, each group with its count, so a
    // rank or a select reads at most one group.
    static constexpr int kWords = static_cast<int>(kBlockBytes / 64);
    static constexpr int kGroups = 16;
    static constexpr int kWordsPerGroup = kWords / kGroups;
    // A list of places takes as much room as the bits with this many.
    static constexpr std::size_t kListLimit = static_cast<std::size_t>(kBlockBytes / 8 / 2);

    struct Bits {
        std::array<std::uint64_t, kWords> words{};
        std::array<std::uint16_t, kGroups> groupCounts{};
    };
    struct Block {
        qsizetype number = 0;  // the block of the text: offsets from number << kBlockShift
        qsizetype before = 0;  // the offsets held in the blocks before it
        qsizetype count = 0;
        std::vector<std::uint16_t> places;  // ascending, while there are few
        std::unique_ptr<Bits> bits;         // else one bit for each byte of the block

        void add(std::uint16_t place);
        std::uint16_t select(qsizetype k) const;
        qsizetype rank(std::uint16_t place) const;
        std::uint16_t last() const;
        void truncateFrom(std::uint16_t place);
    };

    // The block that holds the index-th offset.
    const Block& blockOfIndex(qsizetype index) const;

    std::vector<Block> blocks_;
    qsizetype size_ = 0;
};

}  // namespace brevolta
