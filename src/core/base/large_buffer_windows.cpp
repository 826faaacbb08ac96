// The system's side of large buffers on Windows. The C runtime's heap already gives a large
// block back to the system the moment it is freed, and huge pages need a privilege a player
// does not have, so what is left is handing back pages that are no longer needed.
#include "core/base/large_buffer.h"

#include <cstdint>

#include <malloc.h>
#include <windows.h>

namespace brevolta {

void returnLargeBlocksToTheSystem() {}

void returnFreedMemoryToTheSystem() {
    ::_heapmin();
}

void adviseHugePages(void* data, std::size_t size, bool huge) {
    (void)data;
    (void)size;
    (void)huge;
}

bool backPagesWithMemory(char* begin, char* end) {
    // Windows backs a committed page at its first write; the caller writes to them.
    (void)begin;
    (void)end;
    return false;
}

void releasePagesBetween(char* begin, char* end) {
    constexpr std::uintptr_t kPage = 4096;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(kPage - 1);
    if (last > first) {
        // The pages stay the program's, but the system may take their memory for others
        // without writing it out first.
        ::VirtualAlloc(reinterpret_cast<void*>(first), last - first, MEM_RESET, PAGE_READWRITE);
    }
}

}  // namespace brevolta
