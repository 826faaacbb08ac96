#include "core/logview/render_log.h"

#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/base/parallel.h"
#include "core/base/str_to_int.h"
#include "core/logview/log_categories.h"
#include "core/logview/rtf_serial_reader.h"
#include "core/text/line_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace brevolta {

namespace {

constexpr QByteArrayView kCrLf("\r\n", 2);
// What ends a paragraph line: the font back to the first and the line end.
constexpr auto kLineTail = cp1251(u8"\\f1\r\n");

constexpr auto kHeader = cp1251(u8R"({\rtf1\ansi\ansicpg1251\deff0\deflang1049)");
constexpr auto kHeadingStart =
    cp1251(u8R"(\viewkind4\uc1\pard {\i\ul\cf9\f36\fs30\ Открыт для чтения файл: )");
constexpr auto kHeadingEnd = cp1251(u8R"( \par })");
constexpr auto kClosing1 = cp1251(u8R"(\par \cf0 \f0)");
constexpr auto kClosing2 = cp1251(u8R"(\par })");

constexpr auto kPrefixClan = cp1251(u8R"(\par\cf1\f36\fs20\)");
constexpr auto kPrefixPrivat = cp1251(u8R"(\par\cf2\f36\fs20\)");
constexpr auto kPrefixAuto = cp1251(u8R"(\par {\ul\i\cf2\f36\fs20\Автоответчик:} )");
constexpr auto kPrefixGroup = cp1251(u8R"(\par\cf3\f36\fs20\)");
constexpr auto kPrefixSay = cp1251(u8R"(\par\cf4\f36\fs20\)");
constexpr auto kPrefixWar = cp1251(u8R"(\par\cf7\f36\fs20\)");
constexpr auto kPrefixInfo = cp1251(u8R"(\par\cf5\f36\fs20\)");
constexpr auto kPrefixSystem = cp1251(u8R"(\par\cf6\f36\fs20\)");
constexpr auto kPrefixMagic = cp1251(u8R"(\par\cf8\f36\fs20\)");
constexpr auto kPrefixNone = cp1251(u8R"(\par\cf0\f36\fs20\)");

// The style of the no-category line, after those of the categories.
constexpr std::size_t kNoCategory = kCategoryCount;
constexpr std::size_t kAutoStyle = static_cast<std::size_t>(Category::Auto);

struct CategoryStyle {
    QByteArrayView prefix;
    // Bytes dropped from the start of the line: the tag's length plus one, counted from
    // the line's first byte wherever the tag stands.
    qsizetype removed;
};

// In the order of Category, which is the order every line is tested in.
constexpr std::array<CategoryStyle, kCategoryCount> kStyles = {{
    {kPrefixClan.view(), 7},
    {kPrefixPrivat.view(), 9},
    {kPrefixAuto.view(), 7},
    {kPrefixGroup.view(), 8},
    {kPrefixSay.view(), 6},
    {kPrefixWar.view(), 6},
    {kPrefixInfo.view(), 7},
    {kPrefixSystem.view(), 9},
    {kPrefixMagic.view(), 0},
}};

// The two lengths a prefix has, so that each is copied with a length known when compiling.
constexpr qsizetype kShortPrefix = kPrefixNone.size;
constexpr qsizetype kLongPrefix = kPrefixAuto.size;
static_assert(std::all_of(kStyles.begin(), kStyles.end(),
                          [](const CategoryStyle& style) {
                              return style.prefix.size() == kShortPrefix ||
                                     style.prefix.size() == kLongPrefix;
                          }),
              "every prefix is as long as the no-category one or the auto-answer one");

constexpr std::array<bool, 256> makeEscapeTable() {
    std::array<bool, 256> t{};
    t['\\'] = true;
    t['{'] = true;
    t['}'] = true;
    return t;
}
constexpr std::array<bool, 256> kNeedsEscape = makeEscapeTable();

inline bool needsEscape(char c) {
    return kNeedsEscape[static_cast<unsigned char>(c)];
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Non-zero when one of the eight bytes of v is zero.
inline std::uint64_t zeroByte(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}

// The first "\", "{" or "}" in [s, e), or e. Eight bytes are tested at a time: chat text
// rarely holds them, and a byte-by-byte loop would be most of the rendering time.
const char* findMarkup(const char* s, const char* const e) {
    while (e - s >= 8) {
        std::uint64_t w;
        std::memcpy(&w, s, sizeof w);
        if ((zeroByte(w ^ (kOnes * '\\')) | zeroByte(w ^ (kOnes * '{')) |
             zeroByte(w ^ (kOnes * '}'))) != 0) {
            break;
        }
        s += 8;
    }
    while (s < e && !needsEscape(*s)) {
        ++s;
    }
    return s;
}

// How many bytes escaping adds to a text: one per "\\", "{" and "}".
qsizetype markupCount(QByteArrayView v) {
    qsizetype count = 0;
    const char* s = v.data();
    const char* const e = s + v.size();
    while ((s = findMarkup(s, e)) != e) {
        ++count;
        ++s;
    }
    return count;
}

// A copy of a few dozen bytes without a call: the two ends of each size class are copied
// with loads that overlap, never past either buffer.
inline char* copyShort(char* d, const char* s, qsizetype n) {
    if (n > 64) {
        std::memcpy(d, s, static_cast<std::size_t>(n));
        return d + n;
    }
    auto move = [d, s](qsizetype at, auto word) {
        std::memcpy(&word, s + at, sizeof word);
        std::memcpy(d + at, &word, sizeof word);
    };
    struct Bytes16 {
        std::uint64_t a, b;
    };
    if (n >= 32) {
        move(0, Bytes16{});
        move(16, Bytes16{});
        move(n - 32, Bytes16{});
        move(n - 16, Bytes16{});
    } else if (n >= 16) {
        move(0, Bytes16{});
        move(n - 16, Bytes16{});
    } else if (n >= 8) {
        move(0, std::uint64_t{});
        move(n - 8, std::uint64_t{});
    } else if (n >= 4) {
        move(0, std::uint32_t{});
        move(n - 4, std::uint32_t{});
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
    return d + n;
}

// Writes into a buffer sized exactly beforehand, so the per-line work is plain copying.
class DocumentWriter {
public:
    explicit DocumentWriter(char* p) : p_(p) {}

    void put(QByteArrayView v) {
        if (v.isEmpty()) {
            return;
        }
        std::memcpy(p_, v.data(), static_cast<std::size_t>(v.size()));
        p_ += v.size();
    }
    // Text known to hold no markup: a line is mostly a few dozen bytes.
    void putShort(QByteArrayView v) { p_ = copyShort(p_, v.data(), v.size()); }
    void putPrefix(QByteArrayView prefix) {
        if (prefix.size() == kShortPrefix) {
            std::memcpy(p_, prefix.data(), kShortPrefix);
            p_ += kShortPrefix;
        } else {
            std::memcpy(p_, prefix.data(), kLongPrefix);
            p_ += kLongPrefix;
        }
    }
    // "\", "{" and "}" escaped as "\\", "\{" and "\}"; the clean runs between them are
    // copied whole. Takes markupCount(v) bytes more than v.
    void putEscaped(QByteArrayView v) {
        char* p = p_;
        const char* s = v.data();
        const char* const e = s + v.size();
        while (s < e) {
            const char* const run = s;
            s = findMarkup(s, e);
            if (s != run) {
                std::memcpy(p, run, static_cast<std::size_t>(s - run));
                p += s - run;
            }
            if (s == e) {
                break;
            }
            *p++ = '\\';
            *p++ = *s++;
        }
        p_ = p;
    }
    char* position() const { return p_; }

private:
    char* p_;
};

// The paragraph lines of one input line: the prefix, the text after the removed bytes and
// the tail of every category it belongs to, in the test order, or the no-category line.
// size() and write() walk the same parts, so the space measured is the space written.
struct ParagraphLines {
    QByteArrayView line;
    CategoryMask mask;
    // Whether the line holds "\", "{" or "}": only then is its text escaped.
    bool markup;

    // part(style, prefix, text) for each paragraph line: the style is the category's index,
    // or kNoCategory.
    template <typename Part>
    void forEach(Part&& part) const {
        if (mask == 0) {
            part(kNoCategory, kPrefixNone.view(), line);
            return;
        }
        // Lowest bit first is the test order.
        for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
            const auto index = static_cast<std::size_t>(std::countr_zero(rest));
            const CategoryStyle& style = kStyles[index];
            part(index, style.prefix, line.sliced(std::min(style.removed, line.size())));
        }
    }

    qsizetype size() const {
        qsizetype total = 0;
        forEach([&](std::size_t, QByteArrayView prefix, QByteArrayView text) {
            total +=
                prefix.size() + text.size() + (markup ? markupCount(text) : 0) + kLineTail.size;
        });
        return total;
    }

    void write(DocumentWriter& out) const {
        forEach([&](std::size_t, QByteArrayView prefix, QByteArrayView text) {
            out.putPrefix(prefix);
            if (markup) {
                out.putEscaped(text);
            } else {
                out.putShort(text);
            }
            out.put(kLineTail.view());
        });
    }
};

// --- The paragraph lines of the bytes of a line list, in two passes over pieces of lines ---
//
// The first pass scans each piece 64 bytes at a time for line ends, '<' and markup, tells
// every line's categories from the '<' found in it, and keeps one small record a line; the
// second writes each piece's paragraph lines from its records, at the piece's own offset of
// a buffer sized exactly once.

// One line as the first pass saw it: its length, how long its line end is (0 to 2), its
// categories and whether it holds markup, in one word: a log has millions of lines.
class LineRecord {
public:
    static constexpr std::uint32_t kLongLength = (1u << 20) - 1;  // the length is kept apart

    LineRecord(qsizetype length, int endLength, CategoryMask mask, bool markup)
        : bits_(static_cast<std::uint32_t>(std::min<qsizetype>(length, kLongLength)) |
                (static_cast<std::uint32_t>(endLength) << 20) |
                (static_cast<std::uint32_t>(mask) << 22) | (markup ? 1u << 31 : 0u)) {}

    std::uint32_t length() const { return bits_ & kLongLength; }
    qsizetype endLength() const { return (bits_ >> 20) & 3u; }
    CategoryMask mask() const { return static_cast<CategoryMask>((bits_ >> 22) & 0x1FFu); }
    bool markup() const { return (bits_ >> 31) != 0; }

private:
    std::uint32_t bits_;
};
static_assert(kCategoryCount <= 9, "a record has nine bits for the categories");

struct ScannedPiece {
    std::vector<LineRecord> lines;
    std::vector<qsizetype> longLengths;  // of the lines whose record says kLongLength
    qsizetype bytes = 0;                 // of the paragraph lines they give
    qsizetype nul = -1;                  // the first NUL in the piece, where the text ends
};

// Scans [from, to) of a text of size bytes; from is where a line starts, and so is to unless
// it is the end.
ScannedPiece scanPiece(const char* data, qsizetype from, qsizetype to, qsizetype size) {
    ScannedPiece piece;
    piece.lines.reserve(static_cast<std::size_t>((to - from) / 48 + 16));
    piece.nul = scanLines<'\\', '{', '}'>(
        data, from, to, size, [&](const ScannedLine& line) BREVOLTA_INLINE_VISIT {
            const qsizetype length = line.length();
            CategoryMask mask = 0;
            if (line.far) {
                mask = categorize(QByteArrayView(data + line.start, length));
            } else {
                line.forEachTag([&](qsizetype at) { mask |= tagAt(data + at, line.end - at); });
                if (length >= 3 && data[line.start + 2] == ':') {
                    mask |= categoryBit(Category::Magic);
                }
            }
            piece.lines.emplace_back(length, line.endLength, mask, line.rare);
            if (length >= LineRecord::kLongLength) {
                piece.longLengths.push_back(length);
            }
            piece.bytes +=
                ParagraphLines{QByteArrayView(data + line.start, length), mask, line.rare}.size();
        });
    return piece;
}

// Writes the paragraph lines of a scanned piece that starts at src.
char* writePiece(const ScannedPiece& piece, const char* src, char* out) {
    DocumentWriter writer(out);
    auto longLength = piece.longLengths.begin();
    for (const LineRecord& record : piece.lines) {
        const qsizetype length =
            record.length() == LineRecord::kLongLength ? *longLength++ : record.length();
        ParagraphLines{QByteArrayView(src, length), record.mask(), record.markup()}.write(writer);
        src += length + record.endLength();
    }
    return writer.position();
}

// head, the paragraph lines of the bytes of a line list, and closing, rendered in pieces.
QByteArray renderBytes(QByteArrayView bytes, QByteArrayView head, QByteArrayView closing,
                       int pieces) {
    pieces =
        static_cast<int>(std::clamp<qsizetype>(pieces, 1, std::max<qsizetype>(bytes.size(), 1)));
    const std::vector<qsizetype> cuts = linePieceCuts(bytes.data(), bytes.size(), pieces);
    std::vector<ScannedPiece> scanned(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        const auto piece = static_cast<std::size_t>(i);
        scanned[piece] = scanPiece(bytes.data(), cuts[piece], cuts[piece + 1], bytes.size());
    });
    // The text ends at the first NUL: the pieces after it give nothing.
    std::size_t used = scanned.size();
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        if (scanned[i].nul >= 0) {
            used = i + 1;
            break;
        }
    }
    std::vector<qsizetype> offset(used + 1, head.size());
    for (std::size_t i = 0; i < used; ++i) {
        offset[i + 1] = offset[i] + scanned[i].bytes;
    }
    QByteArray doc = largeBuffer(offset.back() + closing.size());
    DocumentWriter(doc.data()).put(head);
    runInParallel(static_cast<int>(used), [&](int i) {
        const auto piece = static_cast<std::size_t>(i);
        char* const end =
            writePiece(scanned[piece], bytes.data() + cuts[piece], doc.data() + offset[piece]);
        Q_ASSERT(end == doc.data() + offset[piece + 1]);
        Q_UNUSED(end);
        scanned[piece] = ScannedPiece();
    });
    DocumentWriter(doc.data() + offset.back()).put(closing);
    return doc;
}

