#pragma once

#include <unistd.h>

namespace brevolta::test_support {

inline bool runningAsRoot() {
    return ::geteuid() == 0;
}

// The user "nobody", whom root becomes to meet the file system's refusals.
inline constexpr uid_t kNobody = 65534;

// Runs a scope without root's right to read and write every file: the effective user becomes
// "nobody" and comes back at the end. Only root can do this; anyone else is without that
// right anyway.
class WithoutRootRights {
public:
    WithoutRootRights() : dropped_(runningAsRoot() && ::seteuid(kNobody) == 0) {}
    ~WithoutRootRights() {
        if (dropped_) {
            [[maybe_unused]] const int ignored = ::seteuid(0);
        }
    }
    WithoutRootRights(const WithoutRootRights&) = delete;
    WithoutRootRights& operator=(const WithoutRootRights&) = delete;

private:
    bool dropped_;
};

}  // namespace brevolta::test_support
