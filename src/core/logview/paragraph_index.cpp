#include "core/logview/paragraph_index.h"

#include <algorithm>

namespace brevolta {

void ParagraphIndex::clear() {
    lengths_.clear();
    // There is at least one block at all times, so blockOf can step back from its search result
    // without a check.
    blocks_.assign(1, Block{0, 0, 0});
    gaps_.clear();
    count_ = 1;
    lastStart_ = 0;
}

void ParagraphIndex::writeLength(qsizetype length) {
    auto v = static_cast<std::uint64_t>(length);
    // Low bits go first, and the top bit says that another byte follows: 300 becomes 0xAC 0x02,
    // while a length below 128 takes one byte.
    while (v >= 0x80) {
        lengths_.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    lengths_.push_back(static_cast<std::uint8_t>(v));
}

void ParagraphIndex::closeRarely(qsizetype length, qsizetype nextStart) {
    if (nextStart > lastStart_ + length) {
        gaps_.push_back({count_ - 1, nextStart - lastStart_ - length});
    }
    if (count_ - blocks_.back().first >= kBlock) {
        blocks_.push_back({count_, nextStart, static_cast<qsizetype>(lengths_.size())});
    }
}

void ParagraphIndex::truncate(qsizetype count) {
    Q_ASSERT(count >= 1 && count <= count_);
    if (count == count_) {
        return;
    }
    const qsizetype open = count - 1;
    // Where the open paragraph's length was written: everything from there on goes.
    const std::uint8_t* in = nullptr;
    const qsizetype start = walkTo(open, in);
    lengths_.resize(static_cast<std::size_t>(in - lengths_.data()));
    while (blocks_.size() > 1 && blocks_.back().first > open) {
        blocks_.pop_back();
    }
    while (!gaps_.empty() && gaps_.back().paragraph >= open) {
        gaps_.pop_back();
    }
    count_ = count;
    lastStart_ = start;
}

void ParagraphIndex::moveOpen(qsizetype start) {
    Q_ASSERT(start >= lastStart_);
    if (start == lastStart_) {
        return;
    }
    if (count_ > 1) {
        // A paragraph has at most one gap entry, because the walks step past one entry per
        // paragraph; a second move therefore widens it.
        if (!gaps_.empty() && gaps_.back().paragraph == count_ - 2) {
            gaps_.back().size += start - lastStart_;
        } else {
            gaps_.push_back({count_ - 2, start - lastStart_});
        }
    }
    if (blocks_.back().first == count_ - 1) {
        blocks_.back().start = start;
    }
    lastStart_ = start;
}

void ParagraphIndex::append(const ParagraphIndex& other, qsizetype base) {
    Q_ASSERT(base >= lastStart_);
    const qsizetype first = count_ - 1;
    const qsizetype carried = base - lastStart_;
    if (other.count_ == 1) {
        // Other is one open paragraph: the open one goes on.
        return;
    }
    // Other's first paragraph continues the open one: its length grows by what the open
    // one holds already; the rest of other's lengths follow as they are.
    const std::uint8_t* in = other.lengths_.data();
    const qsizetype firstLength = readLength(in);
    const auto skipped = static_cast<qsizetype>(in - other.lengths_.data());
    writeLength(carried + firstLength);
    // Turns a place in other's lengths into one here. The joined first length may need more bytes
    // than it did in other: 120 takes one byte, but with 10 carried it is 130 and takes two. If
    // lengths_ held 50 bytes before, it now holds 52, the shift is 51, and other's byte 1 lands at
    // 52.
    const auto shift = static_cast<qsizetype>(lengths_.size()) - skipped;
    lengths_.insert(lengths_.end(), in, other.lengths_.data() + other.lengths_.size());
    // Other's block 0 is left out because its paragraphs run on in the last block here.
    for (std::size_t i = 1; i < other.blocks_.size(); ++i) {
        const Block& b = other.blocks_[i];
        blocks_.push_back({first + b.first, base + b.start, shift + b.from});
    }
    for (const Gap& g : other.gaps_) {
        gaps_.push_back({first + g.paragraph, g.size});
    }
    count_ = first + other.count_;
    lastStart_ = base + other.lastStart_;
    // The block that held the open paragraph may now run on for up to 127 more of other's
    // paragraphs, which at most doubles the walk in it. A last block that grew longer than a
    // block is cut again, so appending many short documents keeps the blocks short.
    Block b = blocks_.back();
    // b is a copy, as push_back below may move the blocks; its start serves as the running
    // position. For a block from 0 and a count_ of 200, one cut is made, at paragraph 128.
    if (count_ - b.first > kBlock) {
        const std::uint8_t* at = lengths_.data() + b.from;
        auto gap = firstGapFrom(b.first);
        for (qsizetype q = b.first; q + 1 < count_; ++q) {
            b.start += readLength(at);
            if (gap != gaps_.end() && gap->paragraph == q) {
                b.start += gap->size;
                ++gap;
            }
            if ((q + 1 - b.first) % kBlock == 0) {
                blocks_.push_back({q + 1, b.start, static_cast<qsizetype>(at - lengths_.data())});
            }
        }
    }
}

const ParagraphIndex::Block& ParagraphIndex::blockOf(qsizetype p) const {
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), p,
                                     [](qsizetype v, const Block& b) { return v < b.first; });
    return *std::prev(it);
}

