// Inputs the fuzz targets found faults with, replayed through the same property checks, and
// every seed of the fuzz corpora, so the checks also run with the ordinary tests.

#include "checks/line_list_checks.h"
#include "checks/profile_ini_checks.h"
#include "checks/render_checks.h"
#include "checks/rtf_reader_checks.h"
#include "checks/str_to_int_checks.h"
#include "core/logview/rich_document.h"
#include "core/logview/rtf_reader.h"
#include "support/test_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace brevolta {
namespace {

using test_support::bytes;

struct FuzzCase {
    const char* name;
    QByteArray input;
};

using Check = std::function<std::string(QByteArrayView)>;

void expectAllPass(const std::vector<FuzzCase>& cases, const Check& check) {
    for (const FuzzCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.input), "");
    }
}

TEST(FuzzRegressions, RtfReader) {
    const std::vector<FuzzCase> cases = {
        // A character the code page lacks, then one it has: each reading converts alike.
        {"unicode_after_unmappable", bytes("{\\rtf1\\u-3913?\\u1055?}")},
        {"unmappable_after_unicode", bytes("{\\rtf1\\u1055?\\u-3913?}")},
        // Read in pieces, the runs written must be the runs measured.
        {"pieces_after_empty_lines",
         bytes("{\\rtf1\\ansi\\ansicpg125\\par\\cf0\\f36\\fs20\\i am\\f1\x0D\x12\\\x0A"
               "ar\\cf0\\f36\\fs20\\\\\x0D\x0A\\p0\\f36\\fs\\par\\cf0\\f36\\fs20\\i 1\x0D\x0A"
               "\\par\\cf0\\f36\\fs20\\\\\x0D\x0A\\par\\cf0\\f36\\fs20\\\\\xDA\\par\\f1\x0D"
               "\\blue}\x0D\x0A")},
        // Italic or underlined text copied as RTF must not read back with "i"/"ul" as text.
        {"styled_text_copies_back",
         bytes("{\\rtf1{\\colortbl ;\\red0\\green192\\blue0;}\\pard\\plain\\cf1\\i\\ul\\fs30 "
               "heading\\par\\plain\\ul text}")},
    };
    expectAllPass(cases, checks::checkRtfReader);
}

TEST(FuzzRegressions, RenderRoundTrip) {
    // The first byte is the length of the file name that follows; the rest is the log.
    const std::vector<FuzzCase> cases = {
        // An empty line, a line, then a tag alone: read in pieces, the second piece wrote more
        // formatting runs than it had measured, past the end of the run buffer.
        {"empty_then_tag_alone", bytes("\x00\ny\r<say>")},
        {"tag_alone_last", bytes("\x00a\r\nb\r\n<say>")},
        // The same fault, seen as wrong formats in the document read in three pieces.
        {"formats_in_three_pieces", bytes("}#\\\x0Ato x\x0A"
                                          "06:\x0A\x0A#2:\\\x0A\x0Ar\x0A\\\\\x0A\x0A\\\x0A<")},
    };
    expectAllPass(cases, checks::checkRenderRoundTrip);
}

// Texts that must read exactly so, whatever was read before.
TEST(FuzzRegressions, RtfReaderTexts) {
    struct TextCase {
        const char* name;
        QByteArray input;
        QByteArray firstParagraph;
    };
    const std::vector<TextCase> cases = {
        // One unconvertible character must not turn later convertible ones into '?'.
        {"unicode_after_unmappable", bytes("{\\rtf1\\u-3913?\\u1055?\\u1088?}"),
         bytes("?\xCF\xF0")},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            RichDocument doc;
            ASSERT_TRUE(readRtf(c.input, doc));
            EXPECT_EQ(doc.paragraphText(0), c.firstParagraph) << "reading " << round + 1;
        }
    }
}

// The seeds of every corpus pass their target's check.
TEST(FuzzRegressions, SeedCorpora) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString iniPath = folder.filePath(QStringLiteral("config.ini"));
    const std::vector<std::pair<QString, Check>> targets = {
        {QStringLiteral("fuzz_line_list"), checks::checkLineList},
        {QStringLiteral("fuzz_str_to_int"), checks::checkStrToInt},
        {QStringLiteral("fuzz_profile_ini"),
         [&iniPath](QByteArrayView input) { return checks::checkProfileIni(input, iniPath); }},
        {QStringLiteral("fuzz_rtf_reader"), checks::checkRtfReader},
        {QStringLiteral("fuzz_render_roundtrip"), checks::checkRenderRoundTrip},
    };
    const QDir corpora(QStringLiteral(BREVOLTA_TEST_SOURCE_DIR "/../fuzz/corpus"));
    for (const auto& [target, check] : targets) {
        const QDir dir(corpora.filePath(target));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        EXPECT_FALSE(files.isEmpty()) << target.toStdString();
        for (const QString& name : files) {
            SCOPED_TRACE((target + u'/' + name).toStdString());
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(check(file.readAll()), "");
        }
    }
}

}  // namespace
}  // namespace brevolta
