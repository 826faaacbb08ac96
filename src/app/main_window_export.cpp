// Saving the lines the view was last built from as a log file.
#include "app/main_window.h"

#include "core/io/file_io.h"
#include "core/text/line_list.h"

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
    state_.filteredText->rewind();
    const LineList lines = LineList::fromBytes(state_.filteredText->remaining());
    // The proposed target is the shown log itself: the new content replaces it only once
    // every byte is ready, so a failed write never destroys the player's log.
    saveFileSafely(*path, lines.toBytes());
}

}  // namespace brevolta
