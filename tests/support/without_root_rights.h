#pragma once

#ifdef _WIN32

namespace brevolta::test_support {

// Windows has neither root nor POSIX rights to drop: the tests of refusals by rights skip.
inline constexpr bool kHasPosixRights = false;

inline bool runningAsRoot() {
    return false;
}

class WithoutRootRights {
public:
    static bool inEffect() { return false; }
};

}  // namespace brevolta::test_support

#else

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace brevolta::test_support {

inline constexpr bool kHasPosixRights = true;

inline bool runningAsRoot() {
    return ::geteuid() == 0;
}

// The user "nobody" and the group "nogroup", whom root becomes to meet the file system's
// refusals.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// Runs a scope without root's right to read and write every file: the effective user becomes
// "nobody", the effective group and the supplementary groups "nogroup" (so a file of root's
// group grants nothing through its group bits either), and all come back at the end. Only
// root can do this; anyone else is without that right anyway. Files and folders the scope
// must reach need the rights of "other" (a QTemporaryDir is made 0700: open it to 0755).
class WithoutRootRights {
public:
    WithoutRootRights() {
        if (!runningAsRoot()) {
            return;
        }
        savedGid_ = ::getegid();
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            savedGroups_.resize(static_cast<std::size_t>(count));
            savedGroups_.resize(
                static_cast<std::size_t>(std::max(0, ::getgroups(count, savedGroups_.data()))));
        }
        const gid_t nogroup = kNogroup;
        dropped_ = true;
        if (::setgroups(1, &nogroup) != 0 || ::setegid(kNogroup) != 0 || ::seteuid(kNobody) != 0) {
            restore();
        }
    }
    ~WithoutRootRights() { restore(); }
    WithoutRootRights(const WithoutRootRights&) = delete;
    WithoutRootRights& operator=(const WithoutRootRights&) = delete;

    // Whether the scope runs without root's rights: as another user, or dropped from root.
    static bool inEffect() { return !runningAsRoot(); }

private:
    void restore() {
        if (!dropped_) {
            return;
        }
        dropped_ = false;
        [[maybe_unused]] int ignored = ::seteuid(0);
        ignored = ::setegid(savedGid_);
        ignored = ::setgroups(savedGroups_.size(), savedGroups_.data());
    }

    bool dropped_ = false;
    gid_t savedGid_ = 0;
    std::vector<gid_t> savedGroups_;
};

}  // namespace brevolta::test_support

#endif
