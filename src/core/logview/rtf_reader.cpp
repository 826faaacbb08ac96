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

// What a reader carries from one byte to the next, besides the document it writes.
struct ReaderState {
    std::vector<Group> stack;
    std::vector<QRgb> colors;
    int red = 0, green = 0, blue = 0;
    bool entryHasValue = false;
    int pendingSkip = 0;
};

// True when a reader resumed in state next at the start of a piece reads on as the reader
// that ended the piece before in state end would have. A piece starts with a paragraph
// prefix that sets the colour and the size of the text that follows ("\cfN\fN\fsN\"), so
// the colour and the size of the group in effect may differ; everything else must match.
bool continues(const ReaderState& end, const ReaderState& next) {
    if (end.stack.size() != next.stack.size() || end.pendingSkip != 0 || next.pendingSkip != 0 ||
        end.colors != next.colors || end.red != next.red || end.green != next.green ||
        end.blue != next.blue || end.entryHasValue != next.entryHasValue) {
        return false;
    }
    for (std::size_t i = 0; i < end.stack.size(); ++i) {
        Group mine = end.stack[i];
        if (i + 1 == end.stack.size()) {
            const TextFormat& theirs = next.stack[i].format;
            mine.format.color = theirs.color;
            mine.format.autoColor = theirs.autoColor;
            mine.format.halfPoints = theirs.halfPoints;
        }
        if (!(mine == next.stack[i])) {
            return false;
        }
    }
    return true;
}

// Out takes the text and the paragraph ends: appendText(bytes, format) and
// endParagraph(format), as RichDocument has them.
template <typename Out>
class Reader {
public:
    // Reads [begin, stop) of the document [.., end): a token that starts before stop is
    // read to its end, even past stop.
    Reader(const unsigned char* begin, const unsigned char* stop, const unsigned char* end,
           Out& out)
        : p_(begin), stop_(stop), end_(end), out_(out) {}

    Reader(QByteArrayView bytes, Out& out)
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
    bool resumeFrom(const ReaderState& state) {
        stack_ = state.stack;
        colors_ = state.colors;
        red_ = state.red;
        green_ = state.green;
        blue_ = state.blue;
        entryHasValue_ = state.entryHasValue;
        pendingSkip_ = state.pendingSkip;
        return resume();
    }

    ReaderState state() const {
        return {stack_, colors_, red_, green_, blue_, entryHasValue_, pendingSkip_};
    }
    // The outer group was closed: the document ends where this reader stopped.
    bool ended() const { return stack_.empty(); }
    // Stopped exactly at stop, with no token running over it.
    bool stoppedAtStop() const { return p_ == stop_; }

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
    Out& out_;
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
    Reader<RichDocument> reader(bytes, out);
    ok = reader.run();
}

// The first pass over a piece: what it adds to the document, counted, not stored. The
// runs are counted as a fresh document would hold them (see RichDocument::addRun): only
// the last two runs matter to the next one.
struct CountingOut {
    struct RunEnd {
        qsizetype start = 0;
        TextFormat format;
    };

    qsizetype textBytes = 0;
    qsizetype paragraphs = 0;  // the ends; the document's first paragraph is not counted
    qsizetype runs = 1;        // a fresh document's default run
    // The most runs held at once: a run added and then merged away takes a place meanwhile.
    qsizetype mostRuns = 1;
    bool anything = false;
    RunEnd last;
    RunEnd previous;
    FormatTable formats;

    void appendText(QByteArrayView text, const TextFormat& format) {
        if (text.isEmpty()) {
            return;
        }
        addRun(format);
        textBytes += text.size();
    }
    void endParagraph(const TextFormat& format) {
        addRun(format);
        ++paragraphs;
    }

private:
    void addRun(const TextFormat& format) {
        anything = true;
        if (last.format == format) {
            return;
        }
        formats.intern(format);
        if (last.start == textBytes) {
            last.format = format;
            if (runs > 1 && previous.format == format) {
                // A replaced run ends up like the one before it: they merge. The next run
                // starts further on, so the run before that one is never asked for.
                last = previous;
                --runs;
            }
            return;
        }
        previous = last;
        last = {textBytes, format};
        ++runs;
        mostRuns = std::max(mostRuns, runs);
    }
};

