#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace brevolta {

// The folder and save dialogs the main window shows. The program uses the platform's
// dialogs; tests answer them without a modal loop.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The chosen folder's path without a trailing separator (except the root), or nothing
    // when the player cancels. Opens on the folder chosen last in this run.
    virtual std::optional<QString> selectFolder(QWidget* parent) = 0;

    // The chosen file's full path, or nothing on cancel. Asks before replacing a file.
    virtual std::optional<QString> selectSaveFile(QWidget* parent, const QString& fileName,
                                                  const QString& nameFilter,
                                                  const QString& folder) = 0;
};

// The question the save dialog asks before it replaces a file, in its own words, title and
// buttons: "<name> already exists. Do you want to replace it?", Yes or No, No the default.
// For a file the dialog could not show and so did not ask about. True on Yes.
bool askToReplace(QWidget* parent, const QString& fileName);

// The platform's own dialogs.
class PlatformFileDialogs : public FileDialogs {
public:
    std::optional<QString> selectFolder(QWidget* parent) override;
    std::optional<QString> selectSaveFile(QWidget* parent, const QString& fileName,
                                          const QString& nameFilter,
                                          const QString& folder) override;

private:
    QString lastFolder_;
};

}  // namespace brevolta
