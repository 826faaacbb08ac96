/*
 * Runs chooseProgramFolders, ProgramFolders::portable and makePrivateFolder, for the most part on
 * a real scratch tree that the base fixture builds anew for each test. The layout cases come from
 * one table: a case first sets the state of run/user/1000, then builds an environment from its
 * strings, asks for the folders and compares them with the expected ones. That order matters,
 * since under root the first step may give up root's rights for the rest of the test.
 */
#include "platform/program_folders.h"

#include "support/without_root_rights.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <ostream>

#include <unistd.h>

// Lets gtest print a QString as readable text in a failure. It stands outside namespace brevolta
// because gtest finds PrintTo through the argument's own namespace, and QString lives in the
// global one.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace brevolta {
namespace {

// A scratch tree that holds an installed prefix, a prefix without the program's share
// folder, a program folder of its own and a player's folders.
class ProgramFoldersTest : public ::testing::Test {
protected:
    // home is left without .config and .cache, so that finding either one later shows the code
    // under test made it. run/user/1000 exists, while the run/user/0 of one case does not.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* dir :
             {"usr/bin", "usr/share/brevolta/base/gilds", "bare/bin", "filed/bin", "filed/share",
              "opt/brevolta", "opt/share/brevolta", "home", "run/user/1000"}) {
            ASSERT_TRUE(QDir().mkpath(path(QLatin1String(dir))));
        }
        // A plain file where the share folder would be: filed/bin then looks like an installed
        // prefix to a check that asks just whether the path exists.
        QFile planted(path(QStringLiteral("filed/share/brevolta")));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString folder(const QString& relative) const { return path(relative) + u'/'; }

    QTemporaryDir root_;
};

// The scratch tree's run/user/1000 as a case leaves it for the player.
enum class RuntimeFolder {
    AsMade,             // the player's own, as made
    OfAnotherUser,      // another user's (root's, after `su`), though anyone may write it
    WithoutWriteRight,  // the player's own, read-only to them
};

// One row of the table. With installed false the three expected folders stay "" and go unread, as
// everything is then expected beside the executable.
struct LayoutCase {
    const char* name;
    const char* executableDir;  // relative to the scratch tree
    // Environment: "" leaves a variable unset; a value starting with "/" is taken relative to
    // the scratch tree, any other value as it stands.
    const char* home;
    const char* configHome;
    const char* runtimeDir;
    const char* cacheHome;
    RuntimeFolder runtimeFolder;
    bool installed;
    // Expected folders relative to the scratch tree (installed layout only).
    const char* appDir;
    const char* configDir;
    const char* welcomeDir;
};

