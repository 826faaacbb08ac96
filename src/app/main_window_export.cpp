// Saving the lines the view was last built from as a log file.
#include "app/main_window.h"

#include "core/io/file_io.h"
#include "core/logview/log_listing.h"
#include "core/text/line_list.h"

#include <QFileInfo>

namespace brevolta {

namespace {

// "Description|pattern" as the platform's save dialogs take it: "Description (pattern)".
QString qtNameFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        return filter;
    }
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}

}  // namespace

void MainWindow::Save_fileExecute() {
    const std::optional<QString> path = options_.fileDialogs->selectSaveFile(
        this, state_.selectedFileName, qtNameFilter(QStringLiteral("Log files|*.log")),
        state_.logDir);
    if (!path) {
        return;
    }
    // The dialog lists names as text, so a log whose name is in code page 1251 was neither
    // shown nor asked about: the name chosen is that log's, as the tree reads it, and saving
    // beside it under the name in UTF-8 would make a second log that reads the same.
    const SaveTarget target = saveTarget(*path);
    if (target.readsAlike && !askToReplace(this, QFileInfo(*path).fileName())) {
        return;
    }
    state_.filteredText->rewind();
    const LineList lines = LineList::fromBytes(state_.filteredText->remaining());
    // The proposed target is the shown log itself: the new content replaces it only once
    // every byte is ready, so a failed write never destroys the player's log.
    saveFileSafely(target.nativePath, lines.toBytes());
}

}  // namespace brevolta
