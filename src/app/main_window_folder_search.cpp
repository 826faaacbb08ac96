// "Найти во всех логах": the pane that searches every log of the folder, and a result chosen
// there shown in the view.
#include "app/main_window.h"

#include "core/base/cp1251.h"
#include "core/logview/shown_match.h"
#include "logview/folder_search_pane.h"
#include "logview/message_view.h"
#include "widgets/status_pane.h"

#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>

namespace brevolta {

void MainWindow::offerFolderToSearch() {
    QByteArrayList names;
    names.reserve(TV_logs->topLevelItemCount());
    for (int i = 0; i < TV_logs->topLevelItemCount(); ++i) {
        names.push_back(TV_logs->topLevelItem(i)->data(0, kNameBytesRole).toByteArray());
    }
    Pan_find_all->setFolder(state_.logDir, names);
}

void MainWindow::openFolderSearch() {
    if (Pan_find_all->isHidden()) {
        // The pane takes two fifths of the view's height, the view keeps the rest.
        const int height = findAllSplitter_->height();
        Pan_find_all->openPane();
        findAllSplitter_->setSizes({height - height * 2 / 5, height * 2 / 5});
        return;
    }
    Pan_find_all->openPane();
}

void MainWindow::showFolderSearchHit(const FolderSearchHit& hit) {
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < TV_logs->topLevelItemCount() && !node; ++i) {
        QTreeWidgetItem* item = TV_logs->topLevelItem(i);
        if (item->data(0, kNameBytesRole).toByteArray() == hit.fileName) {
            node = item;
        }
    }
    if (!node) {
        return;
    }
    // A filter on could hide the line: the whole file is shown instead.
    const bool filtered = state_.filters.anySet() || state_.activeFilterCount != 0;
    if (filtered) {
        clearFilterState();
    }
    {
        // The node is chosen as a click chooses it, and the handler a click runs reads it, even
        // where it was chosen already: the file may have grown since.
        const QSignalBlocker quiet(TV_logs);
        TV_logs->setCurrentItem(node);
        TV_logs->scrollToItem(node);
    }
    TV_logsChange();
    QString status;
    if (hit.line > 0) {
        const ShownMatch shown =
            findShownMatch(QByteArrayView(state_.filteredText->bytes), RzRichEdit1->document(),
                           hit.pattern, hit.line - 1, hit.matchStart);
        switch (shown.kind) {
            case ShownMatch::Kind::Match:
            case ShownMatch::Kind::Line:
                RzRichEdit1->selectRange(shown.from, shown.to);
                break;
            case ShownMatch::Kind::Changed:
                RzRichEdit1->selectRange(shown.from, shown.to);
                status = QStringLiteral("Строка %1 изменилась после поиска").arg(hit.line);
                break;
            case ShownMatch::Kind::NoLine:
                status = QStringLiteral("В файле больше нет строки %1").arg(hit.line);
                break;
        }
    }
    if (filtered && status.isEmpty()) {
        status = hit.line > 0
                     ? QStringLiteral("Фильтры сняты, чтобы показать строку %1").arg(hit.line)
                     : QStringLiteral("Фильтры сняты");
    }
    if (!status.isEmpty()) {
        RzStatusPane4->setText(status);
    }
    RzRichEdit1->setFocus(Qt::OtherFocusReason);
}

}  // namespace brevolta
