#include "platform/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace brevolta {

namespace {

QString withSeparator(QString dir) {
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(QDir::separator())) {
        dir += QDir::separator();
    }
    return dir;
}

// An absolute folder named by the environment, or an empty text: the XDG base directory
// rules ignore a relative path.
QString absoluteFromEnv(const QProcessEnvironment& env, const QString& name) {
    const QString value = env.value(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString homeFolder(const QProcessEnvironment& env) {
    const QString home = absoluteFromEnv(env, QStringLiteral("HOME"));
    return home.isEmpty() ? QDir::homePath() : home;
}

// A runtime folder the player may keep files in: the player's own, which they may write and
// enter. One inherited from another user (after `su` or `sudo -u`, root's /run/user/0) is
// not, even where its mode would let anyone write. Qt's own QStandardPaths refuses such a
// folder for the same reason.
bool isPlayersRuntimeFolder(const QString& dir) {
    if (dir.isEmpty()) {
        return false;
    }
    const QFileInfo info(dir);
    const QFileDevice::Permissions ownerWrites = QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    return info.isDir() && info.ownerId() == ::geteuid() &&
           (info.permissions() & ownerWrites) == ownerWrites;
}

QString baseFolder(const QProcessEnvironment& env, const QString& name, const QString& inHome) {
    const QString dir = absoluteFromEnv(env, name);
    return dir.isEmpty() ? homeFolder(env) + u'/' + inHome : dir;
}

}  // namespace

ProgramFolders ProgramFolders::portable(const QString& appDir) {
    ProgramFolders folders;
    folders.appDir = withSeparator(appDir);
    folders.configDir = folders.appDir;
    folders.welcomeDir = folders.appDir;
    folders.pluginDir = folders.appDir;
    return folders;
}

ProgramFolders chooseProgramFolders(const QString& executableDir, const QProcessEnvironment& env) {
    const QDir bin(executableDir);
    const QString shared =
        QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/brevolta")));
    if (bin.dirName() != QLatin1String("bin") || !QFileInfo(shared).isDir()) {
        return ProgramFolders::portable(executableDir);
    }

    ProgramFolders folders;
    folders.appDir = withSeparator(shared);
    folders.pluginDir =
        withSeparator(QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../lib/brevolta"))));
    folders.configDir = withSeparator(
        baseFolder(env, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")) +
        QStringLiteral("/brevolta"));
    // A folder of the program's own: temp.rtf is a common name in a folder shared by every
    // program of the session.
    folders.welcomeDir = withSeparator(playersRuntimeFolder(env) + QStringLiteral("/brevolta"));
    folders.makeFoldersOnWrite = true;
    return folders;
}

QString playersRuntimeFolder(const QProcessEnvironment& env) {
    // The runtime folder is the session's and goes with it; without one of the player's own,
    // the cache folder.
    const QString runtime = absoluteFromEnv(env, QStringLiteral("XDG_RUNTIME_DIR"));
    if (isPlayersRuntimeFolder(runtime)) {
        return runtime;
    }
    return baseFolder(env, QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(".cache"));
}

ProgramFolders programFoldersOfThisRun() {
    return chooseProgramFolders(QCoreApplication::applicationDirPath(),
                                QProcessEnvironment::systemEnvironment());
}

bool makePrivateFolder(const QString& path) {
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = target.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        if (!QFileInfo(current).isDir()) {
            QDir().mkdir(current,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    return QFileInfo(target).isDir();
}

}  // namespace brevolta
