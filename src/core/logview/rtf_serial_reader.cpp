#include "core/logview/rtf_serial_reader.h"

namespace brevolta::rtf {

bool readRtfSerially(QByteArrayView bytes, RichDocument& out) {
    out.clear();
    // Text is at most the input.
    out.reserveText(bytes.size());
    SerialReader<RichDocument> reader(bytes, out);
    const bool ok = reader.run();
    out.squeeze();
    return ok;
}

}  // namespace brevolta::rtf
