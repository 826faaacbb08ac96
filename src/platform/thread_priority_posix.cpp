#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace brevolta {

namespace {

// A niceness well behind the window's thread, which keeps 0, yet not the lowest.
constexpr int kBackgroundNiceness = 10;

}  // namespace

void lowerCurrentThreadPriority() {
    // On Linux the niceness belongs to each thread, and a thread's id names it. A refusal
    // leaves the thread as it was: it works all the same.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNiceness);
}

}  // namespace brevolta
