// The search of every log of a folder: one text read in pieces of any size, a file and its
// failures, a folder of files by several threads with the cap on the lines kept, and where a
// line found lands in the view of its file.
#include "folder_search_fixture.h"

#include "core/logview/render_log.h"
#include "core/logview/rtf_reader.h"
#include "core/logview/shown_match.h"
#include "core/text/line_list.h"
#include "support/mixed_log.h"
#include "support/test_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace brevolta {
namespace {

using test_support::bytes;
using test_support::CollectingSink;
using test_support::cp;
using test_support::describe;
using test_support::FolderFiles;
using test_support::FolderRun;
using test_support::readerOf;
using test_support::runSearch;

// One text and what a search of it must give. The lines are in the form describe writes, match
// starts counted in bytes of the CP1251 text: the six bytes of "<say> " put the match at 6.
struct TextCase {
    const char* name;
    QByteArray text;
    const char* pattern;
    bool matchCase;
    std::vector<std::string> lines;
    qint64 matches;
    qsizetype shownBytes = 1024;
};

// Every case gives the same lines whatever the pieces the text is read in, so each place a
// piece can end (in a match, between CR and LF, before a NUL) is met by one of the sizes.
TEST(SearchText, FindsTheLinesThatHoldThePatternWhateverThePieces) {
    // The match stands at byte 40. With 16 bytes shown, the part expected starts at 36: four bytes
    // before the match, its three and nine after it. The match start stays 40, counted from the
    // start of the line and not of the part.
    const QByteArray longLine = QByteArray(40, '-') + "key" + QByteArray(40, '-');
    const TextCase cases[] = {
        {"Cyrillic in any case",
         cp("<say> Привет\r\n<clan> ПРИВЕТ всем\r\nпока\r\nпривет"),
         "привет",
         false,
         {"1: <say> Привет @ 6", "2: <clan> ПРИВЕТ всем @ 7", "4: привет @ 0"},
         3},
        {"Ё and ё fold into each other, not into е",
         cp("Ёжик\nёжик\nежик\nЁЖИК\n"),
         "ёжик",
         false,
         {"1: Ёжик @ 0", "2: ёжик @ 0", "4: ЁЖИК @ 0"},
         3},
        {"е finds no ё",
         cp("Ёжик\nёжик\nежик\nЕЖИК\n"),
         "ЕЖИК",
         false,
         {"3: ежик @ 0", "4: ЕЖИК @ 0"},
         2},
        {"Latin in any case, every match of a line",
         "ABC abc AbC\nabd\n",
         "abc",
         false,
         {"1: ABC abc AbC @ 0 4 8"},
         3},
        {"with Аа the case matters",
         cp("Привет\nпривет\nHello hello\n"),
         "привет",
         true,
         {"2: привет @ 0"},
         1},
        {"digits and marks",
         "id 123!\n12 3\n[123]\n",
         "123",
         false,
         {"1: id 123! @ 3", "3: [123] @ 1"},
         2},
        {"CR LF, CR alone and LF alone end lines; LF CR leaves an empty one",
         "a x\r\nb x\rc x\nd x\n\re x",
         "x",
         false,
         {"1: a x @ 2", "2: b x @ 2", "3: c x @ 2", "4: d x @ 2", "6: e x @ 2"},
         5},
        {"a CR LF ends one line, an empty line is a line",
         "x\r\n\r\n\nx\r\r\nx",
         "x",
         false,
         {"1: x @ 0", "4: x @ 0", "6: x @ 0"},
         3},
        {"the text ends at its first NUL",
         bytes("x one\nx two\0x three\nx four\n"),
         "x",
         false,
         {"1: x one @ 0", "2: x two @ 0"},
         2},
        {"a NUL in a match's place", bytes("ke\0y\nkey\n"), "key", false, {}, 0},
        {"matches do not overlap", "aaaaa\naa\n", "aa", false, {"1: aaaaa @ 0 2", "2: aa @ 0"}, 3},
        {"the last line needs no line end", "foo\nbar baz", "baz", false, {"2: bar baz @ 4"}, 1},
        {"a line end inside the text: nothing", "ab\ncd\n", "b\nc", false, {}, 0},
        {"a long line keeps the part around its first match",
         longLine + "\nkey key\n",
         "key",
         false,
         {"1: [36]----key--------- @ 40", "2: key key @ 0 4"},
         3,
         16},
        {"matches past a long line's part are counted",
         "key" + QByteArray(30, '.') + "key\n",
         "key",
         false,
         {"1: key............. @ 0 +1"},
         2,
         16},
    };
    for (const TextCase& c : cases) {
        // Pieces of one byte split every CR LF and every longer match; 1 << 20 is larger than any
        // of the texts, so it reads them in one go.
        for (const qsizetype piece : {1, 2, 3, 5, 8, 64, 1 << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            CollectingSink sink;
            const FileSearchResult result =
                searchText(SearchPattern(QString::fromUtf8(c.pattern), c.matchCase), c.text.size(),
                           readerOf(c.text), sink, FileSearchLimits{piece, c.shownBytes});
            EXPECT_EQ(sink.lines, c.lines);
            // Matches past the part shown count too: "key", 30 dots and "key" again give 2, though
            // the line lists one start and "+1".
            EXPECT_EQ(result.matches, c.matches);
            EXPECT_TRUE(result.error.isEmpty());
        }
    }
}

TEST(SearchText, ReadsNoFurtherThanTheSizeGivenAndReportsAFailedRead) {
    CollectingSink sink;
    const QByteArray text = "x1\nx2\nx3\n";
    // Six bytes hold the first two lines, so the third lies past the size though the reader could
    // give it. After a piece of 4 only 2 bytes are left, and the count must end at 6, not 8.
    FileSearchResult result =
        searchText(SearchPattern(u"x", false), 6, readerOf(text), sink, FileSearchLimits{4, 64});
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"1: x1 @ 0", "2: x2 @ 0"}));
    EXPECT_EQ(result.bytesRead, 6);

    qsizetype calls = 0;
    // The first read gives real bytes, later ones a negative errno, which is how a ReadAt tells of
    // a failure. A text of 9 bytes in pieces of 4 needs more than one read, so the failure is met
    // partway.
    const ReadAt failing = [&](char* buffer, qsizetype size, qint64 offset) -> qsizetype {
        return ++calls == 1 ? readerOf(text)(buffer, size, offset) : -EIO;
    };
    CollectingSink second;
    result = searchText(SearchPattern(u"x", false), text.size(), failing, second,
                        FileSearchLimits{4, 64});
    EXPECT_EQ(result.error, systemErrorReason(EIO));
}

