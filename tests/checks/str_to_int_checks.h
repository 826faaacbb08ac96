#pragma once

// The strict integer conversion checked against its rules written out plainly.

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <string>

namespace brevolta::checks {

// Leading spaces, an optional sign, decimal digits or hexadecimal ones after "$", "x", "X",
// "0x" or "0X", nothing after the digits, the signed value within 32 bits.
std::optional<std::int32_t> referenceStrToInt(QByteArrayView text);

// Any bytes as a colour text: the conversion, its error message, and the value's own forms
// read back.
std::string checkStrToInt(QByteArrayView text);

}  // namespace brevolta::checks
