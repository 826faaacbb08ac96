// Large buffers handed back and given out again: which ones are taken for which sizes.
#include "core/base/large_buffer.h"

#include <gtest/gtest.h>

namespace brevolta {
namespace {

constexpr qsizetype kMiB = qsizetype{1} << 20;

TEST(LargeBuffer, AHandedBackBufferIsGivenOutAgainWhereItFits) {
    struct Case {
        const char* what;
        qsizetype handedBack;  // the size of a fresh buffer, handed back whole
        bool shared;           // another QByteArray still holds it
        qsizetype asked;
        bool reused;
    };
    const Case cases[] = {
        {"the same size", 16 * kMiB, false, 16 * kMiB, true},
        {"a third larger, within the half it reserves", 16 * kMiB, false, 21 * kMiB, true},
        {"larger than it holds with the room to grow", 16 * kMiB, false, 23 * kMiB, false},
        {"far smaller: its address space stays for the large one", 16 * kMiB, false, 4 * kMiB,
         false},
        {"shared with another array", 16 * kMiB, true, 16 * kMiB, false},
    };
    for (const Case& c : cases) {
        dropRecycledBuffer();
        QByteArray handed = largeBuffer(c.handedBack);
        const char* old = handed.constData();
        const QByteArray other = c.shared ? handed : QByteArray();
        recycleLargeBuffer(std::move(handed));
        const QByteArray given = largeBuffer(c.asked);
        EXPECT_EQ(given.size(), c.asked) << c.what;
        EXPECT_EQ(given.constData() == old, c.reused) << c.what;
    }
    dropRecycledBuffer();
}

}  // namespace
}  // namespace brevolta
