/*
 * Shows a read-only rich text document with a caret, a selection, marked matches and a zoom. The
 * text is handled in pieces: the layout cache lays them out, the scroll model holds the place at
 * the top of the view as a piece and a pixel offset into it, and the hit tester turns points into
 * document positions and back. Keys and the mouse end in moveCaret(), with the selection lying
 * between anchor_ and caret_. When the document, font, zoom or size changes, outdated layouts and
 * piece data are renewed before updateScrollRange() measures again, and painting then walks the
 * pieces down from the top place.
 */
#include "logview/message_view.h"

#include "core/base/clamp_to_int.h"
#include "core/io/file_io.h"
#include "core/logview/caret_motion.h"
#include "core/logview/rtf_reader.h"

#include <QApplication>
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
#include <limits>
#include <utility>

namespace brevolta {

namespace {

constexpr int kSideMargin = 3;
constexpr int kTopMargin = 1;
constexpr int kAutoScrollInterval = 50;
constexpr int kWheelLines = 3;
// The background of found text that is not the selection: a marker's yellow, under which
// every category colour stays readable.
const QColor kMatchBackground(255, 228, 92);

}  // namespace

MessageView::MessageView(QWidget* parent)
    : QAbstractScrollArea(parent),
      pieces_(document_),
      layouts_(
          this, document_, pieces_, [this] { return textWidth(); },
          [this]() -> const QFont& { return font(); }),
      scroll_(pieces_, layouts_),
      lines_(pieces_, layouts_) {
    // A bar that came and went would change the viewport's width, and with it the wrapping of
    // every layout.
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
    // Setting the font sends a FontChange event, so changeEvent() already runs during
    // construction.
    setFont(f);

    updateScrollRange();
}

MessageView::~MessageView() = default;

// At least 1 even in a tiny window, so the layouts have a positive width to wrap at and it never
// equals the cache's mark for no width, -1.
int MessageView::textWidth() const {
    return std::max(1, viewport()->width() - 2 * kSideMargin);
}

int MessageView::pageHeight() const {
    return std::max(1, viewport()->height() - kTopMargin);
}

// The lowest scroll place puts the end of the document at the bottom of the view.
void MessageView::updateScrollRange() {
    const ScrollModel::BarRange range = scroll_.measure(pageHeight());
    QScrollBar* bar = verticalScrollBar();
    // setRange() can move the bar's value, which arrives in scrollContentsBy(). The flag keeps
    // that from being taken for a scroll by the user.
    syncingScrollBar_ = true;
    bar->setRange(0, range.maximum);
    bar->setPageStep(range.pageStep);
    bar->setSingleStep(1);
    syncingScrollBar_ = false;
    // The same place is set again so that it passes through the scroll model after the new
    // measure, and the bar's value is brought into line with it.
    setTop(scroll_.top());
}

void MessageView::syncScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    syncingScrollBar_ = true;
    bar->setValue(scroll_.scrollValue(bar->maximum()));
    syncingScrollBar_ = false;
}

// The way to scroll from code: it moves the model first and then the bar to match. A move of the
// bar itself goes the other way, through scrollContentsBy().
void MessageView::setTop(ScrollPos pos) {
    scroll_.setTop(pos);
    syncScrollBar();
    viewport()->update();
}

void MessageView::scrollBy(int dy) {
    setTop(scroll_.advance(scroll_.top(), dy));
}

// The point is in viewport coordinates, and the margins paintEvent() adds are taken off. A point
// above the view gives a negative distance and so a place before the top one, which dragging out
// of the view relies on.
DocPosition MessageView::positionAt(QPoint point) const {
    const ScrollPos pos = scroll_.advance(scroll_.top(), point.y() - kTopMargin);
    return lines_.hitTest(pos, point.x() - kSideMargin);
}

// Scrolls as little as needed. A line above the view is put at its top; one whose bottom is too
// low is put at its foot: with a page of 400 and a line bottom 430 below the top, the view moves
// by 30. The line's edges are rounded outwards, so a fraction of a pixel is not cut off.
void MessageView::ensureCaretVisible() {
    const HitTester::LineRef l = lines_.lineAt(caret_);
    const ScrollPos lineTop{l.piece, qFloor(l.line.y())};
    const ScrollPos lineBottom{l.piece, qCeil(l.line.y() + l.line.height())};
    if (lineTop < scroll_.top()) {
        setTop(lineTop);
        return;
    }
    if (scroll_.distance(scroll_.top(), lineBottom, pageHeight()) > pageHeight()) {
        setTop(scroll_.advance(lineBottom, -pageHeight()));
    }
}

