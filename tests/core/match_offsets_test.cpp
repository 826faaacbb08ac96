/*
 * Holds MatchOffsets to the answers of a plain sorted vector. Both get the same ascending offsets,
 * and expectSame then asks both for sizes, single offsets and lower bounds. The lists come from
 * spreads, whose gaps are chosen around the block size and around the count at which a block is
 * too full for a list. The tests build the compact form offset by offset, cut it back and grow it
 * again, join it from pieces, and limit the memory it takes.
 */
#include "core/logview/match_offsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace brevolta {
namespace {

// The spreads, probes and cuts are laid out by this size. From the start of a block, a gap of 16
// puts 65536 / 16 = 4096 offsets in it; with a gap of 15, 4097 offsets reach only 61440 bytes in
// and still fit.
constexpr qsizetype kBlock = 65536;

// The offsets as a plain list holds them, next to the compact form: every question asked of
// both must get the same answer.
void expectSame(const MatchOffsets& compact, const std::vector<qsizetype>& list,
                std::mt19937& random) {
    // Sizes come first, because the indexes below are taken from the plain list.
    ASSERT_EQ(compact.size(), static_cast<qsizetype>(list.size()));
    ASSERT_EQ(compact.empty(), list.empty());
    // The return is needed: an empty list has no front or back, and the probes take a remainder by
    // its size.
    if (list.empty()) {
        EXPECT_EQ(compact.lowerBound(0), 0);
        EXPECT_EQ(compact.lowerBound(12345), 0);
        return;
    }
    EXPECT_EQ(compact.front(), list.front());
    EXPECT_EQ(compact.back(), list.back());
    // Every index where there are few, a sample with every block's first and last where
    // there are many.
    const std::size_t stride = std::max<std::size_t>(1, list.size() / 20000);
    for (std::size_t i = 0; i < list.size(); i += stride) {
        ASSERT_EQ(compact.at(static_cast<qsizetype>(i)), list[i]) << "index " << i;
    }
    // The stride can step over the last index. With 196617 offsets it is 9, and index 196616 is
    // not a multiple of 9.
    ASSERT_EQ(compact.at(static_cast<qsizetype>(list.size()) - 1), list.back());
    auto lowerBound = [&](qsizetype offset) {
        return static_cast<qsizetype>(std::lower_bound(list.begin(), list.end(), offset) -
                                      list.begin());
    };
    // An offset below the first match must give 0, and one past the last must give the size.
    std::vector<qsizetype> probes = {-5, 0, 1, list.back(), list.back() + 1, list.back() + kBlock};
    for (int i = 0; i < 3000; ++i) {
        const qsizetype at = list[random() % list.size()];
        // Asks around the match and at the edges of its block: for 70000 these are 65536, 131071
        // and 131072.
        probes.insert(probes.end(), {at - 1, at, at + 1, at / kBlock * kBlock,
                                     (at / kBlock + 1) * kBlock - 1, (at / kBlock + 1) * kBlock});
    }
    for (const qsizetype offset : probes) {
        ASSERT_EQ(compact.lowerBound(offset), lowerBound(offset)) << "offset " << offset;
    }
}

// Ascending offsets from `from`, the gaps given by a rule.
std::vector<qsizetype> offsets(qsizetype from, qsizetype count,
                               const std::function<qsizetype(qsizetype)>& gap) {
    std::vector<qsizetype> out;
    qsizetype at = from;
    for (qsizetype i = 0; i < count; ++i) {
        out.push_back(at);
        // Gaps must be at least 1 to keep the offsets ascending and distinct. The gap after the
        // last offset is worked out but not used.
        at += gap(i);
    }
    return out;
}

struct Spread {
    const char* what;
    std::vector<qsizetype> list;
};

std::vector<Spread> spreads() {
    // Seeded anew on each call, so both tests that use the spreads get the same lists.
    std::mt19937 random(3);
    return {
        {"nothing", {}},
        {"one at the very start", {0}},
        {"one in each of many blocks", offsets(17, 300, [](qsizetype) { return kBlock + 3; })},
        {"far apart, beyond 32 bits", offsets(5, 50, [](qsizetype) { return qsizetype{1} << 33; })},
        {"every byte of three blocks and a bit",
         offsets(0, 3 * kBlock + 9, [](qsizetype) { return qsizetype{1}; })},
        {"just as many as a list holds in a block",
         offsets(kBlock, 4096, [](qsizetype) { return qsizetype{16}; })},
        {"one more than a list holds in a block",
         offsets(kBlock, 4097, [](qsizetype) { return qsizetype{15}; })},
        {"dense and sparse blocks in turn",
         offsets(100, 40000,
                 [](qsizetype i) { return (i / 5000) % 2 == 0 ? qsizetype{2} : qsizetype{7001}; })},
        {"random gaps", offsets(9, 60000,
                                [&random](qsizetype) {
                                    return static_cast<qsizetype>(
                                        1 + random() % (random() % 2 == 0 ? 7 : 40000));
                                })},
    };
}

TEST(MatchOffsets, AnswersAsAPlainListWould) {
    std::mt19937 random(11);
    for (const Spread& s : spreads()) {
        SCOPED_TRACE(s.what);
        MatchOffsets compact;
        for (const qsizetype offset : s.list) {
            compact.add(offset);
        }
        expectSame(compact, s.list, random);

        // Cut back at a few places, block edges among them, then grown again past the cut.
        for (int round = 0; round < 6 && !s.list.empty(); ++round) {
            const qsizetype at = s.list[random() % s.list.size()];
            // One cut for each round: at the match, which drops it, just after it, which keeps it,
            // at its block's start, at 0, which empties the list, past the last match, which drops
            // nothing, and at the next block's start.
            const qsizetype cuts[] = {
                at, at + 1, at / kBlock * kBlock, 0, s.list.back() + 1, (at / kBlock + 1) * kBlock};
            const qsizetype cut = cuts[round];
            SCOPED_TRACE(::testing::Message() << "cut at " << cut);
            std::vector<qsizetype> kept = s.list;
            // What stays is below the cut; an offset equal to it goes.
            kept.erase(std::lower_bound(kept.begin(), kept.end(), cut), kept.end());
            MatchOffsets cutBack;
            for (const qsizetype offset : s.list) {
                cutBack.add(offset);
            }
            cutBack.truncateFrom(cut);
            expectSame(cutBack, kept, random);
            for (const qsizetype offset : s.list) {
                // Only offsets from the cut on are added again, so the order stays ascending and
                // the whole list must come back.
                if (offset >= cut) {
                    cutBack.add(offset);
                }
            }
            expectSame(cutBack, s.list, random);
        }
    }
}

// Pieces searched apart are joined in order, a block shared by two pieces included.
TEST(MatchOffsets, PiecesJoinedGiveTheWhole) {
    std::mt19937 random(5);
    for (const Spread& s : spreads()) {
        SCOPED_TRACE(s.what);
        for (const int pieces : {1, 2, 3, 7}) {
            MatchOffsets whole;
            std::size_t next = 0;
            for (int p = 0; p < pieces; ++p) {
                // The last piece ends at the list's size, so no offset is lost. A list of 300 in 7
                // pieces is cut at 42, 85, 128 and so on; a single offset in 3 pieces leaves the
                // first two empty, so empty pieces are joined as well.
                const std::size_t end = s.list.size() * static_cast<std::size_t>(p + 1) /
                                        static_cast<std::size_t>(pieces);
                MatchOffsets piece;
                for (; next < end; ++next) {
                    piece.add(s.list[next]);
                }
                whole.append(std::move(piece));
                // The piece is read after the move because append must leave it empty.
                EXPECT_TRUE(piece.empty());
            }
            expectSame(whole, s.list, random);
        }
    }
}

// However dense, the offsets take at most an eighth of the text they lie in, and a few dozen
// bytes a block where they are sparse; a list of 64-bit numbers took eight bytes each.
TEST(MatchOffsets, TakeAtMostAnEighthOfTheirText) {
    struct Case {
        const char* what;
        qsizetype textBytes;
        qsizetype gap;
    };
    const Case cases[] = {
        {"every byte", 16 * kBlock, 1},
        {"every other byte", 16 * kBlock, 2},
        {"every eighth byte", 16 * kBlock, 8},
        {"every sixteenth byte, a list still", 16 * kBlock, 16},
        {"one in each block", 64 * kBlock, kBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchOffsets compact;
        for (qsizetype at = 0; at < c.textBytes; at += c.gap) {
            compact.add(at);
        }
        EXPECT_EQ(compact.size(), c.textBytes / c.gap);
        const qsizetype blocks = c.textBytes / kBlock;
        // An eighth is one bit for each byte of text, 8192 bytes a block, and 128 more are allowed
        // for each block's own data. With a match at every byte of 16 blocks the limit is 133120
        // bytes, where 64-bit numbers would take 8 MiB.
        EXPECT_LE(compact.memoryBytes(), c.textBytes / 8 + blocks * 128)
            << compact.memoryBytes() << " bytes";
    }
}

}  // namespace
}  // namespace brevolta
