#pragma once

#include "core/logview/text_search.h"

#include <QBasicTimer>
#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace brevolta {

class MessageView;

// The find bar under the message view: "Найти:", the text field, "Далее", "Назад", the case
// toggle "Аа", the count "N из M" and a close button. It searches the text the view shows as
// the player types, marks every match on screen and selects the current one in the view, so
// that copying copies it. The search runs in slices of a few milliseconds between the
// window's events, each slice on several threads, and starts again whenever the text, the
// case toggle or the document changes; a document whose end changes (a log followed while
// the game writes it) is searched again only from where it changed.
//
// Where a search goes from: the start of the current match while the view still has it
// selected (so typing on keeps the match that still fits), else where the player reads
// (the selection when the caret is on screen, else the view's top line). Enter, F3 and
// "Далее" go to the next match, Shift+Enter, Shift+F3 and "Назад" to the previous, wrapping
// at the ends. The text stays while the bar is closed; a new document is searched with it
// again, with no match current ("? из M") until the player moves to one.
class FindBar : public QFrame {
    Q_OBJECT

public:
    explicit FindBar(MessageView* view, QWidget* parent = nullptr);

    // Shows the bar with the focus in its field and the field's text selected.
    void openBar();
    // Hides the bar; the marks go, the current match stays selected, the focus goes to the view.
    void closeBar();
    // The next and the previous match; a closed bar opens for them, the focus staying put.
    void findNext();
    void findPrevious();

    // Keys that are the bar's alone while it has the focus (Esc), which the window's own key
    // handling must leave to it.
    bool keepsKey(const QObject* receiver, int key) const;

    // The text of the count, as shown.
    QString countText() const;
    bool isSearching() const { return slices_.isActive(); }
    const TextMatches& matches() const { return search_.matches(); }

Q_SIGNALS:
    // Every match of the text is counted (the search of this text in this document ended).
    void searchFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where a move to a match goes from, once the text there is searched.
    struct Pending {
        bool forward;
        qsizetype from;
    };

    // Shows the bar and searches its text, leaving the focus where it is.
    void showBar();
    void textOrCaseChanged();
    void documentReplaced();
    void tailChanged(qsizetype firstChanged);
    void startSearch(qsizetype fromOffset);
    void runSlice();
    void resolvePending();
    void goTo(qsizetype index);
    void move(bool forward);
    // The offset in the text of the view's reading place.
    qsizetype readingOffset() const;
    // The offset in the text a move starts from: around the current match while the view
    // still shows it selected, else the reading place.
    qsizetype moveStart(bool forward) const;
    bool currentIsSelected() const;
    struct Match;
    // Whether the view's selection is exactly this match.
    bool selects(const Match& match) const;
    void showCount();
    // The caption "Найти:" shows only where the bar has room for it beside every control.
    void fitCaption();

    MessageView* view_;
    QLabel* caption_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* previous_ = nullptr;
    QToolButton* matchCase_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* close_ = nullptr;

    TextSearch search_;
    QBasicTimer slices_;
    // The current match in the view's text.
    struct Match {
        qsizetype start;
        qsizetype length;
    };
    std::optional<Match> current_;
    // The match of the text before the last change, while the view still shows it selected:
    // a new text found nowhere takes that selection away.
    std::optional<Match> earlier_;
    std::optional<Pending> pending_;
};

}  // namespace brevolta