// Uses the same bounds as ensureCaretVisible() but moves nothing; a line shown only in part counts
// as not on screen.
bool MessageView::lineOnScreen(DocPosition pos) const {
    const HitTester::LineRef l = lines_.lineAt(pos);
    const ScrollPos lineTop{l.piece, qFloor(l.line.y())};
    const ScrollPos lineBottom{l.piece, qCeil(l.line.y() + l.line.height())};
    return !(lineTop < scroll_.top()) &&
           scroll_.distance(scroll_.top(), lineBottom, pageHeight()) <= pageHeight();
}

void MessageView::restartBlink() {
    caretOn_ = true;
    // The flash time is a whole cycle, so the caret changes at half of it: every 500 ms for 1000.
    // With a time of 0 or less no timer runs and the caret stays on.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
        blinkTimer_.start(flash / 2, this);
    } else {
        blinkTimer_.stop();
    }
}

// Without keepAnchor the selection collapses to the caret. It neither scrolls nor touches
// desiredX_, so callers see to both where they need to.
void MessageView::moveCaret(DocPosition pos, bool keepAnchor) {
    caret_ = clampPosition(document_, pos);
    if (!keepAnchor) {
        anchor_ = caret_;
    }
    restartBlink();
    viewport()->update();
}

DocPosition MessageView::pageMove(int direction) {
    if (!desiredX_) {
        desiredX_ = lines_.xOf(caret_);
    }
    const HitTester::LineRef l = lines_.lineAt(caret_);
    // Aims from the middle of the line, so that rounding does not land the target on a
    // neighbouring line.
    const ScrollPos caretPos{l.piece, qFloor(l.line.y() + l.line.height() / 2)};
    const int dy = direction * pageHeight();
    // Reckoned from the caret and not from the screen, so the caret moves by one page even when it
    // was out of view or the view cannot scroll that far.
    const ScrollPos target = scroll_.advance(caretPos, dy);
    scrollBy(dy);
    return lines_.hitTest(target, *desiredX_);
}

int MessageView::lineStep() const {
    return qCeil(QFontMetricsF(layouts_.scaledFont()).height());
}

// Runs on the timer while the mouse is held above or below the view. The caret is placed after the
// scroll, because positionAt() depends on the new top; the mouse need not move for the selection
// to grow.
void MessageView::autoScrollStep() {
    const int h = viewport()->height();
    const int step = lineStep();
    if (dragPos_.y() < 0) {
        scrollBy(-step);
    } else if (dragPos_.y() >= h) {
        scrollBy(step);
    } else {
        autoScrollTimer_.stop();
    }
    moveCaret(positionAt(dragPos_), true);
}

void MessageView::clear() {
    setDocument(RichDocument());
}

RichDocument MessageView::takeDocument() {
    RichDocument taken = std::move(document_);
    // The layouts and pieces still describe the text just moved out, so setting an empty document
    // brings them back into step.
    setDocument(RichDocument());
    return taken;
}

void MessageView::setDocument(RichDocument document) {
    // The old content goes first, so its memory is free before the caller builds more.
    document_ = RichDocument();
    document_ = std::move(document);
    // The old positions may lie outside the new text, so caret and anchor go to its start before
    // anything looks them up.
    anchor_ = caret_ = DocPosition{};
    desiredX_.reset();
    // The layouts and the piece index still belong to the old text and are renewed before
    // updateScrollRange() measures. The signal goes out last, when a receiver finds the view
    // consistent.
    layouts_.invalidate();
    pieces_.rebuild();
    scroll_.reset();
    updateScrollRange();
    restartBlink();
    viewport()->update();
    Q_EMIT documentReplaced();
}

