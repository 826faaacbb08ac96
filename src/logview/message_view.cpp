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
#include <climits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brevolta {

namespace {

constexpr int kSideMargin = 3;
constexpr int kTopMargin = 1;
// Enough for every paragraph of a tall screen twice over; the cache is trimmed back to
// half of it between events, never while one is handled.
constexpr std::size_t kCacheLimit = 512;
constexpr int kAutoScrollInterval = 50;
constexpr int kWheelLines = 3;

// A vertical place in the document in pixels: a paragraph and a distance from its top.
struct ScrollPos {
    qsizetype para = 0;
    int y = 0;

    auto operator<=>(const ScrollPos&) const = default;
};

// Double-click selects a run of characters of one class: a word, blanks, or one mark.
int charClass(QChar c) {
    if (c.isLetterOrNumber() || c == u'_') {
        return 0;
    }
    return c.isSpace() ? 1 : 2;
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
        quint64 lastUse = 0;
    };

    MessageView* q;
    // Layouts of recently shown paragraphs, by paragraph index. Node-based, so a reference
    // stays valid while other paragraphs are laid out; only trimCache() drops entries.
    std::unordered_map<qsizetype, Entry> cache;
    quint64 useClock = 0;
    int layoutWidth = -1;
    std::vector<std::optional<QTextCharFormat>> charFormats;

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
        charFormats.clear();
        layoutWidth = -1;
    }

    void trimCache() {
        if (cache.size() <= kCacheLimit) {
            return;
        }
        std::vector<quint64> uses;
        uses.reserve(cache.size());
        for (const auto& [p, e] : cache) {
            uses.push_back(e.lastUse);
        }
        const auto keep = uses.end() - static_cast<std::ptrdiff_t>(kCacheLimit / 2);
        std::nth_element(uses.begin(), keep, uses.end());
        const quint64 threshold = *keep;
        std::erase_if(cache,
                      [threshold](const auto& item) { return item.second.lastUse < threshold; });
    }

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

    void build(Entry& e, qsizetype p) {
        const RichDocument& d = doc();
        const QByteArrayView bytes = d.paragraphText(p);
        auto layout = std::make_unique<QTextLayout>();
        layout->setCacheEnabled(true);
        if (bytes.isEmpty()) {
            // An empty paragraph is as high as a line in the format of its mark.
            layout->setFont(fontFor(d.formatAt(d.paragraphStart(p))));
        } else {
            layout->setFont(q->font());
            layout->setText(fromCp1251(bytes));
            const qsizetype start = d.paragraphStart(p);
            const qsizetype end = start + bytes.size();
            const auto runs = d.runsFor(p);
            QList<QTextLayout::FormatRange> ranges;
            ranges.reserve(static_cast<qsizetype>(runs.size()));
            for (std::size_t i = 0; i < runs.size(); ++i) {
                const qsizetype from = std::max(runs[i].start, start);
                const qsizetype to = i + 1 < runs.size() ? std::min(runs[i + 1].start, end) : end;
                if (to > from) {
                    ranges.append(
                        {toInt(from - start), toInt(to - from), charFormat(runs[i].format)});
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
    }

    Entry& entry(qsizetype p) {
        if (layoutWidth != textWidth()) {
            cache.clear();
            layoutWidth = textWidth();
        }
        Entry& e = cache[p];
        if (!e.layout) {
            build(e, p);
        }
        e.lastUse = ++useClock;
        return e;
    }
    QTextLayout& layout(qsizetype p) { return *entry(p).layout; }
    int height(qsizetype p) { return entry(p).height; }

    // Moves a place by dy pixels, stopping at the start and at the end of the document.
    ScrollPos advance(ScrollPos pos, int dy) {
        qsizetype p = pos.para;
        int y = pos.y + dy;
        while (y < 0) {
            if (p == 0) {
                return {0, 0};
            }
            --p;
            y += height(p);
        }
        while (y >= height(p)) {
            if (p >= lastPara()) {
                return {p, height(p)};
            }
            y -= height(p);
            ++p;
        }
        return {p, y};
    }

    // Pixels from a to b (a <= b); any value above limit once b lies further away.
    int distance(ScrollPos a, ScrollPos b, int limit) {
        if (a.para == b.para) {
            return b.y - a.y;
        }
        int sum = height(a.para) - a.y;
        for (qsizetype p = a.para + 1; p < b.para; ++p) {
            if (sum > limit) {
                return sum;
            }
            sum += height(p);
        }
        return sum + b.y;
    }

    int scrollValueFor(ScrollPos pos) const {
        const int maximum = q->verticalScrollBar()->maximum();
        return pos >= maxTop ? maximum : toInt(pos.para);
    }

    void syncScrollBar() {
        QScrollBar* bar = q->verticalScrollBar();
        syncingScrollBar = true;
        bar->setValue(scrollValueFor(top));
        syncingScrollBar = false;
    }

    // The lowest scroll place puts the end of the document at the bottom of the view.
    void updateScrollRange() {
        const qsizetype last = lastPara();
        maxTop = advance({last, height(last)}, -pageHeight());
        int fitting = 0;
        for (qsizetype p = maxTop.para, used = -maxTop.y; p <= last; ++p) {
            used += height(p);
            if (used > pageHeight()) {
                break;
            }
            ++fitting;
        }
        QScrollBar* bar = q->verticalScrollBar();
        syncingScrollBar = true;
        bar->setRange(0, toInt(maxTop.para) + (maxTop.y > 0 ? 1 : 0));
        bar->setPageStep(std::max(1, fitting));
        bar->setSingleStep(1);
        syncingScrollBar = false;
        setTop(top);
    }

    void setTop(ScrollPos pos) {
        pos.para = std::clamp<qsizetype>(pos.para, 0, lastPara());
        pos.y = std::clamp(pos.y, 0, height(pos.para) - 1);
        top = std::min(pos, maxTop);
        syncScrollBar();
        q->viewport()->update();
    }

    void scrollBy(int dy) { setTop(advance(top, dy)); }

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

    DocPosition hitTest(ScrollPos pos, qreal x) {
        QTextLayout& l = layout(pos.para);
        int index = l.lineCount() - 1;
        for (int i = 0; i < l.lineCount(); ++i) {
            if (pos.y < l.lineAt(i).y() + l.lineAt(i).height()) {
                index = i;
                break;
            }
        }
        const QTextLine line = l.lineAt(index);
        return {pos.para, line.xToCursor(x)};
    }

    // The document position under a point of the viewport, points outside it included.
    DocPosition positionAt(QPoint point) {
        const ScrollPos pos = advance(top, point.y() - kTopMargin);
        return hitTest(pos, point.x() - kSideMargin);
    }

    QTextLine caretLine() {
        QTextLayout& l = layout(q->caret_.paragraph);
        return l.lineAt(lineIndexFor(l, q->caret_.offset));
    }

    qreal caretX() { return caretLine().cursorToX(toInt(q->caret_.offset)); }

    void ensureCaretVisible() {
        const QTextLine line = caretLine();
        const ScrollPos lineTop{q->caret_.paragraph, qFloor(line.y())};
        const ScrollPos lineBottom{q->caret_.paragraph, qCeil(line.y() + line.height())};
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

    QChar charAt(DocPosition pos) { return layout(pos.paragraph).text().at(pos.offset); }

    // To the start of the next word: over the rest of this word, then over blanks.
    DocPosition nextWord(DocPosition pos) {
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

    DocPosition previousWord(DocPosition pos) {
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
        const QTextLayout& l = layout(pos.paragraph);
        return {pos.paragraph, l.lineAt(lineIndexFor(l, pos.offset)).textStart()};
    }

    DocPosition lineEnd(DocPosition pos) {
        const QTextLayout& l = layout(pos.paragraph);
        const int index = lineIndexFor(l, pos.offset);
        const QTextLine line = l.lineAt(index);
        qsizetype end = line.textStart() + line.textLength();
        // The end of a wrapped line is the start of the next one; stay before the blank
        // the line broke at so the caret stays on this line.
        if (index + 1 < l.lineCount() && end > line.textStart() && l.text().at(end - 1).isSpace()) {
            --end;
        }
        return {pos.paragraph, end};
    }

    // One visual line up or down, keeping the caret's x.
    DocPosition verticalMove(DocPosition pos, int direction) {
        if (!desiredX) {
            desiredX = caretX();
        }
        const QTextLayout& l = layout(pos.paragraph);
        const int index = lineIndexFor(l, pos.offset);
        qsizetype para = pos.paragraph;
        int target = index + direction;
        if (target < 0) {
            if (para == 0) {
                return pos;
            }
            --para;
            target = layout(para).lineCount() - 1;
        } else if (target >= l.lineCount()) {
            if (para >= lastPara()) {
                return pos;
            }
            ++para;
            target = 0;
        }
        return {para, layout(para).lineAt(target).xToCursor(*desiredX)};
    }

    // A page up or down: the view scrolls by its height and the caret keeps its place on
    // the screen as far as the document allows.
    DocPosition pageMove(DocPosition pos, int direction) {
        if (!desiredX) {
            desiredX = caretX();
        }
        const QTextLine line = caretLine();
        const ScrollPos caretPos{pos.paragraph, qFloor(line.y() + line.height() / 2)};
        const int dy = direction * pageHeight();
        const ScrollPos target = advance(caretPos, dy);
        scrollBy(dy);
        return hitTest(target, *desiredX);
    }

    // The word (or run of blanks, or single mark) under a position: its start and end.
    std::pair<DocPosition, DocPosition> wordAt(DocPosition pos) {
        const QString& text = layout(pos.paragraph).text();
        if (text.isEmpty()) {
            return {pos, pos};
        }
        const qsizetype at = std::min(pos.offset, text.size() - 1);
        const int cls = charClass(text.at(at));
        qsizetype from = at;
        qsizetype to = at + 1;
        if (cls != 2) {
            while (from > 0 && charClass(text.at(from - 1)) == cls) {
                --from;
            }
            while (to < text.size() && charClass(text.at(to)) == cls) {
                ++to;
            }
        }
        return {{pos.paragraph, from}, {pos.paragraph, to}};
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
    impl_->cache.erase(oldLast);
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
    return impl_->layout(p).lineCount();
}

QRect MessageView::cursorRect() const {
    Impl& d = *impl_;
    const QTextLine line = d.caretLine();
    const ScrollPos lineTop{caret_.paragraph, qFloor(line.y())};
    if (lineTop < ScrollPos{d.top.para, 0}) {
        return {};
    }
    const int y = d.distance({d.top.para, 0}, lineTop, viewport()->height()) - d.top.y;
    if (y + line.height() <= 0 || y >= viewport()->height()) {
        return {};
    }
    const int x = kSideMargin + qRound(line.cursorToX(toInt(caret_.offset)));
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
    const qsizetype count = document_.paragraphCount();
    int y = kTopMargin - d.top.y;
    for (qsizetype p = d.top.para; p < count && y < clip.bottom() + 1; ++p) {
        Impl::Entry& e = d.entry(p);
        const int h = e.height;
        if (y + h > clip.top()) {
            const QPointF origin(kSideMargin, y);
            QList<QTextLayout::FormatRange> selections;
            const bool selected = hasSelection() && p >= selFrom.paragraph && p <= selTo.paragraph;
            if (selected) {
                const qsizetype from = p == selFrom.paragraph ? selFrom.offset : 0;
                const qsizetype to =
                    p == selTo.paragraph ? selTo.offset : document_.paragraphLength(p);
                if (to > from) {
                    selections.append({toInt(from), toInt(to - from), selectionFormat});
                }
            }
            e.layout->draw(&painter, origin, selections, clip);
            if (selected && p < selTo.paragraph) {
                // The paragraph mark is selected too: show it as a blank after the text.
                const QTextLine last = e.layout->lineAt(e.layout->lineCount() - 1);
                const qreal markWidth = QFontMetricsF(e.layout->font()).horizontalAdvance(u' ');
                painter.fillRect(QRectF(origin.x() + last.x() + last.naturalTextWidth(),
                                        origin.y() + last.y(), markWidth, last.height()),
                                 highlight);
            }
            if (showCaret && p == caret_.paragraph) {
                e.layout->drawCursor(&painter, origin, toInt(caret_.offset), 1);
            }
        }
        y += h;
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
            target = d.pageMove(caret_, event->key() == Qt::Key_PageUp ? -1 : 1);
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
    // The scroll bar was moved by the player: its value is the first paragraph shown.
    const ScrollPos pos{verticalScrollBar()->value(), 0};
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
