/*
 * Drives a folder-wide text search from one pane and feeds what it finds into a tree of results. A
 * changed text, case toggle or folder leads to restart(), which sets the running search aside,
 * empties the model and starts a new FolderSearch. The search's threads only queue takeNews() on
 * the pane's own thread, and that moves lines into the model in short turns and refreshes the bar
 * and the count. search_ is the current search, or null when there is nothing to search. Cancelled
 * searches wait in stopped_ until they report that they are finished.
 */
#include "logview/folder_search_pane.h"

#include "logview/folder_search_results.h"
#include "logview/marked_line_delegate.h"
#include "platform/error_boundary.h"
#include "platform/thread_priority.h"
#include "widgets/clearable_line_edit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace brevolta {

namespace {

// Lines are moved into the results a few hundred at a time, for a few milliseconds at one turn
// of the event loop, so that a burst of them never keeps the window's events waiting.
constexpr qsizetype kLinesPerTake = 250;
constexpr qint64 kTurnNanoseconds = 5'000'000;
// The bar's range is fixed, and progress is scaled to it, because QProgressBar counts in int while
// byte totals are 64-bit.
constexpr int kProgressSteps = 1000;

// The field of a text found nowhere, as the find bar shows it.
const QColor kNoMatchBackground(255, 214, 214);

// Russian numerals: the form of a noun after n.
bool oneForm(qint64 n) {
    // True for 1, 21 and 101, but not for 11 or 111, which take the "many" form.
    return n % 10 == 1 && n % 100 != 11;
}
// True for 2 to 4, 22 to 24 and so on, but not for 12 to 14. Numbers that fit neither form, such
// as 0, 5 or 11, take the third one.
bool fewForm(qint64 n) {
    return n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
}

QString matchesText(qint64 n) {
    const char* word = oneForm(n) ? "совпадение" : fewForm(n) ? "совпадения" : "совпадений";
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::Russian).toString(n),
                                       QString::fromUtf8(word));
}

// "в 1 файле", "в 5 файлах".
QString inFilesText(qint64 n) {
    // After "в" the noun has just two forms, so oneForm() is enough: 21 gives "файле", 2 and 5
    // both give "файлах".
    return QStringLiteral("в %1 %2").arg(
        QLocale(QLocale::Russian).toString(n),
        oneForm(n) ? QStringLiteral("файле") : QStringLiteral("файлах"));
}

// "из 1 файла", "из 5 файлов".
QString ofFilesText(qint64 n) {
    return QStringLiteral("из %1 %2")
        .arg(QLocale(QLocale::Russian).toString(n),
             oneForm(n) ? QStringLiteral("файла") : QStringLiteral("файлов"));
}

// Units are decimal. Kilobytes round up, so 1 byte shows as 1 КБ and only 0 bytes as 0 КБ; from
// 1'000'000 bytes on the size is in megabytes with one decimal.
QString sizeText(qint64 bytes) {
    const QLocale russian(QLocale::Russian);
    if (bytes < 1'000'000) {
        return QStringLiteral("%1 КБ").arg(russian.toString((bytes + 999) / 1000));
    }
    return QStringLiteral("%1 МБ").arg(russian.toString(static_cast<double>(bytes) / 1e6, 'f', 1));
}

}  // namespace