// The callback edits the document in place and returns the first paragraph it changed; what comes
// before that one is taken as untouched and keeps its layouts and pieces.
void MessageView::changeTail(const std::function<qsizetype(RichDocument&)>& edit) {
    // Read before the edit, since afterwards the end lies elsewhere and it can no longer be told
    // whether the view and the caret were there.
    const bool atEnd = scroll_.atEnd();
    const DocPosition oldEnd = document_.endPosition();
    const bool caretAtEnd = caret_ == oldEnd && anchor_ == oldEnd;
    const qsizetype oldCount = document_.paragraphCount();

    const qsizetype changed = edit(document_);

    const qsizetype newCount = document_.paragraphCount();
    // Positions behind the changed paragraph keep their distance from the end. With paragraph 10
    // changed and the count going from 20 to 23, paragraph 15 becomes 18; with the count falling
    // to 12 it would be 7 and is held at 10.
    auto follow = [&](DocPosition pos) {
        if (pos.paragraph > changed) {
            pos.paragraph = std::max(changed, pos.paragraph - oldCount + newCount);
        }
        return clampPosition(document_, pos);
    };
    // With both at the end and nothing selected, they follow the new end, so a caret resting there
    // stays behind text that is appended.
    anchor_ = caretAtEnd ? document_.endPosition() : follow(anchor_);
    caret_ = caretAtEnd ? document_.endPosition() : follow(caret_);
    // An empty paragraph is as high as the format at its start, where the changed one may
    // start too.
    qsizetype from = changed;
    while (from > 0 && document_.paragraphLength(from - 1) == 0 &&
           document_.paragraphStart(from - 1) == document_.paragraphStart(changed)) {
        --from;
    }
    layouts_.dropFrom(from);
    pieces_.rebuildFrom(from);
    updateScrollRange();
    if (atEnd) {
        // A view that stood at the end follows it. The largest y asks for as far down in the last
        // piece as the scroll model allows.
        setTop(ScrollPos(pieces_.lastPiece(), std::numeric_limits<int>::max()));
    }
    viewport()->update();
    Q_EMIT tailChanged(changed);
}

// Reads from the stream's position to its end and leaves the position there; the stream keeps its
// bytes. The document is built aside, so the view shows the old one until loading is done.
void MessageView::loadFromStream(MemoryStream& stream) {
    const QByteArray bytes = stream.remaining();
    RichDocument loaded;
    loadDocument(QByteArrayView(bytes), loaded);
    stream.position = stream.bytes.size();
    setDocument(std::move(loaded));
}

void MessageView::loadFromStreamAndEmpty(MemoryStream& stream) {
    // At position 0 the buffer itself is moved out, which saves a copy; further on only the rest
    // is taken. Either way this comes before the stream is cleared.
    QByteArray bytes = stream.position == 0 ? std::move(stream.bytes) : stream.remaining();
    stream.clear();
    RichDocument loaded;
    loadDocumentTaking(std::move(bytes), loaded);
    setDocument(std::move(loaded));
}

void MessageView::loadFromFile(const QString& path) {
    const QByteArray bytes = readWholeFile(path);
    RichDocument loaded;
    loadDocument(QByteArrayView(bytes), loaded);
    setDocument(std::move(loaded));
}

// Calls nest: only the outermost pair switches updates off and on again, so a caller may wrap code
// that does the same.
void MessageView::beginUpdate() {
    if (updateDepth_++ == 0) {
        viewport()->setUpdatesEnabled(false);
    }
}

