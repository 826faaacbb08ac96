// The installed program: `cmake --install` into a staging prefix, started from there on the
// test's display as a player who is not root, with a home of their own.
#include "e2e/e2e_support.h"
#include "support/first_exit_config.h"

#include <QCryptographicHash>
#include <QDirIterator>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevolta::e2e {
namespace {

const QString kAppId = QStringLiteral("example.valmora.Brevolta");

// Every file under dir with a digest of its bytes, to see that nothing was written there.
QStringList treeWithDigests(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest;
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly)) {
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        out << path.mid(dir.size()) + u' ' + QString::fromLatin1(digest);
    }
    out.sort();
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Who the program runs as. As root it is `nobody`, as a player has no rights beyond their own
// folders; as anyone else it is that user.
struct Player {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    bool switchUser = false;

    static Player forThisTest() {
        Player player;
        if (::geteuid() == 0) {
            if (const passwd* nobody = ::getpwnam("nobody")) {
                player.uid = nobody->pw_uid;
                player.gid = nobody->pw_gid;
                player.switchUser = true;
            }
        }
        return player;
    }

    // Hands a folder or file made by the test to the player.
    bool give(const QString& path) const {
        return !switchUser || ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
    }
};

// A staging prefix with the program installed into it, and a home for the player.
class InstalledProgram {
public:
    InstalledProgram() : player_(Player::forThisTest()) {
        EXPECT_TRUE(root_.isValid());
        // The player must reach the prefix and their home through the test's folder.
        ::chmod(QFile::encodeName(root_.path()).constData(), 0755);

        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), stage());
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(BREVOLTA_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(BREVOLTA_BUILD_DIR),
                       QStringLiteral("--prefix"), QStringLiteral("/usr")});
        installed_ = install.waitForFinished(120000) &&
                     install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        EXPECT_TRUE(installed_) << install.readAll().toStdString();

        for (const QString& dir : {home(), runtimeDir()}) {
            EXPECT_TRUE(QDir().mkpath(dir));
            ::chmod(QFile::encodeName(dir).constData(), 0700);
            EXPECT_TRUE(player_.give(dir)) << "chown " << dir.toStdString();
        }
        // The player's own copy of the display's key, as a login would give them.
        const QString xauthority = qEnvironmentVariable("XAUTHORITY");
        if (!xauthority.isEmpty() &&
            QFile::copy(xauthority, home() + QStringLiteral(".Xauthority"))) {
            player_.give(home() + QStringLiteral(".Xauthority"));
        }
    }

    // As root the program runs as "nobody", and root's folders are another user's to it.
    static bool runsAsAnotherUser() { return Player::forThisTest().switchUser; }

    bool installed() const { return installed_; }
    QString stage() const { return root_.filePath(QStringLiteral("stage")); }
    QString prefix() const { return stage() + QStringLiteral("/usr"); }
    QString home() const { return root_.filePath(QStringLiteral("home")) + u'/'; }
    QString runtimeDir() const { return root_.filePath(QStringLiteral("run")) + u'/'; }
    const Player& player() const { return player_; }

    // Starts an executable as the player, in a session of their own: their home, their runtime
    // folder (or the one given), the display, and no session bus.
    std::unique_ptr<QProcess> start(const QString& executable,
                                    const QString& runtime = QString()) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("USER"), QStringLiteral("player"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        if (QFile::exists(home() + QStringLiteral(".Xauthority"))) {
            env.insert(QStringLiteral("XAUTHORITY"), home() + QStringLiteral(".Xauthority"));
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isEmpty() ? runtimeDir() : runtime);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + runtimeDir() + QStringLiteral("no-bus"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const Player player = player_;
        process->setChildProcessModifier([player] {
            if (player.switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(player.gid) != 0 ||
                                      ::setuid(player.uid) != 0)) {
                ::_exit(126);
            }
        });
        process->start(executable, {});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

private:
    QTemporaryDir root_;
    Player player_;
    bool installed_ = false;
};

// The menu entry's key, as the desktop reads it.
QString desktopEntryValue(const QString& path, const QString& key) {
    for (const QByteArray& line : fileBytes(path).split('\n')) {
        if (line.startsWith(key.toUtf8() + '=')) {
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
        }
    }
    return {};
}