FolderSearchPane::FolderSearchPane(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Pan_find_all"));
    // Goes through the setter so that the default options also get the thread start hook.
    setSearchOptions(FolderSearchOptions{0, kMaxLines, {}, {}});
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);

    caption_ = new QLabel(QStringLiteral("Найти во всех логах:"), this);
    caption_->setObjectName(QStringLiteral("Lbl_find_all"));
    edit_ = new ClearableLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit_find_all"));
    edit_->setMinimumWidth(220);
    edit_->setAccessibleName(QStringLiteral("Найти во всех логах"));
    caption_->setBuddy(edit_);

    // The buttons take no focus from a click, so typing goes on in the field after one.
    auto button = [](QToolButton* b, const char* name, const QString& text, const QString& tip) {
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
    };
    matchCase_ = new QToolButton(this);
    button(matchCase_, "Btn_find_all_case", QStringLiteral("Аа"),
           QStringLiteral("Учитывать регистр"));
    matchCase_->setCheckable(true);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("Lbl_find_all_count"));
    close_ = new QToolButton(this);
    button(close_, "Btn_find_all_close", QStringLiteral("✕"), QStringLiteral("Закрыть (Esc)"));

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Bar_find_all"));
    progress_->setRange(0, kProgressSteps);
    progress_->setTextVisible(true);
    progress_->setMaximumHeight(progress_->fontMetrics().height() + 4);
    progress_->hide();
    cut_ = new QLabel(this);
    cut_->setObjectName(QStringLiteral("Lbl_find_all_cut"));
    cut_->hide();

    model_ = new FolderSearchResults(this);
    results_ = new QTreeView(this);
    results_->setObjectName(QStringLiteral("TV_find_all"));
    results_->setAccessibleName(QStringLiteral("Найдено во всех логах"));
    results_->setModel(model_);
    results_->setItemDelegate(new MarkedLineDelegate(results_));
    results_->setHeaderHidden(true);
    // Spares the view measuring thousands of rows one by one; it holds only while all rows are
    // equally high.
    results_->setUniformRowHeights(true);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens a result; the arrows open and close a file's lines.
    results_->setExpandsOnDoubleClick(false);
    results_->setTextElideMode(Qt::ElideRight);
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& under, int first, int last) {
                // Only top-level rows, the files, are expanded, and only as they arrive, so a file
                // the player has collapsed stays collapsed when more of its lines come in.
                if (!under.isValid()) {
                    for (int row = first; row <= last; ++row) {
                        results_->expand(model_->index(row, 0));
                    }
                }
            });

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    top->setSpacing(4);
    top->addWidget(caption_);
    top->addWidget(edit_, 1);
    top->addWidget(matchCase_);
    top->addSpacing(6);
    top->addWidget(count_);
    top->addStretch(0);
    top->addWidget(close_);
    auto* state = new QHBoxLayout;
    state->setContentsMargins(4, 0, 4, 2);
    state->setSpacing(8);
    state->addWidget(progress_, 1);
    state->addWidget(cut_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addLayout(state);
    column->addWidget(results_, 1);

    // Key presses go to the child that has the focus, so the filter sits on each child that can
    // take it; otherwise Esc would work only from some of them.
    for (QWidget* w : std::initializer_list<QWidget*>{edit_, matchCase_, close_, results_}) {
        w->installEventFilter(this);
    }
    connectGuarded(edit_, &QLineEdit::textChanged, this, &FolderSearchPane::restart);
    connectGuarded(matchCase_, &QToolButton::toggled, this, &FolderSearchPane::restart);
    connectGuarded(close_, &QToolButton::clicked, this, &FolderSearchPane::closePane);
    connectGuarded(results_, &QTreeView::activated, this, &FolderSearchPane::activate);
}

FolderSearchPane::~FolderSearchPane() = default;

// Takes effect at the next restart(); a search already under way is not started again. Whatever
// threadStarted the caller passes is replaced, since the lowered priority has to be set from
// within the search's own threads.
void FolderSearchPane::setSearchOptions(const FolderSearchOptions& options) {
    options_ = options;
    options_.threadStarted = [] { lowerCurrentThreadPriority(); };
}

void FolderSearchPane::setFolder(const QString& folder, const QByteArrayList& names) {
    folder_ = folder;
    names_ = names;
    // A hidden pane only remembers the folder, and openPane() searches it later. isHidden() rather
    // than !isVisible() keeps the search current while merely the parent window is out of sight.
    if (!isHidden()) {
        restart();
    }
}

