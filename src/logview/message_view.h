#pragma once

#include "core/logview/rich_document.h"
#include "core/logview/text_search.h"
#include "core/logview/view_zoom.h"
#include "core/text/memory_stream.h"
#include "logview/hit_tester.h"
#include "logview/layout_cache.h"
#include "logview/piece_index.h"
#include "logview/scroll_model.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace brevolta {

// The read-only message view (RzRichEdit1). It shows a RichDocument, laying out and
// painting only the paragraphs on screen (PieceIndex, LayoutCache, ScrollModel, HitTester), so a
// document of millions of lines loads and scrolls at once. Long paragraphs wrap at the view's
// width; only a vertical scroll bar. A paragraph longer than kMaxPieceLength (a log line of
// megabytes) is shown as a run of pieces, each laid out only while on screen and each starting on a
// new screen line, so such a line costs no more than a screenful of short ones. The player can
// select text with the mouse or the keyboard and copy it as rich text and plain text; the caret
// moves but the text never changes.
class MessageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Paragraphs longer than this are laid out in pieces of at most this many characters.
    static constexpr qsizetype kMaxPieceLength = PieceIndex::kMaxPieceLength;

    explicit MessageView(QWidget* parent = nullptr);
    ~MessageView() override;

    // Empties the view (one empty paragraph, no selection).
    void clear();
    // Empties the view and hands its document over.
    RichDocument takeDocument();

    // Reads the stream from its position to its end, as RTF, else as plain text, and
    // replaces the content; the stream's position ends at its end. Throws AppError
    // "Failed to Load Stream" when neither works (the content is then unchanged).
    void loadFromStream(MemoryStream& stream);
    // The same, and the stream is emptied: what was read is not kept twice, as the document
    // is made inside the stream's own buffer.
    void loadFromStreamAndEmpty(MemoryStream& stream);
    // The same from a file, opened like a line list ("Cannot open file ..." on failure).
    void loadFromFile(const QString& path);

    // Suspends and resumes redrawing; calls nest. The last endUpdate repaints once.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updateDepth_ > 0; }

    // Adds one empty paragraph at the end of the text and puts the caret after it.
    void appendEmptyLine();

    // True when the view holds any line of text (not cleared).
    bool hasLines() const { return document_.hasText(); }

    const RichDocument& document() const { return document_; }
    void setDocument(RichDocument document);
    // Lets edit change the end of the document. It returns the paragraph it changed first:
    // the ones before it keep their text and formats, that one keeps its text, and the ones
    // after it are made anew. A view scrolled to the end stays at the end, with a caret that
    // stood at the end; otherwise the place shown, the caret and the selection stay, and a
    // position after the changed paragraph keeps its distance from the document's end.
    void changeTail(const std::function<qsizetype(RichDocument&)>& edit);

    // Only the face changes; colours, sizes and styles come from the document.
    void setFontName(const QString& family);
    QString fontName() const;

    // How large the text is drawn, in percent of the sizes the document and the font give
    // (core/logview/view_zoom); the document keeps its sizes. Ctrl and the wheel over the
    // view step it up and down. The place read stays at the top of the view, and a caret
    // on screen stays on screen.
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    void zoomIn();
    void zoomOut();

    bool hasSelection() const { return anchor_ != caret_; }
    QString selectedText() const;
    DocPosition selectionStart() const { return std::min(anchor_, caret_); }
    DocPosition selectionEnd() const { return std::max(anchor_, caret_); }
    // Selects [from, to), the caret at `to`, and scrolls the selection into sight: a third
    // of the way down the view when it was out of sight, not at all when it was in sight.
    void selectRange(DocPosition from, DocPosition to);
    // Where the player is reading: the start of the selection when the caret is on screen,
    // otherwise the start of the view's top line.
    DocPosition readingPosition() const;

    // Matches to mark on screen, in their own background under the selection; null: none.
    // The view reads them at every paint; call highlightsChanged() when they changed.
    void setHighlights(const TextMatches* matches);
    void highlightsChanged();
    DocPosition caretPosition() const { return caret_; }
    void setCaretPosition(DocPosition position, bool keepAnchor = false);
    void selectAll();
    // Copies the selection to the clipboard as RTF, HTML and plain text.
    void copy();

    // Index of the first paragraph on screen (the scroll position).
    qsizetype firstVisibleParagraph() const;
    // Index of the last paragraph that is at least partly on screen.
    qsizetype lastVisibleParagraph() const;
    // How many lines paragraph p wraps into at the current width. Pieces of a long
    // paragraph that are not laid out count by an estimate from the average character width.
    int paragraphLineCount(qsizetype p) const;
    // The pieces paragraph p is shown in (1 unless it is longer than kMaxPieceLength), and
    // the offset in the paragraph where one of them starts.
    qsizetype pieceCount(qsizetype p) const;
    qsizetype pieceStart(qsizetype p, qsizetype piece) const;
    // What the layout cache holds now, to see that long paragraphs are laid out only where
    // they are shown.
    using LayoutCacheStats = LayoutCache::Stats;
    LayoutCacheStats layoutCacheStats() const;
    // The caret in viewport coordinates; empty while the caret is scrolled out of sight.
    QRect cursorRect() const;

