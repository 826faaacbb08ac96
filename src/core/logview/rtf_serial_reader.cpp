#include "core/logview/rtf_serial_reader.h"

namespace brevolta::rtf {

namespace {

template <bool kLineWords>
bool readWhole(QByteArrayView bytes, RichDocument& out) {
    out.clear();
    // Text is at most the input.
    out.reserveText(bytes.size());
    SerialReader<RichDocument, kLineWords> reader(bytes, out);
    const bool ok = reader.run();
    out.squeeze();
    return ok;
}

}  // namespace

bool readRtfSerially(QByteArrayView bytes, RichDocument& out) {
    return readWhole<true>(bytes, out);
}

bool readRtfWordByWord(QByteArrayView bytes, RichDocument& out) {
    return readWhole<false>(bytes, out);
}

}  // namespace brevolta::rtf
