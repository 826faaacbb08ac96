#pragma once

#include "core/logview/rich_document.h"
#include "core/logview/rtf_piece_out.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

// The reader of one stretch of an RTF document, from its start or on from the middle in the
// state a reader before it ended in. The whole-document reader reads all of it as one
// stretch; the reading in pieces reads one stretch a piece. The reader's state is plain data
// that others may keep; its steps live in rtf_serial_reader.cpp alone, where the compiler
// inlines them into one loop for each kind of output.
namespace brevolta::rtf {

enum class Dest : std::uint8_t { Text, ColorTable, Skip };

struct Group {
    TextFormat format;
    Dest dest;
    std::uint8_t ucSkip;

    bool operator==(const Group&) const = default;
};

// What a reader carries from one byte to the next, besides the document it writes.
struct ReaderState {
    std::vector<Group> stack;
    std::vector<QRgb> colors;
    // The colour-table entry being read.
    int red = 0, green = 0, blue = 0;
    bool entryHasValue = false;
    // Bytes of text still to skip: the stand-ins after a Unicode character.
    int pendingSkip = 0;
    // The last thing read was the first half of a surrogate pair.
    bool afterHighSurrogate = false;
};

// True when a reader resumed in state next at the start of a piece reads on as the reader
// that ended the piece before in state end would have. A piece starts with a paragraph
// prefix that sets the colour and the size of the text that follows ("\cfN\fN\fsN\"), so
// the colour and the size of the group in effect may differ; everything else must match.
bool continues(const ReaderState& end, const ReaderState& next);

// [begin, stop) of a document that ends at end: a token that starts before stop is read to
// its end, even past stop.
struct Stretch {
    const unsigned char* begin;
    const unsigned char* stop;
    const unsigned char* end;

    static Stretch whole(QByteArrayView bytes) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        return {data, data + bytes.size(), data + bytes.size()};
    }
};

// How the reading of a stretch ended.
struct Stop {
    // False when the bytes are not RTF the reader accepts: no RTF header, or groups nested
    // too deep.
    bool accepted;
    // The outer group was closed: the document ends where the reader stopped.
    bool ended;
    // The reader stopped exactly at the stretch's stop, with no token running over it.
    bool atStop;
};

// Reads a stretch from the document's start into out (text and paragraph ends, as
// RichDocument::appendText and endParagraph take them). state is then the state the reader
// ended in.
Stop readFromStart(const Stretch& stretch, RichDocument& out, ReaderState& state);
Stop readFromStart(const Stretch& stretch, PieceOut& out, ReaderState& state);
// Reads a stretch on from the middle of a document, in state, which is then the state the
// reader ended in.
Stop readOn(const Stretch& stretch, RichDocument& out, ReaderState& state);
Stop readOn(const Stretch& stretch, PieceOut& out, ReaderState& state);

// Reads a whole document in one pass into out, which it empties first; false when the
// bytes are not RTF it accepts. readRtfWordByWord reads it the same way without the
// shortcut for the paragraph lines of a rendered log, for the checks that the two agree.
bool readRtfSerially(QByteArrayView bytes, RichDocument& out);
bool readRtfWordByWord(QByteArrayView bytes, RichDocument& out);

}  // namespace brevolta::rtf
