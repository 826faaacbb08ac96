#include "platform/program_folders.h"

#include <QCoreApplication>
#include <QDir>

namespace brevolta {

ProgramFolders ProgramFolders::portable(const QString& appDir) {
    ProgramFolders folders;
    folders.appDir = QDir::toNativeSeparators(appDir);
    if (!folders.appDir.endsWith(QDir::separator())) {
        folders.appDir += QDir::separator();
    }
    folders.configDir = folders.appDir;
    folders.welcomeDir = folders.appDir;
    return folders;
}

// A Windows program keeps everything beside its executable: the portable folder is wherever
// the player unpacked it, and the installer puts the program into the player's own programs
// folder, which the player may write.
ProgramFolders chooseProgramFolders(const QString& executableDir, const QProcessEnvironment&) {
    return ProgramFolders::portable(executableDir);
}

ProgramFolders programFoldersOfThisRun() {
    return ProgramFolders::portable(QCoreApplication::applicationDirPath());
}

// Folders under the player's profile are the player's alone already: they inherit its rights.
bool makePrivateFolder(const QString& path) {
    return QDir().mkpath(path);
}

}  // namespace brevolta