// The second pass over a piece: its text, paragraph starts and runs written straight into
// the document's buffers at the offsets the first pass gave. The runs are those of a
// fresh document, in the document's format indexes; joining them to the runs before is
// left to the caller.
struct WritingOut {
    // The piece's parts of the document's buffers, and how much of each the first pass
    // measured. Nothing is ever written past them: a piece that would (which only a fault
    // in the measuring could cause) stops writing and is reported as spoiled.
    struct Place {
        char* text;
        qsizetype textStart;  // where the piece's text starts in the document
        qsizetype textBytes;
        qsizetype* paragraphStarts;
        qsizetype paragraphs;
        RichDocument::Run* runs;
        qsizetype runSlots;
    };

    Place place;
    const FormatTable* formats;
    qsizetype textBytes = 0;
    qsizetype paragraphs = 0;
    qsizetype runCount = 0;
    bool spoiled = false;

    WritingOut(const Place& where, const FormatTable& table)
        : place(where), formats(&table) {
        if (place.runSlots < 1) {
            spoiled = true;
            return;
        }
        place.runs[runCount++] = {place.textStart, 0};
    }

    void appendText(QByteArrayView bytes, const TextFormat& format) {
        if (bytes.isEmpty() || spoiled) {
            return;
        }
        if (bytes.size() > place.textBytes - textBytes) {
            spoiled = true;
            return;
        }
        addRun(format);
        std::memcpy(place.text + place.textStart + textBytes, bytes.data(),
                    static_cast<std::size_t>(bytes.size()));
        textBytes += bytes.size();
    }
    void endParagraph(const TextFormat& format) {
        if (spoiled) {
            return;
        }
        if (paragraphs == place.paragraphs) {
            spoiled = true;
            return;
        }
        addRun(format);
        place.paragraphStarts[paragraphs++] = place.textStart + textBytes;
    }

private:
    std::uint32_t indexOf(const TextFormat& format) {
        if ((*formats)[lastIndex_] == format) {
            return lastIndex_;
        }
        const std::optional<std::uint32_t> index = formats->find(format);
        if (!index) {
            spoiled = true;
            return lastIndex_;
        }
        lastIndex_ = *index;
        return lastIndex_;
    }

    void addRun(const TextFormat& format) {
        const std::uint32_t index = indexOf(format);
        const qsizetype start = place.textStart + textBytes;
        RichDocument::Run* runs = place.runs;
        RichDocument::Run& last = runs[runCount - 1];
        if (last.format == index) {
            return;
        }
        if (last.start == start) {
            last.format = index;
            if (runCount > 1 && runs[runCount - 2].format == index) {
                --runCount;
            }
            return;
        }
        if (runCount == place.runSlots) {
            spoiled = true;
            return;
        }
        runs[runCount++] = {start, index};
    }

