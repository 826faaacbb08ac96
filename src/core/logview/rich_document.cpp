/*
 * Keeps a log document as one buffer of code page 1251 bytes plus a shape that records where
 * paragraphs and formats lie in it, and exports selections of it. Every edit touches both halves,
 * because appending relies on the shape ending exactly where the buffer ends. Plain text is
 * gathered straight from the paragraphs, while the RTF and HTML exports share one walk that hands
 * each formatted stretch and each paragraph end to a callback. Bytes become UTF-16 only on export.
 */
#include "core/logview/rich_document.h"

#include "core/base/cp1251.h"
#include "core/base/large_buffer.h"

#include <QColor>

#include <algorithm>
#include <array>

namespace brevolta {

void RichDocument::clear() {
    text_.clear();
    shape_.clear();
}

// The shape and the buffer grow by the same length, which keeps the asserted equality true for the
// next call. Empty text returns early, so its format is not recorded.
void RichDocument::appendText(QByteArrayView cp1251, const TextFormat& format) {
    if (cp1251.isEmpty()) {
        return;
    }
    Q_ASSERT(shape_.end() == text_.size());
    shape_.addText(cp1251.size(), format);
    appendGrowing(text_, cp1251);
}

// Only the shape changes: no line-break byte enters the buffer, so the exports have to write the
// separators themselves.
void RichDocument::endParagraph(const TextFormat& format) {
    shape_.endParagraph(format);
}

void RichDocument::append(const RichDocument& other) {
    // The old end has to be taken before the text grows, since other's shape counts from 0 and is
    // shifted by this base.
    const qsizetype base = text_.size();
    text_.append(other.text_);
    shape_.append(other.shape_, base);
}

void RichDocument::truncate(qsizetype paragraphs, qsizetype textEnd) {
    shape_.truncate(paragraphs, textEnd);
    text_.truncate(textEnd);
}

void RichDocument::adopt(QByteArray text, std::vector<DocumentShape> parts,
                         const std::vector<qsizetype>& places) {
    Q_ASSERT(!parts.empty() && parts.size() == places.size() && places.front() == 0);
    text_ = std::move(text);
    shape_ = std::move(parts.front());
    // A moved-from shape has no promised content, so an empty one takes its place before
    // reserveToAppend looks at all the parts.
    parts.front() = DocumentShape();
    shape_.reserveToAppend(parts);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        shape_.append(parts[i], places[i]);
        // Frees each part as soon as it is merged, so the parts and the joined shape are not all
        // held in full at once.
        parts[i] = DocumentShape();
    }
    Q_ASSERT(shape_.end() <= text_.size());
    // Text is appended where the shape ends.
    if (text_.size() > shape_.end()) {
        text_.truncate(shape_.end());
    }
}

QByteArray RichDocument::takeText() {
    QByteArray text = std::move(text_);
    clear();
    return text;
}

void RichDocument::reserveText(qsizetype bytes) {
    text_.reserve(bytes);
}

void RichDocument::squeeze() {
    text_.squeeze();
    shape_.squeeze();
}

// The ends may come in either order, and offsets past a paragraph's text are cut to its length.
// With paragraphs "abcd", "" and "xyz", going from {0, 2} to {2, 1} gives "cd\n\nx".
QString RichDocument::plainText(DocPosition from, DocPosition to) const {
    if (to < from) {
        std::swap(from, to);
    }
    QString out;
    for (qsizetype p = from.paragraph; p <= to.paragraph && p < paragraphCount(); ++p) {
        const QByteArrayView text = paragraphText(p);
        const qsizetype begin = p == from.paragraph ? std::min(from.offset, text.size()) : 0;
        const qsizetype end = p == to.paragraph ? std::min(to.offset, text.size()) : text.size();
        if (p != from.paragraph) {
            out += QLatin1Char('\n');
        }
        if (end > begin) {
            out += fromCp1251(text.sliced(begin, end - begin));
        }
    }
    return out;
}

namespace {

// The clipboard form of every byte of code page 1251 text, made once.
const std::array<QByteArray, 256>& rtfByteForms() {
    static const std::array<QByteArray, 256> forms = [] {
        std::array<QByteArray, 256> all;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            appendRtfUnicode(all[static_cast<std::size_t>(b)],
                             fromCp1251(QByteArrayView(&byte, 1)));
        }
        return all;
    }();
    return forms;
}

// Code page 1251 text as appendRtfUnicode writes it, plain ASCII copied in runs.
void appendRtfBytes(QByteArray& out, QByteArrayView text) {
    // Bytes that need no escape are copied as one run up to the next one that does. For "a{b" the
    // run "a" is written at i = 1, then the form "\{", and the "b" left over goes out after the
    // loop.
    const auto& forms = rtfByteForms();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80 && b != '\\' && b != '{' && b != '}') {
            continue;
        }
        out.append(text.sliced(runStart, i - runStart));
        out.append(forms[b]);
        runStart = i + 1;
    }
    out.append(text.sliced(runStart));
}