// The welcome folder shows the order of choice: a usable XDG_RUNTIME_DIR, then XDG_CACHE_HOME,
// then .cache under HOME. InstalledWithXdgFolders sets the first two and gets
// run/user/1000/brevolta; when that folder is another user's, /cache gives cache/brevolta, and
// with no cache set the result is home/.cache/brevolta. opt/brevolta has opt/share/brevolta next
// to it and still counts as a program folder: its own name is not bin.
const LayoutCase kLayouts[] = {
    {"InstalledWithTheDefaults", "usr/bin", "/home", "", "", "", RuntimeFolder::AsMade, true,
     "usr/share/brevolta", "home/.config/brevolta", "home/.cache/brevolta"},
    {"InstalledWithXdgFolders", "usr/bin", "/home", "/cfg", "/run/user/1000", "/cache",
     RuntimeFolder::AsMade, true, "usr/share/brevolta", "cfg/brevolta", "run/user/1000/brevolta"},
    {"RelativeXdgFoldersAreIgnored", "usr/bin", "/home", "cfg", "run/user/1000", "cache",
     RuntimeFolder::AsMade, true, "usr/share/brevolta", "home/.config/brevolta",
     "home/.cache/brevolta"},
    {"AMissingRuntimeFolderFallsBackToTheCache", "usr/bin", "/home", "", "/run/user/0", "/cache",
     RuntimeFolder::AsMade, true, "usr/share/brevolta", "home/.config/brevolta", "cache/brevolta"},
    {"ARuntimeFolderOfAnotherUserFallsBackToTheCache", "usr/bin", "/home", "", "/run/user/1000",
     "/cache", RuntimeFolder::OfAnotherUser, true, "usr/share/brevolta", "home/.config/brevolta",
     "cache/brevolta"},
    {"AnInheritedRuntimeFolderFallsBackToTheDefaultCache", "usr/bin", "/home", "", "/run/user/1000",
     "", RuntimeFolder::OfAnotherUser, true, "usr/share/brevolta", "home/.config/brevolta",
     "home/.cache/brevolta"},
    {"AReadOnlyRuntimeFolderFallsBackToTheCache", "usr/bin", "/home", "", "/run/user/1000",
     "/cache", RuntimeFolder::WithoutWriteRight, true, "usr/share/brevolta",
     "home/.config/brevolta", "cache/brevolta"},
    {"AnExecutableFolderGivenWithDotDot", "usr/bin/../bin", "/home", "", "", "",
     RuntimeFolder::AsMade, true, "usr/share/brevolta", "home/.config/brevolta",
     "home/.cache/brevolta"},
    {"BinWithoutTheShareFolderIsAProgramFolder", "bare/bin", "/home", "", "", "",
     RuntimeFolder::AsMade, false, "", "", ""},
    {"AFileNamedLikeTheShareFolderIsNone", "filed/bin", "/home", "", "", "", RuntimeFolder::AsMade,
     false, "", "", ""},
    {"AProgramFolderBesideAShareFolder", "opt/brevolta", "/home", "", "", "", RuntimeFolder::AsMade,
     false, "", "", ""},
    {"TheBuildFolder", "home", "/home", "/cfg", "/run/user/1000", "/cache", RuntimeFolder::AsMade,
     false, "", "", ""},
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFoldersLayoutTest : public ProgramFoldersTest,
                                 public ::testing::WithParamInterface<LayoutCase> {
protected:
    // "/run/user/1000" becomes the tree's run/user/1000, while "run/user/1000" stays relative,
    // which is what the case about ignored relative folders needs.
    QString envValue(const char* value) const {
        const QString text = QString::fromUtf8(value);
        return text.startsWith(u'/') ? path(text.mid(1)) : text;
    }

    // Open to everyone, so that the owner is the one thing left to turn the folder down for.
    static constexpr QFileDevice::Permissions kEveryoneWrites =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

    // Leaves run/user/1000 as the case has it. A folder of another user takes root to make:
    // root keeps it, and the choice then runs as "nobody" (player_), to whom it is another
    // user's. False when the case cannot be made here.
    bool prepareRuntimeFolder(RuntimeFolder kind) {
        using test_support::runningAsRoot;
        const QString runtime = path(QStringLiteral("run/user/1000"));
        switch (kind) {
            case RuntimeFolder::AsMade:
                return true;
            case RuntimeFolder::OfAnotherUser:
                if (!runningAsRoot() || !QFile::setPermissions(runtime, kEveryoneWrites)) {
                    return false;
                }
                break;
            case RuntimeFolder::WithoutWriteRight:
                // Under root the folder also goes to "nobody", the user the choice will run as.
                // Left with root it would be turned down for its owner, and the missing write
                // right would go untested. A group of -1 tells chown to leave the group alone.
                if (!QFile::setPermissions(runtime,
                                           QFileDevice::ReadOwner | QFileDevice::ExeOwner) ||
                    (runningAsRoot() &&
                     ::chown(QFile::encodeName(runtime).constData(), test_support::kNobody,
                             static_cast<gid_t>(-1)) != 0)) {
                    return false;
                }
                break;
        }
        if (runningAsRoot()) {
            // "nobody" walks the scratch tree, as a player walks /run/user.
            const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther;
            // QTemporaryDir makes its folder for the owner alone, so "nobody" could not get past
            // the top of the tree, and the folders below would look missing.
            if (!QFile::setPermissions(root_.path(), open)) {
                return false;
            }
            // Comes last, since the permission and owner changes above need root. Held in a
            // member, it lasts beyond this call, through the choice in the test body.
            player_.emplace();
        }
        return true;
    }

    // Empty unless the tests run as root and the case alters the runtime folder. As a member of
    // the derived class it is destroyed before root_, which removes the tree.
    std::optional<test_support::WithoutRootRights> player_;
};

TEST_P(ProgramFoldersLayoutTest, ChoosesTheLayoutFromTheExecutablesFolder) {
    const LayoutCase& c = GetParam();
    if (!prepareRuntimeFolder(c.runtimeFolder)) {
        GTEST_SKIP() << "this runtime folder cannot be made here (another user's takes root)";
    }
    // Starts empty, so the HOME and XDG folders of whoever runs the tests have no part in the
    // result.
    QProcessEnvironment env;
    const std::pair<const char*, const char*> vars[] = {{"HOME", c.home},
                                                        {"XDG_CONFIG_HOME", c.configHome},
                                                        {"XDG_RUNTIME_DIR", c.runtimeDir},
                                                        {"XDG_CACHE_HOME", c.cacheHome}};
    for (const auto& [name, value] : vars) {
        if (*value) {
            env.insert(QLatin1String(name), envValue(value));
        }
    }

    // Not cleaned up: "usr/bin/../bin" reaches the choice with its dots and must still lead to
    // usr/share/brevolta.
    const QString exeDir = path(QLatin1String(c.executableDir));
    const ProgramFolders folders = chooseProgramFolders(exeDir, env);
    if (c.installed) {
        EXPECT_EQ(folders.appDir, folder(QLatin1String(c.appDir)));
        EXPECT_EQ(folders.configDir, folder(QLatin1String(c.configDir)));
        EXPECT_EQ(folders.welcomeDir, folder(QLatin1String(c.welcomeDir)));
        EXPECT_EQ(folders.pluginDir, folder(QStringLiteral("usr/lib/brevolta")));
        EXPECT_TRUE(folders.makeFoldersOnWrite);
    } else {
        // Everything beside the executable, as the folder was given.
        EXPECT_EQ(folders.appDir, exeDir + u'/');
        EXPECT_EQ(folders.configDir, folders.appDir);
        EXPECT_EQ(folders.welcomeDir, folders.appDir);
        EXPECT_EQ(folders.pluginDir, folders.appDir);
        EXPECT_FALSE(folders.makeFoldersOnWrite);
    }
    // Choosing writes nothing.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.config"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.cache"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("run/user/1000/brevolta"))));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgramFoldersLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& param) {
                             // gtest builds the test's name from this and takes letters, digits
                             // and underscores, without duplicates, so the names in kLayouts have
                             // to keep to that.
                             return std::string(param.param.name);
                         });

