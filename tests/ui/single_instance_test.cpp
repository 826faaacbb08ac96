#include "platform/single_instance.h"

#include "support/without_root_rights.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace brevolta {
namespace {

const char kHoldGuardVariable[] = "BREVOLTA_TEST_HOLD_GUARD";

// A name no running program uses, fresh for every test.
QString uniqueName() {
    return QStringLiteral("BrevoltaTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Restores an environment variable when it goes, as it was or unset.
using EnvironmentRestorer = QScopeGuard<std::function<void()>>;
EnvironmentRestorer restoreEnvironment(const char* name) {
    return EnvironmentRestorer(
        std::function<void()>([name, had = qEnvironmentVariableIsSet(name), value = qgetenv(name)] {
            if (had) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        }));
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtimeDir_.isValid());
        ASSERT_TRUE(cacheDir_.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheDir_.path()));
    }

    // Starts this test program again as another instance that takes the guard, listens for
    // show requests and keeps both until it is killed.
    void startHolder(QProcess& holder, const QString& name) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kHoldGuardVariable), name);
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=SingleInstanceHolder.HoldsTheGuard")});
        ASSERT_TRUE(holder.waitForStarted(10000));
        ASSERT_TRUE(readUntil(holder, "holding"));
    }

    // Reads the holder's output until it says word; false when it says "refused" first or
    // goes quiet for 20 s.
    bool readUntil(QProcess& holder, const QByteArray& word) {
        while (!out_.contains(word)) {
            if (out_.contains("refused") || !holder.waitForReadyRead(20000)) {
                ADD_FAILURE() << "the holder said: " << out_.toStdString();
                return false;
            }
            out_ += holder.readAllStandardOutput();
        }
        return true;
    }

    static mode_t modeOf(const QString& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode;
    }

    EnvironmentRestorer runtimeEnv_ = restoreEnvironment("XDG_RUNTIME_DIR");
    EnvironmentRestorer cacheEnv_ = restoreEnvironment("XDG_CACHE_HOME");
    QTemporaryDir runtimeDir_;
    QTemporaryDir cacheDir_;
    QByteArray out_;
};

TEST_F(SingleInstanceTest, FirstCallTakesTheGuardAndASecondOneSeesIt) {
    const QString name = uniqueName();
    InstanceMutex first;
    EXPECT_FALSE(IsAlreadyRunning(first, name));
    EXPECT_TRUE(first.isHeld());

    // In a folder of the program's own in the runtime folder, the player's alone.
    const QString folder = runtimeDir_.filePath(QStringLiteral("brevolta"));
    EXPECT_EQ(instanceFolder(), folder);
    EXPECT_EQ(modeOf(folder), 0700u | S_IFDIR);
    const QString path = folder + u'/' + name + QStringLiteral(".lock");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(modeOf(path), 0600u | S_IFREG);

    // Another open of the same guard, even in this process, finds it taken.
    InstanceMutex second;
    EXPECT_TRUE(IsAlreadyRunning(second, name));
    EXPECT_FALSE(second.isHeld());

    // Other names are other guards.
    InstanceMutex other;
    EXPECT_FALSE(IsAlreadyRunning(other, uniqueName()));
}

TEST_F(SingleInstanceTest, GuardOfAKilledInstanceIsFreeAtOnce) {
    const QString name = uniqueName();
    QProcess holder;
    startHolder(holder, name);

    InstanceMutex mutex;
    EXPECT_TRUE(IsAlreadyRunning(mutex, name));
    EXPECT_FALSE(mutex.isHeld());

    holder.kill();  // SIGKILL: the holder gets no chance to let go itself
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);

    EXPECT_FALSE(IsAlreadyRunning(mutex, name));
    EXPECT_TRUE(mutex.isHeld());
    // The killed holder's socket is made anew: a later start reaches this one.
    EXPECT_TRUE(askRunningInstanceToShow(name));
}

// Another user must not be able to make the guard first (and so start a second instance, or
// keep the program from starting): without a runtime folder it goes into the player's cache
// folder, never into a shared one like /tmp.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheGuardLivesInThePlayersCacheFolder) {
    for (const char* runtime : {"", "relative/run", "/nonexistent/run"}) {
        SCOPED_TRACE(runtime);
        qputenv("XDG_RUNTIME_DIR", runtime);
        const QString folder = cacheDir_.filePath(QStringLiteral("brevolta"));
        EXPECT_EQ(instanceFolder(), folder);
        const QString name = uniqueName();
        InstanceMutex mutex;
        EXPECT_FALSE(IsAlreadyRunning(mutex, name));
        EXPECT_TRUE(mutex.isHeld());
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + name + QStringLiteral(".lock")));
        EXPECT_EQ(modeOf(folder), 0700u | S_IFDIR);
        InstanceMutex second;
        EXPECT_TRUE(IsAlreadyRunning(second, name));
        EXPECT_FALSE(
            QFileInfo::exists(QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid())));
    }
}

