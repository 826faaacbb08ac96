#pragma once

#include "core/logview/color_texts.h"
#include "core/logview/log_categories.h"
#include "core/logview/rich_document.h"
#include "core/text/line_list.h"
#include "core/text/memory_stream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace brevolta {

// Builds the rendered log: header, colour table from the eight colour texts, the heading
// naming the file, one paragraph line per category each input line belongs to (or the
// no-category line), and the two closing lines; every line followed by CR LF.
//
// The colour texts are converted first, all of them, so a text that is not an integer
// throws ("'<text>' is not a valid integer value", the first failing one in table order)
// before anything is built.
//
// Line text and the file name are written with "\", "{" and "}" escaped as "\\", "\{" and
// "\}", so a chat line can never end the document or change its markup; a line without
// those characters is written exactly as it came.
//
// A large text is rendered by several threads; the forms with pieces say into how many
// pieces the text is cut, and the document is the same for every number. The bytes of a line
// list are read by the line-list rules, without an index of their lines; a LineList is
// rendered from its written form.
QByteArray renderLogDocument(QByteArrayView lineListBytes, const ColorTexts& colors,
                             QByteArrayView fileName, int pieces);
QByteArray renderLogDocument(const LineList& lines, const ColorTexts& colors,
                             QByteArrayView fileName);
QByteArray renderLogDocument(const LineList& lines, const ColorTexts& colors,
                             QByteArrayView fileName, int pieces);

// The three parts the rendered log is made of, in this order: the head (header, colour
// table, heading; it converts the colour texts and throws as the document does), the
// paragraph lines of the input lines, and the two closing lines. Each ends in CR LF.
QByteArray renderLogHead(const ColorTexts& colors, QByteArrayView fileName);
QByteArray renderParagraphLines(const LineList& lines);
const QByteArray& renderLogClosing();
// The paragraph lines of one input line that belongs to the categories of mask (none: the
// no-category line), appended to out; renderParagraphLines gives these of every line.
void appendParagraphLines(QByteArray& out, QByteArrayView line, CategoryMask mask);

// The rendered log as the view shows it: the document that reading renderLogDocument's RTF
// back gives (loadDocument), made from the lines without writing the RTF and reading it. The
// colour texts are converted first and throw as renderLogDocument does. The form with the
// stream renders all of source's bytes, headed by the file name, on several threads.
RichDocument renderLogToDocument(QByteArrayView lineListBytes, const ColorTexts& colors,
                                 QByteArrayView fileName, int pieces);
RichDocument renderLogToDocument(const MemoryStream& source, const ColorTexts& colors,
                                 const QString& selectedFileName);

// RenderLog(Source): reads source from its start to its end as a line list and replaces the
// content of renderedRtf with the document in the viewer state's colours, headed by its
// selected file name, leaving its position at its end (and source's at its end). On a
// conversion error nothing is changed.
void RenderLog(MemoryStream& source, const ColorTexts& colors, const QString& selectedFileName,
               MemoryStream& renderedRtf);

// The seven lines of the welcome document, written out with CR LF.
QByteArray welcomeDocument();

// Whether every colour text converts, so that rendering cannot fail on one.
bool colorTextsConvert(const ColorTexts& colors);

// "\", "{" and "}" escaped for RTF text; other bytes unchanged.
void appendRtfEscaped(QByteArray& out, QByteArrayView text);

}  // namespace brevolta
