#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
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
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_.path()));
    }

    // Starts this test program again as another instance that takes the guard and keeps it
    // until it is killed.
    void startHolder(QProcess& holder, const QString& name) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kHoldGuardVariable), name);
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=SingleInstanceHolder.HoldsTheGuard")});
        ASSERT_TRUE(holder.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("holding")) {
            ASSERT_TRUE(holder.waitForReadyRead(20000)) << out.toStdString();
            out += holder.readAllStandardOutput();
            ASSERT_FALSE(out.contains("refused")) << out.toStdString();
        }
    }

    EnvironmentRestorer runtimeEnv_ = restoreEnvironment("XDG_RUNTIME_DIR");
    QTemporaryDir runtimeDir_;
};

TEST_F(SingleInstanceTest, FirstCallTakesTheGuardAndASecondOneSeesIt) {
    const QString name = uniqueName();
    InstanceMutex first;
    EXPECT_FALSE(IsAlreadyRunning(first, name));
    EXPECT_TRUE(first.isHeld());

    const QString path = runtimeDir_.filePath(name + QStringLiteral(".lock"));
    EXPECT_EQ(instanceLockPath(name), path);
    ASSERT_TRUE(QFileInfo::exists(path));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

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
    // The lock file stays behind; it is the lock that counts.
    EXPECT_TRUE(QFileInfo::exists(instanceLockPath(name)));
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheGuardLivesInTmpPerUser) {
    qunsetenv("XDG_RUNTIME_DIR");
    const QString name = uniqueName();
    const QString path = QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
    EXPECT_EQ(instanceLockPath(name), path);
    {
        InstanceMutex mutex;
        EXPECT_FALSE(IsAlreadyRunning(mutex, name));
        EXPECT_TRUE(mutex.isHeld());
        EXPECT_TRUE(QFileInfo::exists(path));
        InstanceMutex second;
        EXPECT_TRUE(IsAlreadyRunning(second, name));
    }
    QFile::remove(path);
}

TEST_F(SingleInstanceTest, GuardThatCannotBeMadeLetsTheProgramStart) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_.filePath(QStringLiteral("missing"))));
    InstanceMutex mutex;
    EXPECT_FALSE(IsAlreadyRunning(mutex, uniqueName()));
    EXPECT_FALSE(mutex.isHeld());
}

// Not a test on its own: the instance that startHolder runs. Without the variable it skips.
TEST(SingleInstanceHolder, HoldsTheGuard) {
    const QString name = qEnvironmentVariable(kHoldGuardVariable);
    if (name.isEmpty()) {
        GTEST_SKIP() << "runs only as the guard holder of SingleInstanceTest";
    }
    InstanceMutex mutex;
    const bool running = IsAlreadyRunning(mutex, name);
    std::fputs(running || !mutex.isHeld() ? "refused\n" : "holding\n", stdout);
    std::fflush(stdout);
    // Wait to be killed; end by ourselves if the parent goes away without it.
    while (std::getchar() != EOF) {
    }
}

}  // namespace
}  // namespace brevolta
