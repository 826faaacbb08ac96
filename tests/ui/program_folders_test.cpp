#include "platform/program_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace brevolta {
namespace {

// A scratch tree that holds an installed prefix, a prefix without the program's share
// folder, a program folder of its own and a player's folders.
class ProgramFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* dir :
             {"usr/bin", "usr/share/brevolta/base/gilds", "bare/bin", "filed/bin", "filed/share",
              "opt/brevolta", "opt/share/brevolta", "home", "run/user/1000"}) {
            ASSERT_TRUE(QDir().mkpath(path(QLatin1String(dir))));
        }
        QFile planted(path(QStringLiteral("filed/share/brevolta")));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString folder(const QString& relative) const { return path(relative) + u'/'; }

    QTemporaryDir root_;
};

struct LayoutCase {
    const char* name;
    const char* executableDir;  // relative to the scratch tree
    // Environment: "" leaves a variable unset; a value starting with "/" is taken relative to
    // the scratch tree, any other value as it stands.
    const char* home;
    const char* configHome;
    const char* runtimeDir;
    const char* cacheHome;
    bool installed;
    // Expected folders relative to the scratch tree (installed layout only).
    const char* appDir;
    const char* configDir;
    const char* welcomeDir;
};

const LayoutCase kLayouts[] = {
    {"InstalledWithTheDefaults", "usr/bin", "/home", "", "", "", true, "usr/share/brevolta",
     "home/.config/brevolta", "home/.cache/brevolta"},
    {"InstalledWithXdgFolders", "usr/bin", "/home", "/cfg", "/run/user/1000", "/cache", true,
     "usr/share/brevolta", "cfg/brevolta", "run/user/1000/brevolta"},
    {"RelativeXdgFoldersAreIgnored", "usr/bin", "/home", "cfg", "run/user/1000", "cache", true,
     "usr/share/brevolta", "home/.config/brevolta", "home/.cache/brevolta"},
    {"AMissingRuntimeFolderFallsBackToTheCache", "usr/bin", "/home", "", "/run/user/0", "/cache",
     true, "usr/share/brevolta", "home/.config/brevolta", "cache/brevolta"},
    {"AnExecutableFolderGivenWithDotDot", "usr/bin/../bin", "/home", "", "", "", true,
     "usr/share/brevolta", "home/.config/brevolta", "home/.cache/brevolta"},
    {"BinWithoutTheShareFolderIsAProgramFolder", "bare/bin", "/home", "", "", "", false, "", "",
     ""},
    {"AFileNamedLikeTheShareFolderIsNone", "filed/bin", "/home", "", "", "", false, "", "", ""},
    {"AProgramFolderBesideAShareFolder", "opt/brevolta", "/home", "", "", "", false, "", "", ""},
    {"TheBuildFolder", "home", "/home", "/cfg", "/run/user/1000", "/cache", false, "", "", ""},
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFoldersLayoutTest : public ProgramFoldersTest,
                                 public ::testing::WithParamInterface<LayoutCase> {
protected:
    QString envValue(const char* value) const {
        const QString text = QString::fromUtf8(value);
        return text.startsWith(u'/') ? path(text.mid(1)) : text;
    }
};

TEST_P(ProgramFoldersLayoutTest, ChoosesTheLayoutFromTheExecutablesFolder) {
    const LayoutCase& c = GetParam();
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

    const QString exeDir = path(QLatin1String(c.executableDir));
    const ProgramFolders folders = chooseProgramFolders(exeDir, env);
    if (c.installed) {
        EXPECT_EQ(folders.appDir, folder(QLatin1String(c.appDir)));
        EXPECT_EQ(folders.configDir, folder(QLatin1String(c.configDir)));
        EXPECT_EQ(folders.welcomeDir, folder(QLatin1String(c.welcomeDir)));
        EXPECT_TRUE(folders.makeFoldersOnWrite);
    } else {
        // Everything beside the executable, as the folder was given.
        EXPECT_EQ(folders.appDir, exeDir + u'/');
        EXPECT_EQ(folders.configDir, folders.appDir);
        EXPECT_EQ(folders.welcomeDir, folders.appDir);
        EXPECT_FALSE(folders.makeFoldersOnWrite);
    }
    // Choosing writes nothing.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.config"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.cache"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("run/user/1000/brevolta"))));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgramFoldersLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(ProgramFoldersTest, AnInstalledProgramFindsItsGuildPagesInTheShareFolder) {
    QFile page(path(QStringLiteral("usr/share/brevolta/base/gilds/a_celitelei.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const ProgramFolders folders =
        chooseProgramFolders(path(QStringLiteral("usr/bin")), QProcessEnvironment());
    EXPECT_TRUE(QFileInfo(folders.appDir + QStringLiteral("base/gilds/a_celitelei.htm")).isFile());
}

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
    for (const QString& dir : {made, path(QStringLiteral("home/.config"))}) {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileInfo info(dir);
        EXPECT_TRUE(info.isDir()) << dir.toStdString();
        EXPECT_EQ(info.permissions() & (ownerOnly | others), ownerOnly) << dir.toStdString();
    }
    // A folder that is there already is left as it is.
    const QFileDevice::Permissions before = QFileInfo(path(QStringLiteral("home"))).permissions();
    EXPECT_TRUE(makePrivateFolder(path(QStringLiteral("home"))));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("home"))).permissions(), before);
}

TEST_F(ProgramFoldersTest, AFileInTheWayIsNoFolder) {
    EXPECT_FALSE(makePrivateFolder(path(QStringLiteral("filed/share/brevolta"))));
    EXPECT_FALSE(makePrivateFolder(path(QStringLiteral("filed/share/brevolta/inner"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("filed/share/brevolta"))).isFile());
}

}  // namespace
}  // namespace brevolta