void MessageView::endUpdate() {
    // An end without a begin is ignored, which keeps the count from going below zero.
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void MessageView::appendEmptyLine() {
    // Taken before endParagraph() adds a paragraph, so it names the one that gets the mark, not
    // the new empty one.
    const qsizetype oldLast = document_.paragraphCount() - 1;
    document_.endParagraph(document_.endFormat());
    // The old last paragraph may have been empty, and its height follows its mark.
    layouts_.dropParagraph(oldLast);
    desiredX_.reset();
    updateScrollRange();
    moveCaret(document_.endPosition(), false);
    ensureCaretVisible();
    Q_EMIT tailChanged(oldLast);
}

void MessageView::setFontName(const QString& family) {
    QFont f = font();
    f.setFamily(family);
    // Nothing more is needed here: the FontChange event makes changeEvent() drop the layouts and
    // measure again.
    setFont(f);
}

QString MessageView::fontName() const {
    return font().family();
}

void MessageView::setZoom(int percent) {
    // Bounded before it is compared, so zooming further at either end of the range returns early
    // and sends no signal.
    percent = boundedViewZoom(percent);
    if (percent == zoom_) {
        return;
    }
    const qreal ratio = qreal(percent) / zoom_;
    // Asked before the scale changes, while the layouts still match what is on screen. A caret
    // that was out of view is not scrolled to.
    const bool caretShown = !cursorRect().isEmpty();
    ScrollPos top = scroll_.top();
    zoom_ = percent;
    layouts_.setScale(zoom_ / 100.0);
    // The line at the top stays there: its distance into its piece grows with the text.
    top.y = qRound(top.y * ratio);
    updateScrollRange();
    // Has to follow updateScrollRange(), which sets the old, unscaled place again.
    setTop(top);
    if (caretShown) {
        ensureCaretVisible();
    }
    viewport()->update();
    Q_EMIT zoomChanged(zoom_);
}

void MessageView::zoomIn() {
    setZoom(viewZoomIn(zoom_));
}

void MessageView::zoomOut() {
    setZoom(viewZoomOut(zoom_));
}

QString MessageView::selectedText() const {
    return document_.plainText(anchor_, caret_);
}

void MessageView::setCaretPosition(DocPosition position, bool keepAnchor) {
    // The caret was put somewhere new, so the next Up or Down takes its x from there.
    desiredX_.reset();
    moveCaret(position, keepAnchor);
    ensureCaretVisible();
}

void MessageView::selectRange(DocPosition from, DocPosition to) {
    desiredX_.reset();
    anchor_ = clampPosition(document_, from);
    caret_ = clampPosition(document_, to);
    // The view stays still if both ends are already shown. Otherwise the anchor's line goes a
    // third of a page below the top, 200 pixels for a page of 600, which leaves some text before
    // it in sight.
    if (!lineOnScreen(anchor_) || !lineOnScreen(caret_)) {
        const HitTester::LineRef l = lines_.lineAt(anchor_);
        setTop(scroll_.advance(ScrollPos{l.piece, qFloor(l.line.y())}, -pageHeight() / 3));
    }
    restartBlink();
    viewport()->update();
}

DocPosition MessageView::readingPosition() const {
    // An empty rectangle means the caret is off screen. The position at the top left of the text
    // then stands in for it; the point given there cancels the margins positionAt() takes off.
    if (!cursorRect().isEmpty()) {
        return selectionStart();
    }
    return positionAt(QPoint(kSideMargin, kTopMargin));
}

// Keeps the pointer and copies nothing, so the matches have to live until another pointer or null
// is set; null shows no marks. After a change to the same matches, highlightsChanged() repaints.
void MessageView::setHighlights(const TextMatches* matches) {
    highlights_ = matches;
    viewport()->update();
}

void MessageView::highlightsChanged() {
    viewport()->update();
}

void MessageView::selectAll() {
    anchor_ = DocPosition{};
    desiredX_.reset();
    // Moves the caret to the end without scrolling, so the text being read stays in place.
    moveCaret(document_.endPosition(), true);
}

void MessageView::copy() {
    if (!hasSelection()) {
        return;
    }
    // The caret comes before the anchor after selecting backwards, so the two are put in order
    // first.
    const DocPosition from = std::min(anchor_, caret_);
    const DocPosition to = std::max(anchor_, caret_);
    auto* mime = new QMimeData;
    mime->setText(document_.plainText(from, to));
    mime->setHtml(document_.toHtml(from, to));
    const QByteArray rtf = document_.toRtf(from, to);
    // The same RTF is offered under two type names, as programs differ in which one they look for.
    // The clipboard takes ownership of the data.
    mime->setData(QStringLiteral("text/rtf"), rtf);
    mime->setData(QStringLiteral("application/rtf"), rtf);
    QGuiApplication::clipboard()->setMimeData(mime);
}

qsizetype MessageView::firstVisibleParagraph() const {
    return scroll_.top().para;
}

qsizetype MessageView::lastVisibleParagraph() const {
    // One less than the page height is the last row of pixels shown; the full height would already
    // name the row below the view.
    const ScrollPos bottom = scroll_.advance(scroll_.top(), pageHeight() - 1);
    return bottom.para;
}

// A paragraph number outside the document gives 0. For a paragraph of several pieces the count can
// be an estimate, see LayoutCache::lineCount().
int MessageView::paragraphLineCount(qsizetype p) const {
    if (p < 0 || p >= document_.paragraphCount()) {
        return 0;
    }
    return clampToInt(layouts_.lineCount(p));
}

qsizetype MessageView::pieceCount(qsizetype p) const {
    if (p < 0 || p >= document_.paragraphCount()) {
        return 0;
    }
    return pieces_.pieceCount(p);
}

qsizetype MessageView::pieceStart(qsizetype p, qsizetype piece) const {
    if (p < 0 || p >= document_.paragraphCount()) {
        return 0;
    }
    return pieces_.pieceStart(p, std::clamp<qsizetype>(piece, 0, pieces_.pieceCount(p) - 1));
}

MessageView::LayoutCacheStats MessageView::layoutCacheStats() const {
    return layouts_.stats();
}

QRect MessageView::cursorRect() const {
    const HitTester::LineRef l = lines_.lineAt(caret_);
    const QTextLine& line = l.line;
    const ScrollPos lineTop{l.piece, qFloor(line.y())};
    const ScrollPos topOfPiece{scroll_.top().ref(), 0};
    if (lineTop < topOfPiece) {
        return {};
    }
    const int y = scroll_.distance(topOfPiece, lineTop, viewport()->height()) - scroll_.top().y;
    if (y + line.height() <= 0 || y >= viewport()->height()) {
        return {};
    }
    const int x = kSideMargin + qRound(line.cursorToX(clampToInt(caret_.offset - l.start)));
    return QRect(x, kTopMargin + y, 1, qCeil(line.height()));
}

// Gives the ranges to mark in one piece, counted from the piece's start; start and end are offsets
// in paragraph p.
QList<QTextLayout::FormatRange> MessageView::markedRanges(
    qsizetype p, qsizetype start, qsizetype end, const QTextCharFormat& matchFormat,
    const QTextCharFormat& selectionFormat) const {
    QList<QTextLayout::FormatRange> ranges;
    const qsizetype pieceLength = end - start;
    if (highlights_ && highlights_->count() > 0) {
        // Matches are text offsets; one may begin in the piece before.
        const qsizetype base = document_.paragraphStart(p) + start;
        const qsizetype length = highlights_->length();
        // Starts at the first match that can still reach into the piece. With the piece at 1000
        // and matches 5 long that is 996, whose last character is the piece's first: it gives the
        // range 0 to 1.
        for (qsizetype i = highlights_->lowerBound(base - length + 1);
             i < highlights_->count() && highlights_->at(i) < base + pieceLength; ++i) {
            const qsizetype from = std::max<qsizetype>(highlights_->at(i) - base, 0);
            const qsizetype to = std::min(highlights_->at(i) - base + length, pieceLength);
            ranges.append({clampToInt(from), clampToInt(to - from), matchFormat});
        }
    }
    // Added after the matches, so that the selection is drawn over them where both cover the same
    // text.
    const DocPosition selFrom = selectionStart();
    const DocPosition selTo = selectionEnd();
    if (hasSelection() && p >= selFrom.paragraph && p <= selTo.paragraph) {
        // Only the first and last paragraphs of a selection are cut at its ends; those between are
        // selected whole. The result is then narrowed to the piece.
        const qsizetype from = p == selFrom.paragraph ? selFrom.offset : 0;
        const qsizetype to = p == selTo.paragraph ? selTo.offset : document_.paragraphLength(p);
        const qsizetype pieceFrom = std::max(from, start) - start;
        const qsizetype pieceTo = std::min(to, end) - start;
        if (pieceTo > pieceFrom) {
            ranges.append(
                {clampToInt(pieceFrom), clampToInt(pieceTo - pieceFrom), selectionFormat});
        }
    }
    return ranges;
}

void MessageView::paintEvent(QPaintEvent* event) {
    if (updateDepth_ > 0) {
        return;
    }
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const QColor textColor = palette().color(QPalette::Text);
    const QBrush highlight = palette().brush(QPalette::Highlight);
    QTextCharFormat matchFormat;
    matchFormat.setBackground(kMatchBackground);
    QTextCharFormat selectionFormat;
    selectionFormat.setBackground(highlight);
    selectionFormat.setForeground(palette().brush(QPalette::HighlightedText));
    const DocPosition selTo = selectionEnd();
    // A caret is shown only without a selection, and timerEvent() relies on that when it leaves
    // out the repaint.
    const bool showCaret = hasFocus() && caretOn_ && !hasSelection();

    painter.setPen(textColor);
    const PieceRef caretPiece = pieces_.pieceOf(caret_);
    // The first piece starts above the viewport by as much as is scrolled off it: a top of 30
    // pixels gives -29 with the margin.
    int y = kTopMargin - scroll_.top().y;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. Pieces below the clip
    // are not laid out.
    for (PieceRef r = scroll_.top().ref(); y < clip.bottom() + 1; r = pieces_.nextPiece(r)) {
        // The reference is held through the whole step; that works because trimming the cache
        // waits for the event loop.
        LayoutCache::Entry& e = layouts_.entry(r);
        const int h = e.height;
        // A piece above the clip is laid out for its height but not drawn.
        if (y + h > clip.top()) {
            const qsizetype p = r.para;
            const qsizetype start = pieces_.pieceStart(r);
            const bool lastOfParagraph = r.piece + 1 >= pieces_.pieceCount(p);
            const QPointF origin(kSideMargin, y);
            const bool selected =
                hasSelection() && p >= selectionStart().paragraph && p <= selTo.paragraph;
            const QList<QTextLayout::FormatRange> selections = markedRanges(
                p, start, start + e.layout->text().size(), matchFormat, selectionFormat);
            e.layout->draw(&painter, origin, selections, clip);
            if (selected && p < selTo.paragraph && lastOfParagraph) {
                // The paragraph mark is selected too: show it as a blank after the text.
                const QTextLine last = e.layout->lineAt(e.layout->lineCount() - 1);
                const qreal markWidth = QFontMetricsF(e.layout->font()).horizontalAdvance(u' ');
                painter.fillRect(QRectF(origin.x() + last.x() + last.naturalTextWidth(),
                                        origin.y() + last.y(), markWidth, last.height()),
                                 highlight);
            }
            // caretPiece decides which piece draws the caret, so at the border of two pieces it
            // does not appear twice.
            if (showCaret && r == caretPiece) {
                e.layout->drawCursor(&painter, origin, clampToInt(caret_.offset - start), 1);
            }
        }
        y += h;
        if (pieces_.isLastPiece(r)) {
            break;
        }
    }
}

void MessageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A change of height alone keeps the layouts. The scroll range depends on the page height too,
    // so it is measured in either case.
    if (!layouts_.hasCurrentWidth()) {
        layouts_.invalidate();
    }
    updateScrollRange();
}

