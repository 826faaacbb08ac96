// Hostile things in the log folder and faults at exit, met through the main window: huge and
// binary files, files that change while they are read, entries that are no regular files, a
// file far larger than memory, and a config.ini that cannot be written. Every case must end
// in the view showing the file or in the error box, with the window still usable.
#include "main_window_fixture.h"

#include "core/io/file_io.h"
#include "support/without_root_rights.h"
#include "widgets/status_pane.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace brevolta::testing {
namespace {

constexpr qsizetype kBigSize = 50 * 1024 * 1024;
constexpr qsizetype kEmptyLineCount = 10'000'000;

using test_support::runningAsRoot;
using test_support::WithoutRootRights;

// The line list a log reads as, written out again: the text up to its first NUL, every line
// end (CR LF, CR alone, LF alone) as CR LF, and CR LF after a last line that had none.
QByteArray asLineList(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 4 + 2);
    bool lineOpen = false;
    for (qsizetype i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out.append("\r\n", 2);
            lineOpen = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.append(c);
            lineOpen = true;
        }
    }
    if (lineOpen) {
        out.append("\r\n", 2);
    }
    return out;
}

enum class Big { RandomBytes, RandomText, LongLine, EmptyLines };

// The big files of the suite, each made the first time a test asks for it: the bytes to
// compare with, and a file of them to link into a test's log folder.
class BigFiles {
public:
    const QByteArray& bytes(Big kind) {
        QByteArray& slot = bytes_[static_cast<std::size_t>(kind)];
        if (slot.isNull()) {
            slot = make(kind);
            QFile file(path(kind));
            if (!file.open(QIODevice::WriteOnly) || file.write(slot) != slot.size()) {
                ADD_FAILURE() << "cannot write " << path(kind).toStdString();
            }
        }
        return slot;
    }

    QString path(Big kind) const {
        return dir_.filePath(QString::number(static_cast<int>(kind)) + QStringLiteral(".bin"));
    }

private:
    static QByteArray make(Big kind) {
        switch (kind) {
            case Big::RandomBytes:
            case Big::RandomText: {
                std::mt19937 random(20240611);
                QByteArray out(kBigSize, Qt::Uninitialized);
                for (qsizetype i = 0; i < out.size(); i += 4) {
                    const std::uint32_t word = random();
                    std::memcpy(out.data() + i, &word, std::min<qsizetype>(4, out.size() - i));
                }
                // Without NUL bytes the whole file is text: lines of any length, full of RTF
                // markup characters, with a tag now and then.
                if (kind == Big::RandomText) {
                    out.replace('\0', '\x01');
                }
                return out;
            }
            case Big::LongLine: {
                // Words and blanks, as a chat log whose line ends were lost.
                const QByteArray words = toCp1251(
                    QString::fromUtf8("0 Привет всем, кто в клане; встречаемся у ворот в 12:30! "));
                return words.repeated(kBigSize / words.size() + 1).left(kBigSize);
            }
            case Big::EmptyLines:
                return QByteArray(kEmptyLineCount, '\n');
        }
        return {};
    }

    QByteArray bytes_[4];
    QTemporaryDir dir_;
};

class HostileLogsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        writeBytes(logPath(QStringLiteral("ok.log")), "<say> fine\r\n");
    }

    qsizetype paragraphCount() const { return view()->document().paragraphCount(); }

    // After whatever the last load did: nothing is left disabled or frozen, the view paints,
    // and the next file loads and shows as usual.
    void expectUsable() {
        EXPECT_TRUE(view()->isEnabled());
        EXPECT_FALSE(view()->isUpdating());
        EXPECT_TRUE(view()->updatesEnabled());
        EXPECT_TRUE(tree()->updatesEnabled());
        EXPECT_TRUE(tree()->isEnabled());
        EXPECT_EQ(statusPane("RzStatusPane4")->text(), QStringLiteral("Ожидание..."));
        EXPECT_FALSE(view()->grab().isNull());
        const std::size_t errorsBefore = errors.size();
        clickFile(QStringLiteral("ok.log"));
        EXPECT_EQ(errors.size(), errorsBefore);
        EXPECT_EQ(shownLines(), QStringList{QStringLiteral("fine")});
    }
};

