#include "core/logview/rtf_serial_reader.h"

#include "core/base/cp1251.h"
#include "core/logview/rtf_tokenizer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace brevolta::rtf {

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

// Out takes the text and the paragraph ends: appendText(bytes, format) and
// endParagraph(format), as RichDocument has them. Without kLineWords every control word goes
// through the general tokenizer: the reading that the shortcut for a rendered log's
// paragraph lines must always agree with.
template <typename Out, bool kLineWords>
class Reader {
public:
    // Reads the stretch into out, resuming in state; run() starts afresh instead.
    Reader(const Stretch& stretch, Out& out, ReaderState&& state)
        : p_(stretch.begin),
          stop_(stretch.stop),
          end_(stretch.end),
          out_(out),
          state_(std::move(state)) {}

    // Reads from the document's start; false when it is not RTF we accept.
    bool run() {
        static constexpr std::string_view kMagic = "{\\rtf";
        state_ = ReaderState();
        if (static_cast<std::size_t>(end_ - p_) < kMagic.size() ||
            std::memcmp(p_, kMagic.data(), kMagic.size()) != 0) {
            return false;
        }
        state_.stack.reserve(16);
        state_.stack.push_back({defaultFormat(), Dest::Text, 1});
        ++p_;
        return resume();
    }

    // Reads on from the middle of a document, in the state it was made with.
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
                    if (state_.stack.size() >= kMaxDepth) {
                        return false;
                    }
                    state_.stack.push_back(state_.stack.back());
                    state_.pendingSkip = 0;
                    state_.afterHighSurrogate = false;
                    ++p_;
                    break;
                case '}':
                    state_.stack.pop_back();
                    state_.pendingSkip = 0;
                    state_.afterHighSurrogate = false;
                    ++p_;
                    if (state_.stack.empty()) {
                        // The outer group is closed: the document ends here.
                        return true;
                    }
                    break;
                case '\\':
                    if constexpr (kLineWords) {
                        if (top().dest == Dest::Text && paragraphLinePrefix()) {
                            break;
                        }
                    }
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

    Stop stop(bool accepted) { return {accepted, state_.stack.empty(), p_ == stop_}; }

    ReaderState& state() { return state_; }

private:
    Group& top() { return state_.stack.back(); }