TEST(InstalledProgram, RunsAsAPlayerAndKeepsTheSettingsInTheirConfigFolder) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    InstalledProgram program;
    ASSERT_TRUE(program.installed());

    // The guild pages are where the installed program looks for them.
    for (const char* page :
         {"a_volcshebnikov", "a_boevoi_iskustv", "a_boevoi_magii", "a_celitelei"}) {
        const QString name = QStringLiteral("base/gilds/%1.htm").arg(QLatin1String(page));
        EXPECT_EQ(fileBytes(program.prefix() + QStringLiteral("/share/brevolta/") + name),
                  fileBytes(QStringLiteral(BREVOLTA_TEST_SOURCE_DIR "/../") + name))
            << name.toStdString();
    }
    const QStringList prefixBefore = treeWithDigests(program.prefix());

    auto viewer = program.start(program.prefix() + QStringLiteral("/bin/brevolta"));
    const auto window = display.findWindow(viewer->processId(), 30000);
    ASSERT_TRUE(window) << "the installed program's window did not appear";

    // The desktop ties the window to its menu entry by the window's class.
    const QString desktopFile = program.prefix() + QStringLiteral("/share/applications/") + kAppId +
                                QStringLiteral(".desktop");
    EXPECT_EQ(display.windowClass(*window),
              desktopEntryValue(desktopFile, QStringLiteral("StartupWMClass")).toUtf8());
    // The settings folder is made when the program ends, not before.
    EXPECT_FALSE(QFileInfo::exists(program.home() + QStringLiteral(".config/brevolta")));

    display.requestClose(*window);
    ASSERT_TRUE(viewer->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(viewer->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer->exitCode(), 0);

    const QString config = program.home() + QStringLiteral(".config/brevolta/config.ini");
    EXPECT_EQ(fileLines(config), test_support::firstExitConfigLines());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, program.player().uid) << "config.ini is the player's";
    // The welcome document passed through the player's runtime folder and is gone.
    EXPECT_TRUE(QFileInfo(program.runtimeDir() + QStringLiteral("brevolta")).isDir());
    EXPECT_FALSE(QFileInfo::exists(program.runtimeDir() + QStringLiteral("brevolta/temp.rtf")));
    // Nothing was written into the prefix.
    EXPECT_EQ(treeWithDigests(program.prefix()), prefixBefore);
}

// After `su` or `sudo -u` the player's programs inherit root's XDG_RUNTIME_DIR, a folder they
// cannot write: the welcome document goes through their cache folder, and the start is as
// any other.
TEST(InstalledProgram, ARuntimeFolderInheritedFromRootLeavesTheWelcomeToTheCacheFolder) {
    if (!InstalledProgram::runsAsAnotherUser()) {
        GTEST_SKIP() << "a runtime folder of another user takes root to make";
    }
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    InstalledProgram program;
    ASSERT_TRUE(program.installed());
    // root's own, as /run/user/0 is.
    const QString rootsRuntime = program.home() + QStringLiteral("../run-root/");
    ASSERT_TRUE(QDir().mkpath(rootsRuntime));
    ::chmod(QFile::encodeName(rootsRuntime).constData(), 0700);

    auto viewer = program.start(program.prefix() + QStringLiteral("/bin/brevolta"), rootsRuntime);
    const auto window = display.findWindow(viewer->processId(), 30000);
    ASSERT_TRUE(window) << "the installed program's window did not appear";
    // An error box at the start would hold the window: the close request ends it only
    // without one.
    display.requestClose(*window);
    ASSERT_TRUE(viewer->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(viewer->exitCode(), 0);

    EXPECT_TRUE(QFileInfo(program.home() + QStringLiteral(".cache/brevolta")).isDir());
    EXPECT_FALSE(QFileInfo::exists(program.home() + QStringLiteral(".cache/brevolta/temp.rtf")));
    EXPECT_TRUE(QDir(rootsRuntime).isEmpty()) << "nothing is left in root's runtime folder";
    EXPECT_EQ(fileLines(program.home() + QStringLiteral(".config/brevolta/config.ini")),
              test_support::firstExitConfigLines());
}

TEST(InstalledProgram, TheSameExecutableInAProgramFolderOfItsOwnKeepsEverythingBesideItself) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    InstalledProgram program;
    ASSERT_TRUE(program.installed());

    // An unpacked copy: the executable and its guild pages in one folder the player owns.
    const QString folder = program.home() + QStringLiteral("Brevolta/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(program.prefix() + QStringLiteral("/bin/brevolta"),
                            folder + QStringLiteral("brevolta")));
    ASSERT_TRUE(program.player().give(folder));
    ASSERT_TRUE(program.player().give(folder + QStringLiteral("brevolta")));

    auto viewer = program.start(folder + QStringLiteral("brevolta"));
    const auto window = display.findWindow(viewer->processId(), 30000);
    ASSERT_TRUE(window) << "the window did not appear";
    display.requestClose(*window);
    ASSERT_TRUE(viewer->waitForFinished(20000));
    EXPECT_EQ(viewer->exitCode(), 0);

    EXPECT_EQ(fileLines(folder + QStringLiteral("config.ini")),
              test_support::firstExitConfigLines());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("temp.rtf")));
    EXPECT_FALSE(QFileInfo::exists(program.home() + QStringLiteral(".config/brevolta")));
}

}  // namespace
}  // namespace brevolta::e2e
