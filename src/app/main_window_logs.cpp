// Choosing the log folder and a file, and loading it whole or through the filters.
#include "app/main_window.h"

#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"
#include "core/io/file_io.h"
#include "core/io/fresh_file.h"
#include "core/logview/log_filter.h"
#include "core/logview/log_listing.h"
#include "core/logview/render_log.h"
#include "core/text/line_list.h"
#include "core/text/visible_text.h"
#include "logview/message_view.h"
#include "widgets/status_pane.h"

#include <QDir>
#include <QScopeGuard>
#include <QTreeWidget>

namespace brevolta {

namespace {

// Suspends the view's redrawing for a scope, and resumes it however the scope ends, so an
// error never leaves the view frozen.
[[nodiscard]] auto suspendUpdates(MessageView* view) {
    view->beginUpdate();
    return qScopeGuard([view] { view->endUpdate(); });
}

void fillTree(QTreeWidget* tree, const QByteArrayList& names) {
    for (const QByteArray& name : names) {
        auto* item = new QTreeWidgetItem(QStringList{visibleText(fileNameText(name))});
        item->setData(0, MainWindow::kNameBytesRole, name);
        tree->addTopLevelItem(item);
    }
}

}  // namespace

void MainWindow::FormActivate() {
    state_.filteredText = std::make_unique<MemoryStream>();
    state_.renderedRtf = std::make_unique<MemoryStream>();
    if (!state_.logDir.isEmpty()) {
        QByteArrayList names;
        ListLogFiles(state_.logDir, names);
        RzStatusPane1->setText(QStringLiteral(" Найдено - %1 файл\\ов ").arg(names.size()));
        fillTree(TV_logs, names);
    }
    offerFolderToSearch();
    RzStatusPane3->setText(visibleText(state_.logDir));
    RzRichEdit1->setFontName(state_.messageFontName);
    RzPageControl1Change();
    showWelcomeDocument();
}

void MainWindow::showWelcomeDocument() {
    if (options_.folders.makeFoldersOnWrite) {
        makePrivateFolder(options_.folders.welcomeDir);
    }
    // Whoever may write the folder can put something under the name: a fresh file takes its
    // place and is read back through its own descriptor, so nothing there is written through.
    FreshFile file(options_.folders.welcomeDir + QStringLiteral("temp.rtf"));
    file.write(LineList::fromBytes(welcomeDocument()).toBytes());
    {
        const auto resumeUpdates = suspendUpdates(RzRichEdit1);
        RzRichEdit1->clear();
        MemoryStream document;
        document.bytes = file.readBack();
        RzRichEdit1->loadFromStream(document);
        RzRichEdit1->viewport()->update();
    }
    file.remove();
}

void MainWindow::Open_dirExecute() {
    const std::optional<QString> folder = options_.fileDialogs->selectFolder(this);
    if (!folder) {
        return;
    }
    state_.logDir.clear();
    RzRichEdit1->clear();
    follower_.clear();
    updateWatch();
    TV_logs->setUpdatesEnabled(false);
    {
        const QSignalBlocker blocker(TV_logs);
        TV_logs->clear();
    }
    TV_logs->setUpdatesEnabled(true);
    state_.logDir = *folder + QDir::separator();
    QByteArrayList names;
    ListLogFiles(state_.logDir, names);
    RzStatusPane1->setText(QStringLiteral("%1 файл/ов").arg(names.size()));
    RzStatusPane3->setText(visibleText(state_.logDir));
    fillTree(TV_logs, names);
    offerFolderToSearch();
}

void MainWindow::TV_logsChange() {
    const QList<QTreeWidgetItem*> selected = TV_logs->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QTreeWidgetItem* item = selected.constFirst();
    const QByteArray nameBytes = item->data(0, kNameBytesRole).toByteArray();
    // The real name, which the save dialog proposes; the tree shows it made visible.
    state_.selectedFileName = fileNameText(nameBytes);
    if (state_.logDir.isEmpty()) {
        return;
    }
    state_.selectedFilePath = logFilePath(state_.logDir, nameBytes);
    RzStatusPane2->setText(QStringLiteral(" Выбран - ") + item->text(0) + QLatin1Char(' '));
    setBusy(true);
    // After a failed read the pane goes back to idle too; the error box says what happened.
    const auto idle = qScopeGuard([this] { setBusy(false); });
    RefreshView(0);
}

void MainWindow::Load_logExecute() {
    if (state_.selectedFilePath.isEmpty()) {
        return;
    }
    // The buffers the stages hand on to each other are not kept once the view shows the log.
    const auto dropSpare = qScopeGuard([] { dropRecycledBuffer(); });
    {
        // Read whole, then the old lines go before the new are written, so no more than two
        // copies of a file are held at once; the bytes read become FilteredText itself when
        // they are in the written form already.
        QByteArray bytes = readSelectedFile();
        emptyFilteredText();
        state_.filteredText->assign(writtenLineList(std::move(bytes)));
    }
    showFilteredText(ShownLog::Lines::Whole);
}

QByteArray MainWindow::readSelectedFile() {
    // Until the view shows what is read now, there is nothing to follow.
    follower_.clear();
    updateWatch();
    FileIdentity identity;
    QByteArray bytes = readWholeFile(state_.selectedFilePath, identity, [this] {
        if (colorTextsConvert(state_.colors)) {
            // Its text's buffer takes the bytes read.
            recycleLargeBuffer(RzRichEdit1->takeDocument().takeText());
        }
    });
    follower_.noteRead(state_.selectedFilePath, identity, bytes);
    return bytes;
}

// Renders FilteredText and shows it. Rendered before the view is touched, so a colour text
// that is not a number leaves the view showing what it showed. The view takes the document
// the rendered log reads as, made straight from the lines: writing the RTF and reading it
// back would go twice over a buffer larger than the log for the same document.
void MainWindow::showFilteredText(ShownLog::Lines lines) {
    RichDocument rendered =
        renderLogToDocument(*state_.filteredText, state_.colors, state_.selectedFileName);
    {
        const auto resumeUpdates = suspendUpdates(RzRichEdit1);
        RzRichEdit1->clear();
        RzRichEdit1->setDocument(std::move(rendered));
        RzRichEdit1->viewport()->update();
    }
    follower_.noteShown({lines, state_.filters, state_.colors, toCp1251(state_.selectedFileName)},
                        RzRichEdit1->document(), *state_.filteredText);
    updateWatch();
    // The stages' leftovers go back to the system while the document is shown.
    dropRecycledBuffer();
    returnFreedMemoryToTheSystem();
}

void MainWindow::emptyFilteredText() {
    // Its buffer takes the next stage's output.
    recycleLargeBuffer(std::move(state_.filteredText->bytes));
    state_.filteredText->clear();
}

void MainWindow::ApplyFilters() {
    const auto dropSpare = qScopeGuard([] { dropRecycledBuffer(); });
    FilterResult result;
    {
        // The bytes read go before rendering, so the file is not held twice meanwhile.
        QByteArray bytes = readSelectedFile();
        TV_logs->setFocus();
        emptyFilteredText();
        result = filterLines(QByteArrayView(bytes), state_.filters);
        recycleLargeBuffer(std::move(bytes));
    }
    state_.filteredText->assign(std::move(result.lineListBytes));
    if (result.passedCount > 0 || state_.activeFilterCount != 0) {
        showFilteredText(ShownLog::Lines::Filtered);
    } else {
        Load_logExecute();
    }
}

void MainWindow::RefreshView(std::uint8_t flag) {
    if (state_.filters.anySet()) {
        ApplyFilters();
    } else {
        TV_logs->setFocus();
        const auto resumeUpdates = suspendUpdates(RzRichEdit1);
        RzRichEdit1->setEnabled(false);
        const auto enable = qScopeGuard([this] { RzRichEdit1->setEnabled(true); });
        Load_logExecute();
    }
    RzRichEdit1->setFocus();
    if (flag == 1) {
        RzRichEdit1->appendEmptyLine();
    }
}

void MainWindow::setBusy(bool busy) {
    RzStatusPane4->setText(busy ? QStringLiteral("Обработка, пожалуйста подождите...")
                                : QStringLiteral("Ожидание..."));
}

}  // namespace brevolta
