#include "checks/str_to_int_checks.h"
#include "trap_on_failure.h"

#include <cstddef>
#include <cstdint>

// Any bytes as a colour text, compared with the conversion rules written out plainly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    brevolta::fuzz::trapOnFailure(brevolta::checks::checkStrToInt(input));
    return 0;
}
