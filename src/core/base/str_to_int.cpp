/*
 * Parses text strictly into a 32-bit integer, in one pass over blanks, sign, prefix and digits.
 * tryStrToInt reports rejection as an empty optional, and strToInt turns that into an AppError
 * carrying the text.
 */
#include "core/base/str_to_int.h"

#include "core/base/app_error.h"
#include "core/base/cp1251.h"

namespace brevolta {

namespace {

// Returns -1 for a character that is no digit in the chosen base, which makes the caller reject
// the whole text.
int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex) {
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
    }
    return -1;
}

}  // namespace

std::optional<std::int32_t> tryStrToInt(QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ') {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool hex = false;
    if (p != end && (*p == '$' || *p == 'x' || *p == 'X')) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    // Rejects texts without a digit, such as "", "-" or "0x". A lone "0" is too short for the
    // prefix test above and goes on as decimal.
    if (p == end) {
        return std::nullopt;
    }

    // The magnitude may reach 2^31 for a negative value; anything beyond that is rejected
    // as soon as it is seen, so a long run of digits never overflows.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    const int base = hex ? 16 : 10;
    std::int64_t magnitude = 0;
    for (; p != end; ++p) {
        const int digit = digitValue(*p, hex);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    // "-2147483648" passes while "2147483648" is rejected here. Hexadecimal follows the same
    // limit: "$FFFFFFFF" is rejected in the loop, not wrapped to -1.
    if (!negative && magnitude == kLimit) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

QString invalidIntegerMessage(QByteArrayView text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(fromCp1251(text));
}

std::int32_t strToInt(QByteArrayView text) {
    if (const std::optional<std::int32_t> value = tryStrToInt(text)) {
        return *value;
    }
    throw AppError(invalidIntegerMessage(text));
}

}  // namespace brevolta