void MessageView::keyPressEvent(QKeyEvent* event) {
    // Other modifiers, such as the one for the keypad, are masked out, so they do not spoil the
    // comparisons below.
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
    // Combinations with Alt or Meta are left to the parent widget.
    if ((mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) != Qt::NoModifier) {
        event->ignore();
        return;
    }

    const DocPosition from = std::min(anchor_, caret_);
    const DocPosition to = std::max(anchor_, caret_);
    // Each case below either sets a target or returns, so it holds a value when moveCaret() reads
    // it.
    std::optional<DocPosition> target;
    bool vertical = false;
    switch (event->key()) {
        case Qt::Key_Left:
            if (ctrl) {
                target = previousWord(document_, caret_);
            } else if (!shift && hasSelection()) {
                // With a selection and no Shift, the arrow only collapses it to its start; Right
                // collapses it to its end.
                target = from;
            } else {
                target = previousChar(document_, caret_);
            }
            break;
        case Qt::Key_Right:
            if (ctrl) {
                target = nextWord(document_, caret_);
            } else if (!shift && hasSelection()) {
                target = to;
            } else {
                target = nextChar(document_, caret_);
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (ctrl) {
                // Scrolls a line without moving the caret.
                const int step = lineStep();
                scrollBy(event->key() == Qt::Key_Up ? -step : step);
                event->accept();
                return;
            }
            // Kept from the first of a run of vertical moves: from x 300 through a line that ends
            // at 80, the caret comes back to 300 on the next long line.
            if (!desiredX_) {
                desiredX_ = lines_.xOf(caret_);
            }
            target = lines_.lineMove(caret_, event->key() == Qt::Key_Up ? -1 : 1, *desiredX_);
            vertical = true;
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            target = pageMove(event->key() == Qt::Key_PageUp ? -1 : 1);
            vertical = true;
            break;
        case Qt::Key_Home:
            target = ctrl ? DocPosition{} : lines_.lineStart(caret_);
            break;
        case Qt::Key_End:
            target = ctrl ? document_.endPosition() : lines_.lineEnd(caret_);
            break;
        default:
            // Read-only: typing, Delete, Backspace, Enter change nothing and go to the owner.
            event->ignore();
            return;
    }
    // Any sideways move ends the run, and the next vertical one takes its x afresh.
    if (!vertical) {
        desiredX_.reset();
    }
    moveCaret(*target, shift);
    ensureCaretVisible();
    event->accept();
}

void MessageView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Only the left button selects; the right one leaves the selection for the menu.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    desiredX_.reset();
    dragging_ = true;
    dragPos_ = event->position().toPoint();
    // With Shift the anchor stays and the selection is extended to the point clicked.
    moveCaret(positionAt(dragPos_), event->modifiers().testFlag(Qt::ShiftModifier));
}

void MessageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        event->ignore();
        return;
    }
    dragPos_ = event->position().toPoint();
    moveCaret(positionAt(dragPos_), true);
    // Past the upper or lower edge the timer goes on scrolling. It is not restarted while active,
    // since each small movement of the mouse would otherwise put off the next step.
    if (dragPos_.y() < 0 || dragPos_.y() >= viewport()->height()) {
        if (!autoScrollTimer_.isActive()) {
            autoScrollTimer_.start(kAutoScrollInterval, this);
        }
    } else {
        autoScrollTimer_.stop();
    }
    event->accept();
}

void MessageView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        autoScrollTimer_.stop();
    }
}

void MessageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    desiredX_.reset();
    const auto [from, to] = wordAt(document_, positionAt(event->position().toPoint()));
    // Set directly so that moveCaret() can keep it: the word lies between anchor and caret.
    anchor_ = from;
    moveCaret(to, true);
    // A drag after a double-click would extend from the word's start; keep it simple and
    // end the gesture here.
    dragging_ = false;
    event->accept();
}

void MessageView::scrollContentsBy(int, int) {
    // The view moved the bar itself and the scroll model already has the exact place; reading it
    // back from the bar would lose the offset into the piece.
    if (syncingScrollBar_) {
        return;
    }
    // The scroll bar was moved by the player: its value is the first piece shown, which
    // is the first paragraph unless a paragraph before it is longer than a piece.
    scroll_.setTopFromScrollValue(verticalScrollBar()->value());
    viewport()->update();
}

