#pragma once

#include "core/logview/rich_document.h"

#include <ostream>

namespace brevolta {

// Failure messages show formats readably (found by argument-dependent lookup).
inline void PrintTo(const TextFormat& f, std::ostream* os) {
    *os << "{color " << std::hex << f.color << std::dec << (f.autoColor ? " auto" : "")
        << (f.italic ? " italic" : "") << (f.underline ? " underline" : "") << " size "
        << f.halfPoints << "}";
}

}  // namespace brevolta