    void text(const unsigned char* begin, const unsigned char* end) {
        if (state_.pendingSkip > 0) {
            const auto skip = std::min<std::ptrdiff_t>(state_.pendingSkip, end - begin);
            begin += skip;
            state_.pendingSkip -= static_cast<int>(skip);
        }
        if (begin == end) {
            return;
        }
        state_.afterHighSurrogate = false;
        switch (top().dest) {
            case Dest::Text:
                out_.appendText(QByteArrayView(reinterpret_cast<const char*>(begin), end - begin),
                                top().format);
                break;
            case Dest::ColorTable:
                for (const unsigned char* q = begin; q < end; ++q) {
                    if (*q == ';') {
                        state_.colors.push_back(state_.entryHasValue
                                                    ? qRgb(state_.red, state_.green, state_.blue)
                                                    : kAuto);
                        state_.red = state_.green = state_.blue = 0;
                        state_.entryHasValue = false;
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
        if constexpr (kLineWords) {
            if (top().dest == Dest::Text && lineWord()) {
                return;
            }
        }
        const ControlWord token = readControlWord(p_, end_);
        controlWord(token.word, token.hasParam, token.param);
    }

    // The prefix of a rendered log's paragraph line, "\\par\\cfN\\fN\\fsN\\" with numbers of
    // one to three digits, in text: read in one step with the effect of its four words, and
    // p_ left on the line's text. p_ is on the backslash; false leaves everything as it was,
    // also where the words run over stop, where the reading in pieces cuts the document.
    bool paragraphLinePrefix() {
        const unsigned char* p = p_;
        if (end_ - p < 32 || std::memcmp(p, "\\par\\cf", 7) != 0) {
            return false;
        }
        p += 7;
        // One to three digits, then the backslash of the next word.
        auto number = [&p](long long& value) {
            value = 0;
            const unsigned char* const first = p;
            while (isDigit(*p) && p - first < 3) {
                value = value * 10 + (*p - '0');
                ++p;
            }
            return p > first && *p == '\\';
        };
        long long color = 0;
        long long font = 0;
        long long size = 0;
        if (!number(color) || p[1] != 'f' || !isDigit(p[2])) {
            return false;
        }
        p += 2;
        if (!number(font) || p[1] != 'f' || p[2] != 's' || !isDigit(p[3])) {
            return false;
        }
        // A word that starts before stop is this reader's, one that starts at it is not: the
        // four are read at once only when the last starts before stop.
        if (p >= stop_) {
            return false;
        }
        p += 3;
        if (!number(size)) {
            return false;
        }
        // "\\par", then the colour, the font (the view draws every text in its own) and the
        // size, whose backslash closes it: what follows is the line's text.
        state_.afterHighSurrogate = false;
        paragraph();
        setColor(top().format, true, color);
        setSize(top().format, true, size);
        p_ = p + 1;
        return true;
    }

    // The words every paragraph line of a rendered log is made of, "\par", "\cfN", "\fN" and
    // "\fsN" with a plain number, in text: read here in a few steps, with the effect
    // readControlWord and controlWord give them. Anything else, or anything near the end, is
    // left to those. p_ is on the word's first letter.
    bool lineWord() {
        const unsigned char* p = p_;
        if (end_ - p < 16) {
            return false;
        }
        // The number from q on, at most nine digits; false when there is none or it is longer.
        auto number = [](const unsigned char*& q, long long& value) {
            const unsigned char* const first = q;
            value = 0;
            while (isDigit(*q) && q - first < 9) {
                value = value * 10 + (*q - '0');
                ++q;
            }
            return q > first && !isDigit(*q);
        };
        long long value = 0;
        switch (p[0]) {
            case 'p':
                if (p[1] != 'a' || p[2] != 'r' || isLetter(p[3]) || isDigit(p[3]) || p[3] == '-') {
                    return false;
                }
                p += 3;
                state_.afterHighSurrogate = false;
                paragraph();
                break;
            case 'c':
                if (p[1] != 'f' || !isDigit(p[2])) {
                    return false;
                }
                p += 2;
                if (!number(p, value)) {
                    return false;
                }
                state_.afterHighSurrogate = false;
                setColor(top().format, true, value);
                break;
            case 'f':
                if (p[1] == 's' && isDigit(p[2])) {
                    p += 2;
                    if (!number(p, value)) {
                        return false;
                    }
                    state_.afterHighSurrogate = false;
                    setSize(top().format, true, value);
                    // The backslash after "\fsN" closes the word, as a blank does.
                    if (*p == '\\') {
                        p_ = p + 1;
                        return true;
                    }
                    break;
                }
                if (!isDigit(p[1])) {
                    return false;
                }
                ++p;
                if (!number(p, value)) {
                    return false;
                }
                // A font index: the view draws every text in its own font.
                state_.afterHighSurrogate = false;
                break;
            default:
                return false;
        }
        if (*p == ' ') {
            ++p;
        }
        p_ = p;
        return true;
    }

    void setColor(TextFormat& f, bool hasParam, long long param) {
        const long long index = hasParam ? param : 0;
        if (index > 0 && index < static_cast<long long>(state_.colors.size()) &&
            state_.colors[static_cast<std::size_t>(index)] != kAuto) {
            f.color = state_.colors[static_cast<std::size_t>(index)];
            f.autoColor = false;
        } else {
            f.color = 0;
            f.autoColor = true;
        }
    }

    static void setSize(TextFormat& f, bool hasParam, long long param) {
        f.halfPoints = static_cast<std::uint16_t>(
            hasParam && param > 0 ? std::min(param, kMaxHalfPoints) : kDefaultHalfPoints);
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
        if (w != "u") {
            state_.afterHighSurrogate = false;
        }
        Group& g = top();
        if (g.dest == Dest::Skip) {
            return;
        }
        if (g.dest == Dest::ColorTable) {
            const int v = static_cast<int>(std::clamp<long long>(param, 0, 255));
            if (w == "red") {
                state_.red = v;
                state_.entryHasValue = true;
            } else if (w == "green") {
                state_.green = v;
                state_.entryHasValue = true;
            } else if (w == "blue") {
                state_.blue = v;
                state_.entryHasValue = true;
            }
            return;
        }
        TextFormat& f = g.format;
        const bool on = !hasParam || param != 0;
        switch (w.front()) {
            case 'c':
                if (w == "cf") {
                    setColor(f, hasParam, param);
                } else if (w == "colortbl") {
                    g.dest = Dest::ColorTable;
                    state_.colors.clear();
                    state_.red = state_.green = state_.blue = 0;
                    state_.entryHasValue = false;
                }
                break;
            case 'f':
                if (w == "fs") {
                    setSize(f, hasParam, param);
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

    // N is a UTF-16 unit, written as a signed 16-bit number: units above 32767 come
    // negative, and a character outside the basic plane comes as its two surrogates. Such a
    // character is not in the code page: the pair gives one '?', as a lone surrogate does.
    void unicodeChar(long long value) {
        if (value < 0) {
            value += 65536;
        }
        const bool pairEnd = state_.afterHighSurrogate;
        state_.afterHighSurrogate = false;
        char byte = '?';
        bool shown = true;
        if (value >= 0 && value <= 0xFFFF) {
            const auto unit = static_cast<char16_t>(value);
            if (QChar::isHighSurrogate(unit)) {
                state_.afterHighSurrogate = true;
            } else if (QChar::isLowSurrogate(unit)) {
                shown = !pairEnd;
            } else {
                const QByteArray converted = toCp1251(QStringView(&unit, 1));
                if (converted.size() == 1) {
                    byte = converted.front();
                }
            }
        }
        const int skip = top().ucSkip;
        state_.pendingSkip = 0;
        if (shown) {
            const bool high = state_.afterHighSurrogate;
            textByte(byte);
            state_.afterHighSurrogate = high;
        }
        // The ANSI stand-ins that follow are for readers without Unicode.
        state_.pendingSkip = skip;
    }

    // Marks an empty colour-table entry: the automatic colour.
    static constexpr QRgb kAuto = 0x01000000;

    const unsigned char* p_;
    const unsigned char* const stop_;
    const unsigned char* const end_;
    Out& out_;
    ReaderState state_;
};

template <typename Out, bool kLineWords = true>
Stop readStretch(const Stretch& stretch, Out& out, ReaderState& state, bool fromStart) {
    Reader<Out, kLineWords> reader(stretch, out, std::move(state));
    const bool accepted = fromStart ? reader.run() : reader.resume();
    const Stop stop = reader.stop(accepted);
    state = std::move(reader.state());
    return stop;
}

template <bool kLineWords>
bool readWhole(QByteArrayView bytes, RichDocument& out) {
    out.clear();
    // Text is at most the input.
    out.reserveText(bytes.size());
    ReaderState state;
    const bool ok =
        readStretch<RichDocument, kLineWords>(Stretch::whole(bytes), out, state, true).accepted;
    out.squeeze();
    return ok;
}

}  // namespace

bool continues(const ReaderState& end, const ReaderState& next) {
    if (end.stack.size() != next.stack.size() || end.pendingSkip != 0 || next.pendingSkip != 0 ||
        end.afterHighSurrogate != next.afterHighSurrogate || end.colors != next.colors ||
        end.red != next.red || end.green != next.green || end.blue != next.blue ||
        end.entryHasValue != next.entryHasValue) {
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

Stop readFromStart(const Stretch& stretch, RichDocument& out, ReaderState& state) {
    return readStretch(stretch, out, state, true);
}

Stop readFromStart(const Stretch& stretch, PieceOut& out, ReaderState& state) {
    return readStretch(stretch, out, state, true);
}

Stop readOn(const Stretch& stretch, RichDocument& out, ReaderState& state) {
    return readStretch(stretch, out, state, false);
}

Stop readOn(const Stretch& stretch, PieceOut& out, ReaderState& state) {
    return readStretch(stretch, out, state, false);
}

bool readRtfSerially(QByteArrayView bytes, RichDocument& out) {
    return readWhole<true>(bytes, out);
}

bool readRtfWordByWord(QByteArrayView bytes, RichDocument& out) {
    return readWhole<false>(bytes, out);
}

}  // namespace brevolta::rtf