// What may stand where the guard's folder goes: a folder of the player's that others may
// enter is closed to them; a link or a folder of another user is not used, and the program
// starts without a guard rather than not at all.
TEST_F(SingleInstanceTest, TheGuardsFolderIsThePlayersAloneOrNone) {
    const QString folder = runtimeDir_.filePath(QStringLiteral("brevolta"));
    const QString elsewhere = runtimeDir_.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    struct Case {
        const char* what;
        std::function<bool()> plant;
        bool held;
    };
    const Case cases[] = {
        {"a folder open to everyone",
         [&] {
             return QDir().mkdir(folder) &&
                    ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
         },
         true},
        {"a link to another folder", [&] { return QFile::link(elsewhere, folder); }, false},
        {"another user's folder",
         [&] {
             return test_support::runningAsRoot() && QDir().mkdir(folder) &&
                    ::chmod(QFile::encodeName(folder).constData(), 0777) == 0 &&
                    ::chown(QFile::encodeName(folder).constData(), test_support::kNobody,
                            static_cast<gid_t>(-1)) == 0;
         },
         false},
        {"a file", [&] { return QFile(folder).open(QIODevice::WriteOnly); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir()) {
            QFile::remove(folder);
        } else {
            QDir(folder).removeRecursively();
        }
        if (!c.plant()) {
            std::printf("skipped: %s cannot be made here\n", c.what);
            continue;
        }
        const QString name = uniqueName();
        InstanceMutex mutex;
        EXPECT_FALSE(IsAlreadyRunning(mutex, name));
        EXPECT_EQ(mutex.isHeld(), c.held);
        if (c.held) {
            EXPECT_EQ(modeOf(folder), 0700u | S_IFDIR);
        }
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}

TEST_F(SingleInstanceTest, GuardThatCannotBeMadeLetsTheProgramStart) {
    qunsetenv("XDG_RUNTIME_DIR");
    QFile blocker(cacheDir_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker.fileName()));
    InstanceMutex mutex;
    EXPECT_FALSE(IsAlreadyRunning(mutex, uniqueName()));
    EXPECT_FALSE(mutex.isHeld());
}

TEST_F(SingleInstanceTest, ALaterStartAsksTheHolderToShowItself) {
    const QString name = uniqueName();
    // Nobody to ask yet.
    EXPECT_FALSE(askRunningInstanceToShow(name));

    QProcess holder;
    startHolder(holder, name);
    for (int request = 1; request <= 2; ++request) {
        SCOPED_TRACE(request);
        InstanceMutex mutex;
        ASSERT_TRUE(IsAlreadyRunning(mutex, name));
        EXPECT_TRUE(askRunningInstanceToShow(name));
        EXPECT_TRUE(readUntil(holder, "shown " + QByteArray::number(request)));
    }
    // The channel is the player's alone, beside the lock.
    EXPECT_EQ(modeOf(instanceFolder()), 0700u | S_IFDIR);
    holder.kill();
    holder.waitForFinished(10000);
}

// Not a test on its own: the instance that startHolder runs. Without the variable it skips.
TEST(SingleInstanceHolder, HoldsTheGuard) {
    const QString name = qEnvironmentVariable(kHoldGuardVariable);
    if (name.isEmpty()) {
        GTEST_SKIP() << "runs only as the guard holder of SingleInstanceTest";
    }
    InstanceMutex mutex;
    const bool running = IsAlreadyRunning(mutex, name);
    ShowRequests requests(mutex);
    std::fputs(running || !mutex.isHeld() || !requests.isListening() ? "refused\n" : "holding\n",
               stdout);
    std::fflush(stdout);
    int shown = 0;
    QObject::connect(&requests, &ShowRequests::showRequested, [&shown] {
        std::printf("shown %d\n", ++shown);
        std::fflush(stdout);
    });
    // Until it is killed; it ends by itself if the parent goes away without it.
    QTimer parentGone;
    QObject::connect(&parentGone, &QTimer::timeout, [parent = ::getppid()] {
        if (::getppid() != parent) {
            QCoreApplication::exit(0);
        }
    });
    parentGone.start(500);
    QCoreApplication::exec();
}

}  // namespace
}  // namespace brevolta
