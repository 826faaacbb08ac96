#include "core/logview/rtf_serial_reader.h"

namespace brevolta::rtf {

bool readRtfSerially(QByteArrayView bytes, RichDocument& out) {
    out.clear();
    // Text is at most the input; a paragraph line of ours is some 40 bytes or more.
    out.reserve(bytes.size(), bytes.size() / 40 + 8);
    SerialReader<RichDocument> reader(bytes, out);
    return reader.run();
}

}  // namespace brevolta::rtf
