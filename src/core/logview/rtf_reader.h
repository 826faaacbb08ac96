#pragma once

#include "core/logview/rich_document.h"

#include <QByteArray>
#include <QByteArrayView>

namespace brevolta {

// Reader for the RTF documents this program writes: the header, a colour table, groups,
// "\par", "\pard", "\plain", "\cfN", "\fN", "\fsN", "\i", "\ul" (with their "0" forms),
// "\viewkind", "\uc", "\uN", "\'hh", "\ansicpg1251" and the escaped "\\", "\{", "\}".
// Unknown control words and destinations ("{\*...}", font tables) are skipped.
// "\uN" takes N as a signed 16-bit UTF-16 unit (negative above 32767) and a surrogate pair
// as one character; characters code page 1251 lacks become "?", and the "\uc" stand-ins
// after each are skipped.
//
// The program writes every paragraph prefix ending in "\fsN\" directly followed by the
// line's text. The backslash right after a "\fsN" parameter therefore ends the control
// word and starts the text: what follows it is text, whatever its first character ("\fs20\i
// am" shows "i am", "\fs20\par 1" shows "par 1"). Text backslashes, braces are escaped.
//
// Bad bytes never crash or hang it: group depth is bounded, every byte is looked at once.
// Returns false when the bytes are not RTF it accepts (no "{\rtf" start, groups nested
// too deep); out then holds nothing meaningful.
//
// A large rendered log is read by several threads, cut into pieces at its paragraph lines;
// the second form says into how many, and the document read is the same for every number.
bool readRtf(QByteArrayView bytes, RichDocument& out);
bool readRtf(QByteArrayView bytes, RichDocument& out, int pieces);

// The same with the bytes handed over: the document's text is made inside their own buffer,
// which the document then holds, so reading costs no second buffer of the document's size.
// bytes is left empty when the document was read, and as it was when it is not RTF the
// reader accepts. A buffer shared with another QByteArray is read as the other forms do.
bool readRtfTaking(QByteArray& bytes, RichDocument& out);
bool readRtfTaking(QByteArray& bytes, RichDocument& out, int pieces);

// Loading as the view does it: as RTF, else as plain text (readPlainText); throws AppError
// "Failed to Load Stream" when neither works. loadDocumentTaking takes the bytes as
// readRtfTaking does.
void loadDocument(QByteArrayView bytes, RichDocument& out);
void loadDocumentTaking(QByteArray&& bytes, RichDocument& out);

}  // namespace brevolta
