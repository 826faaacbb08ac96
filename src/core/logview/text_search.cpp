#include "core/logview/text_search.h"

#include "core/base/cp1251.h"
#include "core/base/parallel.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace brevolta {

namespace {

// Every byte of code page 1251 to the byte of its lower-case letter; other bytes to
// themselves. Made from the code page itself, so every cased letter it holds is in.
struct CaseFold {
    std::array<std::uint8_t, 256> lower{};
    // How many bytes fold to each byte: 1 means only itself, the case cannot matter.
    std::array<int, 256> classSize{};

    CaseFold() {
        for (int b = 0; b < 256; ++b) {
            const QChar c = charFromCp1251(static_cast<char>(b));
            const QString folded = QString(c).toLower();
            const QByteArray back = toCp1251(folded);
            const bool held =
                folded.size() == 1 && back.size() == 1 && charFromCp1251(back[0]) == folded[0];
            lower[static_cast<std::size_t>(b)] =
                held ? static_cast<std::uint8_t>(back[0]) : static_cast<std::uint8_t>(b);
        }
        for (const std::uint8_t l : lower) {
            ++classSize[l];
        }
    }
};

const CaseFold& caseFold() {
    static const CaseFold fold;
    return fold;
}

// Finds where the pattern's bytes occur in the text, folding the text a block at a time
// into a buffer of its own when the case does not matter. Calls come with ascending
// positions, so each block is folded once.
class Occurrences {
public:
    Occurrences(QByteArrayView text, const SearchPattern& pattern)
        : text_(text.data()),
          size_(text.size()),
          needle_(pattern.needle().constData()),
          n_(pattern.length()),
          fold_(pattern.fold()) {}

    // The first occurrence that starts in [pos, end), or -1.
    qsizetype next(qsizetype pos, qsizetype end) {
        end = std::min(end, size_ - n_ + 1);
        if (!fold_) {
            if (pos >= end) {
                return -1;
            }
            return found(text_, pos, end - pos + n_ - 1, 0);
        }
        while (pos < end) {
            if (pos < blockStart_ || pos >= blockStart_ + blockStarts_) {
                load(pos);
            }
            const qsizetype starts = std::min(blockStart_ + blockStarts_, end) - pos;
            const qsizetype at =
                found(block_.data(), pos - blockStart_, starts + n_ - 1, blockStart_);
            if (at >= 0) {
                return at;
            }
            pos += starts;
        }
        return -1;
    }

private:
    static constexpr qsizetype kBlock = qsizetype{64} * 1024;

    qsizetype found(const char* base, qsizetype from, qsizetype bytes, qsizetype shift) const {
        const void* hit = memmem(base + from, static_cast<std::size_t>(bytes), needle_,
                                 static_cast<std::size_t>(n_));
        return hit ? static_cast<const char*>(hit) - base + shift : -1;
    }

    // The block of match starts [pos, pos + kBlock), and the bytes a match there reads.
    void load(qsizetype pos) {
        blockStart_ = pos;
        blockStarts_ = std::min(kBlock, size_ - n_ + 1 - pos);
        const qsizetype bytes = blockStarts_ + n_ - 1;
        block_.resize(static_cast<std::size_t>(bytes));
        const auto* in = reinterpret_cast<const std::uint8_t*>(text_ + pos);
        auto* out = reinterpret_cast<std::uint8_t*>(block_.data());
        for (qsizetype i = 0; i < bytes; ++i) {
            out[i] = fold_[in[i]];
        }
    }

    const char* text_;
    qsizetype size_;
    const char* needle_;
    qsizetype n_;
    const std::uint8_t* fold_;
    std::vector<char> block_;
    qsizetype blockStart_ = 0;
    qsizetype blockStarts_ = 0;
};

// The buffer the paragraphs' texts lie in, each from its paragraphStart on.
QByteArrayView textBuffer(const RichDocument& doc) {
    return QByteArrayView(doc.paragraphText(0).data() - doc.paragraphStart(0), textEnd(doc));
}

void addMatch(std::vector<qsizetype>& out, qsizetype at) {
    out.push_back(at);
}

void addMatch(MatchOffsets& out, qsizetype at) {
    out.add(at);
}

// Either list of matches: both take starts in ascending order.
template <class Out>
void scanRange(const RichDocument& doc, const SearchPattern& pattern, qsizetype from, qsizetype to,
               Out& out) {
    const qsizetype n = pattern.length();
    Occurrences occurrences(textBuffer(doc), pattern);
    qsizetype end = 0;
    qsizetype next = 0;  // where the paragraph after the current one starts
    auto enter = [&](qsizetype offset) {
        const ParagraphIndex::Place place = doc.placeAt(offset);
        end = place.start + place.length;
        next = place.next;
    };
    enter(from);
    qsizetype pos = from;
    while (pos < to) {
        const qsizetype at = occurrences.next(pos, to);
        if (at < 0) {
            break;
        }
        if (at >= next) {
            enter(at);
        }
        if (at + n > end) {
            // It runs out of its paragraph, as would every later start before the next one.
            pos = next;
            continue;
        }
        addMatch(out, at);
        pos = at + n;
    }
}

}  // namespace

