#include "logview/find_bar.h"

#include "logview/message_view.h"
#include "platform/error_boundary.h"
#include "widgets/clearable_line_edit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimerEvent>
#include <QToolButton>

#include <initializer_list>

namespace brevolta {

namespace {

// One slice of the search keeps the window's events waiting for about this long, well
// inside a frame; each of its steps searches this many bytes on several threads.
constexpr qint64 kSliceNanoseconds = 4'000'000;
// This is 8,388,608 bytes. The clock is read only between steps, so a slice can run over its time
// by the length of one step.
constexpr qsizetype kStepBytes = qsizetype{8} << 20;

// The field of a text that is nowhere in the view.
const QColor kNoMatchBackground(255, 214, 214);

}  // namespace

FindBar::FindBar(MessageView* view, QWidget* parent) : QFrame(parent), view_(view) {
    setObjectName(QStringLiteral("Pan_find"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);

    caption_ = new QLabel(QStringLiteral("Найти:"), this);
    caption_->setObjectName(QStringLiteral("Lbl_find"));

    edit_ = new ClearableLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit_find"));
    // The field takes what the bar has left, 220 pixels or more where there is room; in a
    // narrow window it gives way first, so that no control is drawn over another.
    edit_->setMinimumWidth(100);
    caption_->setBuddy(edit_);

    // The buttons take no focus from a click, so typing goes on in the field after one.
    auto button = [](QAbstractButton* b, const char* name, const QString& tip) {
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::TabFocus);
    };
    next_ = new QPushButton(QStringLiteral("Далее"), this);
    button(next_, "Btn_find_next", QStringLiteral("Следующее совпадение (Enter, F3)"));
    previous_ = new QPushButton(QStringLiteral("Назад"), this);
    button(previous_, "Btn_find_previous",
           QStringLiteral("Предыдущее совпадение (Shift+Enter, Shift+F3)"));
    matchCase_ = new QToolButton(this);
    matchCase_->setText(QStringLiteral("Аа"));
    matchCase_->setCheckable(true);
    matchCase_->setAutoRaise(true);
    button(matchCase_, "Btn_find_case", QStringLiteral("Учитывать регистр"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("Lbl_find_count"));
    close_ = new QToolButton(this);
    close_->setText(QStringLiteral("✕"));
    close_->setAutoRaise(true);
    button(close_, "Btn_find_close", QStringLiteral("Закрыть (Esc)"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    row->addWidget(caption_);
    row->addWidget(edit_, 1);
    row->addWidget(next_);
    row->addWidget(previous_);
    row->addWidget(matchCase_);
    row->addSpacing(6);
    row->addWidget(count_);
    row->addStretch(0);
    row->addWidget(close_);

    for (QWidget* w :
         std::initializer_list<QWidget*>{edit_, next_, previous_, matchCase_, close_}) {
        w->installEventFilter(this);
    }
    connectGuarded(edit_, &QLineEdit::textChanged, this, &FindBar::textOrCaseChanged);
    connectGuarded(matchCase_, &QToolButton::toggled, this, &FindBar::textOrCaseChanged);
    connectGuarded(next_, &QPushButton::clicked, this, &FindBar::findNext);
    connectGuarded(previous_, &QPushButton::clicked, this, &FindBar::findPrevious);
    connectGuarded(close_, &QToolButton::clicked, this, &FindBar::closeBar);
    connectGuarded(view_, &MessageView::documentReplaced, this, &FindBar::documentReplaced);
    connectGuarded(view_, &MessageView::tailChanged, this, &FindBar::tailChanged);
    showCount();
}

void FindBar::openBar() {
    showBar();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void FindBar::showBar() {
    if (isHidden()) {
        show();
        startSearch(readingOffset());
    }
}

void FindBar::closeBar() {
    // The timer stops first, so no slice runs on the emptied search. current_ is kept: if its
    // match is still selected when the bar opens again, the next move goes on from there.
    slices_.stop();
    pending_.reset();
    search_ = TextSearch();
    view_->setHighlights(nullptr);
    hide();
    view_->setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext() {
    move(true);
}

void FindBar::findPrevious() {
    move(false);
}

// Says yes only for Escape, while the bar is open, on the bar itself or a widget inside it. The
// isWidgetType test is what makes the cast below valid.
bool FindBar::keepsKey(const QObject* receiver, int key) const {
    if (key != Qt::Key_Escape || !receiver || !receiver->isWidgetType() || isHidden()) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(receiver);
    return widget == this || isAncestorOf(widget);
}

QString FindBar::countText() const {
    return count_->text();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QFrame::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        closeBar();
        return true;
    }
    if (watched == edit_) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves forward, Shift+Enter backward.
            move(!key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        // Copy with nothing selected in the field copies the current match, as the view would.
        if (key->matches(QKeySequence::Copy) && !edit_->hasSelectedText()) {
            view_->copy();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FindBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() == slices_.timerId()) {
        // A slice that failed (out of memory in a huge view) ends the search with its error
        // box, rather than failing again at every turn of the event loop.
        if (!runGuarded([this] { runSlice(); })) {
            slices_.stop();
        }
        return;
    }
    QFrame::timerEvent(event);
}

void FindBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fitCaption();
}

void FindBar::fitCaption() {
    const int captionRoom = caption_->sizeHint().width() + layout()->spacing();
    const int withoutCaption =
        layout()->minimumSize().width() - (caption_->isHidden() ? 0 : captionRoom);
    caption_->setVisible(width() >= withoutCaption + captionRoom);
}

void FindBar::textOrCaseChanged() {
    if (isHidden()) {
        return;
    }
    const qsizetype from = currentIsSelected() ? current_->start : readingOffset();
    if (currentIsSelected()) {
        earlier_ = current_;
    }
    current_.reset();
    startSearch(from);
    pending_ = Pending{true, from};
}

void FindBar::documentReplaced() {
    // Offsets into the old text mean nothing in the new one.
    current_.reset();
    earlier_.reset();
    pending_.reset();
    if (!isHidden()) {
        startSearch(readingOffset());
    }
}

void FindBar::tailChanged(qsizetype firstChanged) {
    if (isHidden()) {
        return;
    }
    search_.documentChanged(view_->document(), firstChanged);
    // The timer stops when a search completes, so it is started again if the new tail left work to
    // do. A timer still running is left alone.
    if (!search_.isComplete() && !slices_.isActive()) {
        slices_.start(0, this);
    }
    showCount();
}

void FindBar::startSearch(qsizetype fromOffset) {
    const RichDocument& doc = view_->document();
    search_ = TextSearch(doc, SearchPattern(edit_->text(), matchCase_->isChecked()),
                         textPosition(doc, fromOffset).paragraph);
    // A waiting move belongs to the search just replaced. A caller that wants one for the new
    // search sets it after this call.
    pending_.reset();
    view_->setHighlights(&search_.matches());
    // The first slice runs at the next turn of the event loop, after the event that started
    // the search (a key, a load) has done all it does.
    slices_.start(0, this);
    showCount();
}

void FindBar::runSlice() {
    const RichDocument& doc = view_->document();
    QElapsedTimer clock;
    clock.start();
    bool done = search_.isComplete();
    while (!done) {
        // At least one step runs in each slice of an unfinished search, so it gets on even when a
        // single step takes longer than the time allowed.
        done = search_.step(doc, kStepBytes);
        if (clock.nsecsElapsed() >= kSliceNanoseconds) {
            break;
        }
    }
    // A waiting move is tried after every slice, not just at the end, so the view can jump to a
    // match while the rest is still being searched. It comes before showCount so that the count
    // already names the match.
    resolvePending();
    view_->highlightsChanged();
    showCount();
    if (done) {
        // Stopped before the signal goes out: a slot that starts a new search also starts this
        // timer, and stopping it afterwards would stall that search.
        slices_.stop();
        Q_EMIT searchFinished();
    }
}

void FindBar::resolvePending() {
    if (!pending_) {
        return;
    }
    qsizetype index = -1;
    const TextSearch::Lookup found = pending_->forward
                                         ? search_.nextFrom(pending_->from, index)
                                         : search_.previousFrom(pending_->from, index);
    if (found == TextSearch::Lookup::NotYet) {
        return;
    }
    pending_.reset();
    if (found == TextSearch::Lookup::Found) {
        goTo(index);
    } else if (!edit_->text().isEmpty() && earlier_ && selects(*earlier_)) {
        // "0 из 0" with the earlier text's match still selected would show a find that is
        // not there: the caret stays where that match began.
        view_->setCaretPosition(view_->selectionStart());
    }
    earlier_.reset();
}

void FindBar::goTo(qsizetype index) {
    const RichDocument& doc = view_->document();
    const qsizetype start = search_.matches().at(index);
    // Stored as offset and length, not as an index, which would go stale when the list of matches
    // changes; showCount looks the number up each time.
    current_ = Match{start, search_.matches().length()};
    const DocPosition from = textPosition(doc, start);
    // Both ends lie in one paragraph: a match of length 3 at offset 7 selects 7 to 10.
    view_->selectRange(from, {from.paragraph, from.offset + search_.matches().length()});
    showCount();
}

void FindBar::move(bool forward) {
    // This comes before pending_ is set, because opening the bar starts a search and that clears
    // pending_.
    showBar();
    if (edit_->text().isEmpty()) {
        edit_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A new move replaces one still waiting, so quick key presses do not queue up. It is tried at
    // once because a finished search has no more slices to answer it.
    pending_ = Pending{forward, moveStart(forward)};
    resolvePending();
}

qsizetype FindBar::moveStart(bool forward) const {
    if (currentIsSelected()) {
        return forward ? current_->start + 1 : current_->start;
    }
    return readingOffset();
}

qsizetype FindBar::readingOffset() const {
    return textOffset(view_->document(), view_->readingPosition());
}

bool FindBar::currentIsSelected() const {
    return current_ && selects(*current_);
}

bool FindBar::selects(const Match& match) const {
    if (!view_->hasSelection()) {
        return false;
    }
    const RichDocument& doc = view_->document();
    const qsizetype from = textOffset(doc, view_->selectionStart());
    const qsizetype to = textOffset(doc, view_->selectionEnd());
    return from == match.start && to - from == match.length;
}

void FindBar::showCount() {
    QString text;
    bool noMatch = false;
    if (!edit_->text().isEmpty()) {
        const TextMatches& found = search_.matches();
        const qsizetype index =
            current_ && current_->length == found.length() ? found.indexOf(current_->start) : -1;
        text = (index >= 0 ? QString::number(index + 1) : QStringLiteral("?")) +
               QStringLiteral(" из ") + QString::number(found.count());
        if (!search_.isComplete()) {
            text += QStringLiteral("…");
        } else if (found.count() == 0) {
            text = QStringLiteral("0 из 0");
            noMatch = true;
        }
    }
    count_->setText(text);
    // A longer count takes room from the field, or from the caption in a narrow window.
    fitCaption();
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, noMatch ? kNoMatchBackground : palette().color(QPalette::Base));
    // Dark text on the fixed pink, whatever the theme's text is.
    pal.setColor(QPalette::Text, noMatch ? QColor(0, 0, 0) : palette().color(QPalette::Text));
    edit_->setPalette(pal);
}

}  // namespace brevolta
