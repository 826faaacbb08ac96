#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <memory>
#include <new>

namespace brevolta {

// A byte buffer of the given size, not zeroed. It has room to grow by an eighth in place
// (appendGrowing), which takes memory only once it is used.
//
// When a large buffer was handed back (recycleLargeBuffer), that one is given out again: a
// fresh one costs the system a page fault and the zeroing of every page, which for the few
// buffers of a file's size that a load goes through takes as long as a stage of its own.
//
// How a fresh one takes its memory depends on when (askingForHugePages): a job that follows
// the last one within a second asks for huge pages, and gets the 2 MiB blocks the last one
// gave back, still free and backed, at a few hundred faults instead of tens of thousands. Any
// other job, the first after start among them, takes small pages, asked for at once by several
// threads (populateFreshPages): a fresh huge page then may make the fault wait while the
// system compacts memory to free a block (where its policy is to do so for those who ask, on
// a machine that has been running a while), or, in a virtual machine that hands free memory
// back to its host, cost 512 faults of the host as it is zeroed: hundreds of milliseconds for
// a file's buffers. Small pages cost the same on every machine, every time.
QByteArray largeBuffer(qsizetype size);
inline constexpr qsizetype kGrowthRoom = 8;  // the room is the size over this

// Hands a large buffer that is no longer needed to the next largeBuffer() instead of to the
// system. One is kept; what it holds is not looked at again. A buffer shared with another
// QByteArray, or a small one, is simply let go.
void recycleLargeBuffer(QByteArray&& buffer);
// Lets the buffer kept go back to the system: nothing is kept once a job is done. Marks the
// job's end for askingForHugePages.
void dropRecycledBuffer();
// Whether a fresh large buffer asks for huge pages now: less than a second has passed since
// a job ended (dropRecycledBuffer).
bool askingForHugePages();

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

// Advises huge pages, or with huge false small pages, for the whole huge pages inside
// [data, data + size); a hint, nothing more, and nothing where the system has none.
void adviseHugePages(void* data, std::size_t size, bool huge);

// Backs the whole pages of a fresh block (what it holds is not looked at yet) with memory
// now, split between several threads for a large one, instead of a page fault at a time as
// its first writer goes: the system does the same work in one call per thread. Only for a
// fresh block: where the system cannot be asked, the pages are written to.
void populateFreshPages(char* data, qsizetype size);

// The system's part of populateFreshPages for one thread's share: backs the whole pages of
// [begin, end) with memory; false where the system cannot be asked to.
bool backPagesWithMemory(char* begin, char* end);

// An allocator whose resize() leaves new elements of a trivial type uninitialized, so a
// large index is not zeroed by one thread before the threads that fill it get to it. Large
// blocks ask for huge pages as largeBuffer() does, when it does.
template <typename T>
struct UninitializedAllocator {
    using value_type = T;

    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) {}

    T* allocate(std::size_t n) {
        T* p = std::allocator<T>().allocate(n);
        if (askingForHugePages()) {
            adviseHugePages(p, n * sizeof(T), true);
        }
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
