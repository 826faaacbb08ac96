#include "core/logview/rtf_parallel_reader.h"

#include "core/base/large_buffer.h"
#include "core/base/parallel.h"
#include "core/logview/rtf_serial_reader.h"
#include "core/logview/rtf_tokenizer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace brevolta::rtf {

namespace {

// The bytes of every piece: [cuts[i], cuts[i + 1]). The first piece is the head (header,
// colour table, heading) up to the first paragraph line; each of the others starts at the
// paragraph line that follows an even cut.
std::vector<qsizetype> cutIntoPieces(QByteArrayView bytes, qsizetype first, int pieces) {
    std::vector<qsizetype> cuts = {0, first};
    for (int i = 1; i < pieces; ++i) {
        const qsizetype at = std::max(pieceStart(bytes.size(), i, pieces), cuts.back() + 1);
        const qsizetype cut = at < bytes.size() ? nextPieceStart(bytes, at) : -1;
        if (cut > cuts.back()) {
            cuts.push_back(cut);
        }
    }
    cuts.push_back(bytes.size());
    return cuts;
}

}  // namespace

qsizetype nextPieceStart(QByteArrayView bytes, qsizetype from) {
    static constexpr std::string_view kLineStart = "\r\n\\par\\cf";
    const std::string_view all(bytes.data(), static_cast<std::size_t>(bytes.size()));
    auto digitsThen = [&all](std::size_t at, std::string_view word) -> std::size_t {
        if (all.compare(at, word.size(), word) != 0) {
            return std::string_view::npos;
        }
        at += word.size();
        const std::size_t digits = at;
        while (at < all.size() && isDigit(static_cast<unsigned char>(all[at]))) {
            ++at;
        }
        return at > digits ? at : std::string_view::npos;
    };
    for (std::size_t at = static_cast<std::size_t>(from);;) {
        at = all.find(kLineStart, at);
        if (at == std::string_view::npos) {
            return -1;
        }
        const std::size_t cf = at + 6;
        std::size_t q = digitsThen(cf, "\\cf");
        if (q != std::string_view::npos) {
            q = digitsThen(q, "\\f");
        }
        if (q != std::string_view::npos) {
            q = digitsThen(q, "\\fs");
        }
        if (q != std::string_view::npos && q < all.size() && all[q] == '\\') {
            return static_cast<qsizetype>(cf);
        }
        at = cf;
    }
}

std::optional<bool> readRtfInPieces(QByteArrayView bytes, RichDocument& out, int pieces,
                                    QByteArray* owned) {
    // One piece, or the head up to the first paragraph line and the pieces after it, each
    // starting at the paragraph line that follows an even cut.
    const qsizetype first = pieces > 1 ? nextPieceStart(bytes, 0) : -1;
    const std::vector<qsizetype> cuts =
        first < 0 ? std::vector<qsizetype>{0, bytes.size()} : cutIntoPieces(bytes, first, pieces);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = data + bytes.size();
    const std::size_t count = cuts.size() - 1;

    // Each piece on cache lines of its own: the threads write their readers all the time,
    // and sharing a line would make them wait on each other.
    struct alignas(64) Piece {
        std::optional<PieceOut> out;
        Stretch stretch;
        ReaderState state;
        Stop stop{};
    };
    std::vector<Piece> read(count);
    for (std::size_t i = 0; i < count; ++i) {
        read[i].out.emplace(bytes, cuts[i + 1] - cuts[i]);
        read[i].stretch = {data + cuts[i], data + cuts[i + 1], end};
    }

    // The head is read first; the other pieces are each read by their own thread, resumed
    // in the state the head left. A piece is kept only when the piece before it ended in
    // the state it assumed.
    Piece& head = read[0];
    head.stop = readFromStart(head.stretch, *head.out, head.state);
    if (!head.stop.accepted) {
        return false;
    }
    std::size_t used = 1;
    if (count > 1) {
        if (head.stop.ended || !head.stop.atStop) {
            return std::nullopt;
        }
        const ReaderState& headEnd = head.state;
        runInParallel(static_cast<int>(count) - 1, [&](int i) {
            Piece& piece = read[static_cast<std::size_t>(i) + 1];
            piece.state = headEnd;
            piece.stop = readOn(piece.stretch, *piece.out, piece.state);
        });
        used = count;
        for (std::size_t i = 1; i < count; ++i) {
            const Piece& before = read[i - 1];
            if (before.stop.ended) {
                used = i;
                break;
            }
            if (!before.stop.atStop || !continues(before.state, headEnd)) {
                return std::nullopt;
            }
        }
        for (std::size_t i = 1; i < used; ++i) {
            if (!read[i].stop.accepted) {
                // Nested too deep: not a document we accept, whatever the rest holds.
                return false;
            }
        }
    }

    // The text, put together: moved down to the start of each piece's own bytes when the
    // buffer is ours (nothing is allocated, and what lies between the pieces goes back to
    // the system), else copied into a buffer of its own, each piece after the one before.
    std::vector<qsizetype> places(used);
    QByteArray text;
    if (owned != nullptr) {
        // A paragraph that goes on across a cut would lie on both sides of a gap: only a
        // document we did not write has one (a "\par" in a group that takes no text), and it
        // is read in one pass instead.
        for (std::size_t i = 0; i + 1 < used; ++i) {
            const DocumentShape& shape = read[i].out->shape;
            if (shape.paragraphLength(shape.paragraphCount() - 1) > 0) {
                return std::nullopt;
            }
        }
        for (std::size_t i = 0; i < used; ++i) {
            places[i] = cuts[i];
        }
        text = std::move(*owned);
        *owned = QByteArray();
    } else {
        qsizetype size = 0;
        for (std::size_t i = 0; i < used; ++i) {
            places[i] = size;
            size += read[i].out->shape.end();
        }
        text = largeBuffer(size);
    }
    char* dest = text.data();
    runInParallel(static_cast<int>(used), [&](int piece) {
        const auto i = static_cast<std::size_t>(piece);
        PieceOut& o = *read[i].out;
        o.spans.writeTo(dest + places[i], bytes.data());
        o.spans.release();
        if (owned != nullptr && i + 1 < used) {
            releasePagesBetween(dest + places[i] + o.shape.end(), dest + places[i + 1]);
        }
    });
    if (owned != nullptr) {
        // What lies after the text goes back to the system, and stays room to grow in place:
        // a followed log adds to the document it shows.
        text.truncate(places.back() + read[used - 1].out->shape.end());
        releasePagesBetween(text.data() + text.size() + 1, text.data() + text.capacity());
    }
    std::vector<DocumentShape> shapes;
    shapes.reserve(used);
    for (std::size_t i = 0; i < used; ++i) {
        shapes.push_back(std::move(read[i].out->shape));
        read[i].out.reset();
    }
    out.adopt(std::move(text), std::move(shapes), places);
    return true;
}

}  // namespace brevolta::rtf
