#pragma once

// Rendering a log and reading the document back, checked against what the view must show.

#include "core/logview/color_texts.h"
#include "core/logview/log_categories.h"
#include "core/text/line_list.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string>

namespace brevolta::checks {

// The categories of a line by the tag rules written out plainly.
CategoryMask referenceCategories(QByteArrayView line);

// The rendered log put together line by line: the head, the paragraph lines of each line in
// the categories referenceCategories gives, the closing. Rendering in pieces, whether of a line
// list or in place, must give this.
QByteArray referenceRendering(const LineList& lines, const ColorTexts& colors,
                              QByteArrayView fileName);

// Any bytes as a log rendered and read back: the view must show each line minus its tags,
// per category, the same whatever the number of pieces, and its clipboard form must read
// back the same. The first byte gives the length (0 to 16) of the file name that follows;
// the rest is the log.
std::string checkRenderRoundTrip(QByteArrayView data);

}  // namespace brevolta::checks