void MessageView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
            layouts_.invalidate();
            updateScrollRange();
            viewport()->update();
            break;
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
        // The palette's colours are read at painting and are not part of the layouts, so a repaint
        // is enough.
        case QEvent::ActivationChange:
            viewport()->update();
            break;
        default:
            break;
    }
}

bool MessageView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Copy and select-all belong to the view while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the keys as an ordinary press, which
            // keyPressEvent() handles, instead of firing a shortcut elsewhere in the window.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void MessageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // A notch away from the player enlarges, as in a browser.
        zoomWheel_ += event->angleDelta().y();
        // A notch is 120, but fine wheels send less at a time, so the rest is carried over: three
        // events of 50 make one step and leave 30.
        for (; zoomWheel_ >= 120; zoomWheel_ -= 120) {
            zoomIn();
        }
        for (; zoomWheel_ <= -120; zoomWheel_ += 120) {
            zoomOut();
        }
        event->accept();
        return;
    }
    // Devices that report pixels scroll by just that much; for others the delta is 0 and the
    // wheel's angle is used.
    int dy = -event->pixelDelta().y();
    if (dy == 0) {
        // Lines of the view's own font, as high as its paragraphs are laid out.
        const int lineHeight = lineStep();
        const int lines =
            QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : kWheelLines;
        // One notch away from the user with 3 lines of 24 pixels gives -72, which scrolls up.
        dy = -qRound(event->angleDelta().y() / 120.0 * lines * lineHeight);
    }
    scrollBy(dy);
    event->accept();
}

void MessageView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void MessageView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // paintEvent() draws no caret without the focus, so there is nothing left to blink.
    blinkTimer_.stop();
    viewport()->update();
}

void MessageView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blinkTimer_.timerId()) {
        caretOn_ = !caretOn_;
        // With a selection no caret is drawn, so its blinking needs no repaint.
        if (!hasSelection()) {
            viewport()->update();
        }
        return;
    }
    if (event->timerId() == autoScrollTimer_.timerId()) {
        autoScrollStep();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void MessageView::contextMenuEvent(QContextMenuEvent* event) {
    // Left unaccepted, the event goes on to the parent widget, which can show a menu of its own.
    event->ignore();
}

}  // namespace brevolta