class BigLogsTest : public HostileLogsTest {
protected:
    static void SetUpTestSuite() { big_ = new BigFiles; }
    static void TearDownTestSuite() {
        delete big_;
        big_ = nullptr;
    }

    // A big file in this test's log folder under the given name: a hard link where the file
    // system allows it, so no test copies 50 MB. Returns the file's bytes.
    const QByteArray& placeBig(Big kind, const QString& name) {
        const QByteArray& bytes = big_->bytes(kind);
        const QByteArray from = QFile::encodeName(big_->path(kind));
        const QByteArray to = QFile::encodeName(logPath(name));
        if (::link(from.constData(), to.constData()) != 0) {
            EXPECT_TRUE(QFile::copy(big_->path(kind), logPath(name)));
        }
        return bytes;
    }

    static BigFiles* big_;
};

BigFiles* BigLogsTest::big_ = nullptr;

TEST_F(BigLogsTest, BinaryFilesLoadWhole) {
    const QString names[] = {QStringLiteral("random.log"), QStringLiteral("random text.log")};
    const QByteArray* contents[] = {&placeBig(Big::RandomBytes, names[0]),
                                    &placeBig(Big::RandomText, names[1])};
    startWithLogDir();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        errors.clear();
        clickFile(names[i]);
        // The file is read whole and its lines shown: markup in them is the view's to read,
        // and what it cannot read as rich text it shows as plain text.
        EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
        EXPECT_EQ(filteredText(), asLineList(*contents[i]));
        EXPECT_TRUE(viewParagraphs().value(0).contains(names[i]));
        expectUsable();
    }
}

TEST_F(BigLogsTest, OneFiftyMegabyteLineShowsScrollsAndPaints) {
    const QByteArray& line = placeBig(Big::LongLine, QStringLiteral("long.log"));
    startWithLogDir();
    clickFile(QStringLiteral("long.log"));
    ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
    EXPECT_EQ(filteredText(), line + "\r\n");
    // The heading, the empty paragraph after it, then the one line in one paragraph.
    ASSERT_GE(paragraphCount(), 3);
    EXPECT_EQ(view()->document().paragraphText(2), QByteArrayView(line));

    // The line wraps into many screen lines; the caret goes to its end and the view follows.
    EXPECT_GT(view()->paragraphLineCount(2), 1000);
    clickIntoView();
    pressKey(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view()->caretPosition().paragraph, paragraphCount() - 1);
    EXPECT_FALSE(view()->cursorRect().isEmpty());
    const QImage picture = view()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), view()->size() * picture.devicePixelRatio());
    expectUsable();
}

TEST_F(BigLogsTest, TenMillionEmptyLines) {
    placeBig(Big::EmptyLines, QStringLiteral("empty-lines.log"));
    startWithLogDir();
    clickFile(QStringLiteral("empty-lines.log"));
    ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
    EXPECT_EQ(filteredText().size(), 2 * kEmptyLineCount);
    EXPECT_EQ(filteredText(), QByteArray("\r\n").repeated(kEmptyLineCount));
    // The heading, the empty paragraph after it and one paragraph per line, then the end.
    EXPECT_GE(paragraphCount(), kEmptyLineCount + 2);
    EXPECT_LE(paragraphCount(), kEmptyLineCount + 5);
    // Loading left the focus in the view.
    ASSERT_EQ(focusedWidget(), view());
    pressKey(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view()->lastVisibleParagraph(), paragraphCount() - 1);

    // No line is a clan line: the filter leaves only the heading.
    clickItem("Clan");
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(filteredText().isEmpty());
    EXPECT_TRUE(shownLines().isEmpty());
    EXPECT_TRUE(viewParagraphs().value(0).contains(QStringLiteral("empty-lines.log")));
    clickFile(QStringLiteral("ok.log"));
    clickItem("Filter_clear");
    expectUsable();
}

