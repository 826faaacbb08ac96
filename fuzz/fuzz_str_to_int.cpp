#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>

// Any bytes as a colour text, compared with the conversion rules written out plainly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    brevolta::fuzz::trapOnFailure(brevolta::fuzz::checkStrToInt(input));
    return 0;
}
