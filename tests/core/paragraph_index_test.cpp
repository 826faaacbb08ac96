#include "core/logview/paragraph_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace brevolta {
namespace {

// The index beside the plain list of starts and lengths it stands for.
struct Model {
    std::vector<qsizetype> starts{0};
    std::vector<qsizetype> lengths;  // of the closed paragraphs

    void close(qsizetype length, qsizetype next) {
        lengths.push_back(length);
        starts.push_back(next);
    }
};

void expectSame(const ParagraphIndex& index, const Model& model) {
    ASSERT_EQ(index.count(), static_cast<qsizetype>(model.starts.size()));
    for (qsizetype p = 0; p < index.count(); ++p) {
        ASSERT_EQ(index.start(p), model.starts[static_cast<std::size_t>(p)]) << p;
        if (p + 1 < index.count()) {
            ASSERT_EQ(index.closedLength(p), model.lengths[static_cast<std::size_t>(p)]) << p;
        }
    }
    std::vector<qsizetype> walked;
    index.forEachClosed([&](qsizetype p, qsizetype start, qsizetype length) {
        EXPECT_EQ(start, model.starts[static_cast<std::size_t>(p)]);
        EXPECT_EQ(length, model.lengths[static_cast<std::size_t>(p)]);
        walked.push_back(p);
    });
    EXPECT_EQ(walked.size(), model.lengths.size());
    // Every position lies in the last paragraph that starts at or before it.
    const qsizetype end = model.starts.back() + 3;
    for (qsizetype pos = 0; pos < end; pos += 1 + pos / 50) {
        qsizetype want = 0;
        for (std::size_t p = 0; p < model.starts.size(); ++p) {
            if (model.starts[p] <= pos) {
                want = static_cast<qsizetype>(p);
            }
        }
        ASSERT_EQ(index.paragraphAt(pos), want) << pos;
        const ParagraphIndex::Place place = index.placeAt(pos, end);
        const auto w = static_cast<std::size_t>(want);
        ASSERT_EQ(place.paragraph, want) << pos;
        ASSERT_EQ(place.start, model.starts[w]) << pos;
        if (w + 1 < model.starts.size()) {
            ASSERT_EQ(place.length, model.lengths[w]) << pos;
            ASSERT_EQ(place.next, model.starts[w + 1]) << pos;
        } else {
            ASSERT_EQ(place.next, end) << pos;
        }
    }
}

// Lengths of every size a variable-length number takes, empty paragraphs in runs, gaps.
qsizetype randomLength(std::mt19937& random) {
    switch (random() % 6) {
        case 0:
            return 0;
        case 1:
            return static_cast<qsizetype>(random() % 128);
        case 2:
            return 128 + static_cast<qsizetype>(random() % 20000);
        case 3:
            return static_cast<qsizetype>(random() % 3000000);
        default:
            return static_cast<qsizetype>(random() % 60);
    }
}

void closeRandomly(std::mt19937& random, ParagraphIndex& index, Model& model, int count) {
    for (int i = 0; i < count; ++i) {
        const qsizetype length = randomLength(random);
        const qsizetype gap = random() % 17 == 0 ? 1 + static_cast<qsizetype>(random() % 5000) : 0;
        const qsizetype next = model.starts.back() + length + gap;
        index.close(length, next);
        model.close(length, next);
    }
}

TEST(ParagraphIndex, StartsAndLengthsAsTheyWereClosed) {
    std::mt19937 random(3);
    for (const int count : {0, 1, 63, 64, 65, 128, 1000}) {
        ParagraphIndex index;
        Model model;
        closeRandomly(random, index, model, count);
        expectSame(index, model);
        index.squeeze();
        expectSame(index, model);
    }
}

// Appending goes on from the open paragraph, whatever it holds already and however many
// paragraphs each part has, so many short parts and a few long ones give the same index.
TEST(ParagraphIndex, AppendedIndexesGoOnFromTheOpenParagraph) {
    std::mt19937 random(9);
    for (int round = 0; round < 60; ++round) {
        ParagraphIndex index;
        Model model;
        const int parts = 1 + static_cast<int>(random() % 12);
        for (int part = 0; part < parts; ++part) {
            ParagraphIndex other;
            Model otherModel;
            const int count = static_cast<int>(random() % (random() % 4 == 0 ? 200 : 5));
            closeRandomly(random, other, otherModel, count);
            // The open paragraph holds some text already, or none.
            const qsizetype carried = random() % 2 == 0 ? 0 : randomLength(random);
            const qsizetype base = model.starts.back() + carried;
            index.append(other, base);
            for (std::size_t p = 0; p < otherModel.lengths.size(); ++p) {
                model.close(otherModel.lengths[p] + (p == 0 ? carried : 0),
                            base + otherModel.starts[p + 1]);
            }
        }
        expectSame(index, model);
    }
}

}  // namespace
}  // namespace brevolta
