#include "core/logview/rtf_serial_reader.h"

namespace brevolta::rtf {

bool continues(const ReaderState& end, const ReaderState& next) {
    if (end.stack.size() != next.stack.size() || end.pendingSkip != 0 || next.pendingSkip != 0 ||
        end.afterHighSurrogate != next.afterHighSurrogate || end.colors != next.colors ||
        end.red != next.red || end.green != next.green || end.blue != next.blue ||
        end.entryHasValue != next.entryHasValue) {
        return false;
    }
    for (std::size_t i = 0; i < end.stack.size(); ++i) {
        Group mine = end.stack[i];
        if (i + 1 == end.stack.size()) {
            const TextFormat& theirs = next.stack[i].format;
            mine.format.color = theirs.color;
            mine.format.autoColor = theirs.autoColor;
            mine.format.halfPoints = theirs.halfPoints;
        }
        if (!(mine == next.stack[i])) {
            return false;
        }
    }
    return true;
}

bool readRtfSerially(QByteArrayView bytes, RichDocument& out) {
    out.clear();
    // Text is at most the input; a paragraph line of ours is some 40 bytes or more.
    out.reserve(bytes.size(), bytes.size() / 40 + 8);
    SerialReader<RichDocument> reader(bytes, out);
    return reader.run();
}

}  // namespace brevolta::rtf
