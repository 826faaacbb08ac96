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

}  // namespace brevolta::checks