// Loads moving.log and ok.log by turns while change() keeps changing moving.log on another
// thread; check() judges every load of moving.log.
class ChangingFileTest : public HostileLogsTest {
protected:
    template <typename Change, typename Check>
    void loadWhileChanging(int loads, Change change, Check check) {
        startWithLogDir();
        std::atomic<bool> stop = false;
        std::thread writer([&] {
            while (!stop.load()) {
                change();
            }
        });
        for (int i = 0; i < loads; ++i) {
            errors.clear();
            clickFile(QStringLiteral("moving.log"));
            check();
            clickFile(QStringLiteral("ok.log"));
        }
        stop = true;
        writer.join();
        expectUsable();
    }

    // The view's paragraph of the last line of a shown line list (after the heading and the
    // empty paragraph that follows it).
    QByteArray lastShownLine(const QByteArray& lineList) const {
        return view()->document().paragraphText(2 + lineList.count("\r\n") - 1).toByteArray();
    }
};

// The last line of a non-empty line list, without its CR LF.
QByteArray lastLineOf(const QByteArray& lineList) {
    const QByteArray body = lineList.chopped(2);
    return body.sliced(body.lastIndexOf('\n') + 1);
}

QByteArray numberedLines(const char* text, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += QByteArray::number(100000 + i) + text + "\r\n";
    }
    return out;
}

TEST_F(ChangingFileTest, AFileReplacedWhileReadShowsTheOldOrTheNewOneWhole) {
    const QByteArray versions[] = {numberedLines(" old text", 10000),
                                   numberedLines(" the new, longer text", 30000)};
    const QString target = logPath(QStringLiteral("moving.log"));
    const QString temporary = logPath(QStringLiteral(".moving.tmp"));
    writeBytes(target, versions[0]);
    int next = 1;
    int seen[2] = {0, 0};
    loadWhileChanging(
        40,
        [&] {
            QFile file(temporary);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(versions[next]);
                file.close();
                ::rename(QFile::encodeName(temporary).constData(),
                         QFile::encodeName(target).constData());
                next = 1 - next;
            }
        },
        [&] {
            EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
            const QByteArray shown = filteredText();
            const int version = shown == versions[0] ? 0 : shown == versions[1] ? 1 : -1;
            ASSERT_NE(version, -1) << "a mix of both files, " << shown.size() << " bytes";
            ++seen[version];
            EXPECT_EQ(lastShownLine(shown), lastLineOf(shown));
        });
    RecordProperty("old_file_loads", seen[0]);
    RecordProperty("new_file_loads", seen[1]);
}

TEST_F(ChangingFileTest, AFileTruncatedWhileReadShowsAPrefixOrFails) {
    const QByteArray content = numberedLines(" line of a log that keeps being cut", 20000);
    const QString target = logPath(QStringLiteral("moving.log"));
    writeBytes(target, content);
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::mt19937 random(7);
    int partial = 0;
    // Cut the file to a random length, then write the rest back in place: at any moment a
    // byte at an offset is the content's byte there or past the end, so every read is a
    // prefix of the content.
    loadWhileChanging(
        40,
        [&] {
            const auto length = static_cast<qsizetype>(random() % content.size());
            if (::ftruncate(fd, length) == 0) {
                [[maybe_unused]] const ssize_t n =
                    ::pwrite(fd, content.constData() + length,
                             static_cast<std::size_t>(content.size() - length), length);
            }
        },
        [&] {
            if (!errors.empty()) {
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot open file \"") + target))
                    << errors[0].toStdString();
                return;
            }
            const QByteArray shown = filteredText();
            if (shown.isEmpty()) {
                ++partial;
                return;
            }
            ASSERT_TRUE(shown.endsWith("\r\n"));
            const QByteArray read = shown.chopped(2);
            ASSERT_TRUE(content.startsWith(read)) << shown.size() << " bytes, not a prefix";
            if (shown != content) {
                ++partial;
            }
            EXPECT_EQ(lastShownLine(shown), lastLineOf(shown));
        });
    ::close(fd);
    RecordProperty("cut_file_loads", partial);
}

