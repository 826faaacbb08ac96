#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <memory>
#include <new>

namespace brevolta {

// A byte buffer of the given size, not zeroed. A large one is backed by huge pages where
// the system offers them, so filling it costs a few hundred page faults, not tens of
// thousands. It has room to grow by an eighth in place (appendGrowing), which takes memory
// only once it is used: moving a block of huge pages to grow it costs as much as copying it.
//
// When a large buffer was handed back (recycleLargeBuffer), that one is given out again: a
// fresh one costs the system's zeroing of every page, which for the few buffers of a file's
// size that a load goes through takes as long as a stage of its own.
QByteArray largeBuffer(qsizetype size);
inline constexpr qsizetype kGrowthRoom = 8;  // the room is the size over this

// Hands a large buffer that is no longer needed to the next largeBuffer() instead of to the
// system. One is kept; what it holds is not looked at again. A buffer shared with another
// QByteArray, or a small one, is simply let go.
void recycleLargeBuffer(QByteArray&& buffer);
// Lets the buffer kept go back to the system: nothing is kept once a job is done.
void dropRecycledBuffer();

// Appends bytes to a buffer, into its room where it has some, else doubling the room; where
// QByteArray::append would allocate anew and copy what it holds at every growth. The bytes
// must not lie in the buffer.
void appendGrowing(QByteArray& buffer, QByteArrayView bytes);

// Makes every allocation of 1 MiB or more a mapping of its own, given back to the system
// the moment it is freed. The C library otherwise raises that limit once a large block is
// freed and serves the next ones from its heap, which keeps the freed memory of one
// document with the program while the next is built. The threads that work on a document
// also share two heaps instead of having one each, whose leftovers would stay with the
// program on a machine of many cores. Call once, at start.
void returnLargeBlocksToTheSystem();

// Gives the memory freed since back to the system where the C library keeps it for reuse:
// the small blocks a large job leaves behind, in the heap of every thread that worked on it.
void returnFreedMemoryToTheSystem();

// The whole pages inside [begin, end) go back to the system; what they held is lost (they
// read as zeros on Linux, as anything on Windows, if touched again).
void releasePagesBetween(char* begin, char* end);

// Advises huge pages for the whole pages inside [data, data + size); a hint, nothing more.
void adviseHugePages(void* data, std::size_t size);

// An allocator whose resize() leaves new elements of a trivial type uninitialized, so a
// large index is not zeroed by one thread before the threads that fill it get to it. Large
// blocks are advised huge pages like largeBuffer().
template <typename T>
struct UninitializedAllocator {
    using value_type = T;

    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) {}

    T* allocate(std::size_t n) {
        T* p = std::allocator<T>().allocate(n);
        adviseHugePages(p, n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }

    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const UninitializedAllocator<U>&) const {
        return true;
    }
};

}  // namespace brevolta
