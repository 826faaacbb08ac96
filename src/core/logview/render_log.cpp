#include "core/logview/render_log.h"

#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/base/parallel.h"
#include "core/base/str_to_int.h"
#include "core/logview/log_categories.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace brevolta {

namespace {

// A literal written in UTF-8 in this file and turned into its code page 1251 bytes by the
// compiler, so the documents hold the bytes the view expects and the source stays readable.
// Only ASCII and the Russian letters occur in our documents; anything else fails to compile.
template <std::size_t N>
struct Cp1251Literal {
    char bytes[N] = {};
    qsizetype size = 0;

    constexpr QByteArrayView view() const { return QByteArrayView(bytes, size); }
};

template <std::size_t N>
consteval Cp1251Literal<N> cp1251(const char8_t (&utf8)[N]) {
    Cp1251Literal<N> out;
    for (std::size_t i = 0; i + 1 < N;) {
        const unsigned lead = utf8[i];
        if (lead < 0x80) {
            out.bytes[out.size++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) != 0xC0 || i + 2 >= N) {
            throw "only two-byte UTF-8 sequences are expected";
        }
        const unsigned cp = ((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        unsigned byte = 0;
        if (cp >= 0x410 && cp <= 0x44F) {
            byte = cp - 0x410 + 0xC0;
        } else if (cp == 0x401) {
            byte = 0xA8;
        } else if (cp == 0x451) {
            byte = 0xB8;
        } else {
            throw "character outside the Russian alphabet";
        }
        out.bytes[out.size++] = static_cast<char>(byte);
        i += 2;
    }
    return out;
}

constexpr QByteArrayView kCrLf("\r\n", 2);

constexpr auto kHeader = cp1251(u8R"({\rtf1\ansi\ansicpg1251\deff0\deflang1049)");
constexpr auto kHeadingStart =
    cp1251(u8R"(\viewkind4\uc1\pard {\i\ul\cf9\f36\fs30\ Открыт для чтения файл: )");
constexpr auto kHeadingEnd = cp1251(u8R"( \par })");
constexpr auto kClosing1 = cp1251(u8R"(\par \cf0 \f0)");
constexpr auto kClosing2 = cp1251(u8R"(\par })");
constexpr auto kSuffix = cp1251(u8R"(\f1)");

static_assert(kHeader.size == 41);
static_assert(kHeadingStart.size == 65);
static_assert(kHeadingEnd.size == 7);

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

static_assert(kPrefixClan.size == 18 && kPrefixNone.size == 18);
static_assert(kPrefixAuto.size == 40);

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
    // Clean runs are copied whole.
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
    void line(QByteArrayView v) {
        put(v);
        put(kCrLf);
    }
    char* position() const { return p_; }

private:
    char* p_;
};

// The paragraph lines of one input line: the prefix, the text after the removed bytes and
// the suffix of every category it belongs to, in the test order, or the no-category line.
// size() and write() walk the same parts, so the space measured is the space written.
struct ParagraphLines {
    QByteArrayView line;
    CategoryMask mask;

    template <typename Part>
    void forEach(Part&& part) const {
        if (mask == 0) {
            part(kPrefixNone.view(), line);
            return;
        }
        // Lowest bit first is the test order.
        for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
            const CategoryStyle& style = kStyles[static_cast<std::size_t>(std::countr_zero(rest))];
            part(style.prefix, line.sliced(std::min(style.removed, line.size())));
        }
    }

    qsizetype size() const {
        // Markup is rare: count it in the whole line once, and only then per text.
        const bool clean = markupCount(line) == 0;
        qsizetype total = 0;
        forEach([&](QByteArrayView prefix, QByteArrayView text) {
            total += prefix.size() + text.size() + (clean ? 0 : markupCount(text)) + kSuffix.size +
                     kCrLf.size();
        });
        return total;
    }

    void write(DocumentWriter& out) const {
        forEach([&](QByteArrayView prefix, QByteArrayView text) {
            out.put(prefix);
            out.putEscaped(text);
            out.put(kSuffix.view());
            out.put(kCrLf);
        });
    }
};

void appendComponent(QByteArray& out, const char* name, int value) {
    out.append(name);
    out.append(QByteArray::number(value));
}

}  // namespace

