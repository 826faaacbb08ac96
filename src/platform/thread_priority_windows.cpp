#include "platform/thread_priority.h"

#include <windows.h>

namespace brevolta {

void lowerCurrentThreadPriority() {
    // A refusal leaves the thread as it was: it works all the same.
    (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace brevolta