// --- The rendered log straight into the view's document ----------------------------------
//
// Reading a rendered log back gives, for every paragraph line, the same few steps: "\par"
// ends the open paragraph in the format in effect, the prefix sets the colour and the size
// (all else stays as the head left it), and the text follows in that format. The auto line
// is the one exception: its caption is a group of its own, and its text goes on in the
// format in effect before it. Those steps are taken here on the scanned lines, with no RTF
// in between; the formats themselves, the head and the closing come from the reader, which
// reads the head, the closing and one prefix of each style. The result is the document
// reading the RTF gives (the tests and the fuzz target hold the two side by side).

// From this size on the text's buffer is a mapping of its own (largeBuffer).
constexpr qsizetype kLargeText = qsizetype{1} << 20;

// The formats a rendered log's paragraph lines are read in, learnt from the reader.
struct LineFormats {
    // Each style's format (the categories', then the no-category line's), then the one in
    // effect after the head.
    std::array<TextFormat, kNoCategory + 2> formats;
    static constexpr std::size_t kHead = kNoCategory + 1;
    // What the auto prefix reads as ("Автоответчик: "), and how much of it is the caption in
    // a format of its own; the rest is in the format in effect.
    QByteArray autoText;
    qsizetype captionLength = 0;
    TextFormat caption;
    // The reader's state after the head, as a paragraph line leaves it but for the format.
    rtf::ReaderState state;
};

