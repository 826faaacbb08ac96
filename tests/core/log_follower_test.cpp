// Following a log file: the document and FilteredText after lines were appended are those a
// new build of the longer file gives.
#include "core/logview/log_follower.h"
#include "core/base/cp1251.h"
#include "core/io/file_io.h"
#include "core/logview/log_filter.h"
#include "core/logview/render_log.h"
#include "core/logview/rtf_reader.h"
#include "core/text/appended_lines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace brevolta {
namespace {

// --- Appended lines --------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::vector<QByteArray> parts;  // the first is read whole, the others appended in turn
    std::vector<QByteArray> taken;  // what each appended part completes
    QByteArray waiting;
};

class AppendedLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AppendedLinesTest, HandsOnCompleteLinesAsTheWholeTextHasThem) {
    const SplitCase& c = GetParam();
    AppendedLines lines;
    lines.reset(c.parts[0]);
    std::vector<QByteArray> taken;
    for (std::size_t i = 1; i < c.parts.size(); ++i) {
        taken.push_back(lines.take(c.parts[i]));
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(lines.waiting(), c.waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, AppendedLinesTest,
    ::testing::Values(
        SplitCase{"LineEndsInTheSamePart", {"a\r\n", "b\r\nc\r\n"}, {"b\r\nc\r\n"}, ""},
        SplitCase{"UnfinishedLineWaits", {"a\r\n", "b", "c", "\r\n"}, {"", "", "bc\r\n"}, ""},
        SplitCase{"CrLfAcrossTwoWrites", {"a\r", "\nb\r\n"}, {"b\r\n"}, ""},
        SplitCase{"CrLfAcrossTwoAppends", {"", "a\r", "\n", "b\n"}, {"a\r", "", "b\n"}, ""},
        SplitCase{"CrAloneThenText", {"a\r", "b\r\n"}, {"b\r\n"}, ""},
        SplitCase{"LfCrIsTwoLineEnds", {"a\n", "\rb\n"}, {"\rb\n"}, ""},
        SplitCase{"UnfinishedLineOfTheReadIsCompleted", {"a\r\nhal", "f\r\nx"}, {"half\r\n"}, "x"},
        SplitCase{"NulEndsTheTextAndTheWaitingLine",
                  {"a\r\nb", "c\0d\r\n"_qba, "more\r\n"},
                  {"bc", ""},
                  ""},
        SplitCase{"NulInTheReadEndsEverything", {"a\r\n\0b"_qba, "c\r\n"}, {""}, ""},
        SplitCase{"CrAtTheEndOfTheReadThenLf", {"a\r", "\n"}, {""}, ""}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.name); });

// --- The property: appends, splits and filter changes ----------------------------------------

// A document as what it shows: every paragraph's text and the formats over it.
std::vector<std::string> describe(const RichDocument& doc) {
    std::vector<std::string> out;
    auto format = [](const TextFormat& f) {
        return std::to_string(f.autoColor ? -1 : static_cast<long long>(f.color)) + "/" +
               std::to_string(f.halfPoints) + (f.italic ? "i" : "") + (f.underline ? "u" : "");
    };
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        std::string line = doc.paragraphText(p).toByteArray().toStdString() + " |";
        const qsizetype start = doc.paragraphStart(p);
        for (const RichDocument::Run& run : doc.runsFor(p)) {
            line += " " + std::to_string(std::max(run.start, start) - start) + ":" +
                    format(doc.format(run.format));
        }
        out.push_back(line);
    }
    out.push_back("end " + format(doc.endFormat()));
    return out;
}

ColorTexts colors() {
    return {"255", "65280", "16711680", "0", "-1", "12345", "0x7F", "8388736"};
}

// One way a build chooses its lines, and whether F2 added its empty line after it.
struct Mode {
    ShownLog::Lines lines = ShownLog::Lines::Whole;
    FilterSlots slots;
    bool emptyLineAdded = false;
};

// What a build makes of the file's text: FilteredText and the document the view loads.
struct Built {
    QByteArray filtered;
    RichDocument doc;
};

Built build(const QByteArray& text, const Mode& mode, const QByteArray& fileName) {
    const LineList lines = LineList::fromBytes(text);
    Built out;
    out.filtered = mode.lines == ShownLog::Lines::Whole
                       ? lines.toBytes()
                       : filterLines(lines, mode.slots).lineListBytes;
    loadDocument(renderLogDocument(LineList::fromBytes(out.filtered), colors(), fileName), out.doc);
    if (mode.emptyLineAdded) {
        out.doc.endParagraph(out.doc.endFormat());
    }
    return out;
}

// The shortest start of the file that a new build shows the same lines of as the view should
// show: up to its last line end (or the NUL that ends its text), but never less than the
// last build read, whose unfinished line stays shown until its end comes.
qsizetype shownPrefix(const QByteArray& file, qsizetype builtSize) {
    qsizetype end = file.indexOf('\0');
    if (end < 0) {
        end = file.size();
        while (end > 0 && file[end - 1] != '\r' && file[end - 1] != '\n') {
            --end;
        }
    }
    return std::max(end, builtSize);
}