void FolderSearchPane::openPane() {
    // A pane already open keeps its search and results and just gets the focus back. A closed one
    // has an empty model, so the text left in the field is searched anew.
    if (isHidden()) {
        show();
        restart();
    }
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

// stop() leaves search_ null, so a takeNews() still in the event queue returns without refilling
// the cleared model. closed() comes last, when the pane is already hidden and the focus can be
// placed elsewhere.
void FolderSearchPane::closePane() {
    stop();
    model_->clear();
    hide();
    Q_EMIT closed();
}

bool FolderSearchPane::keepsKey(const QObject* receiver, int key) const {
    // The receiver may be any QObject, so its type is checked before the cast below. The pane
    // itself is compared separately because isAncestorOf() is false for the widget itself.
    if (key != Qt::Key_Escape || !receiver || !receiver->isWidgetType() || isHidden()) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(receiver);
    return widget == this || isAncestorOf(widget);
}

QString FolderSearchPane::countText() const {
    return count_->text();
}

bool FolderSearchPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QFrame::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        runGuarded([this] { escape(); });
        return true;
    }
    if (watched == edit_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
                             key->key() == Qt::Key_Enter)) {
        // From the field to the results: the first line found, or the one chosen before.
        if (model_->rowCount() > 0) {
            // A valid current index is a row chosen earlier and is kept. Otherwise the first row
            // under the first file is taken, or the file's own row if there is nothing under it
            // yet.
            if (!results_->currentIndex().isValid()) {
                const QModelIndex file = model_->index(0, 0);
                const QModelIndex line = model_->index(0, 0, file);
                results_->setCurrentIndex(line.isValid() ? line : file);
            }
            results_->setFocus(Qt::TabFocusReason);
        }
        // The key is consumed even when there are no results, so it goes no further than the
        // field.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void FolderSearchPane::escape() {
    // search_ stays set after this cancel, unlike after stop(), so the lines already found can
    // still be activated. Until the search reports that it has finished, another Esc cancels again
    // instead of closing the pane.
    if (search_ && !search_->progress().finished) {
        // What was found stays; the count says the search was stopped.
        search_->cancel();
        return;
    }
    closePane();
}

void FolderSearchPane::restart() {
    stop();
    model_->clear();
    const QString text = edit_->text();
    cut_->hide();
    if (text.isEmpty() || folder_.isEmpty()) {
        count_->setText(text.isEmpty() ? QString() : QStringLiteral("Папка логов не выбрана"));
        progress_->hide();
        // No search means no showProgress() call to restore the field's colour, so the "found
        // nowhere" background of an earlier text is taken off here.
        QPalette pal = edit_->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Base));
        edit_->setPalette(pal);
        return;
    }
    // The threads only post a call; the results are taken here, between the window's events.
    search_ = std::make_unique<FolderSearch>(
        folder_, names_, SearchPattern(text, matchCase_->isChecked()),
        [this] {
            // Queued, so takeNews() runs on the pane's thread and not before this function has
            // returned, even if a thread reports while the search is still being constructed and
            // search_ is not yet assigned.
            QMetaObject::invokeMethod(this, &FolderSearchPane::takeNews, Qt::QueuedConnection);
        },
        options_);
    progress_->show();
    const FolderSearch::Progress progress = search_->progress();
    // Clears the flag left by the previous search. A search that is finished from the start counts
    // as shown at once, without waiting for news.
    finishedShown_ = progress.finished;
    showProgress(progress);
}

// Cancels without waiting. The search moves to stopped_ rather than being destroyed on the spot,
// because its threads may still be running; the move also leaves search_ null.
void FolderSearchPane::stop() {
    if (search_) {
        search_->cancel();
        stopped_.push_back(std::move(search_));
    }
    reapStopped();
}

void FolderSearchPane::reapStopped() {
    std::erase_if(stopped_,
                  [](const std::unique_ptr<FolderSearch>& s) { return s->progress().finished; });
}

