#pragma once

// The properties the fuzz targets check, shared with the regression tests that replay what
// the fuzzers found. Every check returns an empty text when the property holds and a short
// description of the first difference otherwise.

#include "core/app/viewer_state.h"
#include "core/logview/log_categories.h"
#include "core/logview/render_log.h"
#include "core/logview/rich_document.h"
#include "core/logview/rtf_reader.h"
#include "core/platform/profile_ini.h"
#include "core/text/app_error.h"
#include "core/text/cp1251.h"
#include "core/text/line_list.h"
#include "core/text/str_to_int.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace brevolta::fuzz {

// Bytes as a C-escaped text, cut after a few hundred, for failure messages.
inline std::string describe(QByteArrayView bytes) {
    std::string out = "\"";
    const qsizetype shown = std::min<qsizetype>(bytes.size(), 300);
    for (qsizetype i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    out += shown < bytes.size() ? "\"..." : "\"";
    return out;
}

inline std::string describeText(const QString& text) {
    return describe(QByteArrayView(text.toUtf8()));
}

// Aborts the fuzz run with the failure text; used by the targets only.
inline void trapOnFailure(const std::string& failure) {
    if (!failure.empty()) {
        std::fprintf(stderr, "property failed: %s\n", failure.c_str());
        __builtin_trap();
    }
}

// ---------------------------------------------------------------------------------------
// Line lists

// The line-list rules written out plainly: the text ends at the first NUL; CR LF, CR and
// LF each end a line; a line end at the very end adds no empty line.
inline std::vector<QByteArrayView> referenceLines(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul < 0 ? bytes.size() : nul;
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.sliced(start, i - start));
            i += (c == '\r' && i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < end) {
        lines.push_back(bytes.sliced(start, end - start));
    }
    return lines;
}

inline std::string compareLines(const LineList& list, const std::vector<QByteArrayView>& expected,
                                const char* what) {
    if (list.size() != static_cast<qsizetype>(expected.size())) {
        return std::string(what) + ": " + std::to_string(list.size()) + " lines, expected " +
               std::to_string(expected.size());
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i) != expected[static_cast<std::size_t>(i)]) {
            return std::string(what) + ": line " + std::to_string(i) + " is " +
                   describe(list.at(i)) + ", expected " +
                   describe(expected[static_cast<std::size_t>(i)]);
        }
    }
    return {};
}

// Reading, writing and reading the written form again, with the text split into the given
// number of pieces (the result must not depend on it).
inline std::string checkLineListPieces(QByteArrayView input, int pieces) {
    const LineList list = LineList::fromBytes(input.toByteArray(), pieces);
    const std::string inPieces = " in " + std::to_string(pieces) + " pieces";
    const std::vector<QByteArrayView> expected = referenceLines(input);
    if (std::string failure = compareLines(list, expected, "reading"); !failure.empty()) {
        return failure + inPieces;
    }

    QByteArray written;
    for (const QByteArrayView line : expected) {
        appendLine(written, line);
    }
    if (list.writtenSize() != written.size()) {
        return "writtenSize " + std::to_string(list.writtenSize()) + ", written " +
               std::to_string(written.size()) + inPieces;
    }
    if (list.toBytes() != written) {
        return "toBytes gives " + describe(list.toBytes()) + ", expected " + describe(written) +
               inPieces;
    }
    QByteArray appended("head");
    list.appendTo(appended);
    if (appended != "head" + written) {
        return "appendTo gives " + describe(appended) + inPieces;
    }

    // What was written reads back as the same lines.
    const LineList again = LineList::fromBytes(written, pieces);
    if (std::string failure = compareLines(again, expected, "reading the written form");
        !failure.empty()) {
        return failure + inPieces;
    }
    return {};
}

