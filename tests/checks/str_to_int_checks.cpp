/*
 * Parses a text by a plain one-pass reading of the rules and holds the real conversion to the
 * result. checkStrToInt compares the optional value first, then the error text, then the throwing
 * form, which must return or throw to match, and last feeds the value's own spellings back in. An
 * empty string means that all of them agreed.
 */
#include "checks/str_to_int_checks.h"

#include "checks/describe.h"
#include "core/base/app_error.h"
#include "core/base/cp1251.h"
#include "core/base/str_to_int.h"

#include <QByteArray>
#include <QString>

namespace brevolta::checks {

// The index i only moves forward, and each stage leaves it on the first unread character. For "
// -$1F" it passes the space, notes the minus, switches to base 16 at "$", then builds 1 and 1 * 16
// + 15 = 31, giving -31.
std::optional<std::int32_t> referenceStrToInt(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Without this, an empty text, spaces alone, a lone sign or a bare "0x" would fall through as
    // 0.
    if (i == n) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + digit;
        // Stopping here keeps the 64-bit value from overflowing on long digit runs. The bound is
        // wider than the result because the sign is not applied yet: 2147483648 must get through,
        // as it is valid after a minus and refused below without one.
        if (value > (std::int64_t{1} << 32)) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string checkStrToInt(QByteArrayView text) {
    const std::optional<std::int32_t> got = tryStrToInt(text);
    const std::optional<std::int32_t> expected = referenceStrToInt(text);
    if (got != expected) {
        return "tryStrToInt(" + describe(text) + ") gives " +
               (got ? std::to_string(*got) : std::string("nothing")) + ", expected " +
               (expected ? std::to_string(*expected) : std::string("nothing"));
    }

    // The message quotes the whole text, leading spaces included, decoded from code page 1251.
    const QString message =
        QStringLiteral("'") + fromCp1251(text) + QStringLiteral("' is not a valid integer value");
    if (invalidIntegerMessage(text) != message) {
        return "invalidIntegerMessage gives " + describeText(invalidIntegerMessage(text));
    }
    try {
        const std::int32_t value = strToInt(text);
        // Returning at all is a failure when no value is expected; testing that first also avoids
        // reading an empty optional.
        if (!expected || value != *expected) {
            return "strToInt(" + describe(text) + ") returned " + std::to_string(value);
        }
    } catch (const AppError& e) {
        if (expected) {
            return "strToInt(" + describe(text) + ") threw for a valid text";
        }
        if (e.message() != message) {
            return "strToInt threw " + describeText(e.message());
        }
    }

    if (expected) {
        // The value's own decimal and hexadecimal forms read back as the value.
        const QByteArray decimal = QByteArray::number(*expected);
        if (tryStrToInt(decimal) != expected) {
            return "the decimal form " + describe(decimal) + " does not read back";
        }
        if (*expected >= 0) {
            // Only the digits are put in upper case, so 31 becomes "0x1F" with a small x.
            const QByteArray hex = "0x" + QByteArray::number(*expected, 16).toUpper();
            if (tryStrToInt(hex) != expected) {
                return "the hexadecimal form " + describe(hex) + " does not read back";
            }
        }
    }
    return {};
}

}  // namespace brevolta::checks
