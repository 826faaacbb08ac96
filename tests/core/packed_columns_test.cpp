#include "core/logview/packed_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace brevolta {
namespace {

std::vector<std::uint32_t> contents(const FormatColumn& column) {
    std::vector<std::uint32_t> out;
    for (qsizetype p = 0; p < column.size(); ++p) {
        out.push_back(column[p]);
    }
    return out;
}

FormatColumn columnOf(const std::vector<std::uint32_t>& indexes) {
    FormatColumn column;
    for (const std::uint32_t index : indexes) {
        column.push(index);
    }
    return column;
}

// Indexes of every width, so that a column is packed in half bytes, in bytes or in words, and
// widens in the middle of what it holds, at an odd and at an even count.
TEST(FormatColumn, HoldsWhatWasPushedAndSetAtEveryWidth) {
    const std::vector<std::vector<std::uint32_t>> cases = {
        {},
        {0},
        {3, 15, 0, 7, 1},
        {1, 2, 3, 16},
        {1, 2, 16, 3},
        {15, 255, 1, 0},
        {4, 256, 5},
        {2, 255, 70000, 9, 0},
        {0xFFFFFFFFu, 1},
    };
    for (const std::vector<std::uint32_t>& indexes : cases) {
        SCOPED_TRACE(::testing::PrintToString(indexes));
        FormatColumn column = columnOf(indexes);
        EXPECT_EQ(contents(column), indexes);

        // Each entry set to a value of another width, one after the other.
        std::vector<std::uint32_t> model = indexes;
        for (std::size_t i = 0; i < model.size(); ++i) {
            model[i] = i % 3 == 0 ? 14u : i % 3 == 1 ? 200u : 123456u;
            column.set(static_cast<qsizetype>(i), model[i]);
            ASSERT_EQ(contents(column), model) << "after setting " << i;
        }
        column.squeeze();
        EXPECT_EQ(contents(column), model);
    }
}

// Cut back to an odd count, a column of half bytes must not keep the cut index in the free
// half of its last byte, where the next push goes.
TEST(FormatColumn, KeepsTheFirstEntriesAndGrowsOnFromThere) {
    for (const std::vector<std::uint32_t>& indexes :
         {std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}, {1, 200, 3, 4}, {1, 2, 70000, 4}}) {
        for (qsizetype keep = 0; keep <= static_cast<qsizetype>(indexes.size()); ++keep) {
            SCOPED_TRACE(::testing::PrintToString(indexes) + " keeping " + std::to_string(keep));
            FormatColumn column = columnOf(indexes);
            column.resize(keep);
            std::vector<std::uint32_t> model(indexes.begin(), indexes.begin() + keep);
            EXPECT_EQ(contents(column), model);
            column.push(0);
            column.push(9);
            model.push_back(0);
            model.push_back(9);
            EXPECT_EQ(contents(column), model);
        }
    }
}

// Appending maps each index; half bytes are copied two at a time when both sides are packed
// so, whether the halves line up or not.
TEST(FormatColumn, AppendsAnotherColumnThroughAMap) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> mine;
        std::vector<std::uint32_t> other;
        std::vector<std::uint32_t> mapped;
    };
    std::vector<std::uint32_t> identity(16);
    std::iota(identity.begin(), identity.end(), 0u);
    std::vector<std::uint32_t> reversed(identity.rbegin(), identity.rend());
    const std::vector<std::uint32_t> other = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    std::vector<std::uint32_t> wide(301, 1);
    wide[0] = 5;
    wide[2] = 7;
    const std::vector<Case> cases = {
        {"even after even", {1, 2}, other, reversed},
        {"odd after even", {1, 2, 3}, other, reversed},
        {"into an empty column", {}, other, identity},
        {"mapped past half a byte", {1}, other, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99}},
        {"onto bytes", {1, 255}, other, reversed},
        {"from words", {1, 2, 3}, {0, 300, 2}, wide},
        {"nothing", {1, 2, 3}, {}, identity},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t>& map = c.mapped;
        for (qsizetype from = 0; from <= static_cast<qsizetype>(c.other.size()); ++from) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(from));
            FormatColumn column = columnOf(c.mine);
            column.append(columnOf(c.other), from, map);
            std::vector<std::uint32_t> model = c.mine;
            for (std::size_t i = static_cast<std::size_t>(from); i < c.other.size(); ++i) {
                model.push_back(map[c.other[i]]);
            }
            ASSERT_EQ(contents(column), model);
            // The last byte's free half stays free.
            column.push(3);
            model.push_back(3);
            ASSERT_EQ(contents(column), model);
        }
    }
}

std::vector<std::pair<qsizetype, std::uint32_t>> contents(const RunColumn& column) {
    std::vector<std::pair<qsizetype, std::uint32_t>> out;
    for (std::size_t i = 0; i < column.size(); ++i) {
        out.emplace_back(column[i].start, column[i].format);
    }
    return out;
}

// Runs packed in one word each until a start or a format does not fit, then in two: both
// hold the same, and firstAfter finds the same run as a search of the plain list.
TEST(RunColumn, HoldsRunsAndFindsTheFirstAfterAPosition) {
    constexpr qsizetype kPastPacked = qsizetype{1} << 40;
    constexpr std::uint32_t kPastFormats = 1u << 24;
    struct Case {
        const char* name;
        std::vector<FormatRun> runs;
    };
    const std::vector<Case> cases = {
        {"none", {}},
        {"packed", {{0, 1}, {5, 2}, {5, 3}, {9, 0}, {kPastPacked - 1, kPastFormats - 1}}},
        {"a start too far", {{0, 1}, {7, 2}, {kPastPacked, 3}, {kPastPacked + 4, 1}}},
        {"a format too large", {{2, 1}, {7, kPastFormats}, {8, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunColumn column;
        std::vector<std::pair<qsizetype, std::uint32_t>> model;
        for (const FormatRun& run : c.runs) {
            column.push(run);
            model.emplace_back(run.start, run.format);
        }
        ASSERT_EQ(contents(column), model);
        std::vector<qsizetype> positions = {-1,
                                            0,
                                            1,
                                            4,
                                            5,
                                            6,
                                            8,
                                            9,
                                            10,
                                            kPastPacked - 2,
                                            kPastPacked - 1,
                                            kPastPacked,
                                            kPastPacked + 4,
                                            std::numeric_limits<qsizetype>::max()};
        for (const qsizetype position : positions) {
            const auto expected = static_cast<std::size_t>(
                std::upper_bound(c.runs.begin(), c.runs.end(), position,
                                 [](qsizetype v, const FormatRun& r) { return v < r.start; }) -
                c.runs.begin());
            EXPECT_EQ(column.firstAfter(position), expected) << "after " << position;
        }
        column.resize(model.size() / 2);
        model.resize(model.size() / 2);
        column.squeeze();
        EXPECT_EQ(contents(column), model);
    }
}

}  // namespace
}  // namespace brevolta