// The file is 12 bytes, read 3 at a time, and 8 bytes are added after each piece. A search that
// went on to the current end would fall further behind with every piece and not finish.
TEST_F(FolderFiles, AFileTheGameWritesMeanwhileIsReadUpToItsSizeAtTheStart) {
    write("today.log", "x one\nx two\n");
    CollectingSink sink;
    // CollectingSink runs this from pieceDone, between reads. The QFile closes as it goes out of
    // scope, which hands the added line to the system before the search reads on.
    sink.onPiece = [this] {
        QFile file(QString::fromLocal8Bit(path("today.log")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("x later\n");
    };
    const FileSearchResult result =
        searchFile(path("today.log"), SearchPattern(u"x", false), sink, FileSearchLimits{3, 64});
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"1: x one @ 0", "2: x two @ 0"}));
    EXPECT_EQ(result.matches, 2);
    EXPECT_TRUE(result.error.isEmpty());
}

// b.log is not in the expected news: a file with neither a match nor an error brings none, though
// it counts among the five done. gone.log is reported with 0 matches because it has an error.
TEST_F(FolderFiles, FilesAreSearchedTogetherAndReportedInTheTreesOrder) {
    write("a.log", "<say> x one\r\nnothing\r\n<clan> x two\r\n");
    write("b.log", "no match here\r\n");
    // Over 700 pieces of 7 bytes against one for d.log, so with several threads d.log can be done
    // first. Its news must still come after that of c.log and gone.log.
    write("c.log", QByteArray(5000, '.') + "\r\nlate x\r\n");
    write("d.log", "x\n");
    const QByteArrayList names = {"a.log", "b.log", "c.log", "gone.log", "d.log"};
    const std::vector<std::string> expected = {
        "a.log 1: <say> x one @ 6",
        "a.log 3: <clan> x two @ 7",
        "a.log (2)",
        "c.log 2: late x @ 5",
        "c.log (1)",
        "gone.log (0) " + openError("gone.log", systemErrorReason(ENOENT)).toStdString(),
        "d.log 1: x @ 0",
        "d.log (1)",
    };
    // One thread, fewer threads than the five files, and more threads than files: the news must be
    // the same.
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        const FolderRun run =
            runSearch(folder(), names, QStringLiteral("X"),
                      FolderSearchOptions{threads, 100, FileSearchLimits{7, 64}, {}});
        EXPECT_EQ(run.news, expected);
        EXPECT_EQ(run.progress.matches, 4);
        EXPECT_EQ(run.progress.filesWithMatches, 3);
        EXPECT_EQ(run.progress.filesDone, 5);
        EXPECT_EQ(run.progress.files, 5);
        EXPECT_FALSE(run.progress.linesCut);
        EXPECT_FALSE(run.progress.cancelled);
        EXPECT_EQ(run.progress.bytes, run.progress.bytesDone);
    }
}