std::vector<ParagraphIndex::Gap>::const_iterator ParagraphIndex::firstGapFrom(qsizetype p) const {
    return std::lower_bound(gaps_.begin(), gaps_.end(), p,
                            [](const Gap& g, qsizetype v) { return g.paragraph < v; });
}

qsizetype ParagraphIndex::walkTo(qsizetype p, const std::uint8_t*& in) const {
    const Block& b = blockOf(p);
    in = lengths_.data() + b.from;
    qsizetype start = b.start;
    if (gaps_.empty()) {
        for (qsizetype q = b.first; q < p; ++q) {
            start += readLength(in);
        }
        return start;
    }
    auto gap = firstGapFrom(b.first);
    for (qsizetype q = b.first; q < p; ++q) {
        start += readLength(in);
        if (gap != gaps_.end() && gap->paragraph == q) {
            start += gap->size;
            ++gap;
        }
    }
    return start;
}

qsizetype ParagraphIndex::start(qsizetype p) const {
    if (p == count_ - 1) {
        return lastStart_;
    }
    const std::uint8_t* in = nullptr;
    return walkTo(p, in);
}

ParagraphIndex::Span ParagraphIndex::closedSpan(qsizetype p) const {
    Q_ASSERT(p < count_ - 1);
    const std::uint8_t* in = nullptr;
    const qsizetype start = walkTo(p, in);
    return {start, readLength(in)};
}

qsizetype ParagraphIndex::closedLength(qsizetype p) const {
    Q_ASSERT(p < count_ - 1);
    const Block& b = blockOf(p);
    const std::uint8_t* in = lengths_.data() + b.from;
    // Lengths vary in size, so they must be read to be passed over; gaps don't matter here, as no
    // position is wanted.
    for (qsizetype q = b.first; q < p; ++q) {
        readLength(in);
    }
    return readLength(in);
}

ParagraphIndex::Place ParagraphIndex::placeAt(qsizetype position, qsizetype end) const {
    if (position >= lastStart_) {
        return {count_ - 1, lastStart_, end - lastStart_, end};
    }
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), position,
                               [](qsizetype v, const Block& b) { return v < b.start; });
    // Before the first paragraph's start, the first paragraph holds it.
    const Block& b = it == blocks_.begin() ? blocks_.front() : *std::prev(it);
    const std::uint8_t* in = lengths_.data() + b.from;
    auto gap = firstGapFrom(b.first);
    qsizetype start = b.start;
    for (qsizetype p = b.first;; ++p) {
        const qsizetype length = readLength(in);
        qsizetype next = start + length;
        if (gap != gaps_.end() && gap->paragraph == p) {
            next += gap->size;
            ++gap;
        }
        // The last paragraph starts after the position: the walk ends before it.
        if (next > position || p + 2 == count_) {
            return {p, start, length, next};
        }
        start = next;
    }
}

qsizetype ParagraphIndex::paragraphAt(qsizetype position) const {
    if (position >= lastStart_) {
        return count_ - 1;
    }
    // The last block starting at or before the position, then its paragraphs.
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), position,
                               [](qsizetype v, const Block& b) { return v < b.start; });
    // Before the first paragraph's start, the first paragraph holds it.
    const Block& b = it == blocks_.begin() ? blocks_.front() : *std::prev(it);
    const std::uint8_t* in = lengths_.data() + b.from;
    auto gap = firstGapFrom(b.first);
    qsizetype start = b.start;
    qsizetype p = b.first;
    for (; p + 1 < count_; ++p) {
        qsizetype next = start + readLength(in);
        if (gap != gaps_.end() && gap->paragraph == p) {
            next += gap->size;
            ++gap;
        }
        if (next > position) {
            break;
        }
        start = next;
    }
    return p;
}

void ParagraphIndex::reserveMore(const Sizes& more) {
    lengths_.reserve(lengths_.size() + static_cast<std::size_t>(more.lengthBytes));
    // Joining may cut one more block for each part.
    blocks_.reserve(blocks_.size() + static_cast<std::size_t>(2 * more.blocks));
    // Each part has at least one block, so the block count also covers one extra gap per part,
    // such as moveOpen adds before a part is appended.
    gaps_.reserve(gaps_.size() + static_cast<std::size_t>(more.gaps + more.blocks));
}

void ParagraphIndex::squeeze() {
    lengths_.shrink_to_fit();
    blocks_.shrink_to_fit();
    gaps_.shrink_to_fit();
}

}  // namespace brevolta
