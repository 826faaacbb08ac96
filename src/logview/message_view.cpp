#include "logview/message_view.h"

#include "core/logview/rtf_reader.h"
#include "core/platform/file_io.h"
#include "core/text/cp1251.h"

#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brevolta {

namespace {

constexpr int kSideMargin = 3;
constexpr int kTopMargin = 1;
// Enough for every piece of a tall screen twice over; the cache is trimmed back to half of
// it between events, never while one is handled.
constexpr std::size_t kCacheLimit = 512;
// A laid-out character costs some 40 bytes, so this holds the cache to a few tens of MB.
constexpr qsizetype kCacheCharLimit = qsizetype{1} << 20;
constexpr int kAutoScrollInterval = 50;
constexpr int kWheelLines = 3;

// Pieces of a long paragraph start near every multiple of the step: after the last blank
// among the characters just before it, else right there. So a piece is at most
// kMaxPieceLength long, and its forced line break falls between words where it can.
constexpr qsizetype kCutWindow = 100;
constexpr qsizetype kPieceStep = MessageView::kMaxPieceLength - kCutWindow;

// One piece of a paragraph: the whole paragraph unless it is longer than a piece.
struct PieceRef {
    qsizetype para = 0;
    qsizetype piece = 0;

    auto operator<=>(const PieceRef&) const = default;
};

struct PieceHash {
    std::size_t operator()(const PieceRef& r) const noexcept {
        return std::hash<qsizetype>{}(r.para * 64 + r.piece);
    }
};

// A vertical place in the document in pixels: a piece of a paragraph and a distance from
// its top.
struct ScrollPos {
    qsizetype para = 0;
    qsizetype piece = 0;
    int y = 0;

    ScrollPos() = default;
    ScrollPos(PieceRef r, int dy) : para(r.para), piece(r.piece), y(dy) {}
    PieceRef ref() const { return {para, piece}; }
    auto operator<=>(const ScrollPos&) const = default;
};

// Double-click selects a run of characters of one class: a word, blanks, or one mark.
int charClass(QChar c) {
    if (c.isLetterOrNumber() || c == u'_') {
        return 0;
    }
    return c.isSpace() ? 1 : 2;
}

// The character of one code page byte, without converting a string for it.
QChar charOf(char byte) {
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars;
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b) {
            all[b] = static_cast<char>(b);
        }
        const QString text = fromCp1251(all);
        for (int b = 0; b < 256; ++b) {
            chars[static_cast<std::size_t>(b)] = text.at(b);
        }
        return chars;
    }();
    return table[static_cast<std::uint8_t>(byte)];
}

int toInt(qsizetype v) {
    return static_cast<int>(std::min<qsizetype>(v, INT_MAX));
}

}  // namespace