qsizetype textOffset(const RichDocument& doc, DocPosition pos) {
    return doc.paragraphStart(pos.paragraph) + pos.offset;
}

DocPosition textPosition(const RichDocument& doc, qsizetype offset) {
    const ParagraphIndex::Place place = doc.placeAt(offset);
    return {place.paragraph, std::clamp<qsizetype>(offset - place.start, 0, place.length)};
}

qsizetype textEnd(const RichDocument& doc) {
    return doc.textEnd();
}

SearchPattern::SearchPattern(QStringView text, bool matchCase) {
    if (text.isEmpty()) {
        return;
    }
    QByteArray bytes = toCp1251(text);
    if (fromCp1251(bytes) != text) {
        return;
    }
    if (!matchCase) {
        const CaseFold& fold = caseFold();
        bool caseMatters = false;
        for (char& b : bytes) {
            const std::uint8_t l = fold.lower[static_cast<std::uint8_t>(b)];
            b = static_cast<char>(l);
            caseMatters = caseMatters || fold.classSize[l] > 1;
        }
        // Digits and marks alone: the bytes are found as they stand, without folding.
        fold_ = caseMatters ? fold.lower.data() : nullptr;
    }
    needle_ = std::move(bytes);
}

namespace {

void appendAll(std::vector<qsizetype>& out, std::vector<qsizetype>&& piece) {
    out.insert(out.end(), piece.begin(), piece.end());
}

void appendAll(MatchOffsets& out, MatchOffsets&& piece) {
    out.append(std::move(piece));
}

template <class Out>
void findMatchesInto(const RichDocument& document, const SearchPattern& pattern, qsizetype from,
                     qsizetype to, Out& out) {
    to = std::min(to, textEnd(document));
    if (!pattern.canMatch() || from >= to) {
        return;
    }
    const int pieces = parallelPieces(to - from);
    if (pieces <= 1) {
        scanRange(document, pattern, from, to, out);
        return;
    }
    auto cut = [&](int i) { return from + pieceStart(to - from, i, pieces); };
    std::vector<Out> found(static_cast<std::size_t>(pieces));
    runInParallel(pieces, [&](int i) {
        scanRange(document, pattern, cut(i), cut(i + 1), found[static_cast<std::size_t>(i)]);
    });
    for (int i = 0; i < pieces; ++i) {
        Out& piece = found[static_cast<std::size_t>(i)];
        // A match that ran over the cut hides those it overlaps; the piece's own search did
        // not know it, so it is searched again from that match's end.
        const qsizetype lastEnd = out.empty() ? from : out.back() + pattern.length();
        if (!piece.empty() && piece.front() < lastEnd) {
            piece.clear();
            scanRange(document, pattern, lastEnd, cut(i + 1), piece);
        }
        appendAll(out, std::move(piece));
    }
}

}  // namespace

void findMatches(const RichDocument& document, const SearchPattern& pattern, qsizetype from,
                 qsizetype to, std::vector<qsizetype>& out) {
    findMatchesInto(document, pattern, from, to, out);
}

void findMatches(const RichDocument& document, const SearchPattern& pattern, qsizetype from,
                 qsizetype to, MatchOffsets& out) {
    findMatchesInto(document, pattern, from, to, out);
}

qsizetype TextMatches::lowerBound(qsizetype offset) const {
    if (offset <= split_) {
        return head_.lowerBound(offset);
    }
    return head_.size() + tail_.lowerBound(offset);
}

qsizetype TextMatches::indexOf(qsizetype offset) const {
    const qsizetype i = lowerBound(offset);
    return i < count() && at(i) == offset ? i : -1;
}