LineFormats learnLineFormats(rtf::ReaderState headState) {
    LineFormats learnt;
    learnt.formats[LineFormats::kHead] = headState.stack.back().format;
    for (std::size_t style = 0; style <= kNoCategory; ++style) {
        const QByteArrayView prefix =
            style == kNoCategory ? kPrefixNone.view() : kStyles[style].prefix;
        // The prefix and a byte of text, which is in the style's format.
        rtf::ReaderState state = headState;
        RichDocument read;
        const QByteArray line = prefix.toByteArray() + 'x';
        rtf::readOn(rtf::Stretch::whole(line), read, state);
        const qsizetype last = read.paragraphCount() - 1;
        if (style != kAutoStyle) {
            learnt.formats[style] = read.formatAt(last, 0);
            continue;
        }
        learnt.autoText = read.paragraphText(last).chopped(1).toByteArray();
        const RichDocument::RunList runs = read.runsFor(last);
        learnt.caption = read.formatAt(last, 0);
        learnt.captionLength =
            runs.size() > 1 ? runs[1].start - read.paragraphStart(last) : learnt.autoText.size();
    }
    learnt.state = std::move(headState);
    return learnt;
}

// The document of one piece of lines: its shape, as a reader of that piece builds it from a
// fresh document, and its text, written at its place.
struct DocumentPiece {
    DocumentShape shape;
    qsizetype textBytes = 0;
    // The style whose format is in effect after the piece, where one of its lines sets it.
    std::size_t lastStyle = LineFormats::kHead;
};