inline std::string checkLineList(QByteArrayView input) {
    const LineList list = LineList::fromBytes(input.toByteArray());
    if (std::string failure = compareLines(list, referenceLines(input), "reading");
        !failure.empty()) {
        return failure;
    }
    for (const int pieces : {1, 2, 3, 16}) {
        if (std::string failure = checkLineListPieces(input, pieces); !failure.empty()) {
            return failure;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Integer conversion

// Leading spaces, an optional sign, decimal digits or hexadecimal ones after "$", "x", "X",
// "0x" or "0X", nothing after the digits, the signed value within 32 bits.
inline std::optional<std::int32_t> referenceStrToInt(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == n) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > (std::int64_t{1} << 32)) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

inline std::string checkStrToInt(QByteArrayView text) {
    const std::optional<std::int32_t> got = tryStrToInt(text);
    const std::optional<std::int32_t> expected = referenceStrToInt(text);
    if (got != expected) {
        return "tryStrToInt(" + describe(text) + ") gives " +
               (got ? std::to_string(*got) : std::string("nothing")) + ", expected " +
               (expected ? std::to_string(*expected) : std::string("nothing"));
    }

    const QString message =
        QStringLiteral("'") + fromCp1251(text) + QStringLiteral("' is not a valid integer value");
    if (invalidIntegerMessage(text) != message) {
        return "invalidIntegerMessage gives " + describeText(invalidIntegerMessage(text));
    }
    try {
        const std::int32_t value = strToInt(text);
        if (!expected || value != *expected) {
            return "strToInt(" + describe(text) + ") returned " + std::to_string(value);
        }
    } catch (const AppError& e) {
        if (expected) {
            return "strToInt(" + describe(text) + ") threw for a valid text";
        }
        if (e.message() != message) {
            return "strToInt threw " + describeText(e.message());
        }
    }

    if (expected) {
        // The value's own decimal and hexadecimal forms read back as the value.
        const QByteArray decimal = QByteArray::number(*expected);
        if (tryStrToInt(decimal) != expected) {
            return "the decimal form " + describe(decimal) + " does not read back";
        }
        if (*expected >= 0) {
            const QByteArray hex = "0x" + QByteArray::number(*expected, 16).toUpper();
            if (tryStrToInt(hex) != expected) {
                return "the hexadecimal form " + describe(hex) + " does not read back";
            }
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Documents

// What every document must look like, whatever it was read from.
inline std::string checkDocumentShape(const RichDocument& doc) {
    if (doc.paragraphCount() < 1) {
        return "a document without paragraphs";
    }
    for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
        const qsizetype start = doc.paragraphStart(p);
        if (start < 0 || start > doc.text().size() ||
            (p > 0 && start < doc.paragraphStart(p - 1))) {
            return "paragraph " + std::to_string(p) + " starts at " + std::to_string(start);
        }
        const auto runs = doc.runsFor(p);
        if (runs.empty() || runs.front().start > start) {
            return "paragraph " + std::to_string(p) + " has no run at its start";
        }
    }
    return {};
}

// The formats of two documents' texts, byte for byte.
inline std::string compareDocuments(const RichDocument& a, const RichDocument& b,
                                    const char* what) {
    if (a.paragraphCount() != b.paragraphCount()) {
        return std::string(what) + ": " + std::to_string(b.paragraphCount()) +
               " paragraphs, expected " + std::to_string(a.paragraphCount());
    }
    for (qsizetype p = 0; p < a.paragraphCount(); ++p) {
        if (a.paragraphText(p) != b.paragraphText(p)) {
            return std::string(what) + ": paragraph " + std::to_string(p) + " reads " +
                   describe(b.paragraphText(p)) + ", expected " + describe(a.paragraphText(p));
        }
    }
    for (qsizetype i = 0; i < a.text().size(); ++i) {
        const TextFormat& fa = a.formatAt(i);
        const TextFormat& fb = b.formatAt(i);
        if (!(fa == fb)) {
            return std::string(what) + ": the format at byte " + std::to_string(i) + " differs";
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Rendering and reading back

inline QByteArrayView autoLabel() {
    return "\xC0\xE2\xF2\xEE\xEE\xF2\xE2\xE5\xF2\xF7\xE8\xEA:";
}
inline QByteArrayView headingText() {
    return " \xCE\xF2\xEA\xF0\xFB\xF2 \xE4\xEB\xFF \xF7\xF2\xE5\xED\xE8\xFF \xF4\xE0\xE9\xEB: ";
}

struct TagRule {
    Category category;
    const char* tag;
};

// The categories in the order every line is tested in, Magic last.
inline constexpr std::array<TagRule, 8> kTagRules = {{
    {Category::Clan, "<clan>"},
    {Category::Privat, "<privat>"},
    {Category::Auto, "<auto>"},
    {Category::Group, "<group>"},
    {Category::Say, "<say>"},
    {Category::War, "<war>"},
    {Category::Info, "<info>"},
    {Category::System, "<system>"},
}};

inline CategoryMask referenceCategories(QByteArrayView line) {
    CategoryMask mask = 0;
    for (const TagRule& rule : kTagRules) {
        if (line.contains(QByteArrayView(rule.tag))) {
            mask |= categoryBit(rule.category);
        }
    }
    if (line.size() >= 3 && line[2] == ':') {
        mask |= categoryBit(Category::Magic);
    }
    return mask;
}

// How a paragraph of the rendered log is drawn.
enum class Look : std::uint8_t {
    Plain,    // nothing of its own: empty paragraphs
    Heading,  // italic, underlined, green, 15 points
    Tagged,   // its category's colour (black here), 10 points
    Label,    // an auto line: the italic, underlined label, then text drawn as before it
    NoColor,  // a line of no category: the view's own colour, 10 points
};

struct ExpectedParagraph {
    QByteArray text;
    Look look = Look::Plain;
};

// The paragraphs the view shows for one log line, in order.
inline std::vector<ExpectedParagraph> expectedParagraphs(QByteArrayView line) {
    std::vector<ExpectedParagraph> out;
    const CategoryMask mask = referenceCategories(line);
    for (const TagRule& rule : kTagRules) {
        if ((mask & categoryBit(rule.category)) == 0) {
            continue;
        }
        const qsizetype removed = std::min(
            static_cast<qsizetype>(std::char_traits<char>::length(rule.tag)) + 1, line.size());
        ExpectedParagraph p;
        p.look = Look::Tagged;
        if (rule.category == Category::Auto) {
            p.text = autoLabel().toByteArray() + ' ';
            p.look = Look::Label;
        }
        p.text += line.sliced(removed);
        out.push_back(std::move(p));
    }
    if ((mask & categoryBit(Category::Magic)) != 0) {
        out.push_back({line.toByteArray(), Look::Tagged});
    } else if (mask == 0) {
        out.push_back({line.toByteArray(), Look::NoColor});
    }
    return out;
}

inline std::string checkLook(const RichDocument& doc, qsizetype p, Look look) {
    const QByteArrayView text = doc.paragraphText(p);
    const qsizetype start = doc.paragraphStart(p);
    auto fail = [p](const char* what) {
        return "paragraph " + std::to_string(p) + " is not drawn " + what;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const TextFormat& f = doc.formatAt(start + i);
        switch (look) {
            case Look::Plain:
                break;
            case Look::Heading:
                if (!f.italic || !f.underline || f.autoColor || f.color != qRgb(0, 192, 0) ||
                    f.halfPoints != 30) {
                    return fail("as the heading");
                }
                break;
            case Look::Tagged:
                if (f.italic || f.underline || f.autoColor || f.color != qRgb(0, 0, 0) ||
                    f.halfPoints != 20) {
                    return fail("in its category's colour");
                }
                break;
            case Look::Label:
                if (i < autoLabel().size() &&
                    (!f.italic || !f.underline || f.autoColor || f.halfPoints != 20)) {
                    return fail("with the auto label");
                }
                break;
            case Look::NoColor:
                if (f.italic || f.underline || !f.autoColor || f.halfPoints != 20) {
                    return fail("in the view's own colour");
                }
                break;
        }
    }
    return {};
}

// Input layout for the round trip: the first byte gives the length (0 to 16) of the file
// name that follows, the rest is the log.
struct RoundTripInput {
    QByteArray fileName;
    QByteArrayView log;
};

inline RoundTripInput splitRoundTripInput(QByteArrayView data) {
    RoundTripInput in;
    if (data.isEmpty()) {
        return in;
    }
    const qsizetype nameLength =
        std::min<qsizetype>(static_cast<unsigned char>(data[0]) % 17, data.size() - 1);
    in.fileName = data.sliced(1, nameLength).toByteArray();
    // A file name holds no line breaks or NUL here; the reader drops raw line breaks.
    for (char& c : in.fileName) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = '_';
        }
    }
    in.log = data.sliced(1 + nameLength);
    return in;
}

inline std::string checkRenderRoundTrip(QByteArrayView data) {
    const RoundTripInput in = splitRoundTripInput(data);
    const LineList lines = LineList::fromBytes(in.log.toByteArray());
    ColorTexts colors;
    colors.fill(QByteArray("0"));

    const QByteArray rtf = renderLogDocument(lines, colors, in.fileName, 1);
    RichDocument doc;
    if (!readRtf(rtf, doc, 1)) {
        return "the rendered document does not read as RTF: " + describe(rtf);
    }
    // Rendered or read in pieces on several threads, the document is the same.
    for (const int pieces : {2, 3, 16}) {
        const std::string inPieces = " in " + std::to_string(pieces) + " pieces";
        if (renderLogDocument(lines, colors, in.fileName, pieces) != rtf) {
            return "rendering" + inPieces + " gives another document than " + describe(rtf);
        }
        RichDocument read;
        if (!readRtf(rtf, read, pieces)) {
            return "reading" + inPieces + " refuses " + describe(rtf);
        }
        const std::string what = "reading" + inPieces;
        if (std::string failure = compareDocuments(doc, read, what.c_str()); !failure.empty()) {
            return failure + " of " + describe(rtf);
        }
    }

    std::vector<ExpectedParagraph> expected;
    expected.push_back({headingText().toByteArray() + in.fileName + ' ', Look::Heading});
    expected.emplace_back();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        if (categorize(line) != referenceCategories(line)) {
            return "categorize(" + describe(line) + ") gives " + std::to_string(categorize(line)) +
                   ", expected " + std::to_string(referenceCategories(line));
        }
        for (ExpectedParagraph& p : expectedParagraphs(line)) {
            expected.push_back(std::move(p));
        }
    }
    // "\par \cf0 \f0" ends the last line's paragraph, "\par }" one empty paragraph more, and
    // the document's open last paragraph stays empty.
    expected.emplace_back();
    expected.emplace_back();

    const auto count = static_cast<qsizetype>(expected.size());
    for (qsizetype p = 0; p < std::min(count, doc.paragraphCount()); ++p) {
        const ExpectedParagraph& e = expected[static_cast<std::size_t>(p)];
        if (doc.paragraphText(p) != QByteArrayView(e.text)) {
            return "paragraph " + std::to_string(p) + " reads " + describe(doc.paragraphText(p)) +
                   ", expected " + describe(e.text) + " in " + describe(rtf);
        }
        if (std::string failure = checkLook(doc, p, e.look); !failure.empty()) {
            return failure + " in " + describe(rtf);
        }
    }
    if (doc.paragraphCount() != count) {
        return std::to_string(doc.paragraphCount()) + " paragraphs, expected " +
               std::to_string(count) + " in " + describe(rtf);
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// The RTF reader

inline std::string checkRtfReader(QByteArrayView bytes) {
    RichDocument doc;
    const bool isRtf = readRtf(bytes, doc);
    if (std::string failure = checkDocumentShape(doc); !failure.empty()) {
        return "readRtf: " + failure;
    }
    if (isRtf != bytes.startsWith("{\\rtf") && isRtf) {
        return "readRtf accepted bytes that do not start with {\\rtf";
    }
    const DocPosition begin;
    const DocPosition end = doc.endPosition();
    (void)doc.plainText(begin, end);
    (void)doc.toHtml(begin, end);
    (void)doc.plainText({doc.paragraphCount() / 2, 1}, {doc.paragraphCount() / 3, 7});

    // Read in pieces on several threads, the document is the one read in one pass.
    for (const int pieces : {2, 3, 16}) {
        RichDocument inPieces;
        if (readRtf(bytes, inPieces, pieces) != isRtf) {
            return "readRtf in " + std::to_string(pieces) + " pieces gives another result";
        }
        if (isRtf) {
            const std::string what = "reading in " + std::to_string(pieces) + " pieces";
            if (std::string failure = compareDocuments(doc, inPieces, what.c_str());
                !failure.empty()) {
                return failure;
            }
        }
    }

    RichDocument loaded;
    loadDocument(bytes, loaded);
    if (std::string failure = checkDocumentShape(loaded); !failure.empty()) {
        return "loadDocument: " + failure;
    }

    if (isRtf) {
        if (std::string failure = compareDocuments(doc, loaded, "loadDocument of RTF");
            !failure.empty()) {
            return failure;
        }
        // The clipboard form reads back as the same text in the same formats. Line breaks
        // inside a paragraph (only "\'0d" or "\'0a" give them) have no RTF form of their own.
        if (!doc.text().contains('\r') && !doc.text().contains('\n')) {
            const QByteArray copy = doc.toRtf(begin, end);
            RichDocument back;
            if (!readRtf(copy, back)) {
                return "toRtf gives a document readRtf refuses: " + describe(copy);
            }
            if (std::string failure = compareDocuments(doc, back, "toRtf read back");
                !failure.empty()) {
                return failure + " in " + describe(copy);
            }
        }
    } else {
        // Not RTF: every line (line-list rules) is one paragraph; no lines give one empty one.
        const std::vector<QByteArrayView> lines = referenceLines(bytes);
        const auto expected = std::max<qsizetype>(1, static_cast<qsizetype>(lines.size()));
        if (loaded.paragraphCount() != expected) {
            return "plain text gives " + std::to_string(loaded.paragraphCount()) +
                   " paragraphs, expected " + std::to_string(expected);
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (loaded.paragraphText(static_cast<qsizetype>(i)) != lines[i]) {
                return "plain text paragraph " + std::to_string(i) + " reads " +
                       describe(loaded.paragraphText(static_cast<qsizetype>(i)));
            }
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// The INI file

// Lines with their own line ends (CR LF, CR or LF), nothing dropped: joined they give the text.
inline std::vector<QByteArrayView> rawLines(QByteArrayView text) {
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            lines.push_back(text.sliced(start, i - start));
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.sliced(start));
    }
    return lines;
}

inline QByteArrayView withoutLineEnd(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n')) {
        line.chop(1);
    }
    return line;
}

inline QByteArrayView trimmedBlanks(QByteArrayView text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!text.isEmpty() && blank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && blank(text.back())) {
        text.chop(1);
    }
    return text;
}

inline bool sameIgnoringAsciiCase(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True when the line (without its end) sets the key: "key=value", blanks around the key.
inline bool isLineOfKey(QByteArrayView line, QByteArrayView key) {
    const QByteArrayView content = trimmedBlanks(withoutLineEnd(line));
    const qsizetype equals = content.indexOf('=');
    return equals > 0 && !content.startsWith(';') && !content.startsWith('[') &&
           sameIgnoringAsciiCase(trimmedBlanks(content.first(equals)), key);
}

struct IniKey {
    const char* section;
    const char* key;
};

// Keys of the program's own config.ini, a few in other letter case, and one missing one.
inline constexpr std::array<IniKey, 8> kIniKeys = {{
    {"Form", "WinLeft"},
    {"Form", "WinState"},
    {"FORM", "winleft"},
    {"Form", "PathDir_log"},
    {"txt", "color_clan"},
    {"TXT", "Font_Name"},
    {"txt", "color_magic"},
    {"Other", "key"},
}};

// Values without blanks or quotes around them, so a read gives them back unchanged.
inline constexpr std::array<const char*, 9> kIniValues = {
    "1", "0x20", "wsNormal", "", "C:\\Logs\\", "a=b;c", "[Form]", "\xC0\xF0\xE8\xE0\xEB", "-7"};

// The first input byte picks the key to write, the second its value; the rest is the file.
// The file is written to path, read, one key is written, and every line the write does not
// own must stay byte for byte.
inline std::string checkProfileIni(QByteArrayView data, const QString& path) {
    if (data.size() < 2) {
        return {};
    }
    const IniKey target = kIniKeys[static_cast<unsigned char>(data[0]) % kIniKeys.size()];
    const QByteArrayView value =
        kIniValues[static_cast<unsigned char>(data[1]) % kIniValues.size()];
    const QByteArrayView before = data.sliced(2);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(before.data(), before.size()) != before.size()) {
            return "cannot write the test file";
        }
    }

    ProfileIni ini(path);
    constexpr QByteArrayView kMissing = "\x01missing";
    std::array<QByteArray, kIniKeys.size()> read;
    for (std::size_t k = 0; k < kIniKeys.size(); ++k) {
        const IniKey& key = kIniKeys[k];
        read[k] = ini.readString(key.section, key.key, kMissing);
        if (read[k].size() > 2047) {
            return "a value of " + std::to_string(read[k].size()) + " characters";
        }
        const std::int32_t number = ini.readInteger(key.section, key.key, 12345);
        const std::int32_t expected =
            read[k] == kMissing ? 12345 : tryStrToInt(read[k]).value_or(12345);
        if (number != expected) {
            return "readInteger gives " + std::to_string(number) + " for " + describe(read[k]);
        }
    }

    try {
        ini.writeString(target.section, target.key, value);
    } catch (const AppError& e) {
        return "writeString failed: " + describeText(e.message());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "the file is gone after writing";
    }
    const QByteArray after = file.readAll();

    // The key now reads as written, and no other key changed.
    if (const QByteArray got = ini.readString(target.section, target.key, kMissing); got != value) {
        return "after writing " + describe(value) + " the key reads " + describe(got) +
               "; the file is " + describe(after);
    }
    for (std::size_t k = 0; k < kIniKeys.size(); ++k) {
        const IniKey& key = kIniKeys[k];
        if (sameIgnoringAsciiCase(key.section, target.section) &&
            sameIgnoringAsciiCase(key.key, target.key)) {
            continue;
        }
        if (const QByteArray got = ini.readString(key.section, key.key, kMissing); got != read[k]) {
            return std::string("writing changed ") + key.section + "/" + key.key + " from " +
                   describe(read[k]) + " to " + describe(got);
        }
    }

    // Line by line: the common head and tail stay; between them the write may replace one
    // line of the key, or insert the key's line, or add its section and the key at the end.
    const std::vector<QByteArrayView> oldLines = rawLines(before);
    const std::vector<QByteArrayView> newLines = rawLines(after);
    const std::size_t shorter = std::min(oldLines.size(), newLines.size());
    std::size_t head = 0;
    while (head < shorter &&
           (oldLines[head] == newLines[head] ||
            // the old last line, which had no line end, may get one
            (head + 1 == oldLines.size() && withoutLineEnd(oldLines[head]) == oldLines[head] &&
             newLines[head] == QByteArrayView(oldLines[head].toByteArray() + "\r\n")))) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < shorter - head &&
           oldLines[oldLines.size() - 1 - tail] == newLines[newLines.size() - 1 - tail]) {
        ++tail;
    }
    const std::size_t removed = oldLines.size() - head - tail;
    const std::size_t added = newLines.size() - head - tail;
    const std::string where = " in " + describe(before) + " -> " + describe(after);
    const QByteArray keyLine = QByteArray(target.key) + '=' + value.toByteArray();
    if (removed > 1 || added > 2 || (removed == 1 && added != 1) ||
        (removed == 0 && added == 0 && before != after)) {
        return std::to_string(removed) + " lines replaced by " + std::to_string(added) + where;
    }
    if (removed == 1) {
        if (!isLineOfKey(oldLines[head], target.key) || !isLineOfKey(newLines[head], target.key) ||
            trimmedBlanks(withoutLineEnd(newLines[head]))
                    .sliced(trimmedBlanks(withoutLineEnd(newLines[head])).indexOf('=') + 1) !=
                value) {
            return "a line that is not the key's was replaced" + where;
        }
    } else if (added == 1) {
        if (!sameIgnoringAsciiCase(withoutLineEnd(newLines[head]), keyLine)) {
            return "the inserted line is " + describe(newLines[head]) + where;
        }
    } else if (added == 2) {
        const QByteArray sectionLine = '[' + QByteArray(target.section) + ']';
        if (tail != 0 || !sameIgnoringAsciiCase(withoutLineEnd(newLines[head]), sectionLine) ||
            !sameIgnoringAsciiCase(withoutLineEnd(newLines[head + 1]), keyLine)) {
            return "the two added lines are not the section and the key" + where;
        }
    }
    return {};
}

}  // namespace brevolta::fuzz
