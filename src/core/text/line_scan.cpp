/*
 * Finds cut points near even byte offsets and moves each one that falls inside a line to the next
 * line's start.
 */
#include "core/text/line_scan.h"

#include "core/base/parallel.h"

namespace brevolta {

std::vector<qsizetype> linePieceCuts(const char* data, qsizetype size, int pieces) {
    std::vector<qsizetype> cuts = {0};
    for (int i = 1; i < pieces; ++i) {
        qsizetype at = std::max(pieceStart(size, i, pieces), cuts.back());
        // A cut between CR and LF moves on too: in "a\r\nb" a cut at 2 becomes 3.
        if (at > 0 && at < size && data[at - 1] != '\n' &&
            !(data[at - 1] == '\r' && data[at] != '\n')) {
            while (at < size && data[at] != '\r' && data[at] != '\n') {
                ++at;
            }
            if (at < size) {
                at += data[at] == '\r' && at + 1 < size && data[at + 1] == '\n' ? 2 : 1;
            }
        }
        cuts.push_back(std::min(at, size));
    }
    cuts.push_back(size);
    return cuts;
}

}  // namespace brevolta
