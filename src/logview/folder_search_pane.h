#pragma once

#include "core/logview/folder_search.h"
#include "core/logview/text_search.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QModelIndex;
class QProgressBar;
class QToolButton;
class QTreeView;

namespace brevolta {

class FolderSearchResults;

// A result the player chose: the file, the line (from 1; 0 for the file alone) and where its
// first match starts, with the pattern it matched.
struct FolderSearchHit {
    QByteArray fileName;
    qint64 line = 0;
    qsizetype matchStart = -1;
    SearchPattern pattern;
};

// The folder-wide search pane: "Найти во всех логах:", the text field, the case toggle "Аа",
// the count "N совпадений в M файлах", a close button, the progress (files and bytes done)
// and the results grouped by file. It searches the log folder's files as the player types, in
// the background, and starts again at every change of the text or the toggle; the results
// come as they are found. Enter or a double click on a result asks for its file and line.
// Esc stops a search under way, and closes the pane once none is; closing stops it too.
class FolderSearchPane : public QFrame {
    Q_OBJECT

public:
    explicit FolderSearchPane(QWidget* parent = nullptr);
    ~FolderSearchPane() override;

    // The files to search: the log folder and its names in the tree's order. A search under
    // way starts again over them.
    void setFolder(const QString& folder, const QByteArrayList& names);

    // Shows the pane with the focus in its field and the field's text selected.
    void openPane();
    // Stops the search and hides the pane.
    void closePane();

    // Keys that are the pane's alone while it has the focus (Esc), which the window's own key
    // handling must leave to it.
    bool keepsKey(const QObject* receiver, int key) const;

    QString countText() const;
    // From a change of the text until the last of its results is shown.
    bool isSearching() const { return search_ && !finishedShown_; }

    // How the searches read and how many lines they keep (kMaxLines unless set). Their
    // threads work behind the window's own and the game's.
    void setSearchOptions(const FolderSearchOptions& options);

    // Lines kept of all files; past them the matches are only counted.
    static constexpr qsizetype kMaxLines = 10000;

Q_SIGNALS:
    void resultActivated(const brevolta::FolderSearchHit& hit);
    // The pane was closed (its button, Esc); the focus is the window's to place.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restart();
    void stop();
    void takeNews();
    void showProgress(const FolderSearch::Progress& progress);
    void activate(const QModelIndex& index);
    void escape();
    // Drops searches that were stopped once their threads have ended.
    void reapStopped();

    QLabel* caption_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QToolButton* matchCase_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* close_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* cut_ = nullptr;
    QTreeView* results_ = nullptr;
    FolderSearchResults* model_ = nullptr;

    QString folder_;
    QByteArrayList names_;
    std::unique_ptr<FolderSearch> search_;
    std::vector<std::unique_ptr<FolderSearch>> stopped_;
    FolderSearchOptions options_;
    bool finishedShown_ = false;
};

}  // namespace brevolta
