/*
 * Controls how large byte buffers get and return their memory, through glibc's allocator settings,
 * huge page hints and spare room for growth. Without glibc the two allocator functions do nothing,
 * and without MADV_HUGEPAGE neither does the hint.
 */
#include "core/base/large_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brevolta {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ::mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreedMemoryToTheSystem() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void adviseHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // Below a few huge pages the hint buys nothing.
    if (size < 4 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end rounds down to 2 MiB; the mask works because kHugePage is a power of
    // two. A block of 8 MiB starting at 3 MiB gets the hint for 4 to 10 MiB.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

QByteArray largeBuffer(qsizetype size) {
    QByteArray buffer;
    // The room beyond the size is address space only until it is written.
    buffer.reserve(size + size / kGrowthRoom);
    buffer.resize(size);
    adviseHugePages(buffer.data(), static_cast<std::size_t>(size));
    return buffer;
}

void appendGrowing(QByteArray& buffer, QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    const qsizetype size = buffer.size();
    // With size 800 and capacity 900, adding 150 bytes reserves max(950, 1600) = 1600.
    if (buffer.capacity() - size < bytes.size()) {
        buffer.reserve(std::max(size + bytes.size(), 2 * size));
    }
    buffer.resize(size + bytes.size());
    std::memcpy(buffer.data() + size, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace brevolta
