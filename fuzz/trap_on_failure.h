#pragma once

#include <cstdio>
#include <string>

namespace brevolta::fuzz {

// Aborts the fuzz run with the failure text of a check; libFuzzer then keeps the input.
inline void trapOnFailure(const std::string& failure) {
    if (!failure.empty()) {
        std::fprintf(stderr, "property failed: %s\n", failure.c_str());
        __builtin_trap();
    }
}

}  // namespace brevolta::fuzz