class FollowProperty : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("today.log"));
        ASSERT_TRUE(QFile(path_).open(QIODevice::WriteOnly));
    }

    void append(const QByteArray& bytes) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
        written_ += bytes;
    }

    // A build of the whole file as the main window makes it, noted by the follower.
    void rebuild(const Mode& mode) {
        mode_ = mode;
        FileIdentity identity;
        const QByteArray native = QFile::encodeName(path_);
        const QByteArray bytes = readWholeFile(native, identity);
        builtSize_ = bytes.size();
        follower_.noteRead(native, identity, bytes);
        Mode loaded = mode;
        loaded.emptyLineAdded = false;
        Built built = build(bytes, loaded, fileName_);
        filtered_.assign(built.filtered);
        doc_ = std::move(built.doc);
        follower_.noteShown({mode.lines, mode.slots, colors(), fileName_}, doc_, filtered_);
        if (mode.emptyLineAdded) {
            // F2 adds its line once the view shows the build.
            doc_.endParagraph(doc_.endFormat());
        }
    }

    void follow() {
        switch (follower_.look()) {
            case LogFollower::Step::Append:
                follower_.apply(doc_, filtered_);
                break;
            case LogFollower::Step::None:
                break;
            case LogFollower::Step::Reload:
            case LogFollower::Step::Wait:
                FAIL() << "a file that only grew was taken for another";
        }
    }

    void expectAsNewBuild(const std::string& where) {
        const QByteArray shown = written_.first(shownPrefix(written_, builtSize_));
        const Built fresh = build(shown, mode_, fileName_);
        ASSERT_EQ(filtered_.bytes, fresh.filtered) << where;
        ASSERT_EQ(filtered_.position, filtered_.bytes.size()) << where;
        ASSERT_EQ(describe(doc_), describe(fresh.doc)) << where;
    }

    QTemporaryDir dir_;
    QString path_;
    QByteArray written_;
    qsizetype builtSize_ = 0;
    Mode mode_;
    const QByteArray fileName_ = toCp1251(QStringLiteral("Чат {1}.log"));
    LogFollower follower_;
    MemoryStream filtered_;
    RichDocument doc_;
};

// Log lines with every category, several at once, the auto line whose text takes the colour
// of the line before it, markup characters and the empty line.
QByteArray randomLine(std::mt19937& rng) {
    static const std::vector<QByteArray> parts = {
        "<clan>",
        "<privat>",
        "<auto>",
        "<group>",
        "<say>",
        "<war>",
        "<info>",
        "<system>",
        "12:30 ",
        "ab:",
        "hello",
        " ",
        "\\",
        "{",
        "}",
        "x",
        "\xCF\xF0\xE8\xE2\xE5\xF2",
        "<sa",
        "y>",
        ":",
    };
    std::uniform_int_distribution<int> count(0, 5);
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    QByteArray line;
    for (int n = count(rng); n > 0; --n) {
        line += parts[pick(rng)];
    }
    return line;
}

QByteArray randomLineEnd(std::mt19937& rng) {
    static const std::vector<QByteArray> ends = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r"};
    return ends[std::uniform_int_distribution<std::size_t>(0, ends.size() - 1)(rng)];
}

Mode randomMode(std::mt19937& rng) {
    Mode mode;
    std::uniform_int_distribution<int> coin(0, 1);
    mode.emptyLineAdded = coin(rng) == 1;
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            break;
        case 1:
            mode.lines = ShownLog::Lines::Filtered;
            mode.slots.clan = "<clan>";
            mode.slots.say = "<say>";
            break;
        case 2:
            mode.lines = ShownLog::Lines::Filtered;
            mode.slots.privat = "<privat>";
            mode.slots.magic = ":";
            break;
        default:
            mode.lines = ShownLog::Lines::Filtered;
            mode.slots.custom = coin(rng) == 1 ? QByteArray("l") : QByteArray();
            break;
    }
    return mode;
}

TEST_P(FollowProperty, AppendsSplitsAndFilterChangesGiveWhatANewBuildGives) {
    std::mt19937 rng(GetParam());
    // The text the game will write, cut into writes at random places, CR LF split included.
    QByteArray toWrite;
    for (int i = 0; i < 300; ++i) {
        toWrite += randomLine(rng) + randomLineEnd(rng);
    }
    append(toWrite.first(std::uniform_int_distribution<qsizetype>(0, 200)(rng)));
    qsizetype at = written_.size();
    rebuild(randomMode(rng));
    expectAsNewBuild("first build");

    std::uniform_int_distribution<int> action(0, 19);
    std::uniform_int_distribution<qsizetype> length(1, 60);
    for (int step = 0; at < toWrite.size(); ++step) {
        const int what = action(rng);
        if (what == 0) {
            rebuild(randomMode(rng));
            expectAsNewBuild("build at step " + std::to_string(step));
            continue;
        }
        const qsizetype n = std::min(length(rng), toWrite.size() - at);
        append(toWrite.sliced(at, n));
        at += n;
        follow();
        expectAsNewBuild("append at step " + std::to_string(step));
    }
    // A NUL ends the text: nothing after it is shown, whatever comes.
    append(QByteArray("tail<clan>\0", 11));
    follow();
    expectAsNewBuild("NUL");
    append("<clan> after\r\n");
    follow();
    expectAsNewBuild("after the NUL");
}

INSTANTIATE_TEST_SUITE_P(Seeds, FollowProperty, ::testing::Range(1u, 41u));

}  // namespace
}  // namespace brevolta
