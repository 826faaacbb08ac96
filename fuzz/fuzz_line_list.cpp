#include "checks/line_list_checks.h"
#include "trap_on_failure.h"

#include <cstddef>
#include <cstdint>

// Any bytes as a line list, compared with the rules written out plainly, and written back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    brevolta::fuzz::trapOnFailure(brevolta::checks::checkLineList(input));
    return 0;
}
