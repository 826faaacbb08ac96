/*
 * Merges the run lists of document pieces read apart and checks the result against the runs a
 * single document would have. Each case lays the pieces' runs end to end in one vector, merges
 * them in place and compares the kept front of that vector as plain pairs of start and format.
 */
#include "core/logview/rtf_parallel_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace brevolta::rtf {

namespace {

using DocRun = RichDocument::Run;

std::vector<std::pair<qsizetype, std::uint32_t>> pairs(const std::vector<DocRun>& runs,
                                                       std::size_t count) {
    std::vector<std::pair<qsizetype, std::uint32_t>> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.emplace_back(runs[i].start, runs[i].format);
    }
    return out;
}

// Each piece's runs start with a fresh document's default run at the piece's start; joined,
// they must be the runs one document would hold.
TEST(MergePieceRuns, JoinsRunsAsOneDocumentWould) {
    struct Case {
        const char* name;
        std::vector<DocRun> runs;
        std::vector<PieceRuns> pieces;
        std::vector<std::pair<qsizetype, std::uint32_t>> expected;
    };
    // In the second case the run {10, 0} is replaced at the same start by {10, 1}, which continues
    // the format of {5, 1}, so both vanish and {20, 3} follows.
    const Case cases[] = {
        {"a piece in a new format follows on",
         {{0, 0}, {5, 1}, {10, 0}, {10, 2}},
         {{0, 2, true}, {2, 2, true}},
         {{0, 0}, {5, 1}, {10, 2}}},
        {"a piece going on in the format before merges into it",
         {{0, 0}, {5, 1}, {10, 0}, {10, 1}, {20, 3}},
         {{0, 2, true}, {2, 3, true}},
         {{0, 0}, {5, 1}, {20, 3}}},
        {"a replaced run like the one before it merges with that one",
         {{0, 0}, {5, 1}, {8, 2}, {8, 0}, {8, 1}},
         {{0, 3, true}, {3, 2, true}},
         {{0, 0}, {5, 1}}},
        {"a piece that added nothing is passed over",
         {{0, 0}, {5, 1}, {9, 7}, {9, 0}, {9, 1}, {12, 4}},
         {{0, 2, true}, {2, 1, false}, {3, 3, true}},
         {{0, 0}, {5, 1}, {12, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DocRun> runs = c.runs;
        // The return value is the number of merged runs at the front, and nothing past it is
        // compared.
        const std::size_t kept = mergePieceRuns(runs, c.pieces);
        EXPECT_EQ(pairs(runs, kept), c.expected);
    }
}

}  // namespace

}  // namespace brevolta::rtf