Q_SIGNALS:
    // A new document replaced the one shown (a load, a clear).
    void documentReplaced();
    // The document's end changed: the paragraphs from firstChanged on were changed, removed
    // or added (text added to the last one, new ones after it); those before it are as they
    // were. Whatever changes the end of the document says so through this signal.
    void tailChanged(qsizetype firstChanged);
    // The zoom changed, by the player or by setZoom.
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // The owner decides about menus (through Qt::CustomContextMenu); the view shows none.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int textWidth() const;
    int pageHeight() const;

    // The scroll bar follows the scroll model; its signals are not the player's then.
    void updateScrollRange();
    void setTop(ScrollPos pos);
    void scrollBy(int dy);
    void syncScrollBar();

    // The document position under a point of the viewport, points outside it included.
    DocPosition positionAt(QPoint point) const;
    void moveCaret(DocPosition pos, bool keepAnchor);
    void ensureCaretVisible();
    // Whether the screen line that shows pos lies wholly in the view.
    bool lineOnScreen(DocPosition pos) const;
    // A page up or down: the view scrolls by its height and the caret keeps its place on
    // the screen as far as the document allows.
    DocPosition pageMove(int direction);
    void restartBlink();
    void autoScrollStep();
    // What paint marks in the piece [start, end) of paragraph p: the matches, then the
    // selection, which is drawn over them.
    QList<QTextLayout::FormatRange> markedRanges(qsizetype p, qsizetype start, qsizetype end,
                                                 const QTextCharFormat& matchFormat,
                                                 const QTextCharFormat& selectionFormat) const;
    // One line of text without a size of its own, at the zoom: the step of the wheel and of
    // Ctrl+Up and Ctrl+Down.
    int lineStep() const;

    // The parts below read document_, so it comes first.
    RichDocument document_;
    PieceIndex pieces_;
    // Answers to const questions (line counts, the caret's place) still lay pieces out. Its
    // references hold until the event loop runs again, so a handler may keep them.
    mutable LayoutCache layouts_;
    ScrollModel scroll_;
    HitTester lines_;
    bool syncingScrollBar_ = false;

    DocPosition anchor_;
    DocPosition caret_;
    // The x the caret keeps while it moves up and down through lines of different lengths.
    std::optional<qreal> desiredX_;

    bool dragging_ = false;
    QPoint dragPos_;
    QBasicTimer autoScrollTimer_;
    QBasicTimer blinkTimer_;
    bool caretOn_ = true;
    int updateDepth_ = 0;
    const TextMatches* highlights_ = nullptr;
    int zoom_ = kDefaultViewZoom;
    // The wheel's turn under Ctrl not yet made a step (a fine wheel sends parts of a notch).
    int zoomWheel_ = 0;
};

}  // namespace brevolta
