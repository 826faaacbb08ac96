/*
 * Builds, joins, cuts back and queries the layout and formats of a text whose bytes are held
 * elsewhere. Start formats are kept per paragraph, and changes inside a paragraph are kept as runs
 * at text positions, so a lookup tries the runs first and falls back on the start format. append
 * and truncate must keep the index, both format columns, the long list and the totals in step, and
 * then settle waiting_, which decides whether a stored start format or current_ counts.
 */
#include "core/logview/document_shape.h"

#include <algorithm>
#include <array>

namespace brevolta {

void DocumentShape::clear() {
    paragraphs_.clear();
    formats_ = FormatTable();
    startFormats_.clear();
    // The one paragraph left needs its entry too; with waiting_ at 0, its format is read from
    // current_.
    startFormats_.push(0);
    innerRuns_.clear();
    longParagraphs_.clear();
    end_ = 0;
    textSize_ = 0;
    current_ = 0;
    lastTextFormat_ = 0;
    waiting_ = 0;
    touched_ = false;
}

void DocumentShape::reserveToAppend(const std::vector<DocumentShape>& others) {
    ParagraphIndex::Sizes index;
    qsizetype paragraphs = paragraphCount();
    std::size_t inner = innerRuns_.size();
    std::size_t longOnes = longParagraphs_.size();
    for (const DocumentShape& other : others) {
        const ParagraphIndex::Sizes s = other.paragraphs_.sizes();
        index.lengthBytes += s.lengthBytes + 4;
        index.blocks += s.blocks;
        index.gaps += s.gaps + 1;
        paragraphs += other.paragraphCount();
        // The spare entry is for the join: endWait may add a run where other's text meets the open
        // paragraph, and the joined paragraph may become a long one.
        inner += other.innerRuns_.size() + 1;
        longOnes += other.longParagraphs_.size() + 1;
    }
    paragraphs_.reserveMore(index);
    startFormats_.reserve(paragraphs);
    innerRuns_.reserve(inner);
    longParagraphs_.reserve(longOnes);
}

void DocumentShape::squeeze() {
    paragraphs_.squeeze();
    startFormats_.squeeze();
    innerRuns_.squeeze();
    longParagraphs_.shrink_to_fit();
}

void DocumentShape::truncate(qsizetype paragraphs, qsizetype end) {
    Q_ASSERT(paragraphs >= 1 && paragraphs <= paragraphCount());
    Q_ASSERT(end >= paragraphStart(paragraphs - 1) && end <= end_);
    // The text cut away: the rest of the open paragraph, and the paragraphs after it.
    qsizetype removed = end_ - paragraphs_.lastStart();
    for (qsizetype p = paragraphs - 1; p + 1 < paragraphCount(); ++p) {
        removed += paragraphs_.closedLength(p);
    }
    removed -= end - paragraphStart(paragraphs - 1);
    paragraphs_.truncate(paragraphs);
    startFormats_.resize(paragraphs);
    // Keeps the runs that start before end; one starting at end has no text left to cover.
    innerRuns_.resize(end > 0 ? innerRuns_.firstAfter(end - 1) : 0);
    // Paragraph paragraphs - 1 is open again, so it leaves the list too; endParagraph tests its
    // length anew.
    while (!longParagraphs_.empty() && longParagraphs_.back() >= paragraphs - 1) {
        longParagraphs_.pop_back();
    }
    textSize_ -= removed;
    end_ = end;
    // In effect: the format of the last byte, where there is one.
    current_ = 0;
    // Empty paragraphs are passed over to find the last byte. A paragraph with text lies before
    // the old waiting_, so its stored start format is read although current_ is 0 for now.
    for (qsizetype p = paragraphs - 1; p >= 0; --p) {
        const qsizetype length =
            p == paragraphs - 1 ? end_ - paragraphs_.lastStart() : paragraphs_.closedLength(p);
        if (length > 0) {
            current_ = formatIndexAt(p, length - 1);
            break;
        }
    }
    lastTextFormat_ = current_;
    // The paragraphs at the end with no text after their start wait for what comes again.
    waiting_ = firstWaiting();
}

// With paragraph starts 0, 40, 40 and the text ending at 40, the result is 1: the last two are
// empty and start at the end.
qsizetype DocumentShape::firstWaiting() const {
    qsizetype first = paragraphCount();
    if (paragraphs_.lastStart() != end_) {
        return first;
    }
    --first;
    while (first > 0 && paragraphs_.closedLength(first - 1) == 0 &&
           paragraphs_.start(first - 1) == end_) {
        --first;
    }
    return first;
}

void DocumentShape::append(const DocumentShape& other, qsizetype base) {
    Q_ASSERT(base >= end_);
    if (!other.touched_) {
        return;
    }
    if (base > end_) {
        Q_ASSERT(paragraphLength(paragraphCount() - 1) == 0);
        paragraphs_.moveOpen(base);
        end_ = base;
    }
    touched_ = true;
    // Other's formats in this shape's numbers.
    std::vector<std::uint32_t> mapped(other.formats_.size());
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        mapped[i] = formats_.intern(other.formats_[static_cast<std::uint32_t>(i)]);
    }
    const qsizetype first = paragraphCount() - 1;
    const qsizetype openStart = paragraphs_.lastStart();
    // Read before endWait, which sets waiting_ to the paragraph count and would hide the
    // difference.
    const bool openHasText = waiting_ == paragraphCount();
    if (other.waiting_ > 0) {
        // Text came after other's start: the paragraphs waiting here start in its first
        // format, and it changes the format inside the open paragraph when the text follows
        // there.
        endWait(mapped[other.startFormats_[0]], other.paragraphLength(0) > 0);
    }
    // Other's first paragraph continues the open one, so their lengths add up: 3000 and 2000 bytes
    // make a long paragraph of 5000. That is why other's own entry for paragraph 0 is skipped
    // below.
    if (other.paragraphCount() > 1 &&
        base - openStart + other.paragraphs_.closedLength(0) > kLongParagraph) {
        longParagraphs_.push_back(first);
    }
    paragraphs_.append(other.paragraphs_, base);
    startFormats_.append(other.startFormats_, 1, mapped);
    for (std::size_t i = 0; i < other.innerRuns_.size(); ++i) {
        const FormatRun run = other.innerRuns_[i];
        innerRuns_.push({base + run.start, mapped[run.format]});
    }
    for (const qsizetype p : other.longParagraphs_) {
        if (p > 0) {
            longParagraphs_.push_back(first + p);
        }
    }
    end_ = base + other.end_;
    textSize_ += other.textSize_;
    current_ = mapped[other.current_];
    if (other.textSize_ > 0) {
        lastTextFormat_ = mapped[other.lastTextFormat_];
    }
    // Other's waiting paragraphs wait here too.
    if (other.waiting_ == other.paragraphCount()) {
        waiting_ = paragraphCount();
    } else if (other.waiting_ > 0) {
        // With first at 4 and other.waiting_ at 2, paragraphs from 6 on wait. If neither shape's
        // last paragraphs have ended their wait, no branch applies and the old waiting_ covers the
        // new ones as well.
        waiting_ = first + other.waiting_;
    } else if (openHasText) {
        // Other has no text: the open paragraph keeps its own, the paragraphs after it wait.
        waiting_ = first + 1;
    }
}

