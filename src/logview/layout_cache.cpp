/*
 * Turns pieces of paragraphs into wrapped QTextLayouts when they are asked for and keeps them for
 * reuse. entry() is the way in: it empties the cache if the text width has changed, builds what is
 * missing, stamps the use and has a trim queued when a limit is passed. The character formats and
 * the scaled font are kept as well, and depend on the scale but not on the width. cachedChars_ has
 * to equal the sum of the lengths in cache_, so whatever erases entries must correct it too.
 */
#include "logview/layout_cache.h"

#include "core/base/clamp_to_int.h"
#include "core/base/cp1251.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace brevolta {

namespace {

// Enough for every piece of a tall screen twice over; the cache is trimmed back to half of
// it between events, never while one is handled.
constexpr std::size_t kCacheLimit = 512;
// A laid-out character costs some 40 bytes, so this holds the cache to a few tens of MB.
constexpr qsizetype kCacheCharLimit = qsizetype{1} << 20;

}  // namespace

LayoutCache::LayoutCache(QObject* owner, const RichDocument& document, const PieceIndex& pieces,
                         std::function<int()> textWidth, std::function<const QFont&()> font)
    : owner_(owner),
      doc_(document),
      pieces_(pieces),
      textWidth_(std::move(textWidth)),
      font_(std::move(font)) {}

// The formats and the font go too, since both hold sizes already multiplied by the scale. A width
// of -1 equals no width the view reports, so hasCurrentWidth() stays false until entry() is called
// again.
void LayoutCache::invalidate() {
    cache_.clear();
    cachedChars_ = 0;
    charFormats_.clear();
    layoutWidth_ = -1;
    scaledFont_.reset();
}

void LayoutCache::setScale(qreal scale) {
    if (scale != scale_) {
        scale_ = scale;
        invalidate();
    }
}

const QFont& LayoutCache::scaledFont() {
    if (!scaledFont_) {
        QFont font = font_();
        if (scale_ != 1) {
            // A QFont sized in points reports a pixel size of -1, so the unit the font was given
            // in picks the branch. Pixel sizes are whole numbers: 19 pixels at a scale of 1.5 give
            // 28.5, rounded to 29.
            if (font.pixelSize() > 0) {
                font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale_)));
            } else {
                font.setPointSizeF(font.pointSizeF() * scale_);
            }
        }
        scaledFont_ = font;
    }
    return *scaledFont_;
}

void LayoutCache::trimLater() {
    if (trimQueued_ || (cache_.size() <= kCacheLimit && cachedChars_ <= kCacheCharLimit)) {
        return;
    }
    // Stays set until trim() runs, so a paint that builds many layouts queues one call and not one
    // for each.
    trimQueued_ = true;
    // The owner owns the cache: a call queued on it is dropped with it.
    QMetaObject::invokeMethod(
        owner_, [this] { trim(); }, Qt::QueuedConnection);
}

void LayoutCache::trim() {
    trimQueued_ = false;
    if (cache_.size() <= kCacheLimit && cachedChars_ <= kCacheCharLimit) {
        return;
    }
    // The most recently used entries stay, up to half of both limits.
    std::vector<std::pair<quint64, qsizetype>> uses;
    uses.reserve(cache_.size());
    for (const auto& [r, e] : cache_) {
        uses.emplace_back(e.lastUse, e.length);
    }
    // Newest use first. entry() raises the clock at every call, so no two entries share a stamp.
    std::sort(uses.begin(), uses.end(), std::greater<>());
    std::size_t kept = 0;
    qsizetype keptChars = 0;
    // Counts up to 256 entries or 524288 characters and stops at the first entry that would go
    // over, even if an older and shorter one would still fit.
    while (kept < uses.size() && kept < kCacheLimit / 2 &&
           keptChars + uses[kept].second <= kCacheCharLimit / 2) {
        keptChars += uses[kept].second;
        ++kept;
    }
    if (kept == uses.size()) {
        return;
    }
    // The stamp of the newest entry that has to go; it and all older ones are erased. If the
    // newest entry alone is over half the character limit, kept is 0 and the cache is emptied.
    const quint64 threshold = uses[kept].first;
    std::erase_if(cache_,
                  [threshold](const auto& item) { return item.second.lastUse <= threshold; });
    // Exact because the stamps are distinct: the entries above the threshold are just those added
    // up in the loop.
    cachedChars_ = keptChars;
}

void LayoutCache::dropParagraph(qsizetype p) {
    dropParagraphs(p, p + 1);
}

void LayoutCache::dropFrom(qsizetype from) {
    dropParagraphs(from, std::numeric_limits<qsizetype>::max());
}

void LayoutCache::dropParagraphs(qsizetype from, qsizetype end) {
    std::erase_if(cache_, [this, from, end](const auto& item) {
        if (item.first.para < from || item.first.para >= end) {
            return false;
        }
        // The test for erasing also does the accounting, while the entry's length can still be
        // read.
        cachedChars_ -= item.second.length;
        return true;
    });
}

