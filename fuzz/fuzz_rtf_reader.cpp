#include "checks/rtf_reader_checks.h"
#include "trap_on_failure.h"

#include <cstddef>
#include <cstdint>

// Any bytes as an RTF document and as the view loads them; the input is read in place, so a
// read past its end is caught.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    brevolta::fuzz::trapOnFailure(brevolta::checks::checkRtfReader(input));
    return 0;
}