// The text bytes and the last style of a scanned piece.
void measureDocumentPiece(const ScannedPiece& scanned, const char* src, const LineFormats& learnt,
                          DocumentPiece& piece) {
    auto longLength = scanned.longLengths.begin();
    for (const LineRecord& record : scanned.lines) {
        const qsizetype length =
            record.length() == LineRecord::kLongLength ? *longLength++ : record.length();
        ParagraphLines{QByteArrayView(src, length), record.mask(), record.markup()}.forEach(
            [&](std::size_t style, QByteArrayView, QByteArrayView text) {
                piece.textBytes += text.size();
                if (style == kAutoStyle) {
                    piece.textBytes += learnt.autoText.size();
                } else {
                    piece.lastStyle = style;
                }
            });
        src += length + record.endLength();
    }
}

// Writes the paragraphs of a scanned piece: the shape into piece, the text at out.
void writeDocumentPiece(const ScannedPiece& scanned, const char* src, const LineFormats& learnt,
                        std::size_t style, char* out, DocumentPiece& piece) {
    DocumentShape& shape = piece.shape;
    auto longLength = scanned.longLengths.begin();
    for (const LineRecord& record : scanned.lines) {
        const qsizetype length =
            record.length() == LineRecord::kLongLength ? *longLength++ : record.length();
        ParagraphLines{QByteArrayView(src, length), record.mask(), record.markup()}.forEach(
            [&](std::size_t lineStyle, QByteArrayView, QByteArrayView text) {
                shape.endParagraph(learnt.formats[style]);
                if (lineStyle == kAutoStyle) {
                    shape.addText(learnt.captionLength, learnt.caption);
                    shape.addText(learnt.autoText.size() - learnt.captionLength + text.size(),
                                  learnt.formats[style]);
                    out = copyShort(out, learnt.autoText.constData(), learnt.autoText.size());
                } else {
                    style = lineStyle;
                    shape.addText(text.size(), learnt.formats[style]);
                }
                out = copyShort(out, text.data(), text.size());
            });
        src += length + record.endLength();
    }
}