TextSearch::TextSearch(const RichDocument& document, SearchPattern pattern,
                       qsizetype startParagraph)
    : pattern_(std::move(pattern)) {
    const qsizetype size = textEnd(document);
    const qsizetype last = document.paragraphCount() - 1;
    const qsizetype start = document.paragraphStart(std::clamp<qsizetype>(startParagraph, 0, last));
    matches_.length_ = pattern_.length();
    matches_.split_ = start;
    cursorA_ = start;
    endA_ = size;
    cursorB_ = 0;
    endB_ = start;
    openParagraphStart_ = document.paragraphStart(last);
    knownSize_ = size;
    if (!pattern_.canMatch()) {
        cursorA_ = endA_;
        cursorB_ = endB_;
    }
}

bool TextSearch::step(const RichDocument& document, qsizetype bytes) {
    const qsizetype size = textEnd(document);
    if (size < openParagraphStart_) {
        // Not a change at the end: search it all again, from its start.
        *this = TextSearch(document, std::move(pattern_), 0);
    } else if (size != knownSize_) {
        documentChanged(document, textPosition(document, openParagraphStart_).paragraph);
    }
    bytes = std::max<qsizetype>(bytes, 1);
    auto advance = [&](qsizetype& cursor, qsizetype end, MatchOffsets& list) {
        const qsizetype to = std::min(end, cursor + bytes);
        findMatches(document, pattern_, cursor, to, list);
        // The next step goes on after the last match, which may reach past `to`.
        cursor = list.empty() ? to : std::max(to, list.back() + pattern_.length());
    };
    if (cursorA_ < endA_) {
        advance(cursorA_, endA_, matches_.tail_);
    } else if (cursorB_ < endB_) {
        advance(cursorB_, endB_, matches_.head_);
    }
    return isComplete();
}

void TextSearch::documentChanged(const RichDocument& document, qsizetype firstChanged) {
    const qsizetype size = textEnd(document);
    const qsizetype last = document.paragraphCount() - 1;
    // The text before `keep` is as it was, and `keep` starts a paragraph. Text added to the
    // paragraph that was last may complete matches there, so that one is searched again too.
    const qsizetype keep = std::min(
        document.paragraphStart(std::clamp<qsizetype>(firstChanged, 0, last)), openParagraphStart_);
    if (pattern_.canMatch()) {
        auto dropFrom = [keep](MatchOffsets& list) { list.truncateFrom(keep); };
        if (keep < matches_.split_) {
            // The change reaches the paragraph the search started in: from `keep` on, all of
            // it counts as the rest of the way to the end.
            dropFrom(matches_.head_);
            matches_.tail_.clear();
            matches_.split_ = keep;
            cursorB_ = std::min(cursorB_, keep);
            endB_ = keep;
            cursorA_ = keep;
        } else if (cursorA_ > keep) {
            dropFrom(matches_.tail_);
            cursorA_ = keep;
        }
        endA_ = size;
    } else {
        cursorA_ = endA_ = size;
    }
    openParagraphStart_ = document.paragraphStart(last);
    knownSize_ = size;
}

bool TextSearch::searched(qsizetype from, qsizetype to) const {
    if (from >= to) {
        return true;
    }
    auto overlaps = [from, to](qsizetype a, qsizetype b) { return a < b && from < b && a < to; };
    return !overlaps(cursorA_, endA_) && !overlaps(cursorB_, endB_);
}

TextSearch::Lookup TextSearch::nextFrom(qsizetype offset, qsizetype& index) const {
    const qsizetype count = matches_.count();
    const qsizetype i = matches_.lowerBound(offset);
    if (i < count) {
        if (!searched(offset, matches_.at(i))) {
            return Lookup::NotYet;
        }
        index = i;
        return Lookup::Found;
    }
    if (!searched(offset, knownSize_)) {
        return Lookup::NotYet;
    }
    if (count == 0) {
        return isComplete() ? Lookup::NoMatch : Lookup::NotYet;
    }
    if (!searched(0, matches_.at(0))) {
        return Lookup::NotYet;
    }
    index = 0;
    return Lookup::Found;
}

TextSearch::Lookup TextSearch::previousFrom(qsizetype offset, qsizetype& index) const {
    const qsizetype count = matches_.count();
    const qsizetype i = matches_.lowerBound(offset) - 1;
    if (i >= 0) {
        if (!searched(matches_.at(i) + 1, offset)) {
            return Lookup::NotYet;
        }
        index = i;
        return Lookup::Found;
    }
    if (!searched(0, offset)) {
        return Lookup::NotYet;
    }
    if (count == 0) {
        return isComplete() ? Lookup::NoMatch : Lookup::NotYet;
    }
    if (!searched(matches_.at(count - 1) + 1, knownSize_)) {
        return Lookup::NotYet;
    }
    index = count - 1;
    return Lookup::Found;
}

}  // namespace brevolta
