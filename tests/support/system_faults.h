#pragma once

#include "core/io/system_files.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

namespace brevolta::test_support {

// The file layer's calls failing as a test asks, for as long as the object lives: each hook
// that is set takes its call's place, the others are the system's own. A hook passes a call
// on to the system through system().
class SystemFaults : public os::SystemCalls {
public:
    using Write =
        std::function<std::int64_t(int fd, const char* data, std::int64_t size, os::Error& error)>;
    using Sync = std::function<os::Error(int fd)>;
    using Reserve = std::function<os::Error(int fd, std::int64_t size)>;
    using Create = std::function<int(const QByteArray& path, std::uint32_t mode, os::Error& error)>;

    SystemFaults() = default;
    SystemFaults(const SystemFaults&) = delete;
    SystemFaults& operator=(const SystemFaults&) = delete;

    static os::SystemCalls& system() {
        static os::SystemCalls calls;
        return calls;
    }

    Write onWrite;
    Sync onSync;
    Reserve onReserve;
    Create onCreate;
    Create onCreateUnnamed;
    std::optional<std::uint64_t> memory;

    // Every new file whose path (or folder, for one without a name) where() takes fails to be
    // made with the error.
    void failCreating(std::function<bool(const QByteArray& path)> where, os::Error error) {
        onCreate = [where, error](const QByteArray& path, std::uint32_t mode, os::Error& e) {
            if (where(path)) {
                e = error;
                return -1;
            }
            return system().createNew(path, mode, e);
        };
        onCreateUnnamed = [where, error](const QByteArray& folder, std::uint32_t mode,
                                         os::Error& e) {
            if (where(folder)) {
                e = error;
                return -1;
            }
            return system().createUnnamed(folder, mode, e);
        };
    }

    std::int64_t write(int fd, const char* data, std::int64_t size, os::Error& error) override {
        return onWrite ? onWrite(fd, data, size, error) : system().write(fd, data, size, error);
    }
    os::Error sync(int fd) override { return onSync ? onSync(fd) : system().sync(fd); }
    os::Error reserve(int fd, std::int64_t size) override {
        return onReserve ? onReserve(fd, size) : system().reserve(fd, size);
    }
    int createNew(const QByteArray& path, std::uint32_t mode, os::Error& error) override {
        return onCreate ? onCreate(path, mode, error) : system().createNew(path, mode, error);
    }
    int createUnnamed(const QByteArray& folder, std::uint32_t mode, os::Error& error) override {
        return onCreateUnnamed ? onCreateUnnamed(folder, mode, error)
                               : system().createUnnamed(folder, mode, error);
    }
    std::uint64_t memoryLimit() override { return memory ? *memory : system().memoryLimit(); }

private:
    os::ScopedSystemCalls scope_{*this};
};

// Whether fd is open on the file at path: a fault meant for one file leaves the others alone
// (the journal of a save in place, the temporary file of a replace).
inline bool isFileAt(int fd, const QString& path) {
    os::FileStatus open;
    os::FileStatus named;
    return os::status(fd, open) && os::statusOfPath(os::nativePath(path), named) &&
           open.identity == named.identity;
}

}  // namespace brevolta::test_support
