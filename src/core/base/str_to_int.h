#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace brevolta {

// The strict text-to-integer conversion used for colour texts: leading blanks (spaces),
// an optional '+' or '-', then decimal digits, or hexadecimal digits (either case) after
// "$", "x", "X", "0x" or "0X". Nothing may follow the digits, and the signed value must fit
// in 32 signed bits. Any other text, the empty one included, is rejected.
std::optional<std::int32_t> tryStrToInt(QByteArrayView text);

// As tryStrToInt, but a rejected text throws AppError("'<text>' is not a valid integer value").
std::int32_t strToInt(QByteArrayView text);

QString invalidIntegerMessage(QByteArrayView text);

}  // namespace brevolta