// Entries that are listed as logs but are no regular files the program may read.
TEST_F(HostileLogsTest, EntriesThatAreNoReadableFilesFailAtOnceWithTheOpenError) {
    const QString loop = logPath(QStringLiteral("loop.log"));
    ASSERT_EQ(::symlink("loop.log", QFile::encodeName(loop).constData()), 0);
    const QString fifo = logPath(QStringLiteral("x.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(logDir()).mkdir(QStringLiteral("old.log")));
    ASSERT_TRUE(
        QFile::link(logDir() + QStringLiteral("old.log"), logPath(QStringLiteral("dir-link.log"))));
    const QString locked = logPath(QStringLiteral("locked.log"));
    writeBytes(locked, "<clan> secret\r\n");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // The folder itself stays open to every user, so only the file's own mode refuses.
    ASSERT_TRUE(QFile::setPermissions(logDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                    QFileDevice::ExeOther));

    startWithLogDir();
    QStringList listed;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
        listed << tree()->topLevelItem(i)->text(0);
    }
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("locked.log"), QStringLiteral("loop.log"),
                                   QStringLiteral("ok.log"), QStringLiteral("x.log")}));

    // Should opening the pipe wait for a writer, a writer that comes and goes after a while
    // lets it go on: the test then fails instead of hanging.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> waitedForAWriter = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; })) {
            waitedForAWriter = true;
            const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) {
                ::close(w);
            }
        }
    });

    struct Case {
        QString name;
        QString reason;
        bool withoutRootRights;
    };
    const Case cases[] = {
        {QStringLiteral("loop.log"), QStringLiteral("Too many levels of symbolic links"), false},
        {QStringLiteral("x.log"), QStringLiteral("Not a regular file"), false},
        {QStringLiteral("locked.log"), QStringLiteral("Permission denied"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        clickFile(QStringLiteral("ok.log"));
        const QStringList before = viewParagraphs();
        const QByteArray lines = filteredText();
        errors.clear();
        {
            std::optional<WithoutRootRights> rights;
            if (c.withoutRootRights) {
                rights.emplace();
            }
            clickFile(c.name);
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], QStringLiteral("Cannot open file \"") + logPath(c.name) +
                                 QStringLiteral("\". ") + c.reason + u'.');
        EXPECT_EQ(state.selectedFilePath, QFile::encodeName(logPath(c.name)));
        EXPECT_EQ(viewParagraphs(), before);
        EXPECT_EQ(filteredText(), lines);
        expectUsable();
    }
    {
        const std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    EXPECT_FALSE(waitedForAWriter) << "opening the pipe waited for a writer";
}

TEST_F(HostileLogsTest, AFileFarLargerThanMemoryEndsInTheErrorBox) {
    struct sysinfo info {};
    ASSERT_EQ(::sysinfo(&info), 0);
    const std::uint64_t memory =
        (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
    const std::uint64_t size = std::max<std::uint64_t>(std::uint64_t{64} << 30, 2 * memory);
    const QString huge = logPath(QStringLiteral("huge.log"));
    const int fd =
        ::open(QFile::encodeName(huge).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    // Only a sparse file costs no room; anything else would fill the disk.
    if (!sized || st.st_blocks > 2048) {
        QFile::remove(huge);
        GTEST_SKIP() << "the file system has no sparse files of that size";
    }

    startWithLogDir();
    clickFile(QStringLiteral("ok.log"));
    const QStringList before = viewParagraphs();
    clickFile(QStringLiteral("huge.log"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("Cannot open file \"") + huge +
                             QStringLiteral("\". Cannot allocate memory."));
    EXPECT_EQ(viewParagraphs(), before);
    EXPECT_EQ(filteredText(), QByteArray("<say> fine\r\n"));
    expectUsable();
    EXPECT_TRUE(QFile::remove(huge));
}

// --- Faults at exit -------------------------------------------------------------------------

// Fails the writes from the first call on; that call still writes half of its bytes, as a
// disk that fills up in the middle of a write.
ssize_t diskFillingUp(int fd, const void* data, std::size_t size) {
    static int calls = 0;
    if (++calls == 1 && size > 1) {
        return ::write(fd, data, size / 2);
    }
    errno = ENOSPC;
    return -1;
}

// A full disk that shows only when the written bytes are flushed to it.
int flushFindingTheDiskFull(int) {
    errno = ENOSPC;
    return -1;
}

enum class ExitFault {
    ReadOnlyConfig,
    ProgramFolderDeleted,
    DiskFullWhileWriting,
    DiskFullAtTheFlush
};

class ExitFaultTest : public MainWindowTest, public ::testing::WithParamInterface<ExitFault> {
protected:
    void TearDown() override {
        detail::writeCall = &::write;
        detail::syncCall = &::fsync;
        MainWindowTest::TearDown();
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        writeBytes(logPath(QStringLiteral("a.log")), "<say> one\r\n");
        writeBytes(logPath(QStringLiteral("b.log")), "<say> two\r\n");
    }
    QString configPath() const { return appDir() + QStringLiteral("config.ini"); }
};

TEST_P(ExitFaultTest, TheErrorBoxShowsAndTheProgramStaysOpenWithConfigWhole) {
    const QByteArray original =
        "; settings kept by hand\r\n[Form]\r\nWinState=wsNormal\r\n"
        "WinLeft=40\r\nWinTop=50\r\nPathDir_log=" +
        toCp1251(logDir()) + "\r\n[Other]\r\nmine=1\r\n";
    writeConfig(original);
    start();
    clickFile(QStringLiteral("a.log"));

    const ExitFault fault = GetParam();
    bool closed = true;
    switch (fault) {
        case ExitFault::ReadOnlyConfig: {
            ASSERT_TRUE(QFile::setPermissions(configPath(), QFileDevice::ReadOwner |
                                                                QFileDevice::ReadGroup |
                                                                QFileDevice::ReadOther));
            // Without root's rights the folder would not even be open; it stays writable, so
            // only the file's own mode refuses.
            ASSERT_EQ(::chmod(QFile::encodeName(appDir()).constData(), 0777), 0);
            const WithoutRootRights rights;
            closed = window->close();
            break;
        }
        case ExitFault::ProgramFolderDeleted:
            ASSERT_TRUE(QDir(appDir()).removeRecursively());
            closed = window->close();
            break;
        case ExitFault::DiskFullWhileWriting:
            detail::writeCall = &diskFillingUp;
            closed = window->close();
            detail::writeCall = &::write;
            break;
        case ExitFault::DiskFullAtTheFlush:
            detail::syncCall = &flushFindingTheDiskFull;
            closed = window->close();
            detail::syncCall = &::fsync;
            break;
    }

    EXPECT_FALSE(closed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("Unable to write to ") + configPath() + u'.');
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(state.filteredText);
    EXPECT_TRUE(state.renderedRtf);

    // config.ini is never left half written, nor with some keys of this run: it is the file
    // as it was before the exit.
    if (fault == ExitFault::ProgramFolderDeleted) {
        EXPECT_FALSE(QFileInfo::exists(appDir()));
    } else {
        EXPECT_EQ(readBytes(configPath()), original);
    }
    if (fault != ExitFault::ProgramFolderDeleted) {
        EXPECT_EQ(QDir(appDir()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("config.ini")});
    }

    // The program goes on: a file still loads, and once the cause is gone, exit works.
    errors.clear();
    clickFile(QStringLiteral("b.log"));
    EXPECT_EQ(shownLines(), QStringList{QStringLiteral("two")});
    if (fault == ExitFault::ProgramFolderDeleted) {
        ASSERT_TRUE(QDir().mkpath(appDir()));
    }
    QFile::setPermissions(configPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(state.filteredText);
    EXPECT_TRUE(readBytes(configPath()).endsWith("font_name=Arial\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Faults, ExitFaultTest,
                         ::testing::Values(ExitFault::ReadOnlyConfig,
                                           ExitFault::ProgramFolderDeleted,
                                           ExitFault::DiskFullWhileWriting,
                                           ExitFault::DiskFullAtTheFlush),
                         [](const ::testing::TestParamInfo<ExitFault>& param) {
                             switch (param.param) {
                                 case ExitFault::ReadOnlyConfig:
                                     return "ReadOnlyConfig";
                                 case ExitFault::ProgramFolderDeleted:
                                     return "ProgramFolderDeleted";
                                 case ExitFault::DiskFullWhileWriting:
                                     return "DiskFullWhileWriting";
                                 case ExitFault::DiskFullAtTheFlush:
                                     return "DiskFullAtTheFlush";
                             }
                             return "?";
                         });

}  // namespace
}  // namespace brevolta::testing
