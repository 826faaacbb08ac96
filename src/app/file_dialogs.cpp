/*
 * Wraps Qt's modal file dialogs so that a cancel comes back as an empty optional and a chosen path
 * in the platform's separators. Only the folder picker carries state from one call to the next;
 * the save dialog is built anew each time.
 */
#include "app/file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace brevolta {

std::optional<QString> PlatformFileDialogs::selectFolder(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(parent, QString(), lastFolder_);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    // Reached only after a choice, so a cancel keeps the earlier folder. Stored with Qt's forward
    // slashes: on Windows C:/logs stays here while the caller gets C:\logs.
    lastFolder_ = folder;
    return QDir::toNativeSeparators(folder);
}

std::optional<QString> PlatformFileDialogs::selectSaveFile(QWidget* parent, const QString& fileName,
                                                           const QString& nameFilter,
                                                           const QString& folder) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    // No default suffix: a name typed without an extension is saved without one.
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // An empty folder leaves the starting directory to Qt.
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

bool askToReplace(QWidget* parent, const QString& fileName) {
    // The save dialog's own texts, so Qt's translations give them in the player's language.
    const QString title = QCoreApplication::translate("QFileDialog", "Save As");
    // Context and source text are the lookup key, line break included; a changed character would
    // leave the question in English.
    const QString question =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(fileName);
    // Esc counts as No, giving false.
    return QMessageBox::warning(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace brevolta
