// A save killed at random points, as kill -9 does it: afterwards (and after the recovery of the
// next start) the target holds its old content or its new one, byte for byte, and nothing of
// the save is left behind.
#include "core/io/file_io.h"
#include "core/io/file_replacement.h"

#include "support/native_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

namespace brevolta {
namespace {

// Lines of a log, different for each seed, so that a mix of two contents shows.
QByteArray logContent(unsigned seed, qsizetype size) {
    std::mt19937 random(seed);
    QByteArray out;
    out.reserve(size + 100);
    while (out.size() < size) {
        out += "<say> line " + QByteArray::number(random()) + " of " + QByteArray::number(seed) +
               "\r\n";
    }
    out.truncate(size);
    return out;
}

struct HelperRun {
    bool finished = false;  // ran to its end, not killed
    QByteArray output;
};

class InterruptedSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("logs")));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("journal")));
    }

    QString logs() const { return dir_.filePath(QStringLiteral("logs")); }
    QString journal() const { return dir_.filePath(QStringLiteral("journal")); }
    QString target() const { return logs() + QStringLiteral("/a.log"); }

    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

    HelperRun helper(const QStringList& args) const {
        QProcess process;
        // Under Wine a new process now and then fails to start when many tests start theirs at
        // once; such a start, which the helper never saw, is made again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            process.start(QStringLiteral(BREVOLTA_INTERRUPTED_SAVE), args);
            if (process.waitForStarted(60000) || process.error() != QProcess::FailedToStart) {
                break;
            }
        }
        EXPECT_TRUE(process.waitForFinished(120000))
            << process.errorString().toStdString() << " (error " << process.error() << ")";
        HelperRun run;
        run.output = process.readAllStandardOutput().trimmed();
        run.finished = process.exitStatus() == QProcess::NormalExit &&
                       (process.exitCode() == 0 || process.exitCode() == 1);
        return run;
    }
    HelperRun save(long long killAt, const QStringList& faults) const {
        return helper(QStringList{QStringLiteral("save"), target(), newContentFile(), journal(),
                                  QString::number(killAt)} +
                      faults);
    }
    void recover() const { EXPECT_TRUE(helper({QStringLiteral("recover"), journal()}).finished); }

    QString newContentFile() const { return dir_.filePath(QStringLiteral("new")); }

    QStringList temporaries() const {
        QStringList found;
        for (const QByteArray& name : test_support::nativeEntries(os::nativePath(logs()))) {
            if (os::isTemporaryName(name)) {
                found << QString::fromUtf8(name);
            }
        }
        return found;
    }

    QTemporaryDir dir_;
};

struct Route {
    const char* what;
    QStringList faults;
    qsizetype oldSize;
    qsizetype newSize;
};

TEST_F(InterruptedSave, AKillAtAnyPointLeavesTheOldContentOrTheNewWhole) {
    const Route routes[] = {
        // The folder refuses a new file: the target is written in place, over its old content.
        {"in place, growing", {QStringLiteral("no-new-files")}, 1500000, 2300000},
        {"in place, shrinking", {QStringLiteral("no-new-files")}, 2300000, 1500000},
        // An ordinary save: a new file swapped in, unnamed until it is whole where it can be.
        {"swapped", {}, 2000000, 2100000},
        {"swapped, a file system without unnamed files",
         {QStringLiteral("no-unnamed-files")},
         2000000,
         1900000},
    };
    std::mt19937 random(20260102);
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        const QByteArray oldContent = logContent(1, route.oldSize);
        const QByteArray newContent = logContent(2, route.newSize);
        put(newContentFile(), newContent);

        // The whole save, to count its calls.
        put(target(), oldContent);
        const HelperRun whole = save(0, route.faults);
        ASSERT_TRUE(whole.finished);
        const long long calls = whole.output.toLongLong();
        ASSERT_GT(calls, 10) << whole.output.toStdString();
        ASSERT_EQ(contents(target()), newContent);

        for (int run = 0; run < 20; ++run) {
            const long long killAt = 1 + static_cast<long long>(random() % calls);
            SCOPED_TRACE("killed at call " + std::to_string(killAt) + " of " +
                         std::to_string(calls));
            put(target(), oldContent);
            ASSERT_FALSE(save(killAt, route.faults).finished);
            recover();
            const QByteArray after = contents(target());
            EXPECT_TRUE(after == oldContent || after == newContent)
                << "size " << after.size() << ", neither the old content nor the new";
            EXPECT_TRUE(QDir(journal()).isEmpty(QDir::Files | QDir::Hidden));
            if (route.faults.contains(QStringLiteral("no-unnamed-files"))) {
                // What a kill left, the next save removes.
                ASSERT_TRUE(save(0, route.faults).finished);
            }
            EXPECT_EQ(temporaries(), QStringList());
        }
    }
}

}  // namespace
}  // namespace brevolta
