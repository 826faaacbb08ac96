#pragma once

#include "core/logview/rich_document.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <optional>

// Reading an RTF document in pieces, each on its own thread: a large rendered log is cut at
// its paragraph lines. Each piece is read once, keeping the shape of its part of the
// document and where its text lies in the bytes read; the text is then put together in one
// step, either copied into a buffer of its own or moved down within the bytes' own buffer.
namespace brevolta::rtf {

// Where a paragraph line of a rendered log starts its formatting: just after the "\par" of
// a line "\par\cfN\fN\fsN\...". A piece of the document may start there, as the prefix
// sets the colour and the size of everything up to the next such line. -1 when there is
// none at or after from.
qsizetype nextPieceStart(QByteArrayView bytes, qsizetype from);

// Reads the document into out, cut into at most `pieces` pieces (one reads it whole). The
// document read is the one readRtfSerially reads, whatever the number of pieces.
//
// With owned given, bytes must be its content, and the document's text is made inside its
// buffer, which out then holds; owned is left empty. That happens only once the reading has
// succeeded: when it returns false or nullopt, owned is as it was.
//
// nullopt when it has to be read in one pass instead: a token across a cut, pieces that do
// not join (a document not written by RenderLog). Else whether the bytes are RTF the reader
// accepts; out holds nothing meaningful when they are not.
std::optional<bool> readRtfInPieces(QByteArrayView bytes, RichDocument& out, int pieces,
                                    QByteArray* owned = nullptr);

}  // namespace brevolta::rtf
