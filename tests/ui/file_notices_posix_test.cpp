// The file system's notices on Linux for a followed file: changes to the file and to its name
// in its folder are told, the file's notices come back once it is made again, and where the
// system gives no notices the watch looks at the file often enough for a line to show at once.
#include "platform/file_notices.h"
#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace brevolta {
namespace {

void append(const QString& path, const QByteArray& bytes) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file),
              static_cast<std::size_t>(bytes.size()));
    std::fclose(file);
}

class FileNoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        append(log(), "<say> first\r\n");
    }

    QString log() const { return dir_.filePath(QStringLiteral("today.log")); }
    QString other(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    // Runs the events until the notices told of a change, or gives up.
    bool noticedAfter(const std::function<void()>& change) {
        const int before = noticed_;
        change();
        return QTest::qWaitFor([&] { return noticed_ > before; }, 5000);
    }

    QTemporaryDir dir_;
    int noticed_ = 0;
    FileNotices notices_{[this] {
        ++noticed_;
        notices_.renew();
    }};
};

TEST_F(FileNoticesTest, ChangesToTheFileAndToItsNameAreTold) {
    ASSERT_TRUE(notices_.watch(QFile::encodeName(log())));
    const QString moved = other("moved.tmp");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"a line appended", [&] { append(log(), "<say> second\r\n"); }},
        {"cut back", [&] { ASSERT_TRUE(QFile::resize(log(), 4)); }},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(log())); }},
        {"made again", [&] { append(log(), "<say> anew\r\n"); }},
        {"appended to after it was made again", [&] { append(log(), "<say> more\r\n"); }},
        {"another file moved onto the name",
         [&] {
             append(moved, "<say> replaced\r\n");
             ASSERT_TRUE(QDir().rename(moved, log()) ||
                         (QFile::remove(log()) && QDir().rename(moved, log())));
         }},
        {"appended to after it was replaced", [&] { append(log(), "<say> after\r\n"); }},
        {"moved away", [&] { ASSERT_TRUE(QDir().rename(log(), moved)); }},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(noticedAfter(step.change)) << step.what;
    }
}

TEST_F(FileNoticesTest, AFileNotMadeYetIsToldOnceItIs) {
    const QString later = other("later.log");
    ASSERT_TRUE(notices_.watch(QFile::encodeName(later)));
    EXPECT_TRUE(noticedAfter([&] { append(later, "<say> here\r\n"); }));
    EXPECT_TRUE(noticedAfter([&] { append(later, "<say> and more\r\n"); }));
}

// No notice queue to be had (the system's limit of them reached, a limit of every program of
// the user): the watch knows it has no notices and looks at the file often instead. Played
// with this process's own limit of descriptors, which each queue takes one of, so no other
// program on the machine loses its notices meanwhile.
TEST_F(FileNoticesTest, WithoutNoticesTheWatchLooksOftenInstead) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The lowest descriptor free: the next one made would be it.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    FileWatch watch;
    rlimit none = limit;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    watch.watch(QFile::encodeName(log()));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_TRUE(watch.isWatching());
    EXPECT_FALSE(watch.hasNotices());
    QSignalSpy changed(&watch, &FileWatch::changed);
    append(log(), "<say> second\r\n");
    EXPECT_TRUE(changed.wait(FileWatch::kLookInterval / 2));

    // With descriptors to be had again, the next file watched has its notices.
    watch.watch(QFile::encodeName(other("next.log")));
    EXPECT_TRUE(watch.hasNotices());
}

}  // namespace
}  // namespace brevolta
