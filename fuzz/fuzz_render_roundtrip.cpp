#include "checks/render_checks.h"
#include "trap_on_failure.h"

#include <cstddef>
#include <cstdint>

// Any log rendered, then read back: the view must show each line minus its tags, per category.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    brevolta::fuzz::trapOnFailure(brevolta::checks::checkRenderRoundTrip(input));
    return 0;
}
