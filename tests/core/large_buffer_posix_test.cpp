// How a large buffer takes its memory from the system on Linux: after a pause backed at once
// with small pages, never with the huge-page advice that can make a page fault wait for the
// system to compact memory; right after a job, with huge pages, which the job before gave back.
#include "core/base/large_buffer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace brevolta {
namespace {

constexpr qsizetype kSize = qsizetype{48} << 20;

// The whole pages inside [data, data + size) that are backed by memory, and how many pages
// there are.
std::pair<qsizetype, qsizetype> residentPages(const char* data, qsizetype size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(size)) & ~(page - 1);
    std::vector<unsigned char> resident((end - begin) / page);
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()), 0);
    qsizetype count = 0;
    for (const unsigned char r : resident) {
        count += r & 1;
    }
    return {count, static_cast<qsizetype>(resident.size())};
}

// The flags of every mapping that [data, data + size) lies in, from /proc/self/smaps
// ("rd wr mr mw me ac"): advice given for a part of a mapping splits it.
QList<QByteArray> mappingFlags(const char* data, qsizetype size) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    EXPECT_TRUE(smaps.open(QIODevice::ReadOnly));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const auto end = begin + static_cast<std::uintptr_t>(size);
    QList<QByteArray> flags;
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash) {
            bool okFrom = false;
            bool okTo = false;
            const auto from = line.first(dash).toULongLong(&okFrom, 16);
            const auto to = line.mid(dash + 1, space - dash - 1).toULongLong(&okTo, 16);
            if (okFrom && okTo) {
                inside = from < end && begin < to;
                continue;
            }
        }
        if (inside && line.startsWith("VmFlags:")) {
            flags.append(line.mid(8).trimmed());
        }
    }
    EXPECT_FALSE(flags.isEmpty()) << "no mapping holds the buffer";
    return flags;
}

bool advisedHugePages(const QByteArray& buffer) {
    // "hg": madvise(MADV_HUGEPAGE) on the mapping.
    for (const QByteArray& flags : mappingFlags(buffer.constData(), buffer.size())) {
        if (flags.split(' ').contains("hg")) {
            return true;
        }
    }
    return false;
}

// Until the second after the last job has passed (another test may have just ended one).
void waitForAPause() {
    while (askingForHugePages()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(LargeBufferPosix, AfterAPauseAFreshBufferIsBackedAtOnceWithSmallPages) {
    waitForAPause();
    const QByteArray buffer = largeBuffer(kSize);
    ASSERT_EQ(buffer.size(), kSize);
    const auto [resident, pages] = residentPages(buffer.constData(), buffer.size());
    EXPECT_EQ(resident, pages);
    EXPECT_FALSE(advisedHugePages(buffer));

    // One made right after a job, handed back and given out again after a pause takes small
    // pages for what it takes anew.
    dropRecycledBuffer();
    QByteArray handed = largeBuffer(kSize);
    recycleLargeBuffer(std::move(handed));
    waitForAPause();
    const QByteArray again = largeBuffer(kSize);
    EXPECT_FALSE(advisedHugePages(again));
    dropRecycledBuffer();
}

TEST(LargeBufferPosix, RightAfterAJobAFreshBufferAsksForHugePages) {
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"))) {
        GTEST_SKIP() << "the system has no huge pages";
    }
    dropRecycledBuffer();
    ASSERT_TRUE(askingForHugePages());
    const QByteArray buffer = largeBuffer(kSize);
    EXPECT_TRUE(advisedHugePages(buffer));
}

TEST(LargeBufferPosix, PopulatingLeavesPagesOutsideTheRangeAlone) {
    const auto page = static_cast<qsizetype>(::sysconf(_SC_PAGESIZE));
    const qsizetype size = 64 * page;
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* data = static_cast<char*>(mapped);
    // From the middle of the second page to the middle of the last but one: only the whole
    // pages between are backed.
    populateFreshPages(data + page + page / 2, size - 3 * page);
    EXPECT_EQ(residentPages(data, 2 * page).first, 0);
    EXPECT_EQ(residentPages(data + 2 * page, size - 4 * page).first, 64 - 4);
    EXPECT_EQ(residentPages(data + size - 2 * page, 2 * page).first, 0);
    ::munmap(mapped, static_cast<std::size_t>(size));
}

}  // namespace
}  // namespace brevolta