const QTextCharFormat& LayoutCache::charFormat(std::uint32_t index) {
    if (index >= charFormats_.size()) {
        // Growing the vector can move its elements, so a returned reference holds only until a
        // call with a higher index. build() copies the format into its range at once.
        charFormats_.resize(index + 1);
    }
    std::optional<QTextCharFormat>& slot = charFormats_[index];
    if (!slot) {
        const TextFormat& f = doc_.format(index);
        QTextCharFormat c;
        // Auto-coloured text has no colour of its own and is drawn with the view's pen.
        if (!f.autoColor) {
            c.setForeground(QColor(f.color));
        }
        // Sizes are stored in half points: 21 is 10.5 points, or 21 points at a scale of 2. Zero
        // means no size of its own, and the layout's font applies.
        if (f.halfPoints != 0) {
            c.setFontPointSize(f.halfPoints / 2.0 * scale_);
        }
        if (f.italic) {
            c.setFontItalic(true);
        }
        if (f.underline) {
            c.setFontUnderline(true);
        }
        slot = c;
    }
    return *slot;
}

// Needed for empty paragraphs: without text there is no character a format range could cover, so
// the height has to come from the layout's own font.
QFont LayoutCache::fontFor(const TextFormat& f) {
    QFont font = scaledFont();
    if (f.halfPoints != 0) {
        font.setPointSizeF(f.halfPoints / 2.0 * scale_);
    }
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

void LayoutCache::build(Entry& e, PieceRef r) {
    const qsizetype from = pieces_.pieceStart(r);
    const QByteArrayView bytes =
        doc_.paragraphText(r.para).sliced(from, pieces_.pieceEnd(r) - from);
    auto layout = std::make_unique<QTextLayout>();
    layout->setCacheEnabled(true);
    if (bytes.isEmpty()) {
        // An empty paragraph is as high as a line in the format of its mark.
        layout->setFont(fontFor(doc_.paragraphFormat(r.para)));
    } else {
        layout->setFont(scaledFont());
        // Runs and pieces are measured in bytes of the document and used below as positions in
        // this string, which relies on one character for each byte.
        layout->setText(fromCp1251(bytes));
        const qsizetype start = doc_.paragraphStart(r.para) + from;
        const qsizetype end = start + bytes.size();
        const auto runs = doc_.runsFor(r.para);
        // The run in effect at the piece's start; the first run of a paragraph starts at or
        // before it.
        auto run = std::upper_bound(
            runs.begin(), runs.end(), start,
            [](qsizetype v, const RichDocument::Run& item) { return v < item.start; });
        // upper_bound finds the first run that starts after the piece does. With runs at 0, 40 and
        // 90 and a piece from 50 to 100 that is the run at 90, and one step back gives the one at
        // 40.
        if (run != runs.begin()) {
            --run;
        }
        QList<QTextLayout::FormatRange> ranges;
        for (; run != runs.end() && run->start < end; ++run) {
            const auto next = std::next(run);
            const qsizetype runFrom = std::max(run->start, start);
            // A run ends where the next one starts, cut to the piece. In the example above the run
            // at 40 covers 0 to 40 of the piece and the run at 90 covers 40 to 50.
            const qsizetype runTo = next != runs.end() ? std::min(next->start, end) : end;
            if (runTo > runFrom) {
                ranges.append({clampToInt(runFrom - start), clampToInt(runTo - runFrom),
                               charFormat(run->format)});
            }
        }
        layout->setFormats(ranges);
    }
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            break;
        }
        // The width comes before the height is read, since it decides how much text the line takes
        // and so how high it is.
        line.setLineWidth(layoutWidth_);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    e.layout = std::move(layout);
    // Rounded up to whole pixels, so the next piece starts below the last line. An empty piece
    // still counts as one character against the limit.
    e.height = std::max(1, qCeil(y));
    e.length = std::max<qsizetype>(1, bytes.size());
}

LayoutCache::Entry& LayoutCache::entry(PieceRef r) {
    // Must come before the lookup: build() wraps at layoutWidth_, and layouts of two widths must
    // not mix in the cache.
    if (layoutWidth_ != textWidth_()) {
        cache_.clear();
        cachedChars_ = 0;
        layoutWidth_ = textWidth_();
    }
    Entry& e = cache_[r];
    if (!e.layout) {
        build(e, r);
        cachedChars_ += e.length;
        trimLater();
    }
    e.lastUse = ++useClock_;
    return e;
}

qsizetype LayoutCache::lineCount(qsizetype p) {
    const qsizetype count = pieces_.pieceCount(p);
    if (count == 1) {
        return layout({p, 0}).lineCount();
    }
    // After a change of width the cached layouts have outdated line counts, so they are passed
    // over and every piece is estimated.
    const bool current = hasCurrentWidth();
    const qreal charWidth = std::max<qreal>(1, QFontMetricsF(scaledFont()).averageCharWidth());
    const qsizetype perLine = std::max<qsizetype>(1, qFloor(textWidth_() / charWidth));
    qsizetype lines = 0;
    for (PieceRef r{p, 0}; r.piece < count; ++r.piece) {
        const auto it = current ? cache_.find(r) : cache_.end();
        if (it != cache_.end() && it->second.layout) {
            lines += it->second.layout->lineCount();
        } else {
            // Rounded up: with 80 characters to a line, a piece of 1000 is taken as 13 lines.
            const qsizetype length = pieces_.pieceEnd(r) - pieces_.pieceStart(r);
            lines += (length + perLine - 1) / perLine;
        }
    }
    return lines;
}

LayoutCache::Stats LayoutCache::stats() const {
    Stats stats;
    for (const auto& [r, e] : cache_) {
        if (e.layout) {
            ++stats.pieces;
            stats.characters += e.length;
        }
    }
    return stats;
}

}  // namespace brevolta