// The document of head, the paragraphs of the bytes of a line list, and the closing.
RichDocument renderDocument(QByteArrayView bytes, const QByteArray& head, int pieces) {
    // The head as the reader reads it, in the piece of its own that comes first.
    rtf::PieceOut headOut(head, head.size());
    rtf::ReaderState headState;
    rtf::readFromStart(rtf::Stretch::whole(head), headOut, headState);
    const LineFormats learnt = learnLineFormats(headState);

    pieces =
        static_cast<int>(std::clamp<qsizetype>(pieces, 1, std::max<qsizetype>(bytes.size(), 1)));
    const std::vector<qsizetype> cuts = linePieceCuts(bytes.data(), bytes.size(), pieces);
    std::vector<ScannedPiece> scanned(static_cast<std::size_t>(pieces));
    std::vector<DocumentPiece> made(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        const auto piece = static_cast<std::size_t>(i);
        scanned[piece] = scanPiece(bytes.data(), cuts[piece], cuts[piece + 1], bytes.size());
        measureDocumentPiece(scanned[piece], bytes.data() + cuts[piece], learnt, made[piece]);
    });
    // The text ends at the first NUL: the pieces after it give nothing.
    std::size_t used = scanned.size();
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        if (scanned[i].nul >= 0) {
            used = i + 1;
            break;
        }
    }
    // Each piece's place in the text, and the style in effect where it starts.
    std::vector<qsizetype> places(used + 1, headOut.shape.end());
    std::vector<std::size_t> styles(used + 1, LineFormats::kHead);
    for (std::size_t i = 0; i < used; ++i) {
        places[i + 1] = places[i] + made[i].textBytes;
        styles[i + 1] = made[i].lastStyle == LineFormats::kHead ? styles[i] : made[i].lastStyle;
    }
    QByteArray text = largeBuffer(places.back());
    headOut.spans.writeTo(text.data(), head.constData());
    runInParallel(static_cast<int>(used), [&](int i) {
        const auto piece = static_cast<std::size_t>(i);
        writeDocumentPiece(scanned[piece], bytes.data() + cuts[piece], learnt, styles[piece],
                           text.data() + places[piece], made[piece]);
        scanned[piece] = ScannedPiece();
    });
    // What a large buffer holds after the text goes back to the system, and stays room to
    // grow in place: a followed log adds to the document it shows.
    if (text.size() >= kLargeText) {
        releasePagesBetween(text.data() + text.size() + 1, text.data() + text.capacity());
    }

    // The head's part at 0, then each piece's at its place.
    std::vector<DocumentShape> shapes;
    std::vector<qsizetype> parts;
    shapes.reserve(used + 1);
    parts.reserve(used + 1);
    shapes.push_back(std::move(headOut.shape));
    parts.push_back(0);
    for (std::size_t i = 0; i < used; ++i) {
        shapes.push_back(std::move(made[i].shape));
        parts.push_back(places[i]);
    }
    RichDocument doc;
    doc.adopt(std::move(text), std::move(shapes), parts);
    // The closing, read on in the state the last paragraph line left.
    rtf::ReaderState state = learnt.state;
    state.stack.back().format = learnt.formats[styles.back()];
    rtf::readOn(rtf::Stretch::whole(renderLogClosing()), doc, state);
    return doc;
}