// May be called with nothing to do: a call posted by a search since replaced simply takes from the
// current one, or returns if there is none.
void FolderSearchPane::takeNews() {
    reapStopped();
    if (!search_) {
        return;
    }
    QElapsedTimer turn;
    turn.start();
    FolderSearch::Update update;
    // At least one portion is taken each turn, however slow, so the results always advance. The
    // time is checked between portions, so a turn can run past its limit by one portion.
    do {
        update = search_->take(kLinesPerTake);
        model_->addNews(update.news, search_->names(), search_->pattern().length());
    } while (update.more && turn.nsecsElapsed() < kTurnNanoseconds);
    showProgress(update.progress);
    // The threads can be finished while found lines still wait to be taken, so both conditions are
    // needed before isSearching() turns false.
    finishedShown_ = update.progress.finished && !update.more;
    if (update.more) {
        // Posting a new call instead of looping on lets the events already queued for the window
        // run first.
        QMetaObject::invokeMethod(this, &FolderSearchPane::takeNews, Qt::QueuedConnection);
    }
}

void FolderSearchPane::showProgress(const FolderSearch::Progress& p) {
    // A cancelled search is finished but not done: its bar stays where it was and its field is not
    // coloured, since the files left unread might hold a match.
    const bool done = p.finished && !p.cancelled;
    int value = 0;
    if (done) {
        value = kProgressSteps;
    } else if (p.bytes > 0) {
        // With 3 MB of 12 MB read this gives 3'000'000 * 1000 / 12'000'000 = 250. The result is
        // capped at 1000 in case bytesDone passes the total. With no positive byte total the share
        // of files is used below: 3 of 4 gives 750.
        value = static_cast<int>(
            std::min<qint64>(p.bytesDone * kProgressSteps / p.bytes, kProgressSteps));
    } else if (p.files > 0) {
        value = p.filesDone * kProgressSteps / p.files;
    }
    progress_->setValue(value);
    QString files = QStringLiteral("%1 %2").arg(QLocale(QLocale::Russian).toString(p.filesDone),
                                                ofFilesText(p.files));
    // A negative total leaves the sizes out, and only the file counts are shown.
    if (p.bytes >= 0) {
        files += QStringLiteral(" · %1 из %2").arg(sizeText(p.bytesDone), sizeText(p.bytes));
    }
    progress_->setFormat(files);

    QString count = matchesText(p.matches);
    if (p.matches > 0) {
        count += QLatin1Char(' ') + inFilesText(p.filesWithMatches);
    }
    if (p.cancelled) {
        count += QStringLiteral(" (поиск прерван)");
    } else if (!p.finished) {
        count += QStringLiteral("…");
    }
    count_->setText(count);
    // The text is built only as the label goes from hidden to shown, not at every refresh.
    // restart() hides the label, so the next search builds it again.
    if (p.linesCut && cut_->isHidden()) {
        const qint64 n = options_.maxLines;
        const char* lines = oneForm(n) ? "строка" : fewForm(n) ? "строки" : "строк";
        cut_->setText(
            QStringLiteral("Показаны первые %1 %2; остальные совпадения только подсчитаны")
                .arg(QLocale(QLocale::Russian).toString(n), QString::fromUtf8(lines)));
    }
    cut_->setVisible(p.linesCut);
    // The normal colour is read from the pane's palette, because the field's own may still hold
    // the "found nowhere" colour.
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base,
                 done && p.matches == 0 ? kNoMatchBackground : palette().color(QPalette::Base));
    edit_->setPalette(pal);
}

void FolderSearchPane::activate(const QModelIndex& index) {
    const FolderSearchResults::Place place = model_->placeOf(index);
    if (place.fileName.isEmpty() || !search_) {
        return;
    }
    if (place.line == 0 && index.data(FolderSearchResults::ErrorRole).toBool()) {
        return;
    }
    Q_EMIT resultActivated(
        FolderSearchHit{place.fileName, place.line, place.matchStart, search_->pattern()});
}

}  // namespace brevolta