// With a cap of 5, a.log takes 3 lines, b.log the 2 left and c.log none, yet each file ends with
// its full count of 3. The share goes by the order of names: a thread done early with c.log must
// not use up the cap.
TEST_F(FolderFiles, TheCapKeepsTheFirstLinesInTheTreesOrderAndCountsTheRest) {
    for (const char* name : {"a.log", "b.log", "c.log"}) {
        write(name, "x 1\nx 2\nx 3\n");
    }
    const QByteArrayList names = {"a.log", "b.log", "c.log"};
    for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        const FolderRun run =
            runSearch(folder(), names, QStringLiteral("x"),
                      FolderSearchOptions{threads, 5, FileSearchLimits{2, 64}, {}});
        EXPECT_EQ(run.news,
                  (std::vector<std::string>{"a.log 1: x 1 @ 0", "a.log 2: x 2 @ 0",
                                            "a.log 3: x 3 @ 0", "a.log (3)", "b.log 1: x 1 @ 0",
                                            "b.log 2: x 2 @ 0", "b.log (3)", "c.log (3)"}));
        EXPECT_EQ(run.progress.matches, 9);
        EXPECT_TRUE(run.progress.linesCut);
    }
}

TEST_F(FolderFiles, ACancelledSearchEndsWithWhatItFound) {
    QByteArrayList names;
    for (int i = 0; i < 50; ++i) {
        const QByteArray name = "day " + QByteArray::number(i) + ".log";
        write(name.constData(), QByteArray(20000, 'x'));
        names.push_back(name);
    }
    // One byte a piece: far slower than the cancel that follows the start.
    const FolderRun run = runSearch(folder(), names, QStringLiteral("x"),
                                    FolderSearchOptions{2, 10, FileSearchLimits{1, 64}, {}}, true);
    // runSearch returns only on an update marked finished, so a cancelled search must give one
    // too; without it the test would hang rather than fail.
    EXPECT_TRUE(run.progress.finished);
    EXPECT_TRUE(run.progress.cancelled);
    EXPECT_LT(run.progress.filesDone, 50);
}

// Typing into the pane starts a search on every key and drops the one before while its
// threads are still reading: each dropped search must end cleanly, whatever point its threads
// had reached, and leave the next one whole.
TEST_F(FolderFiles, SearchesDroppedWhileTheyReadLeaveTheNextOneWhole) {
    QByteArrayList names;
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = "day " + QByteArray::number(i) + ".log";
        QByteArray text;
        for (int line = 0; line < 400; ++line) {
            text += "<say> x" + QByteArray::number(line) + " номер\r\n";
        }
        write(name.constData(), cp(text.constData()));
        names.push_back(name);
    }
    const FolderSearchOptions options{0, 100, FileSearchLimits{64, 64}, {}};
    for (int round = 0; round < 60; ++round) {
        // Declared before the search and so destroyed after it, as the callback may still run
        // while the search is being dropped. Atomic because the callback may come from a thread of
        // the search.
        std::atomic<int> calls{0};
        FolderSearch dropped(
            folder(), names, SearchPattern(QStringLiteral("x"), false),
            [&calls] { calls.fetch_add(1); }, options);
        // The wait grows from 0 to 2950 microseconds over the 60 rounds and take is given 0 to 6,
        // so the drop at the end of the scope meets the threads at different points. Nothing here
        // cancels the search or waits for its end first.
        std::this_thread::sleep_for(std::chrono::microseconds(round * 50));
        (void)dropped.take(round % 7);
    }
    const FolderRun run = runSearch(folder(), names, QStringLiteral("номер"), options);
    EXPECT_TRUE(run.progress.finished);
    EXPECT_FALSE(run.progress.cancelled);
    EXPECT_EQ(run.progress.filesDone, 12);
    EXPECT_EQ(run.progress.matches, 12 * 400);
}

TEST(FolderSearch, NothingToFindEndsAtOnce) {
    // An empty text, and one with ☺, which has no byte in CP1251 and so cannot stand in a log of
    // that code page. Both must still bring a finished update, or runSearch would go on waiting.
    for (const QString& text : {QString(), QStringLiteral("€€ ☺")}) {
        const FolderRun run = runSearch(QDir::tempPath(), {"a.log"}, text, FolderSearchOptions{});
        EXPECT_EQ(run.progress.matches, 0);
        EXPECT_TRUE(run.progress.finished);
    }
}

// --- Where a line found shows in the view of its file ---------------------------------------

ColorTexts zeroColors() {
    ColorTexts colors;
    colors.fill("0");
    return colors;
}

// The view's document of a file, made as Load_log makes it, and the written lines it was
// made from.
struct ShownFile {
    QByteArray written;
    RichDocument document;
};