DocumentShape::RunList DocumentShape::runsFor(qsizetype p) const {
    const ParagraphIndex::Span span = paragraphSpan(p);
    const qsizetype start = span.start;
    const qsizetype end = start + span.length;
    RunList runs;
    runs.append({start, startFormat(p)});
    // The search starts after the paragraph's start, whose format is already in the list, so an
    // empty paragraph gives exactly one run.
    for (std::size_t i = innerRuns_.firstAfter(start); i < innerRuns_.size(); ++i) {
        const FormatRun run = innerRuns_[i];
        if (run.start >= end) {
            break;
        }
        runs.append(run);
    }
    return runs;
}

std::uint32_t DocumentShape::formatIndexAt(qsizetype p, qsizetype offset) const {
    const ParagraphIndex::Span span = paragraphSpan(p);
    const qsizetype length = span.length;
    if (offset >= length && length > 0) {
        // At the end: what follows the paragraph.
        return p + 1 < paragraphCount() ? startFormat(p + 1) : current_;
    }
    const qsizetype start = span.start;
    const qsizetype at = start + std::max<qsizetype>(offset, 0);
    const std::size_t after = innerRuns_.firstAfter(at);
    // A run at or before start belongs to earlier text. In a paragraph starting at 100 with a run
    // at 120, offset 25 finds that run, while offset 10 falls back on the start format.
    if (after > 0 && innerRuns_[after - 1].start > start) {
        return innerRuns_[after - 1].format;
    }
    return startFormat(p);
}

const TextFormat& DocumentShape::formatAt(qsizetype position) const {
    const qsizetype p = paragraphs_.paragraphAt(position);
    return formatAt(p, position - paragraphStart(p));
}

}  // namespace brevolta