struct MessageView::Impl {
    explicit Impl(MessageView* view) : q(view) {}

    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        int height = 0;
        qsizetype length = 0;  // characters of the piece
        quint64 lastUse = 0;
    };

    // A paragraph of more than one piece, and the scroll index of its first piece.
    struct LongParagraph {
        qsizetype para;
        qsizetype firstIndex;
        qsizetype pieces;
    };

    // A screen line: the piece it belongs to, where that piece starts in its paragraph,
    // and the line of the piece's layout.
    struct LineRef {
        PieceRef piece;
        qsizetype start;
        int index;
        QTextLine line;
    };

    MessageView* q;
    // Layouts of recently shown pieces. Node-based, so a reference stays valid while other
    // pieces are laid out; only trimCache() and a change of width drop entries.
    std::unordered_map<PieceRef, Entry, PieceHash> cache;
    qsizetype cachedChars = 0;
    quint64 useClock = 0;
    int layoutWidth = -1;
    std::vector<std::optional<QTextCharFormat>> charFormats;
    // In paragraph order. Scroll bar values count pieces; without long paragraphs a value
    // is a paragraph index.
    std::vector<LongParagraph> longParagraphs;

    ScrollPos top;
    ScrollPos maxTop;
    bool syncingScrollBar = false;

    // The x the caret keeps while it moves up and down through lines of different lengths.
    std::optional<qreal> desiredX;

    bool dragging = false;
    QPoint dragPos;
    QBasicTimer autoScrollTimer;
    QBasicTimer blinkTimer;
    bool caretOn = true;

    const RichDocument& doc() const { return q->document_; }
    qsizetype lastPara() const { return doc().paragraphCount() - 1; }

    int textWidth() const { return std::max(1, q->viewport()->width() - 2 * kSideMargin); }
    int pageHeight() const { return std::max(1, q->viewport()->height() - kTopMargin); }

    void invalidate() {
        cache.clear();
        cachedChars = 0;
        charFormats.clear();
        layoutWidth = -1;
    }

    void trimCache() {
        if (cache.size() <= kCacheLimit && cachedChars <= kCacheCharLimit) {
            return;
        }
        // The most recently used entries stay, up to half of both limits.
        std::vector<std::pair<quint64, qsizetype>> uses;
        uses.reserve(cache.size());
        for (const auto& [r, e] : cache) {
            uses.emplace_back(e.lastUse, e.length);
        }
        std::sort(uses.begin(), uses.end(), std::greater<>());
        std::size_t kept = 0;
        qsizetype keptChars = 0;
        while (kept < uses.size() && kept < kCacheLimit / 2 &&
               keptChars + uses[kept].second <= kCacheCharLimit / 2) {
            keptChars += uses[kept].second;
            ++kept;
        }
        if (kept == uses.size()) {
            return;
        }
        const quint64 threshold = uses[kept].first;
        std::erase_if(cache,
                      [threshold](const auto& item) { return item.second.lastUse <= threshold; });
        cachedChars = keptChars;
    }

    void dropParagraph(qsizetype p) {
        std::erase_if(cache, [this, p](const auto& item) {
            if (item.first.para != p) {
                return false;
            }
            cachedChars -= item.second.length;
            return true;
        });
    }

    // --- pieces ----------------------------------------------------------------------

    qsizetype pieceCount(qsizetype p) const {
        const qsizetype length = doc().paragraphLength(p);
        return length <= kMaxPieceLength ? 1 : (length + kPieceStep - 1) / kPieceStep;
    }

    qsizetype pieceStart(qsizetype p, qsizetype piece) const {
        if (piece <= 0) {
            return 0;
        }
        const QByteArrayView text = doc().paragraphText(p);
        const qsizetype nominal = piece * kPieceStep;
        for (qsizetype i = nominal - 1; i >= nominal - kCutWindow; --i) {
            if (text[i] == ' ' || text[i] == '\t') {
                return i + 1;
            }
        }
        return nominal;
    }
    qsizetype pieceStart(PieceRef r) const { return pieceStart(r.para, r.piece); }

    qsizetype pieceEnd(PieceRef r) const {
        return r.piece + 1 < pieceCount(r.para) ? pieceStart(r.para, r.piece + 1)
                                                : doc().paragraphLength(r.para);
    }

    // The piece that shows a position; a position where a piece starts is shown at the
    // start of that piece, like the start of a wrapped line.
    PieceRef pieceOf(DocPosition pos) const {
        const qsizetype count = pieceCount(pos.paragraph);
        if (count == 1) {
            return {pos.paragraph, 0};
        }
        qsizetype piece = std::min(pos.offset / kPieceStep, count - 1);
        if (piece + 1 < count && pieceStart(pos.paragraph, piece + 1) <= pos.offset) {
            ++piece;
        }
        return {pos.paragraph, piece};
    }

    bool isFirstPiece(PieceRef r) const { return r.para == 0 && r.piece == 0; }
    bool isLastPiece(PieceRef r) const {
        return r.para >= lastPara() && r.piece + 1 >= pieceCount(r.para);
    }
    PieceRef nextPiece(PieceRef r) const {
        if (r.piece + 1 < pieceCount(r.para)) {
            return {r.para, r.piece + 1};
        }
        return {r.para + 1, 0};
    }
    PieceRef previousPiece(PieceRef r) const {
        if (r.piece > 0) {
            return {r.para, r.piece - 1};
        }
        return {r.para - 1, pieceCount(r.para - 1) - 1};
    }
    PieceRef lastPiece() const { return {lastPara(), pieceCount(lastPara()) - 1}; }

    // Finds the paragraphs longer than a piece without visiting every paragraph: of the
    // paragraphs that start within a piece's length of one paragraph's start, only the
    // last can be long, so each step skips a piece's length of text or finds one.
    void indexLongParagraphs() {
        longParagraphs.clear();
        const RichDocument& d = doc();
        if (d.text().size() <= kMaxPieceLength) {
            return;
        }
        const qsizetype count = d.paragraphCount();
        qsizetype extra = 0;
        for (qsizetype p = 0; p < count;) {
            const qsizetype limit = d.paragraphStart(p) + kMaxPieceLength;
            qsizetype lo = p + 1;
            qsizetype hi = count;
            while (lo < hi) {
                const qsizetype mid = lo + (hi - lo) / 2;
                if (d.paragraphStart(mid) > limit) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            const qsizetype candidate = lo - 1;
            const qsizetype pieces = pieceCount(candidate);
            if (pieces > 1) {
                longParagraphs.push_back({candidate, candidate + extra, pieces});
                extra += pieces - 1;
            }
            p = lo;
        }
    }

    // The scroll index of a piece: pieces of all paragraphs before it, counted in order.
    qsizetype pieceIndex(PieceRef r) const {
        const auto it =
            std::lower_bound(longParagraphs.begin(), longParagraphs.end(), r.para,
                             [](const LongParagraph& l, qsizetype para) { return l.para < para; });
        if (it == longParagraphs.begin()) {
            return r.para + r.piece;
        }
        const LongParagraph& l = *std::prev(it);
        return l.firstIndex + l.pieces + (r.para - l.para - 1) + r.piece;
    }

    PieceRef pieceAtIndex(qsizetype index) const {
        const auto it = std::upper_bound(
            longParagraphs.begin(), longParagraphs.end(), index,
            [](qsizetype value, const LongParagraph& l) { return value < l.firstIndex; });
        if (it == longParagraphs.begin()) {
            return {index, 0};
        }
        const LongParagraph& l = *std::prev(it);
        if (index < l.firstIndex + l.pieces) {
            return {l.para, index - l.firstIndex};
        }
        return {l.para + 1 + (index - l.firstIndex - l.pieces), 0};
    }

    // --- layout ----------------------------------------------------------------------

    const QTextCharFormat& charFormat(std::uint32_t index) {
        if (index >= charFormats.size()) {
            charFormats.resize(index + 1);
        }
        std::optional<QTextCharFormat>& slot = charFormats[index];
        if (!slot) {
            const TextFormat& f = doc().format(index);
            QTextCharFormat c;
            // Auto-coloured text has no colour of its own and is drawn with the view's pen.
            if (!f.autoColor) {
                c.setForeground(QColor(f.color));
            }
            if (f.halfPoints != 0) {
                c.setFontPointSize(f.halfPoints / 2.0);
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

    QFont fontFor(const TextFormat& f) const {
        QFont font = q->font();
        if (f.halfPoints != 0) {
            font.setPointSizeF(f.halfPoints / 2.0);
        }
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        return font;
    }

    void build(Entry& e, PieceRef r) {
        const RichDocument& d = doc();
        const qsizetype from = pieceStart(r);
        const QByteArrayView bytes = d.paragraphText(r.para).sliced(from, pieceEnd(r) - from);
        auto layout = std::make_unique<QTextLayout>();
        layout->setCacheEnabled(true);
        if (bytes.isEmpty()) {
            // An empty paragraph is as high as a line in the format of its mark.
            layout->setFont(fontFor(d.formatAt(d.paragraphStart(r.para))));
        } else {
            layout->setFont(q->font());
            layout->setText(fromCp1251(bytes));
            const qsizetype start = d.paragraphStart(r.para) + from;
            const qsizetype end = start + bytes.size();
            const auto runs = d.runsFor(r.para);
            // The run in effect at the piece's start; the first run of a paragraph starts
            // at or before it.
            auto run = std::upper_bound(
                runs.begin(), runs.end(), start,
                [](qsizetype v, const RichDocument::Run& item) { return v < item.start; });
            if (run != runs.begin()) {
                --run;
            }
            QList<QTextLayout::FormatRange> ranges;
            for (; run != runs.end() && run->start < end; ++run) {
                const auto next = std::next(run);
                const qsizetype runFrom = std::max(run->start, start);
                const qsizetype runTo = next != runs.end() ? std::min(next->start, end) : end;
                if (runTo > runFrom) {
                    ranges.append(
                        {toInt(runFrom - start), toInt(runTo - runFrom), charFormat(run->format)});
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
            line.setLineWidth(layoutWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        e.layout = std::move(layout);
        e.height = std::max(1, qCeil(y));
        e.length = std::max<qsizetype>(1, bytes.size());
    }

    Entry& entry(PieceRef r) {
        if (layoutWidth != textWidth()) {
            cache.clear();
            cachedChars = 0;
            layoutWidth = textWidth();
        }
        Entry& e = cache[r];
        if (!e.layout) {
            build(e, r);
            cachedChars += e.length;
        }
        e.lastUse = ++useClock;
        return e;
    }
    QTextLayout& layout(PieceRef r) { return *entry(r).layout; }
    int height(PieceRef r) { return entry(r).height; }

    // Lines of a paragraph: counted where its pieces are laid out, else estimated from
    // the font's average character width.
    qsizetype lineCount(qsizetype p) {
        const qsizetype count = pieceCount(p);
        if (count == 1) {
            return layout({p, 0}).lineCount();
        }
        const bool current = layoutWidth == textWidth();
        const qreal charWidth = std::max<qreal>(1, QFontMetricsF(q->font()).averageCharWidth());
        const qsizetype perLine = std::max<qsizetype>(1, qFloor(textWidth() / charWidth));
        qsizetype lines = 0;
        for (PieceRef r{p, 0}; r.piece < count; ++r.piece) {
            const auto it = current ? cache.find(r) : cache.end();
            if (it != cache.end() && it->second.layout) {
                lines += it->second.layout->lineCount();
            } else {
                const qsizetype length = pieceEnd(r) - pieceStart(r);
                lines += (length + perLine - 1) / perLine;
            }
        }
        return lines;
    }

    // --- scrolling -------------------------------------------------------------------

    // Moves a place by dy pixels, stopping at the start and at the end of the document.
    ScrollPos advance(ScrollPos pos, int dy) {
        PieceRef r = pos.ref();
        int y = pos.y + dy;
        while (y < 0) {
            if (isFirstPiece(r)) {
                return {};
            }
            r = previousPiece(r);
            y += height(r);
        }
        while (y >= height(r)) {
            if (isLastPiece(r)) {
                return {r, height(r)};
            }
            y -= height(r);
            r = nextPiece(r);
        }
        return {r, y};
    }

    // Pixels from a to b (a <= b); any value above limit once b lies further away.
    int distance(ScrollPos a, ScrollPos b, int limit) {
        if (a.ref() == b.ref()) {
            return b.y - a.y;
        }
        int sum = height(a.ref()) - a.y;
        for (PieceRef r = nextPiece(a.ref()); r < b.ref(); r = nextPiece(r)) {
            if (sum > limit) {
                return sum;
            }
            sum += height(r);
        }
        return sum + b.y;
    }

    int scrollValueFor(ScrollPos pos) const {
        const int maximum = q->verticalScrollBar()->maximum();
        return pos >= maxTop ? maximum : toInt(pieceIndex(pos.ref()));
    }

    void syncScrollBar() {
        QScrollBar* bar = q->verticalScrollBar();
        syncingScrollBar = true;
        bar->setValue(scrollValueFor(top));
        syncingScrollBar = false;
    }

    // The lowest scroll place puts the end of the document at the bottom of the view.
    void updateScrollRange() {
        const PieceRef last = lastPiece();
        maxTop = advance({last, height(last)}, -pageHeight());
        int fitting = 0;
        int used = -maxTop.y;
        for (PieceRef r = maxTop.ref();; r = nextPiece(r)) {
            used += height(r);
            if (used > pageHeight()) {
                break;
            }
            ++fitting;
            if (isLastPiece(r)) {
                break;
            }
        }
        QScrollBar* bar = q->verticalScrollBar();
        syncingScrollBar = true;
        bar->setRange(0, toInt(pieceIndex(maxTop.ref())) + (maxTop.y > 0 ? 1 : 0));
        bar->setPageStep(std::max(1, fitting));
        bar->setSingleStep(1);
        syncingScrollBar = false;
        setTop(top);
    }

    void setTop(ScrollPos pos) {
        pos.para = std::clamp<qsizetype>(pos.para, 0, lastPara());
        pos.piece = std::clamp<qsizetype>(pos.piece, 0, pieceCount(pos.para) - 1);
        pos.y = std::clamp(pos.y, 0, height(pos.ref()) - 1);
        top = std::min(pos, maxTop);
        syncScrollBar();
        q->viewport()->update();
    }

    void scrollBy(int dy) { setTop(advance(top, dy)); }

    // --- lines and hit-testing -------------------------------------------------------

    static int lineIndexFor(const QTextLayout& layout, qsizetype offset) {
        int index = 0;
        for (int i = 1; i < layout.lineCount(); ++i) {
            if (layout.lineAt(i).textStart() > offset) {
                break;
            }
            index = i;
        }
        return index;
    }

    LineRef lineAt(DocPosition pos) {
        const PieceRef r = pieceOf(pos);
        const qsizetype start = pieceStart(r);
        const QTextLayout& l = layout(r);
        const int index = lineIndexFor(l, pos.offset - start);
        return {r, start, index, l.lineAt(index)};
    }

    DocPosition hitTest(ScrollPos pos, qreal x) {
        const QTextLayout& l = layout(pos.ref());
        int index = l.lineCount() - 1;
        for (int i = 0; i < l.lineCount(); ++i) {
            if (pos.y < l.lineAt(i).y() + l.lineAt(i).height()) {
                index = i;
                break;
            }
        }
        const QTextLine line = l.lineAt(index);
        return {pos.para, pieceStart(pos.ref()) + line.xToCursor(x)};
    }

    // The document position under a point of the viewport, points outside it included.
    DocPosition positionAt(QPoint point) {
        const ScrollPos pos = advance(top, point.y() - kTopMargin);
        return hitTest(pos, point.x() - kSideMargin);
    }

    LineRef caretLine() { return lineAt(q->caret_); }

    qreal caretX() {
        const LineRef l = caretLine();
        return l.line.cursorToX(toInt(q->caret_.offset - l.start));
    }

    void ensureCaretVisible() {
        const LineRef l = caretLine();
        const ScrollPos lineTop{l.piece, qFloor(l.line.y())};
        const ScrollPos lineBottom{l.piece, qCeil(l.line.y() + l.line.height())};
        if (lineTop < top) {
            setTop(lineTop);
            return;
        }
        if (distance(top, lineBottom, pageHeight()) > pageHeight()) {
            setTop(advance(lineBottom, -pageHeight()));
        }
    }

    DocPosition clamp(DocPosition pos) const {
        pos.paragraph = std::clamp<qsizetype>(pos.paragraph, 0, lastPara());
        pos.offset = std::clamp<qsizetype>(pos.offset, 0, doc().paragraphLength(pos.paragraph));
        return pos;
    }

    void restartBlink() {
        caretOn = true;
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (q->hasFocus() && flash > 0) {
            blinkTimer.start(flash / 2, q);
        } else {
            blinkTimer.stop();
        }
    }

    void moveCaret(DocPosition pos, bool keepAnchor) {
        q->caret_ = clamp(pos);
        if (!keepAnchor) {
            q->anchor_ = q->caret_;
        }
        restartBlink();
        q->viewport()->update();
    }

    // --- caret movement by key -------------------------------------------------------

    DocPosition nextChar(DocPosition pos) const {
        if (pos.offset < doc().paragraphLength(pos.paragraph)) {
            return {pos.paragraph, pos.offset + 1};
        }
        if (pos.paragraph < lastPara()) {
            return {pos.paragraph + 1, 0};
        }
        return pos;
    }

    DocPosition previousChar(DocPosition pos) const {
        if (pos.offset > 0) {
            return {pos.paragraph, pos.offset - 1};
        }
        if (pos.paragraph > 0) {
            return {pos.paragraph - 1, doc().paragraphLength(pos.paragraph - 1)};
        }
        return pos;
    }

    QChar charAt(DocPosition pos) const {
        return charOf(doc().text()[doc().paragraphStart(pos.paragraph) + pos.offset]);
    }

    // To the start of the next word: over the rest of this word, then over blanks.
    DocPosition nextWord(DocPosition pos) const {
        const qsizetype length = doc().paragraphLength(pos.paragraph);
        if (pos.offset >= length) {
            return nextChar(pos);
        }
        const int cls = charClass(charAt(pos));
        while (pos.offset < length && cls != 1 && charClass(charAt(pos)) == cls) {
            ++pos.offset;
        }
        while (pos.offset < length && charAt(pos).isSpace()) {
            ++pos.offset;
        }
        return pos;
    }

    DocPosition previousWord(DocPosition pos) const {
        if (pos.offset == 0) {
            return previousChar(pos);
        }
        while (pos.offset > 0 && charAt({pos.paragraph, pos.offset - 1}).isSpace()) {
            --pos.offset;
        }
        if (pos.offset > 0) {
            const int cls = charClass(charAt({pos.paragraph, pos.offset - 1}));
            while (pos.offset > 0 && charClass(charAt({pos.paragraph, pos.offset - 1})) == cls) {
                --pos.offset;
            }
        }
        return pos;
    }

    DocPosition lineStart(DocPosition pos) {
        const LineRef l = lineAt(pos);
        return {pos.paragraph, l.start + l.line.textStart()};
    }

    DocPosition lineEnd(DocPosition pos) {
        const LineRef l = lineAt(pos);
        const QTextLayout& piece = layout(l.piece);
        qsizetype end = l.line.textStart() + l.line.textLength();
        // The end of a wrapped line is the start of the next one; stay before the blank
        // the line broke at so the caret stays on this line.
        const bool wrapped =
            l.index + 1 < piece.lineCount() || l.piece.piece + 1 < pieceCount(pos.paragraph);
        if (wrapped && end > l.line.textStart() && piece.text().at(end - 1).isSpace()) {
            --end;
        }
        return {pos.paragraph, l.start + end};
    }

    // One visual line up or down, keeping the caret's x.
    DocPosition verticalMove(DocPosition pos, int direction) {
        if (!desiredX) {
            desiredX = caretX();
        }
        const LineRef l = lineAt(pos);
        PieceRef r = l.piece;
        int target = l.index + direction;
        if (target < 0) {
            if (isFirstPiece(r)) {
                return pos;
            }
            r = previousPiece(r);
            target = layout(r).lineCount() - 1;
        } else if (target >= layout(r).lineCount()) {
            if (isLastPiece(r)) {
                return pos;
            }
            r = nextPiece(r);
            target = 0;
        }
        return {r.para, pieceStart(r) + layout(r).lineAt(target).xToCursor(*desiredX)};
    }

    // A page up or down: the view scrolls by its height and the caret keeps its place on
    // the screen as far as the document allows.
    DocPosition pageMove(int direction) {
        if (!desiredX) {
            desiredX = caretX();
        }
        const LineRef l = caretLine();
        const ScrollPos caretPos{l.piece, qFloor(l.line.y() + l.line.height() / 2)};
        const int dy = direction * pageHeight();
        const ScrollPos target = advance(caretPos, dy);
        scrollBy(dy);
        return hitTest(target, *desiredX);
    }

    // The word (or run of blanks, or single mark) under a position: its start and end.
    std::pair<DocPosition, DocPosition> wordAt(DocPosition pos) const {
        const qsizetype length = doc().paragraphLength(pos.paragraph);
        if (length == 0) {
            return {pos, pos};
        }
        const qsizetype p = pos.paragraph;
        const qsizetype at = std::min(pos.offset, length - 1);
        const int cls = charClass(charAt({p, at}));
        qsizetype from = at;
        qsizetype to = at + 1;
        if (cls != 2) {
            while (from > 0 && charClass(charAt({p, from - 1})) == cls) {
                --from;
            }
            while (to < length && charClass(charAt({p, to})) == cls) {
                ++to;
            }
        }
        return {{p, from}, {p, to}};
    }

    void autoScrollStep() {
        const int h = q->viewport()->height();
        const int step = qCeil(QFontMetricsF(q->font()).height());
        if (dragPos.y() < 0) {
            scrollBy(-step);
        } else if (dragPos.y() >= h) {
            scrollBy(step);
        } else {
            autoScrollTimer.stop();
        }
        moveCaret(positionAt(dragPos), true);
    }
};

MessageView::MessageView(QWidget* parent) : QAbstractScrollArea(parent), impl_(new Impl(this)) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    QPalette pal = palette();
    pal.setColor(QPalette::Text, QColor(0, 0, 128));
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);

    QFont f = font();
    f.setFamily(QStringLiteral("Verdana"));
    f.setPixelSize(19);
    setFont(f);

    impl_->updateScrollRange();
}

MessageView::~MessageView() {
    delete impl_;
}

void MessageView::clear() {
    setDocument(RichDocument());
}

void MessageView::setDocument(RichDocument document) {
    // The old content goes first, so its memory is free before the caller builds more.
    document_ = RichDocument();
    document_ = std::move(document);
    anchor_ = caret_ = DocPosition{};
    impl_->desiredX.reset();
    impl_->invalidate();
    impl_->indexLongParagraphs();
    impl_->top = {};
    impl_->updateScrollRange();
    impl_->restartBlink();
    viewport()->update();
}

void MessageView::loadFromStream(MemoryStream& stream) {
    const QByteArray bytes = stream.remaining();
    RichDocument loaded;
    loadDocument(QByteArrayView(bytes), loaded);
    stream.position = stream.bytes.size();
    setDocument(std::move(loaded));
}

void MessageView::loadFromFile(const QString& path) {
    const QByteArray bytes = readWholeFile(path);
    RichDocument loaded;
    loadDocument(QByteArrayView(bytes), loaded);
    setDocument(std::move(loaded));
}

void MessageView::beginUpdate() {
    if (updateDepth_++ == 0) {
        viewport()->setUpdatesEnabled(false);
    }
}

void MessageView::endUpdate() {
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void MessageView::appendEmptyLine() {
    impl_->trimCache();
    const qsizetype oldLast = document_.paragraphCount() - 1;
    document_.endParagraph(document_.formatAt(document_.text().size()));
    // The old last paragraph may have been empty, and its height follows its mark.
    impl_->dropParagraph(oldLast);
    impl_->desiredX.reset();
    impl_->updateScrollRange();
    impl_->moveCaret(document_.endPosition(), false);
    impl_->ensureCaretVisible();
}

void MessageView::setFontName(const QString& family) {
    QFont f = font();
    f.setFamily(family);
    setFont(f);
}

QString MessageView::fontName() const {
    return font().family();
}

QString MessageView::selectedText() const {
    return document_.plainText(anchor_, caret_);
}

void MessageView::setCaretPosition(DocPosition position, bool keepAnchor) {
    impl_->trimCache();
    impl_->desiredX.reset();
    impl_->moveCaret(position, keepAnchor);
    impl_->ensureCaretVisible();
}

void MessageView::selectAll() {
    anchor_ = DocPosition{};
    impl_->desiredX.reset();
    impl_->moveCaret(document_.endPosition(), true);
}

void MessageView::copy() {
    if (!hasSelection()) {
        return;
    }
    const DocPosition from = std::min(anchor_, caret_);
    const DocPosition to = std::max(anchor_, caret_);
    auto* mime = new QMimeData;
    mime->setText(document_.plainText(from, to));
    mime->setHtml(document_.toHtml(from, to));
    const QByteArray rtf = document_.toRtf(from, to);
    mime->setData(QStringLiteral("text/rtf"), rtf);
    mime->setData(QStringLiteral("application/rtf"), rtf);
    QGuiApplication::clipboard()->setMimeData(mime);
}

qsizetype MessageView::firstVisibleParagraph() const {
    return impl_->top.para;
}

qsizetype MessageView::lastVisibleParagraph() const {
    const ScrollPos bottom = impl_->advance(impl_->top, impl_->pageHeight() - 1);
    return bottom.para;
}

int MessageView::paragraphLineCount(qsizetype p) const {
    if (p < 0 || p >= document_.paragraphCount()) {
        return 0;
    }
    return toInt(impl_->lineCount(p));
}

qsizetype MessageView::pieceCount(qsizetype p) const {
    if (p < 0 || p >= document_.paragraphCount()) {
        return 0;
    }
    return impl_->pieceCount(p);
}

qsizetype MessageView::pieceStart(qsizetype p, qsizetype piece) const {
    if (p < 0 || p >= document_.paragraphCount()) {
        return 0;
    }
    return impl_->pieceStart(p, std::clamp<qsizetype>(piece, 0, impl_->pieceCount(p) - 1));
}

MessageView::LayoutCacheStats MessageView::layoutCacheStats() const {
    LayoutCacheStats stats;
    for (const auto& [r, e] : impl_->cache) {
        if (e.layout) {
            ++stats.pieces;
            stats.characters += e.length;
        }
    }
    return stats;
}

QRect MessageView::cursorRect() const {
    Impl& d = *impl_;
    const Impl::LineRef l = d.caretLine();
    const QTextLine& line = l.line;
    const ScrollPos lineTop{l.piece, qFloor(line.y())};
    const ScrollPos topOfPiece{d.top.ref(), 0};
    if (lineTop < topOfPiece) {
        return {};
    }
    const int y = d.distance(topOfPiece, lineTop, viewport()->height()) - d.top.y;
    if (y + line.height() <= 0 || y >= viewport()->height()) {
        return {};
    }
    const int x = kSideMargin + qRound(line.cursorToX(toInt(caret_.offset - l.start)));
    return QRect(x, kTopMargin + y, 1, qCeil(line.height()));
}

void MessageView::paintEvent(QPaintEvent* event) {
    if (updateDepth_ > 0) {
        return;
    }
    Impl& d = *impl_;
    d.trimCache();
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const QColor textColor = palette().color(QPalette::Text);
    const QBrush highlight = palette().brush(QPalette::Highlight);
    QTextCharFormat selectionFormat;
    selectionFormat.setBackground(highlight);
    selectionFormat.setForeground(palette().brush(QPalette::HighlightedText));
    const DocPosition selFrom = std::min(anchor_, caret_);
    const DocPosition selTo = std::max(anchor_, caret_);
    const bool showCaret = hasFocus() && d.caretOn && !hasSelection();

    painter.setPen(textColor);
    const PieceRef caretPiece = d.pieceOf(caret_);
    int y = kTopMargin - d.top.y;
    for (PieceRef r = d.top.ref(); y < clip.bottom() + 1; r = d.nextPiece(r)) {
        Impl::Entry& e = d.entry(r);
        const int h = e.height;
        if (y + h > clip.top()) {
            const qsizetype p = r.para;
            const qsizetype start = d.pieceStart(r);
            const qsizetype end = start + e.layout->text().size();
            const bool lastOfParagraph = r.piece + 1 >= d.pieceCount(p);
            const QPointF origin(kSideMargin, y);
            QList<QTextLayout::FormatRange> selections;
            const bool selected = hasSelection() && p >= selFrom.paragraph && p <= selTo.paragraph;
            if (selected) {
                const qsizetype from = p == selFrom.paragraph ? selFrom.offset : 0;
                const qsizetype to =
                    p == selTo.paragraph ? selTo.offset : document_.paragraphLength(p);
                const qsizetype pieceFrom = std::max(from, start) - start;
                const qsizetype pieceTo = std::min(to, end) - start;
                if (pieceTo > pieceFrom) {
                    selections.append(
                        {toInt(pieceFrom), toInt(pieceTo - pieceFrom), selectionFormat});
                }
            }
            e.layout->draw(&painter, origin, selections, clip);
            if (selected && p < selTo.paragraph && lastOfParagraph) {
                // The paragraph mark is selected too: show it as a blank after the text.
                const QTextLine last = e.layout->lineAt(e.layout->lineCount() - 1);
                const qreal markWidth = QFontMetricsF(e.layout->font()).horizontalAdvance(u' ');
                painter.fillRect(QRectF(origin.x() + last.x() + last.naturalTextWidth(),
                                        origin.y() + last.y(), markWidth, last.height()),
                                 highlight);
            }
            if (showCaret && r == caretPiece) {
                e.layout->drawCursor(&painter, origin, toInt(caret_.offset - start), 1);
            }
        }
        y += h;
        if (d.isLastPiece(r)) {
            break;
        }
    }
}

void MessageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Impl& d = *impl_;
    if (d.layoutWidth != d.textWidth()) {
        d.invalidate();
    }
    d.updateScrollRange();
}

void MessageView::keyPressEvent(QKeyEvent* event) {
    Impl& d = *impl_;
    d.trimCache();
    const Qt::KeyboardModifiers mods =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);

    if (event->matches(QKeySequence::Copy) ||
        (mods == Qt::ControlModifier &&
         (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert))) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    if ((mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) != Qt::NoModifier) {
        event->ignore();
        return;
    }

    const DocPosition from = std::min(anchor_, caret_);
    const DocPosition to = std::max(anchor_, caret_);
    std::optional<DocPosition> target;
    bool vertical = false;
    switch (event->key()) {
        case Qt::Key_Left:
            if (ctrl) {
                target = d.previousWord(caret_);
            } else if (!shift && hasSelection()) {
                target = from;
            } else {
                target = d.previousChar(caret_);
            }
            break;
        case Qt::Key_Right:
            if (ctrl) {
                target = d.nextWord(caret_);
            } else if (!shift && hasSelection()) {
                target = to;
            } else {
                target = d.nextChar(caret_);
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (ctrl) {
                // Scrolls a line without moving the caret.
                const int step = qCeil(QFontMetricsF(font()).height());
                d.scrollBy(event->key() == Qt::Key_Up ? -step : step);
                event->accept();
                return;
            }
            target = d.verticalMove(caret_, event->key() == Qt::Key_Up ? -1 : 1);
            vertical = true;
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            target = d.pageMove(event->key() == Qt::Key_PageUp ? -1 : 1);
            vertical = true;
            break;
        case Qt::Key_Home:
            target = ctrl ? DocPosition{} : d.lineStart(caret_);
            break;
        case Qt::Key_End:
            target = ctrl ? document_.endPosition() : d.lineEnd(caret_);
            break;
        default:
            // Read-only: typing, Delete, Backspace, Enter change nothing and go to the owner.
            event->ignore();
            return;
    }
    if (!vertical) {
        d.desiredX.reset();
    }
    d.moveCaret(*target, shift);
    d.ensureCaretVisible();
    event->accept();
}

void MessageView::mousePressEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    event->accept();
    // Only the left button selects; the right one leaves the selection for the menu.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    d.trimCache();
    d.desiredX.reset();
    d.dragging = true;
    d.dragPos = event->position().toPoint();
    d.moveCaret(d.positionAt(d.dragPos), event->modifiers().testFlag(Qt::ShiftModifier));
}

void MessageView::mouseMoveEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    if (!d.dragging || !event->buttons().testFlag(Qt::LeftButton)) {
        event->ignore();
        return;
    }
    d.trimCache();
    d.dragPos = event->position().toPoint();
    d.moveCaret(d.positionAt(d.dragPos), true);
    if (d.dragPos.y() < 0 || d.dragPos.y() >= viewport()->height()) {
        if (!d.autoScrollTimer.isActive()) {
            d.autoScrollTimer.start(kAutoScrollInterval, this);
        }
    } else {
        d.autoScrollTimer.stop();
    }
    event->accept();
}

void MessageView::mouseReleaseEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    event->accept();
    if (event->button() == Qt::LeftButton) {
        d.dragging = false;
        d.autoScrollTimer.stop();
    }
}

void MessageView::mouseDoubleClickEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    d.trimCache();
    d.desiredX.reset();
    const auto [from, to] = d.wordAt(d.positionAt(event->position().toPoint()));
    anchor_ = from;
    d.moveCaret(to, true);
    // A drag after a double-click would extend from the word's start; keep it simple and
    // end the gesture here.
    d.dragging = false;
    event->accept();
}

void MessageView::scrollContentsBy(int, int) {
    Impl& d = *impl_;
    if (d.syncingScrollBar) {
        return;
    }
    // The scroll bar was moved by the player: its value is the first piece shown, which
    // is the first paragraph unless a paragraph before it is longer than a piece.
    const qsizetype lastIndex = d.pieceIndex(d.lastPiece());
    const ScrollPos pos{
        d.pieceAtIndex(std::clamp<qsizetype>(verticalScrollBar()->value(), 0, lastIndex)), 0};
    d.top = std::min(pos, d.maxTop);
    viewport()->update();
}

void MessageView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
            impl_->invalidate();
            impl_->updateScrollRange();
            viewport()->update();
            break;
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
        case QEvent::ActivationChange:
            viewport()->update();
            break;
        default:
            break;
    }
}

bool MessageView::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

bool MessageView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Copy and select-all belong to the view while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void MessageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    impl_->trimCache();
    int dy = -event->pixelDelta().y();
    if (dy == 0) {
        // Lines of the view's own font, as high as its paragraphs are laid out.
        const int lineHeight = qCeil(QFontMetricsF(font()).height());
        const int lines =
            QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : kWheelLines;
        dy = -qRound(event->angleDelta().y() / 120.0 * lines * lineHeight);
    }
    impl_->scrollBy(dy);
    event->accept();
}

void MessageView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    impl_->restartBlink();
    viewport()->update();
}

void MessageView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    impl_->blinkTimer.stop();
    viewport()->update();
}

void MessageView::timerEvent(QTimerEvent* event) {
    Impl& d = *impl_;
    if (event->timerId() == d.blinkTimer.timerId()) {
        d.caretOn = !d.caretOn;
        if (!hasSelection()) {
            viewport()->update();
        }
        return;
    }
    if (event->timerId() == d.autoScrollTimer.timerId()) {
        d.autoScrollStep();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void MessageView::contextMenuEvent(QContextMenuEvent* event) {
    event->ignore();
}

}  // namespace brevolta
