#pragma once

// Properties of every RichDocument, and two documents compared.

#include "core/logview/rich_document.h"

#include <string>

namespace brevolta::checks {

// What every document must look like, whatever it was read from.
std::string checkDocumentShape(const RichDocument& doc);

// The texts of two documents' paragraphs and the formats over them, byte for byte; what
// names the reading in the report.
std::string compareDocuments(const RichDocument& a, const RichDocument& b, const char* what);
// The same, and the format every paragraph starts in and the one at the end, which give
// empty paragraphs their height: what two readings of the same bytes must agree on.
std::string compareDocumentsExactly(const RichDocument& a, const RichDocument& b, const char* what);

// The clipboard form of a document is 7-bit text that reads back as the same text in the
// same formats, and so is that of a part of it. Line breaks inside a paragraph (only "\'0d"
// or "\'0a" give them) have no RTF form of their own: such documents are not checked.
std::string checkClipboardRtf(const RichDocument& doc);

}  // namespace brevolta::checks