// Takes the way from file to view: bytes to written lines, those to RTF, the RTF read back into a
// document. EXPECT and not ASSERT, because ASSERT returns without a value and works only in
// functions that return void.
ShownFile showFile(const QByteArray& fileBytes) {
    ShownFile shown;
    shown.written = writtenLineList(fileBytes);
    const QByteArray rtf =
        renderLogDocument(LineList::fromBytes(shown.written), zeroColors(), "x.log");
    EXPECT_TRUE(readRtf(rtf, shown.document));
    return shown;
}

// Match starts are byte offsets in the written line, tag and time included: "<say> " is 6 bytes
// and "Имя: " is 5, so привет starts at 11.
TEST(ShownMatch, TheMatchIsSelectedWhereTheViewShowsItsLine) {
    const ShownFile file =
        showFile(cp("<say> Имя: привет\r\n"
                    "[12:00] <auto> Имя: Меня нет\r\n"
                    "<say> <clan> Двое: слово\r\n"
                    "12:01 Вы применили {Щит}\n"
                    "<say> hello\r\n"
                    "plain line\r\n"));
    struct Case {
        const char* name;
        // Counted from 0, unlike the number of a MatchedLine, which starts at 1.
        qint64 line;
        qsizetype matchStart;
        const char* pattern;
        ShownMatch::Kind kind;
        const char* selected;
    };
    using Kind = ShownMatch::Kind;
    const Case cases[] = {
        {"a tag's bytes left out before the text", 0, 11, "ПРИВЕТ", Kind::Match, "привет"},
        {"a prefix of the view's own before the text", 1, 25, "нет", Kind::Match, "нет"},
        {"the first of two paragraphs", 2, 19, "слово", Kind::Match, "слово"},
        {"markup read back as text", 3, 19, "{щит}", Kind::Match, "{Щит}"},
        {"only the part the view shows", 4, 3, "y> he", Kind::Match, "he"},
        {"wholly in the bytes left out: the line", 4, 0, "<say>", Kind::Line, "hello"},
        {"the line no longer holds it: the line", 5, 0, "other", Kind::Changed, "plain line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownMatch shown = findShownMatch(file.written, file.document,
                                                SearchPattern(QString::fromUtf8(c.pattern), false),
                                                c.line, c.matchStart);
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(file.document.plainText(shown.from, shown.to), QString::fromUtf8(c.selected));
    }
    EXPECT_EQ(findShownMatch(file.written, file.document, SearchPattern(u"x", false), 6, 0).kind,
              Kind::NoLine);
}

// Over a log of every kind of line, large enough to be walked in pieces: every match the
// file search finds is selected in the view as the same text.
TEST(ShownMatch, EveryLineFoundInALogOfEveryKindIsFoundInItsView) {
    const QByteArray log = mixedLog(40000, 7);
    const ShownFile file = showFile(log);
    const SearchPattern pattern(u"e", false);
    struct Found {
        qint64 line;
        qsizetype start;
    };
    class Sink : public MatchSink {
    public:
        bool wantsLines() override { return true; }
        void lineFound(MatchedLine line) override {
            // Turns the number counted from 1 into the index findShownMatch takes. Calling front
            // needs at least one match start in each line handed over.
            found.push_back({line.number - 1, line.matches.front()});
        }
        bool pieceDone(qint64, qint64) override { return true; }
        std::vector<Found> found;
    } sink;
    // The search reads the raw log while the view is made from the written list, so a line must
    // have the same index in both for the numbers found here to fit below.
    searchText(pattern, log.size(), readerOf(log), sink);
    // More than 1000 finds give at least 11 samples at a step of 97; with none, the loop would
    // pass without checking a thing.
    ASSERT_GT(sink.found.size(), 1000u);
    const LineList lines = LineList::fromBytes(log);
    int checked = 0;
    for (std::size_t i = 0; i < sink.found.size(); i += 97) {
        const Found& f = sink.found[i];
        SCOPED_TRACE(lines.at(f.line).toByteArray().toStdString());
        const ShownMatch shown =
            findShownMatch(file.written, file.document, pattern, f.line, f.start);
        // Kind::Line is allowed: a match may lie wholly in bytes the view leaves out, and then the
        // line is selected instead.
        ASSERT_NE(shown.kind, ShownMatch::Kind::NoLine);
        ASSERT_NE(shown.kind, ShownMatch::Kind::Changed);
        // The text is compared only where a single character is selected, and in lower case, as
        // the pattern ignores case and also finds E.
        if (shown.kind == ShownMatch::Kind::Match && shown.to.offset - shown.from.offset == 1) {
            EXPECT_EQ(file.document.plainText(shown.from, shown.to).toLower(), QStringLiteral("e"));
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace brevolta
