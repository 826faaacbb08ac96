#pragma once

// The Windows program under Wine, on the test's X display: a Wine prefix of the test run's
// own (made once, with its own server, so the program's named objects are this run's alone),
// program folders on its drive C:, and the program started there as a player starts it.
#include "e2e/e2e_support.h"

#include <QDirIterator>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <pwd.h>

namespace brevolta::wine_e2e {

using e2e::waitFor;

// A Wine prefix for the whole run, made at its first use and ended with the run.
class Wine {
public:
    static Wine& instance() {
        static Wine wine;
        return wine;
    }

    bool isReady() const { return ready_; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), prefix());
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // Wine names files on the Unix side in the locale's character set: with none set
        // (plain ASCII), no name beyond ASCII could be made or opened.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // No Mono or Gecko: their installers would ask, and nothing here needs them.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WINEPATH"));
        return env;
    }

    QString prefix() const { return dir_.filePath(QStringLiteral("prefix")); }
    QString driveC() const { return prefix() + QStringLiteral("/drive_c"); }

    // The player's %LOCALAPPDATA% and Start-menu programs folder, as Unix paths.
    QString localAppData() const {
        return driveC() + QStringLiteral("/users/") + userName() + QStringLiteral("/AppData/Local");
    }
    QString startMenuPrograms() const {
        return driveC() + QStringLiteral("/users/") + userName() +
               QStringLiteral("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs");
    }

    // A Windows program started under Wine in the given folder; its process is the one whose
    // windows carry its id.
    std::unique_ptr<QProcess> start(const QString& exe, const QStringList& arguments = {}) const {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setWorkingDirectory(QFileInfo(exe).absolutePath());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(QStringLiteral("wine"), QStringList{exe} + arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Runs a Wine tool (wineboot, wineserver) to its end; true when it ended with 0.
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 120000) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;

private:
    Wine() {
        ready_ = dir_.isValid() && run(QStringLiteral("wineboot"), {QStringLiteral("-i")}) &&
                 mapFonts() && run(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    }

    // The fonts of a Windows machine the program names (Verdana, MS Sans Serif, Arial) and
    // the system's own, as the installed fonts of their kind: the layout is then as near to
    // Windows as it gets, and the same on every test machine.
    bool mapFonts() const {
        const QString file = dir_.filePath(QStringLiteral("fonts.reg"));
        QFile reg(file);
        if (!reg.open(QIODevice::WriteOnly)) {
            return false;
        }
        reg.write(
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"
            "\"Verdana\"=\"DejaVu Sans\"\r\n"
            "\"Tahoma\"=\"DejaVu Sans\"\r\n"
            "\"Segoe UI\"=\"DejaVu Sans\"\r\n"
            "\"MS Sans Serif\"=\"Liberation Sans\"\r\n"
            "\"Arial\"=\"Liberation Sans\"\r\n"
            "\"Times New Roman\"=\"Liberation Serif\"\r\n"
            "\"Courier New\"=\"Liberation Mono\"\r\n");
        reg.close();
        return run(QStringLiteral("wine"), {QStringLiteral("regedit"), QStringLiteral("/S"), file});
    }
    ~Wine() { run(QStringLiteral("wineserver"), {QStringLiteral("-k")}, 20000); }

    static QString userName() {
        const passwd* entry = ::getpwuid(::getuid());
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
    }

    QTemporaryDir dir_;
    bool ready_ = false;
};

// The Windows path of a file under the prefix's drive C:, or of any other as drive Z: (the
// Unix root).
inline QString windowsPath(const QString& unixPath) {
    const QString driveC = Wine::instance().driveC() + u'/';
    QString path = QDir::cleanPath(unixPath);
    if (path.startsWith(driveC) || path + u'/' == driveC) {
        path = QStringLiteral("C:/") + path.mid(driveC.size());
    } else {
        path = QStringLiteral("Z:") + path;
    }
    return path.replace(u'/', u'\\');
}

// Copies a folder and everything in it; false when any file could not be copied.
inline bool copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target)) {
            return false;
        }
    }
    return true;
}

// A copy of the portable program folder of its own on drive C: (no config.ini), as a player
// unpacks the zip.
class ProgramFolder {
public:
    ProgramFolder() : dir_(folderTemplate()) {
        EXPECT_TRUE(Wine::instance().isReady()) << "the Wine prefix could not be made";
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(copyFolder(QStringLiteral(BREVOLTA_WINDOWS_FOLDER), dir_.path()))
            << "cannot copy " BREVOLTA_WINDOWS_FOLDER " (make windows)";
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString exe() const { return path(QStringLiteral("brevolta.exe")); }

    std::unique_ptr<QProcess> start() const { return Wine::instance().start(exe()); }

private:
    static QString folderTemplate() {
        const QString games = Wine::instance().driveC() + QStringLiteral("/Games");
        QDir().mkpath(games);
        return games + QStringLiteral("/Brevolta-XXXXXX");
    }

    QTemporaryDir dir_;
};

// Ends the program as a player closes its window and waits for it to end.
inline void closeAndWait(e2e::Display& display, Window window, QProcess& program) {
    display.requestClose(window);
    EXPECT_TRUE(program.waitForFinished(30000)) << "the close request did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A window on screen with exactly this name, whichever program it is of (Wine's own
// notification area belongs to Wine's desktop program).
inline std::optional<Window> windowNamed(const QString& name) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), u'^' + QRegularExpression::escape(name) + u'$'});
    if (!search.waitForFinished(10000) || search.exitCode() != 0) {
        return std::nullopt;
    }
    bool ok = false;
    const Window window = QString::fromLatin1(search.readAllStandardOutput())
                              .split(u'\n', Qt::SkipEmptyParts)
                              .value(0)
                              .toULong(&ok);
    return ok ? std::optional<Window>(window) : std::nullopt;
}

// The file's bytes, or "(no file)".
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

}  // namespace brevolta::wine_e2e
