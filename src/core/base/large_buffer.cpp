#include "core/base/large_buffer.h"

#include "core/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace brevolta {

namespace {

// Below this a buffer is not worth keeping: the C library serves it from its heap.
constexpr qsizetype kRecycledMinimum = qsizetype{1} << 20;

struct Recycled {
    std::mutex lock;
    QByteArray buffer;
};

Recycled& recycled() {
    static Recycled instance;
    return instance;
}

// Within this of a job's end, the next job's fresh buffers ask for huge pages.
constexpr auto kBurst = std::chrono::seconds(1);

// When the last job ended, in the steady clock's ticks; 0 before the first.
std::atomic<std::chrono::steady_clock::rep> lastJobEnd{0};

}  // namespace

void recycleLargeBuffer(QByteArray&& buffer) {
    QByteArray taken = std::move(buffer);
    if (taken.capacity() < kRecycledMinimum || !taken.isDetached()) {
        return;
    }
    QByteArray dropped;
    {
        const std::lock_guard<std::mutex> guard(recycled().lock);
        // The larger of the two is the more useful one to keep.
        if (recycled().buffer.capacity() < taken.capacity()) {
            std::swap(recycled().buffer, taken);
        }
        dropped = std::move(taken);
    }
}

void dropRecycledBuffer() {
    lastJobEnd = std::chrono::steady_clock::now().time_since_epoch().count();
    QByteArray dropped;
    const std::lock_guard<std::mutex> guard(recycled().lock);
    std::swap(dropped, recycled().buffer);
}

bool askingForHugePages() {
    const std::chrono::steady_clock::rep ticks = lastJobEnd.load();
    if (ticks == 0) {
        return false;
    }
    const std::chrono::steady_clock::time_point ended{std::chrono::steady_clock::duration(ticks)};
    return std::chrono::steady_clock::now() - ended < kBurst;
}

QByteArray largeBuffer(qsizetype size) {
    const qsizetype room = size + size / kGrowthRoom;
    QByteArray buffer;
    if (size >= kRecycledMinimum) {
        const std::lock_guard<std::mutex> guard(recycled().lock);
        // Only one that holds the room already: growing a mapping of huge pages moves it,
        // and the system counts it twice while it does. One far larger than asked for
        // would keep its address space for a small text.
        const qsizetype capacity = recycled().buffer.capacity();
        if (capacity >= room && capacity <= 4 * room) {
            std::swap(buffer, recycled().buffer);
        }
    }
    if (buffer.isNull()) {
        // A fresh one reserves half its size again, as address space only until it is
        // written: the stage after the one it is for may take it back for a larger output
        // (the rendered log is a third larger than the lines it comes from).
        buffer.reserve(size + size / 2);
        buffer.resize(size);
        if (size < kRecycledMinimum) {
            return buffer;
        }
        if (askingForHugePages()) {
            adviseHugePages(buffer.data(), static_cast<std::size_t>(buffer.capacity()), true);
        } else {
            populateFreshPages(buffer.data(), size);
        }
        return buffer;
    }
    buffer.resize(size);
    // What it holds beyond the room goes back.
    releasePagesBetween(buffer.data() + room, buffer.data() + buffer.capacity());
    // The pages it gave back come again as this job takes its pages.
    adviseHugePages(buffer.data(), static_cast<std::size_t>(buffer.capacity()),
                    askingForHugePages());
    return buffer;
}

void populateFreshPages(char* data, qsizetype size) {
    constexpr qsizetype kPage = 4096;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const auto skip = static_cast<qsizetype>((kPage - address % kPage) % kPage);
    char* const begin = data + skip;
    const qsizetype pages = (size - skip) / kPage;
    if (size <= skip || pages <= 0) {
        return;
    }
    const int pieces = parallelPieces(pages * kPage);
    runInParallel(pieces, [&](int i) {
        char* from = begin + pieceStart(pages, i, pieces) * kPage;
        char* to = begin + pieceStart(pages, i + 1, pieces) * kPage;
        if (!backPagesWithMemory(from, to)) {
            // Fresh pages hold nothing yet: a write to each makes the system back it.
            for (char* p = from; p < to; p += kPage) {
                *static_cast<volatile char*>(p) = 0;
            }
        }
    });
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
