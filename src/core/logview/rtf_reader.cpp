#include "core/logview/rtf_reader.h"

#include "core/platform/parallel.h"
#include "core/text/cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace brevolta {

namespace {

// Deeper nesting than this is not a document we wrote; refuse it rather than grow.
constexpr std::size_t kMaxDepth = 1000;

// The RTF default size, in half-points, until a document sets one.
constexpr std::uint16_t kDefaultHalfPoints = 24;
constexpr long long kMaxHalfPoints = 3276;

constexpr TextFormat defaultFormat() {
    TextFormat f;
    f.halfPoints = kDefaultHalfPoints;
    return f;
}

enum class Dest : std::uint8_t { Text, ColorTable, Skip };

struct Group {
    TextFormat format;
    Dest dest;
    std::uint8_t ucSkip;

    bool operator==(const Group&) const = default;
};

// Bytes that end a run of text.
constexpr std::array<bool, 256> makeSpecialTable() {
    std::array<bool, 256> t{};
    t['\\'] = true;
    t['{'] = true;
    t['}'] = true;
    t['\r'] = true;
    t['\n'] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = makeSpecialTable();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Non-zero when one of the eight bytes of v is zero.
inline std::uint64_t zeroByte(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}

// The end of the text run starting at s: the first special byte, or e. Eight bytes are
// tested at a time, as runs of text are most of a document.
const unsigned char* endOfText(const unsigned char* s, const unsigned char* const e) {
    while (e - s >= 8) {
        std::uint64_t w;
        std::memcpy(&w, s, sizeof w);
        if ((zeroByte(w ^ (kOnes * '\\')) | zeroByte(w ^ (kOnes * '{')) |
             zeroByte(w ^ (kOnes * '}')) | zeroByte(w ^ (kOnes * '\r')) |
             zeroByte(w ^ (kOnes * '\n'))) != 0) {
            for (int i = 0; i < 8; ++i) {
                if (kSpecial[s[i]]) {
                    return s + i;
                }
            }
        }
        s += 8;
    }
    while (s < e && !kSpecial[*s]) {
        ++s;
    }
    return s;
}

inline bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

inline int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isSkippedDestination(std::string_view w) {
    static constexpr std::array<std::string_view, 14> kWords = {
        "fonttbl", "stylesheet", "info",    "pict",   "object",  "fldinst", "filetbl",
        "header",  "headerl",    "headerr", "footer", "footerl", "footerr", "footnote"};
    return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

class Reader {
public:
    // Reads [begin, stop) of the document [.., end): a token that starts before stop is
    // read to its end, even past stop.
    Reader(const unsigned char* begin, const unsigned char* stop, const unsigned char* end,
           RichDocument& out)
        : p_(begin), stop_(stop), end_(end), out_(out) {}

    Reader(QByteArrayView bytes, RichDocument& out)
        : Reader(reinterpret_cast<const unsigned char*>(bytes.data()),
                 reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size(),
                 reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size(), out) {}

    // Reads from the document's start; false when it is not RTF we accept.
    bool run() {
        static constexpr std::string_view kMagic = "{\\rtf";
        if (static_cast<std::size_t>(end_ - p_) < kMagic.size() ||
            std::memcmp(p_, kMagic.data(), kMagic.size()) != 0) {
            return false;
        }
        stack_.reserve(16);
        stack_.push_back({defaultFormat(), Dest::Text, 1});
        ++p_;
        return resume();
    }

    // Reads on from the middle of a document, in the state another reader was left in.
    bool resumeFrom(const Reader& before) {
        stack_ = before.stack_;
        colors_ = before.colors_;
        red_ = before.red_;
        green_ = before.green_;
        blue_ = before.blue_;
        entryHasValue_ = before.entryHasValue_;
        pendingSkip_ = before.pendingSkip_;
        initialStack_ = stack_;
        initialPendingSkip_ = pendingSkip_;
        return resume();
    }

    // The outer group was closed: the document ends where this reader stopped.
    bool ended() const { return stack_.empty(); }
    // Stopped exactly at stop, with no token running over it.
    bool stoppedAtStop() const { return p_ == stop_; }

    // True when a reader resumed in this reader's state at stop reads on as this one would
    // have. The next piece starts with a paragraph prefix that sets the colour and the size
    // of the text that follows ("\cfN\fN\fsN\"), so the colour and the size of the group
    // in effect may differ; everything else must be the same.
    bool continuesInto(const Reader& next) const {
        if (stack_.size() != next.initialStack_.size() || pendingSkip_ != 0 ||
            next.initialPendingSkip_ != 0 || colors_ != next.colors_ || red_ != next.red_ ||
            green_ != next.green_ || blue_ != next.blue_ ||
            entryHasValue_ != next.entryHasValue_) {
            return false;
        }
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            Group mine = stack_[i];
            if (i + 1 == stack_.size()) {
                const TextFormat& theirs = next.initialStack_[i].format;
                mine.format.color = theirs.color;
                mine.format.autoColor = theirs.autoColor;
                mine.format.halfPoints = theirs.halfPoints;
            }
            if (!(mine == next.initialStack_[i])) {
                return false;
            }
        }
        return true;
    }

private:
    bool resume() {
        while (p_ < stop_) {
            const unsigned char c = *p_;
            if (!kSpecial[c]) {
                const unsigned char* const start = p_;
                p_ = endOfText(p_ + 1, end_);
                text(start, p_);
                continue;
            }
            switch (c) {
                case '{':
                    if (stack_.size() >= kMaxDepth) {
                        return false;
                    }
                    stack_.push_back(stack_.back());
                    pendingSkip_ = 0;
                    ++p_;
                    break;
                case '}':
                    stack_.pop_back();
                    pendingSkip_ = 0;
                    ++p_;
                    if (stack_.empty()) {
                        // The outer group is closed: the document ends here.
                        return true;
                    }
                    break;
                case '\\':
                    ++p_;
                    control();
                    break;
                default:  // CR and LF carry no meaning in RTF
                    ++p_;
                    break;
            }
        }
        // A document cut short keeps what it had.
        return true;
    }

private:
    Group& top() { return stack_.back(); }

    void text(const unsigned char* begin, const unsigned char* end) {
        if (pendingSkip_ > 0) {
            const auto skip = std::min<std::ptrdiff_t>(pendingSkip_, end - begin);
            begin += skip;
            pendingSkip_ -= static_cast<int>(skip);
        }
        if (begin == end) {
            return;
        }
        switch (top().dest) {
            case Dest::Text:
                out_.appendText(QByteArrayView(reinterpret_cast<const char*>(begin), end - begin),
                                top().format);
                break;
            case Dest::ColorTable:
                for (const unsigned char* q = begin; q < end; ++q) {
                    if (*q == ';') {
                        colors_.push_back(entryHasValue_ ? qRgb(red_, green_, blue_) : kAuto);
                        red_ = green_ = blue_ = 0;
                        entryHasValue_ = false;
                    }
                }
                break;
            case Dest::Skip:
                break;
        }
    }

    void textByte(char c) {
        const auto* b = reinterpret_cast<const unsigned char*>(&c);
        text(b, b + 1);
    }

    // p_ is just past the backslash.
    void control() {
        if (p_ == end_) {
            return;
        }
        const unsigned char c = *p_;
        if (!isLetter(c)) {
            controlSymbol(c);
            return;
        }
        const unsigned char* const wordStart = p_;
        do {
            ++p_;
        } while (p_ < end_ && isLetter(*p_));
        const std::string_view word(reinterpret_cast<const char*>(wordStart),
                                    static_cast<std::size_t>(p_ - wordStart));

        bool hasParam = false;
        long long param = 0;
        const bool negative = p_ < end_ && *p_ == '-' && p_ + 1 < end_ && isDigit(p_[1]);
        if (negative) {
            ++p_;
        }
        while (p_ < end_ && isDigit(*p_)) {
            hasParam = true;
            // Saturate: a long run of digits stays a big number, never overflows.
            param = std::min<long long>(param * 10 + (*p_ - '0'), 1LL << 40);
            ++p_;
        }
        if (negative) {
            param = -param;
        }

        if (p_ < end_ && *p_ == ' ') {
            ++p_;
        } else if (hasParam && word == "fs" && p_ < end_ && *p_ == '\\') {
            // Our paragraph prefixes end in "\fsN\" directly followed by the line's text:
            // that backslash closes the size word, and what follows is read as text.
            ++p_;
        }
        controlWord(word, hasParam, param);
    }

    void controlSymbol(unsigned char c) {
        ++p_;
        switch (c) {
            case '\\':
            case '{':
            case '}':
                textByte(static_cast<char>(c));
                break;
            case '\'': {
                if (end_ - p_ >= 2) {
                    const int hi = hexValue(p_[0]);
                    const int lo = hexValue(p_[1]);
                    if (hi >= 0 && lo >= 0) {
                        p_ += 2;
                        textByte(static_cast<char>(hi * 16 + lo));
                    }
                }
                break;
            }
            case '*':
                top().dest = Dest::Skip;
                break;
            case '~':
                textByte('\xA0');  // no-break space
                break;
            case '_':
                textByte('-');
                break;
            case '\r':
            case '\n':
                paragraph();
                break;
            default:
                break;
        }
    }

    void paragraph() {
        if (top().dest == Dest::Text) {
            out_.endParagraph(top().format);
        }
    }

    void controlWord(std::string_view w, bool hasParam, long long param) {
        if (w == "bin") {
            // Raw bytes follow; they are not markup.
            const auto n = std::clamp<long long>(hasParam ? param : 0, 0, end_ - p_);
            p_ += n;
            return;
        }
        Group& g = top();
        if (g.dest == Dest::Skip) {
            return;
        }
        if (g.dest == Dest::ColorTable) {
            const int v = static_cast<int>(std::clamp<long long>(param, 0, 255));
            if (w == "red") {
                red_ = v;
                entryHasValue_ = true;
            } else if (w == "green") {
                green_ = v;
                entryHasValue_ = true;
            } else if (w == "blue") {
                blue_ = v;
                entryHasValue_ = true;
            }
            return;
        }
        TextFormat& f = g.format;
        const bool on = !hasParam || param != 0;
        switch (w.front()) {
            case 'c':
                if (w == "cf") {
                    const long long index = hasParam ? param : 0;
                    if (index > 0 && index < static_cast<long long>(colors_.size()) &&
                        colors_[static_cast<std::size_t>(index)] != kAuto) {
                        f.color = colors_[static_cast<std::size_t>(index)];
                        f.autoColor = false;
                    } else {
                        f.color = 0;
                        f.autoColor = true;
                    }
                } else if (w == "colortbl") {
                    g.dest = Dest::ColorTable;
                    colors_.clear();
                    red_ = green_ = blue_ = 0;
                    entryHasValue_ = false;
                }
                break;
            case 'f':
                if (w == "fs") {
                    f.halfPoints = static_cast<std::uint16_t>(hasParam && param > 0
                                                                  ? std::min(param, kMaxHalfPoints)
                                                                  : kDefaultHalfPoints);
                } else if (w.size() > 1 && isSkippedDestination(w)) {
                    g.dest = Dest::Skip;
                }
                break;
            case 'i':
                if (w.size() == 1) {
                    f.italic = on;
                } else if (isSkippedDestination(w)) {
                    g.dest = Dest::Skip;
                }
                break;
            case 'l':
                if (w == "line") {
                    paragraph();
                }
                break;
            case 'p':
                if (w == "par") {
                    paragraph();
                } else if (w == "plain") {
                    f = defaultFormat();
                } else if (w == "pict") {
                    g.dest = Dest::Skip;
                }
                break;
            case 't':
                if (w == "tab") {
                    textByte('\t');
                }
                break;
            case 'u':
                if (w == "u") {
                    unicodeChar(hasParam ? param : 0);
                } else if (w == "uc") {
                    g.ucSkip = static_cast<std::uint8_t>(std::clamp<long long>(param, 0, 255));
                } else if (w == "ul") {
                    f.underline = on;
                } else if (w == "ulnone") {
                    f.underline = false;
                }
                break;
            default:
                if (isSkippedDestination(w)) {
                    g.dest = Dest::Skip;
                }
                break;
        }
    }

    void unicodeChar(long long value) {
        if (value < 0) {
            value += 65536;  // RTF writes code points above 32767 as negative numbers
        }
        char byte = '?';
        if (value >= 0 && value <= 0xFFFF) {
            const auto ch = static_cast<char16_t>(value);
            const QByteArray converted = toCp1251(QStringView(&ch, 1));
            if (converted.size() == 1) {
                byte = converted.front();
            }
        }
        const int skip = top().ucSkip;
        pendingSkip_ = 0;
        textByte(byte);
        // The ANSI stand-ins that follow are for readers without Unicode.
        pendingSkip_ = skip;
    }

    // Marks an empty colour-table entry: the automatic colour.
    static constexpr QRgb kAuto = 0x01000000;

    const unsigned char* p_;
    const unsigned char* const stop_;
    const unsigned char* const end_;
    RichDocument& out_;
    std::vector<Group> initialStack_;
    int initialPendingSkip_ = 0;
    std::vector<Group> stack_;
    std::vector<QRgb> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool entryHasValue_ = false;
    int pendingSkip_ = 0;
};

}  // namespace

namespace {

// Where a paragraph line of a rendered log starts its formatting: just after the "\par" of
// a line "\par\cfN\fN\fsN\...". A piece of the document may start there, as the prefix
// sets the colour and the size of everything up to the next such line. -1 when there is
// none at or after from.
qsizetype nextPieceStart(QByteArrayView bytes, qsizetype from) {
    static constexpr std::string_view kLineStart = "\r\n\\par\\cf";
    const std::string_view all(bytes.data(), static_cast<std::size_t>(bytes.size()));
    auto digitsThen = [&all](std::size_t at, std::string_view word) -> std::size_t {
        if (all.compare(at, word.size(), word) != 0) {
            return std::string_view::npos;
        }
        at += word.size();
        const std::size_t digits = at;
        while (at < all.size() && isDigit(static_cast<unsigned char>(all[at]))) {
            ++at;
        }
        return at > digits ? at : std::string_view::npos;
    };
    for (std::size_t at = static_cast<std::size_t>(from);;) {
        at = all.find(kLineStart, at);
        if (at == std::string_view::npos) {
            return -1;
        }
        const std::size_t cf = at + 6;
        std::size_t q = digitsThen(cf, "\\cf");
        if (q != std::string_view::npos) {
            q = digitsThen(q, "\\f");
        }
        if (q != std::string_view::npos) {
            q = digitsThen(q, "\\fs");
        }
        if (q != std::string_view::npos && q < all.size() && all[q] == '\\') {
            return static_cast<qsizetype>(cf);
        }
        at = cf;
    }
}

void readSerially(QByteArrayView bytes, RichDocument& out, bool& ok) {
    out.clear();
    // Text is at most the input; a paragraph line of ours is some 40 bytes or more.
    out.reserve(bytes.size(), bytes.size() / 40 + 8);
    Reader reader(bytes, out);
    ok = reader.run();
}

}  // namespace

bool readRtf(QByteArrayView bytes, RichDocument& out) {
    return readRtf(bytes, out, parallelPieces(bytes.size()));
}

bool readRtf(QByteArrayView bytes, RichDocument& out, int pieces) {
    bool ok = false;
    const qsizetype first = pieces > 1 ? nextPieceStart(bytes, 0) : -1;
    if (first < 0) {
        readSerially(bytes, out, ok);
        return ok;
    }

    // The head (header, colour table, heading) is read first; the rest is cut into pieces
    // at paragraph lines, read by several threads, each resumed in the state the head left.
    // A piece is kept only when the piece before it ended in the state it assumed;
    // anything else (a document not written by RenderLog, a token across a cut) is read
    // again in one pass.
    std::vector<qsizetype> cuts = {0, first};
    for (int i = 1; i < pieces; ++i) {
        const qsizetype at = std::max(pieceStart(bytes.size(), i, pieces), cuts.back() + 1);
        const qsizetype cut = at < bytes.size() ? nextPieceStart(bytes, at) : -1;
        if (cut > cuts.back()) {
            cuts.push_back(cut);
        }
    }
    cuts.push_back(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = data + bytes.size();
    const std::size_t count = cuts.size() - 1;

    // Each piece on cache lines of its own: the threads write their readers and documents
    // all the time, and sharing a line would make them wait on each other.
    struct alignas(64) Piece {
        RichDocument doc;
        std::optional<Reader> reader;
    };
    std::vector<Piece> piecesRead(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Reserved here, not on the worker threads: the memory then comes from the program's
        // own heap and goes back to the system when the piece is dropped.
        const qsizetype size = cuts[i + 1] - cuts[i];
        piecesRead[i].doc.reserve(size, size / 32 + 8);
        piecesRead[i].reader.emplace(data + cuts[i], data + cuts[i + 1], end, piecesRead[i].doc);
    }
    Reader& head = *piecesRead[0].reader;
    ok = head.run();
    if (!ok || head.ended() || !head.stoppedAtStop()) {
        readSerially(bytes, out, ok);
        return ok;
    }
    std::vector<char> results(count, 1);
    runInParallel(static_cast<int>(count) - 1, [&](int i) {
        Reader& reader = *piecesRead[static_cast<std::size_t>(i) + 1].reader;
        results[static_cast<std::size_t>(i) + 1] = reader.resumeFrom(head) ? 1 : 0;
    });

    std::size_t used = count;
    for (std::size_t i = 1; i < count; ++i) {
        const Reader& before = *piecesRead[i - 1].reader;
        if (before.ended()) {
            used = i;
            break;
        }
        if (!before.stoppedAtStop() || !before.continuesInto(*piecesRead[i].reader)) {
            readSerially(bytes, out, ok);
            return ok;
        }
    }
    for (std::size_t i = 1; i < used; ++i) {
        if (results[i] == 0) {
            // Nested too deep: not a document we accept, whatever the rest holds.
            out.clear();
            return false;
        }
    }

    // Sized exactly once: a vector grown by doubling would hold its old and new copies at
    // the peak of the load.
    qsizetype textBytes = 0;
    qsizetype paragraphs = 0;
    qsizetype runs = 0;
    for (std::size_t i = 0; i < used; ++i) {
        textBytes += piecesRead[i].doc.text().size();
        paragraphs += piecesRead[i].doc.paragraphCount();
        runs += piecesRead[i].doc.runCount();
    }
    out.clear();
    out.reserve(textBytes, paragraphs, runs);
    for (std::size_t i = 0; i < used; ++i) {
        // A piece that added nothing would only bring its empty default run along.
        RichDocument& doc = piecesRead[i].doc;
        if (doc.hasText() || i == 0) {
            out.append(doc);
        }
        // Each piece goes as soon as it is copied, so the pieces and the whole document
        // are never all in memory at once.
        doc = RichDocument();
    }
    return true;
}

void readPlainText(QByteArrayView bytes, RichDocument& out) {
    out.clear();
    // The text ends at its first NUL byte.
    if (bytes.isEmpty()) {
        return;
    }
    if (const void* nul = std::memchr(bytes.data(), 0, static_cast<std::size_t>(bytes.size()))) {
        bytes = bytes.first(static_cast<const char*>(nul) - bytes.data());
    }
    out.reserve(bytes.size(), bytes.size() / 40 + 8);
    const TextFormat format;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n') {
            ++q;
        }
        out.appendText(QByteArrayView(p, q - p), format);
        if (q == end) {
            break;
        }
        // CR LF is one line end; a CR alone and an LF alone are one each.
        p = q + ((*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1);
        if (p < end) {
            out.endParagraph(format);
        }
    }
}

void loadDocument(QByteArrayView bytes, RichDocument& out) {
    if (!readRtf(bytes, out)) {
        readPlainText(bytes, out);
    }
}

}  // namespace brevolta
