#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace brevolta {

// Where the program finds and keeps its files. Every folder ends in the platform's separator.
//
// Run from a program folder of its own (the build folder, an unpacked copy) everything lives
// beside the executable, as it always has. Installed into a prefix (<prefix>/bin/brevolta with
// <prefix>/share/brevolta), that prefix is not the player's to write: the settings go to the
// player's configuration folder and the welcome file to a folder of the player's own.
struct ProgramFolders {
    // The program folder: the guild pages are under base/gilds here.
    QString appDir;
    // config.ini is read and written here.
    QString configDir;
    // temp.rtf passes through here while the welcome document is loaded.
    QString welcomeDir;
    // The modules loaded at run time (the reference page's browser): the program folder, or
    // <prefix>/lib/brevolta when installed.
    QString pluginDir;
    // configDir and welcomeDir are the player's folders for this program alone, made (for the
    // player only) when a file is first written into them. A program folder is never made:
    // one that has gone makes the write fail.
    bool makeFoldersOnWrite = false;

    // Everything in one program folder.
    static ProgramFolders portable(const QString& appDir);
};

// The folders for an executable in executableDir. The installed layout is chosen when that
// folder is named "bin" and ../share/brevolta beside it is a folder; anything else is a
// program folder of its own. The installed layout follows the XDG base directories of env
// (XDG_CONFIG_HOME, XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME); relative paths there are ignored,
// and so is a runtime folder that is not the player's own to write (owned by another user,
// or without the owner's write right).
ProgramFolders chooseProgramFolders(const QString& executableDir, const QProcessEnvironment& env);

// The player's own folder for the files of this logon: XDG_RUNTIME_DIR where it is the
// player's (see chooseProgramFolders), else the cache folder (XDG_CACHE_HOME, ~/.cache).
// Without a trailing separator.
QString playersRuntimeFolder(const QProcessEnvironment& env);

// The folders of this run: the running executable's folder and the process environment.
ProgramFolders programFoldersOfThisRun();

// Makes a folder that makeFoldersOnWrite covers, and the missing folders above it, readable
// by the player alone. False when it is not a folder afterwards.
bool makePrivateFolder(const QString& path);

}  // namespace brevolta
