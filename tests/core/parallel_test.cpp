/*
 * Checks how work is cut into pieces and run on several threads. The runInParallel tests count
 * finished pieces in atomics, since pieces may run at the same time, and read the counts once the
 * call has ended. The others check the bounds pieceStart and parallelPieces give, and that a large
 * file comes back from readWholeFile unchanged.
 */
#include "core/base/parallel.h"

#include "core/base/app_error.h"
#include "core/io/file_io.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace brevolta {
namespace {

TEST(Parallel, RunsEveryPieceOnceAndWaitsForAll) {
    // With a count of 0 the vector is empty, so the callback must not run at all.
    for (const int count : {0, 1, 2, 7, 40}) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        runInParallel(count, [&runs](int i) { ++runs[static_cast<std::size_t>(i)]; });
        for (const auto& r : runs) {
            EXPECT_EQ(r.load(), 1) << count << " pieces";
        }
    }
}

// More pieces than the pool has threads, each cutting its own work up again: every thread of
// the pool is inside a piece that waits for more pieces.
TEST(Parallel, PiecesThatRunPiecesOfTheirOwnAllEnd) {
    // Each inner piece has its own slot: outer 39 with inner 7 gives 319, the last of 320.
    std::vector<std::atomic<int>> runs(40 * 8);
    runInParallel(40, [&runs](int outer) {
        runInParallel(
            8, [&runs, outer](int inner) { ++runs[static_cast<std::size_t>(outer * 8 + inner)]; });
    });
    for (const auto& r : runs) {
        EXPECT_EQ(r.load(), 1);
    }
}

TEST(Parallel, RethrowsTheLowestPiecesErrorAfterAllEnded) {
    std::atomic<int> finished{0};
    try {
        runInParallel(8, [&finished](int i) {
            if (i == 5 || i == 2) {
                throw std::runtime_error("piece " + std::to_string(i));
            }
            ++finished;
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "piece 2");
    }
    // Two of the eight pieces throw, so 6 shows that the rest still ran and had ended before the
    // error came out.
    EXPECT_EQ(finished.load(), 6);
}

TEST(Parallel, PiecesCoverTheWholeRangeEvenly) {
    for (const qsizetype size : {0, 1, 5, 1000, 1 << 20}) {
        for (const int count : {1, 3, 16}) {
            EXPECT_EQ(pieceStart(size, 0, count), 0);
            EXPECT_EQ(pieceStart(size, count, count), size);
            // Neighbouring bounds may be equal: one item cut into 16 pieces leaves 15 of them
            // empty.
            for (int i = 0; i < count; ++i) {
                EXPECT_LE(pieceStart(size, i, count), pieceStart(size, i + 1, count));
            }
        }
    }
    EXPECT_EQ(parallelPieces(0), 1);
    EXPECT_EQ(parallelPieces(1000), 1);
    EXPECT_GE(parallelPieces(qsizetype{1} << 30), 1);
    EXPECT_LE(parallelPieces(qsizetype{1} << 30), 16);
}

TEST(Parallel, LargeFileReadInPiecesHasEveryByteInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.log"));
    // Large enough to be read by several threads; no two 4-byte steps alike.
    QByteArray bytes(9 * 1024 * 1024 + 123, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    {
        // The file is closed at the end of this block, which writes out what QFile still buffers
        // before the reading starts.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
    EXPECT_TRUE(readWholeFile(path) == bytes);
}

}  // namespace
}  // namespace brevolta
