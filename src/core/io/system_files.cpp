// What the file layer's system calls share on every system: the calls a test can put its own
// in place of.
#include "core/io/system_files.h"

#include <algorithm>

namespace brevolta::os {

namespace {

SystemCalls* replacement = nullptr;

// One call moves at most this much; the kernel caps a call near 2 GiB anyway.
constexpr std::int64_t kMaxIoChunk = std::int64_t{1} << 30;

}  // namespace

Error writeAll(int fd, const char* data, std::int64_t size) {
    std::int64_t done = 0;
    while (done < size) {
        Error error = 0;
        const std::int64_t n =
            systemCalls().write(fd, data + done, std::min(size - done, kMaxIoChunk), error);
        if (n < 0) {
            if (isInterrupted(error)) {
                continue;
            }
            return error;
        }
        if (n == 0) {
            return ioError();
        }
        done += n;
    }
    return 0;
}

SystemCalls& systemCalls() {
    static SystemCalls system;
    return replacement != nullptr ? *replacement : system;
}

ScopedSystemCalls::ScopedSystemCalls(SystemCalls& calls) : saved_(replacement) {
    replacement = &calls;
}

ScopedSystemCalls::~ScopedSystemCalls() {
    replacement = saved_;
}

}  // namespace brevolta::os