// Makes room for size bytes at the end of out, and writes them.
template <typename Write>
void appendWritten(QByteArray& out, qsizetype size, Write&& write) {
    const qsizetype at = out.size();
    out.resize(at + size);
    DocumentWriter writer(out.data() + at);
    write(writer);
    Q_ASSERT(writer.position() == out.data() + out.size());
}

void appendComponent(QByteArray& out, const char* name, int value) {
    out.append(name);
    out.append(QByteArray::number(value));
}

}  // namespace

void appendRtfEscaped(QByteArray& out, QByteArrayView text) {
    appendWritten(out, text.size() + markupCount(text),
                  [&](DocumentWriter& writer) { writer.putEscaped(text); });
}

void appendParagraphLines(QByteArray& out, QByteArrayView line, CategoryMask mask) {
    const ParagraphLines lines{line, mask, markupCount(line) > 0};
    appendWritten(out, lines.size(), [&](DocumentWriter& writer) { lines.write(writer); });
}

QByteArray renderLogHead(const ColorTexts& colors, QByteArrayView fileName) {
    // Every colour text is converted before anything is built; the first one that is not
    // an integer ends the rendering with its conversion error.
    std::array<std::int32_t, kColorSlotCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = strToInt(colors[i]);
    }

    // The colour table takes some 30 bytes per colour at most.
    QByteArray head;
    head.reserve(kHeader.size + 300 + kHeadingStart.size + 2 * fileName.size() + kHeadingEnd.size +
                 3 * kCrLf.size());
    appendLine(head, kHeader.view());
    head.append("{\\colortbl ;");
    for (const std::int32_t v : values) {
        const auto u = static_cast<std::uint32_t>(v);
        appendComponent(head, "\\red", static_cast<int>(u & 0xFF));
        appendComponent(head, "\\green", static_cast<int>((u >> 8) & 0xFF));
        appendComponent(head, "\\blue", static_cast<int>((u >> 16) & 0xFF));
        head.append(';');
    }
    head.append("\\red0\\green192\\blue0;}");
    head.append(kCrLf);
    head.append(kHeadingStart.view());
    appendRtfEscaped(head, fileName);
    head.append(kHeadingEnd.view());
    head.append(kCrLf);
    return head;
}