    std::uint32_t lastIndex_ = 0;
};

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
    // at paragraph lines, each read by its own thread, resumed in the state the head left.
    // A piece is kept only when the piece before it ended in the state it assumed;
    // anything else (a document not written by RenderLog, a token across a cut) is read
    // again in one pass. The first pass only measures each piece, the second writes it
    // straight into the document, sized exactly: no piece is ever copied or held twice.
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

    // Each piece on cache lines of its own: the threads write their readers all the time,
    // and sharing a line would make them wait on each other.
    struct alignas(64) Measured {
        CountingOut out;
        std::optional<Reader<CountingOut>> reader;
        ReaderState end;
        bool ok = true;
    };
    std::vector<Measured> measured(count);
    for (std::size_t i = 0; i < count; ++i) {
        measured[i].reader.emplace(data + cuts[i], data + cuts[i + 1], end, measured[i].out);
    }
    Reader<CountingOut>& head = *measured[0].reader;
    if (!head.run() || head.ended() || !head.stoppedAtStop()) {
        readSerially(bytes, out, ok);
        return ok;
    }
    const ReaderState headEnd = head.state();
    measured[0].end = headEnd;
    runInParallel(static_cast<int>(count) - 1, [&](int i) {
        Measured& m = measured[static_cast<std::size_t>(i) + 1];
        m.ok = m.reader->resumeFrom(headEnd);
        m.end = m.reader->state();
    });

    std::size_t used = count;
    for (std::size_t i = 1; i < count; ++i) {
        const Measured& before = measured[i - 1];
        if (before.reader->ended()) {
            used = i;
            break;
        }
        if (!before.reader->stoppedAtStop() || !continues(before.end, headEnd)) {
            readSerially(bytes, out, ok);
            return ok;
        }
    }
    for (std::size_t i = 1; i < used; ++i) {
        if (!measured[i].ok) {
            // Nested too deep: not a document we accept, whatever the rest holds.
            out.clear();
            return false;
        }
    }

    // The document's formats: the default one first, as in every document, then those of
    // the pieces in order. Offsets of every piece in the text, paragraphs and runs.
    FormatTable formats;
    std::vector<qsizetype> textAt(used + 1, 0);
    std::vector<qsizetype> paragraphAt(used + 1, 1);
    std::vector<qsizetype> runAt(used + 1, 0);
    for (std::size_t i = 0; i < used; ++i) {
        const CountingOut& c = measured[i].out;
        for (const TextFormat& f : c.formats.list()) {
            formats.intern(f);
        }
        textAt[i + 1] = textAt[i] + c.textBytes;
        paragraphAt[i + 1] = paragraphAt[i] + c.paragraphs;
        runAt[i + 1] = runAt[i] + c.mostRuns;
    }
    QByteArray text = largeBuffer(textAt[used]);
    RichDocument::ParagraphStarts paragraphStarts(static_cast<std::size_t>(paragraphAt[used]));
    if (!paragraphStarts.empty()) {
        paragraphStarts.front() = 0;  // the first paragraph; the pieces write the others
    }
    RichDocument::Runs runs(static_cast<std::size_t>(runAt[used]));
    std::vector<qsizetype> runsWritten(used);
    std::vector<char> spoiled(used, 0);
    runInParallel(static_cast<int>(used), [&](int piece) {
        const auto i = static_cast<std::size_t>(piece);
        const WritingOut::Place place = {
            text.data(),
            textAt[i],
            textAt[i + 1] - textAt[i],
            paragraphStarts.data() + paragraphAt[i],
            paragraphAt[i + 1] - paragraphAt[i],
            runs.data() + runAt[i],
            runAt[i + 1] - runAt[i],
        };
        WritingOut writer(place, formats);
        Reader<WritingOut> reader(data + cuts[i], data + cuts[i + 1], end, writer);
        if (i == 0) {
            reader.run();
        } else {
            reader.resumeFrom(headEnd);
        }
        runsWritten[i] = writer.runCount;
        // The second pass must write exactly what the first measured.
        spoiled[i] = writer.spoiled || writer.textBytes != place.textBytes ||
                             writer.paragraphs != place.paragraphs ||
                             writer.runCount != measured[i].out.runs
                         ? 1
                         : 0;
    });
    if (std::find(spoiled.begin(), spoiled.end(), 1) != spoiled.end()) {
        Q_ASSERT(!"a piece of the document was measured wrong");
        readSerially(bytes, out, ok);
        return ok;
    }

    // Each piece's runs are those of a fresh document; joined here as one document would
    // have added them: a run like the one before merges, one at the same place replaces it.
    std::size_t kept = static_cast<std::size_t>(runsWritten[0]) - 1;
    for (std::size_t i = 1; i < used; ++i) {
        if (!measured[i].out.anything) {
            continue;
        }
        const auto from = static_cast<std::size_t>(runAt[i]);
        for (std::size_t r = from; r < from + static_cast<std::size_t>(runsWritten[i]); ++r) {
            const RichDocument::Run run = runs[r];
            RichDocument::Run& last = runs[kept];
            if (last.format == run.format) {
                continue;
            }
            if (last.start == run.start) {
                last.format = run.format;
                if (kept > 0 && runs[kept - 1].format == run.format) {
                    --kept;
                }
                continue;
            }
            runs[++kept] = run;
        }
    }
    runs.resize(kept + 1);
    out.adopt(std::move(text), std::move(paragraphStarts), std::move(runs), std::move(formats));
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
