/*
 * Tells by exact, case-sensitive match whether a control word names a destination without text, so
 * "headerl" needs its own entry beside "header".
 */
#include "core/logview/rtf_tokenizer.h"

namespace brevolta::rtf {

bool isSkippedDestination(std::string_view word) {
    static constexpr std::array<std::string_view, 14> kWords = {
        "fonttbl", "stylesheet", "info",    "pict",   "object",  "fldinst", "filetbl",
        "header",  "headerl",    "headerr", "footer", "footerl", "footerr", "footnote"};
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

}  // namespace brevolta::rtf