QByteArray renderParagraphLines(const LineList& lines) {
    return renderBytes(lines.toBytes(), {}, {}, 1);
}

const QByteArray& renderLogClosing() {
    static const QByteArray closing = [] {
        QByteArray out;
        appendLine(out, kClosing1.view());
        appendLine(out, kClosing2.view());
        return out;
    }();
    return closing;
}

QByteArray renderLogDocument(const LineList& lines, const ColorTexts& colors,
                             QByteArrayView fileName) {
    const QByteArray bytes = lines.toBytes();
    return renderLogDocument(bytes, colors, fileName, parallelPieces(bytes.size()));
}

QByteArray renderLogDocument(const LineList& lines, const ColorTexts& colors,
                             QByteArrayView fileName, int pieces) {
    return renderLogDocument(lines.toBytes(), colors, fileName, pieces);
}

QByteArray renderLogDocument(QByteArrayView lineListBytes, const ColorTexts& colors,
                             QByteArrayView fileName, int pieces) {
    return renderBytes(lineListBytes, renderLogHead(colors, fileName), renderLogClosing(), pieces);
}

RichDocument renderLogToDocument(QByteArrayView lineListBytes, const ColorTexts& colors,
                                 QByteArrayView fileName, int pieces) {
    return renderDocument(lineListBytes, renderLogHead(colors, fileName), pieces);
}

RichDocument renderLogToDocument(const MemoryStream& source, const ColorTexts& colors,
                                 const QString& selectedFileName) {
    const QByteArrayView bytes(source.bytes);
    return renderLogToDocument(bytes, colors, toCp1251(selectedFileName),
                               parallelPieces(bytes.size()));
}

void RenderLog(MemoryStream& source, const ColorTexts& colors, const QString& selectedFileName,
               MemoryStream& renderedRtf) {
    source.rewind();
    // Walked in place: no index of the lines is built for a text that is read only once.
    const QByteArray bytes = source.remaining();
    source.position = source.bytes.size();
    const QByteArray fileName = toCp1251(selectedFileName);
    renderedRtf.assign(renderLogDocument(bytes, colors, fileName, parallelPieces(bytes.size())));
}

bool colorTextsConvert(const ColorTexts& colors) {
    return std::all_of(colors.begin(), colors.end(),
                       [](const QByteArray& text) { return tryStrToInt(text).has_value(); });
}

QByteArray welcomeDocument() {
    static constexpr auto kLine2 = cp1251(
        u8R"({\colortbl ;\red104\green184\blue154;\red208\green65\blue223;\red70\green148\blue218;\red187\green89\blue73;\red43\green217\blue64;\red114\green93\blue167;\red255\green0\blue0;\red0\green0\blue255;})");
    static constexpr auto kLine3 =
        cp1251(u8R"(\viewkind4\uc1\pard\cf8\f0\fs20 Выберите файл для чтения.)");
    static constexpr auto kLine5 =
        cp1251(u8R"(\par \cf8 \f0 Пользуйтесь клавишей F2 для обновления текста.)");
    const std::array<QByteArrayView, 7> lines = {kHeader.view(),   kLine2.view(), kLine3.view(),
                                                 kClosing1.view(), kLine5.view(), kClosing1.view(),
                                                 kClosing2.view()};
    QByteArray out;
    out.reserve(512);
    for (const QByteArrayView line : lines) {
        appendLine(out, line);
    }
    return out;
}

}  // namespace brevolta
