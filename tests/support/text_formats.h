#pragma once

#include "core/logview/text_format.h"

#include <QRgb>

#include <cstdint>

namespace brevolta::test_support {

// A format in a colour of its own (not the view's text colour), at 10 points unless told.
inline TextFormat colored(QRgb color, std::uint16_t halfPoints = 20) {
    TextFormat f;
    f.color = color;
    f.autoColor = false;
    f.halfPoints = halfPoints;
    return f;
}

}  // namespace brevolta::test_support