void appendRtfEscaped(QByteArray& out, QByteArrayView text) {
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (needsEscape(text[i])) {
            out.append(text.sliced(runStart, i - runStart));
            out.append('\\');
            runStart = i;
        }
    }
    out.append(text.sliced(runStart));
}

namespace {

// The lines of a LineList in even pieces of its index, walked like LinePieces.
struct ListPieces {
    const LineList& lines;
    int pieces;

    int count() const { return pieces; }
    template <typename Visit>
    void forEachLine(int piece, Visit&& visit) const {
        const qsizetype n = lines.size();
        for (qsizetype i = pieceStart(n, piece, pieces); i < pieceStart(n, piece + 1, pieces);
             ++i) {
            visit(lines.at(i));
        }
    }
};

// Two passes over the pieces of the lines, on several threads for a large text: the first
// classifies every line and measures what it gives, the second writes each piece at its
// own offset of a buffer sized exactly once.
template <typename Pieces>
QByteArray renderPieces(const Pieces& source, const ColorTexts& colors, QByteArrayView fileName) {
    const QByteArray head = renderLogHead(colors, fileName);

    const int pieces = source.count();
    std::vector<std::vector<CategoryMask>> masks(static_cast<std::size_t>(pieces));
    std::vector<qsizetype> pieceSize(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int piece) {
        // Filled on the thread's own and handed over at the end: the vectors side by side
        // in masks share cache lines, and growing them there would stall every thread.
        std::vector<CategoryMask> pieceMasks;
        qsizetype total = 0;
        source.forEachLine(piece, [&](QByteArrayView line) {
            const CategoryMask mask = categorize(line);
            pieceMasks.push_back(mask);
            total += ParagraphLines{line, mask}.size();
        });
        masks[static_cast<std::size_t>(piece)] = std::move(pieceMasks);
        pieceSize[static_cast<std::size_t>(piece)] = total;
    });

    std::vector<qsizetype> offset(static_cast<std::size_t>(pieces) + 1, head.size());
    for (std::size_t i = 0; i < pieceSize.size(); ++i) {
        offset[i + 1] = offset[i] + pieceSize[i];
    }
    const qsizetype tail = renderLogClosing().size();
    QByteArray doc = largeBuffer(offset.back() + tail);

    DocumentWriter out(doc.data());
    out.put(head);
    runInParallel(pieces, [&](int piece) {
        const auto index = static_cast<std::size_t>(piece);
        DocumentWriter part(doc.data() + offset[index]);
        const CategoryMask* mask = masks[index].data();
        source.forEachLine(piece, [&](QByteArrayView line) {
            ParagraphLines{line, *mask++}.write(part);
        });
        Q_ASSERT(part.position() == doc.data() + offset[index + 1]);
    });
    DocumentWriter closing(doc.data() + offset.back());
    closing.put(renderLogClosing());
    Q_ASSERT(closing.position() == doc.data() + doc.size());
    return doc;
}

}  // namespace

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
    std::vector<CategoryMask> masks(static_cast<std::size_t>(lines.size()));
    qsizetype total = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        masks[static_cast<std::size_t>(i)] = categorize(lines.at(i));
        total += ParagraphLines{lines.at(i), masks[static_cast<std::size_t>(i)]}.size();
    }
    QByteArray out(total, Qt::Uninitialized);
    DocumentWriter writer(out.data());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ParagraphLines{lines.at(i), masks[static_cast<std::size_t>(i)]}.write(writer);
    }
    Q_ASSERT(writer.position() == out.data() + out.size());
    return out;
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
    return renderLogDocument(lines, colors, fileName, parallelPieces(lines.writtenSize()));
}

QByteArray renderLogDocument(const LineList& lines, const ColorTexts& colors,
                             QByteArrayView fileName, int pieces) {
    pieces =
        static_cast<int>(std::clamp<qsizetype>(pieces, 1, std::max<qsizetype>(lines.size(), 1)));
    return renderPieces(ListPieces{lines, pieces}, colors, fileName);
}

QByteArray renderLogDocument(QByteArrayView lineListBytes, const ColorTexts& colors,
                             QByteArrayView fileName, int pieces) {
    return renderPieces(LinePieces(lineListBytes, pieces), colors, fileName);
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