// An empty file is enough, as the test asks just whether appDir plus the relative path names a
// file. The environment is empty too: finding the share folder must not hang on HOME.
TEST_F(ProgramFoldersTest, AnInstalledProgramFindsItsGuildPagesInTheShareFolder) {
    QFile page(path(QStringLiteral("usr/share/brevolta/base/gilds/a_celitelei.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const ProgramFolders folders =
        chooseProgramFolders(path(QStringLiteral("usr/bin")), QProcessEnvironment());
    EXPECT_TRUE(QFileInfo(folders.appDir + QStringLiteral("base/gilds/a_celitelei.htm")).isFile());
}

// Both spellings must end in exactly one slash: "/opt/x" gains one, "/opt/x/" keeps its own.
TEST_F(ProgramFoldersTest, PortableKeepsTheFolderAsGivenWithOneSeparator) {
    EXPECT_EQ(ProgramFolders::portable(QStringLiteral("/opt/x")).appDir, QStringLiteral("/opt/x/"));
    EXPECT_EQ(ProgramFolders::portable(QStringLiteral("/opt/x/")).configDir,
              QStringLiteral("/opt/x/"));
}

TEST_F(ProgramFoldersTest, PrivateFoldersAreMadeForThePlayerAlone) {
    const QString made = path(QStringLiteral("home/.config/brevolta"));
    ASSERT_TRUE(makePrivateFolder(made + u'/'));
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Both levels are new, since SetUp made just home. The parent counts as well: .config, made on
    // the way, must be as private as the folder asked for.
    for (const QString& dir : {made, path(QStringLiteral("home/.config"))}) {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileInfo info(dir);
        EXPECT_TRUE(info.isDir()) << dir.toStdString();
        // permissions() also reports what the current user may do, in bits of their own, so the
        // mask keeps just the owner, group and other bits for the comparison.
        EXPECT_EQ(info.permissions() & (ownerOnly | others), ownerOnly) << dir.toStdString();
    }
    // A folder that is there already is left as it is.
    const QFileDevice::Permissions before = QFileInfo(path(QStringLiteral("home"))).permissions();
    EXPECT_TRUE(makePrivateFolder(path(QStringLiteral("home"))));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("home"))).permissions(), before);
}

// The first path is the planted file itself, the second would need it as a parent. Both must fail,
// and the file must not give way to a folder.
TEST_F(ProgramFoldersTest, AFileInTheWayIsNoFolder) {
    EXPECT_FALSE(makePrivateFolder(path(QStringLiteral("filed/share/brevolta"))));
    EXPECT_FALSE(makePrivateFolder(path(QStringLiteral("filed/share/brevolta/inner"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("filed/share/brevolta"))).isFile());
}

}  // namespace
}  // namespace brevolta
