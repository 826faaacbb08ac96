#pragma once

#include <QtGlobal>

#include <algorithm>
#include <climits>

namespace brevolta {

// An offset or a count as the int that Qt's layout and scroll bar interfaces take: values
// beyond INT_MAX become INT_MAX. Callers pass no negative value.
inline int clampToInt(qsizetype v) {
    return static_cast<int>(std::min<qsizetype>(v, INT_MAX));
}

}  // namespace brevolta