// Calls visit with each non-empty stretch of one format in the selection, and with empty text and
// true for each paragraph end inside it. The last selected paragraph gets no end call, as the
// selection stops before its mark.
template <typename Visit>
void forEachPiece(const RichDocument& doc, DocPosition from, DocPosition to, Visit visit) {
    if (to < from) {
        std::swap(from, to);
    }
    for (qsizetype p = from.paragraph; p <= to.paragraph && p < doc.paragraphCount(); ++p) {
        // Each of these walks the paragraph index: the start is that of the first run.
        const QByteArrayView text = doc.paragraphText(p);
        const auto runs = doc.runsFor(p);
        const qsizetype pStart = runs[0].start;
        const qsizetype pLen = text.size();
        const qsizetype begin = p == from.paragraph ? std::min(from.offset, pLen) : 0;
        const qsizetype end = p == to.paragraph ? std::min(to.offset, pLen) : pLen;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            // Run starts are buffer positions, so pStart is subtracted to compare them with
            // offsets. For a paragraph at 100 with runs at 100 and 104 and a selection of 2 to 7,
            // the stretches are 2 to 4 and 4 to 7.
            const qsizetype runStart = std::max(runs[i].start - pStart, begin);
            const qsizetype runEnd =
                i + 1 < runs.size() ? std::min(runs[i + 1].start - pStart, end) : end;
            // Runs wholly outside the selection come out with an end at or before their start and
            // are skipped.
            if (runEnd > runStart) {
                visit(text.sliced(runStart, runEnd - runStart), doc.format(runs[i].format), false);
            }
        }
        if (p != to.paragraph) {
            visit(QByteArrayView(), doc.formatAt(p, end), true);
        }
    }
}

}  // namespace

// Walks the selection twice, because the colour table stands ahead of the text that refers to it.
// The first walk collects distinct colours, those of paragraph marks included; the second writes
// the text.
QByteArray RichDocument::toRtf(DocPosition from, DocPosition to) const {
    std::vector<QRgb> colors;
    forEachPiece(*this, from, to, [&](QByteArrayView, const TextFormat& f, bool) {
        if (!f.autoColor && std::find(colors.begin(), colors.end(), f.color) == colors.end()) {
            colors.push_back(f.color);
        }
    });
    QByteArray out("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\r\n{\\colortbl ;");
    for (QRgb c : colors) {
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
               "\\blue" + QByteArray::number(qBlue(c)) + ';';
    }
    out += "}\r\n\\uc1\\pard";
    forEachPiece(*this, from, to, [&](QByteArrayView text, const TextFormat& f, bool paraEnd) {
        if (paraEnd) {
            out += "\\par\r\n";
            return;
        }
        // Entry 0 is the empty one before the first ";" in the table and means the automatic
        // colour, so the collected colours count from 1: the second one found is "\cf2".
        const auto colorIndex =
            f.autoColor ? 0 : std::find(colors.begin(), colors.end(), f.color) - colors.begin() + 1;
        // "\plain" drops the character formatting of the stretch before, so each stretch states
        // its whole format and nothing has to be switched off.
        out += "\\plain\\cf" + QByteArray::number(colorIndex) + (f.italic ? "\\i" : "") +
               (f.underline ? "\\ul" : "");
        // The size goes last, closed by a space: our own reader takes a backslash right
        // after "\fsN" as the start of text. Size 0 is the view's own: no size at all.
        if (f.halfPoints != 0) {
            out += "\\fs" + QByteArray::number(f.halfPoints);
        }
        out += ' ';
        appendRtfBytes(out, text);
    });
    out += "}\r\n";
    return out;
}

void appendRtfUnicode(QByteArray& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            if (unit == '\\' || unit == '{' || unit == '}') {
                out += '\\';
            }
            out += static_cast<char>(unit);
            continue;
        }
        out += "\\u";
        // The cast gives the signed number RTF expects: the surrogate 0xD83D, 55357, becomes
        // -10179.
        out += QByteArray::number(static_cast<std::int16_t>(unit));
        const QByteArray byte =
            QChar::isSurrogate(unit) ? QByteArray() : toCp1251(text.sliced(i, 1));
        // The stand-in goes as "\'hh" even when it is "?": a literal character right after
        // the number makes some readers (pandoc 2.17) drop the character after it.
        const auto b = static_cast<std::uint8_t>(byte.size() == 1 ? byte.front() : '?');
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\'";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
}

QString RichDocument::toHtml(DocPosition from, DocPosition to) const {
    QString out = QStringLiteral("<html><body><p>");
    forEachPiece(*this, from, to, [&](QByteArrayView text, const TextFormat& f, bool paraEnd) {
        if (paraEnd) {
            out += QStringLiteral("</p>\n<p>");
            return;
        }
        QString style;
        if (f.halfPoints != 0) {
            style = QStringLiteral("font-size:%1pt;").arg(f.halfPoints / 2.0);
        }
        if (!f.autoColor) {
            style += QStringLiteral("color:%1;").arg(QColor(f.color).name());
        }
        if (f.italic) {
            style += QStringLiteral("font-style:italic;");
        }
        if (f.underline) {
            style += QStringLiteral("text-decoration:underline;");
        }
        // Both values go into one arg call, so a "%1" or "%2" within the log text is not taken for
        // a placeholder.
        out += QStringLiteral("<span style=\"%1\">%2</span>")
                   .arg(style, fromCp1251(text).toHtmlEscaped());
    });
    out += QStringLiteral("</p></body></html>");
    return out;
}

}  // namespace brevolta
