#pragma once

#include "core/logview/rich_document.h"

#include <QByteArrayView>

#include <cstddef>
#include <optional>
#include <span>

// Reading a large rendered log on several threads, cut into pieces at its paragraph lines.
namespace brevolta::rtf {

// Where a paragraph line of a rendered log starts its formatting: just after the "\par" of
// a line "\par\cfN\fN\fsN\...". A piece of the document may start there, as the prefix
// sets the colour and the size of everything up to the next such line. -1 when there is
// none at or after from.
qsizetype nextPieceStart(QByteArrayView bytes, qsizetype from);

// Reads the document into out cut into at most `pieces` pieces, each read by its own
// thread. The document read is the one readRtfSerially reads, whatever the number of
// pieces. nullopt when it has to be read in one pass instead: nothing to cut at, a token
// across a cut, pieces that do not join (a document not written by RenderLog); out then
// holds nothing meaningful. Else whether the bytes are RTF the reader accepts.
std::optional<bool> readRtfInPieces(QByteArrayView bytes, RichDocument& out, int pieces);

// Where the runs of one piece were written in the document's run buffer (a fresh
// document's runs, the first at the piece's start), and whether the piece added anything.
struct PieceRuns {
    std::size_t from = 0;
    std::size_t count = 0;
    bool anything = false;
};

// Joins the runs of the pieces in place, in order, as one document would have added them:
// a run in the format of the one before merges into it, a run at the same place as the one
// before replaces it. The first piece's runs stay as they are. Returns how many runs the
// document has, at the start of runs.
std::size_t mergePieceRuns(std::span<RichDocument::Run> runs, std::span<const PieceRuns> pieces);

}  // namespace brevolta::rtf
