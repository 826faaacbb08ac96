// A save that kills its own process part-way, as kill -9 would: no destructor, no cleanup,
// the files as the system holds them at that instant.
//
//   interrupted_save save <target> <new content file> <journal folder> <kill at> [faults...]
//   interrupted_save recover <journal folder>
//
// <kill at> counts the calls that change files (each write of at most 64 KiB, each flush,
// each new file); the process dies just before that call, 0 never. The faults: "no-new-files"
// (the folder refuses a new file, so the target is written in place), "no-unnamed-files" (the
// file system has no unnamed files). Prints the number of calls made and exits 0 when the
// save ran to its end; a failed save prints its message and exits 1.
#include "core/base/app_error.h"
#include "core/io/file_io.h"
#include "core/io/system_files.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

using namespace brevolta;

[[noreturn]] void dieAsKilled() {
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), 137);
#else
    ::raise(SIGKILL);
#endif
    for (;;) {
    }
}

class Killing : public os::SystemCalls {
public:
    Killing(long long killAt, bool noNewFiles, bool noUnnamedFiles)
        : killAt_(killAt), noNewFiles_(noNewFiles), noUnnamedFiles_(noUnnamedFiles) {}

    long long calls() const { return calls_; }

    std::int64_t write(int fd, const char* data, std::int64_t size, os::Error& error) override {
        step();
        return os::SystemCalls::write(fd, data, std::min<std::int64_t>(size, 64 * 1024), error);
    }
    os::Error sync(int fd) override {
        step();
        return os::SystemCalls::sync(fd);
    }
    os::Error reserve(int fd, std::int64_t size) override {
        step();
        return os::SystemCalls::reserve(fd, size);
    }
    int createNew(const QByteArray& path, std::uint32_t mode, os::Error& error) override {
        step();
        // The journal's folder still takes new files.
        if (noNewFiles_ && !path.endsWith(".part")) {
            error = os::accessError();
            return -1;
        }
        return os::SystemCalls::createNew(path, mode, error);
    }
    int createUnnamed(const QByteArray& folder, std::uint32_t mode, os::Error& error) override {
        step();
        if (noNewFiles_) {
            error = os::accessError();
            return -1;
        }
        if (noUnnamedFiles_) {
            error = os::noUnnamedFiles();
            return -1;
        }
        return os::SystemCalls::createUnnamed(folder, mode, error);
    }

private:
    void step() {
        if (++calls_ == killAt_) {
            dieAsKilled();
        }
    }

    long long killAt_;
    bool noNewFiles_;
    bool noUnnamedFiles_;
    long long calls_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("recover")) {
        setSaveJournalFolder(args[1]);
        finishInterruptedSaves();
        return 0;
    }
    if (args.size() < 5 || args[0] != QLatin1String("save")) {
        std::fputs("usage: interrupted_save save|recover ...\n", stderr);
        return 2;
    }
    QFile content(args[2]);
    if (!content.open(QIODevice::ReadOnly)) {
        return 2;
    }
    const QByteArray bytes = content.readAll();
    setSaveJournalFolder(args[3]);
    const QStringList faults = args.mid(5);
    Killing killing(args[4].toLongLong(), faults.contains(QLatin1String("no-new-files")),
                    faults.contains(QLatin1String("no-unnamed-files")));
    const os::ScopedSystemCalls scope(killing);
    try {
        saveFileSafely(args[1], bytes);
    } catch (const AppError& e) {
        std::printf("%s\n", e.message().toUtf8().constData());
        return 1;
    }
    std::printf("%lld\n", killing.calls());
    return 0;
}
