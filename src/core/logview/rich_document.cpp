#include "core/logview/rich_document.h"

#include "core/base/cp1251.h"

#include <QColor>

#include <algorithm>
#include <array>

namespace brevolta {

RichDocument::RichDocument() {
    clear();
}

void RichDocument::clear() {
    text_.clear();
    paraStarts_.assign(1, 0);
    runs_.clear();
    formats_ = FormatTable();
    runs_.push_back({0, 0});
    lastFormat_ = 0;
}

void RichDocument::reserve(qsizetype textBytes, qsizetype paragraphs) {
    text_.reserve(textBytes);
    paraStarts_.reserve(static_cast<std::size_t>(paragraphs));
}

std::uint32_t FormatTable::intern(const TextFormat& format) {
    const auto [it, added] = index_.try_emplace(format, static_cast<std::uint32_t>(list_.size()));
    if (added) {
        list_.push_back(format);
    }
    return it->second;
}

std::optional<std::uint32_t> FormatTable::find(const TextFormat& format) const {
    const auto it = index_.find(format);
    if (it == index_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::uint32_t RichDocument::internFormat(const TextFormat& format) {
    if (formats_[lastFormat_] == format) {
        return lastFormat_;
    }
    lastFormat_ = formats_.intern(format);
    return lastFormat_;
}

void RichDocument::addRun(qsizetype start, const TextFormat& format) {
    const std::uint32_t index = internFormat(format);
    Run& last = runs_.back();
    if (last.format == index) {
        return;
    }
    if (last.start == start) {
        // Nothing was written in the previous format; replace it.
        last.format = index;
        if (runs_.size() > 1 && runs_[runs_.size() - 2].format == index) {
            runs_.pop_back();
        }
        return;
    }
    runs_.push_back({start, index});
}

void RichDocument::appendText(QByteArrayView cp1251, const TextFormat& format) {
    if (cp1251.isEmpty()) {
        return;
    }
    addRun(text_.size(), format);
    appendGrowing(text_, cp1251);
}

void RichDocument::endParagraph(const TextFormat& format) {
    // The mark's format stays in effect at the start of the next paragraph, so an empty
    // paragraph there is as high as the text before its mark.
    addRun(text_.size(), format);
    paraStarts_.push_back(text_.size());
}

void RichDocument::append(const RichDocument& other) {
    const qsizetype base = text_.size();
    text_.append(other.text_);
    for (std::size_t p = 1; p < other.paraStarts_.size(); ++p) {
        paraStarts_.push_back(base + other.paraStarts_[p]);
    }
    for (const Run& run : other.runs_) {
        addRun(base + run.start, other.formats_[run.format]);
    }
}

void RichDocument::truncate(qsizetype paragraphs, qsizetype textBytes) {
    Q_ASSERT(paragraphs >= 1 && paragraphs <= paragraphCount());
    Q_ASSERT(textBytes >= paragraphStart(paragraphs - 1) && textBytes <= text_.size());
    text_.truncate(textBytes);
    paraStarts_.resize(static_cast<std::size_t>(paragraphs));
    // Runs that start at or after the cut were made by what is cut away; the ones before it
    // were never changed by it, as a run only changes while it is the last one and starts
    // at the end of the text.
    while (runs_.size() > 1 && runs_.back().start >= textBytes) {
        runs_.pop_back();
    }
    lastFormat_ = runs_.back().format;
}

void RichDocument::adopt(QByteArray text, ParagraphStarts paragraphStarts, Runs runs,
                         FormatTable formats) {
    Q_ASSERT(!paragraphStarts.empty() && paragraphStarts.front() == 0);
    Q_ASSERT(!runs.empty() && runs.front().start == 0);
    Q_ASSERT(formats.size() > 0 && formats[0] == TextFormat{});
    text_ = std::move(text);
    paraStarts_ = std::move(paragraphStarts);
    runs_ = std::move(runs);
    formats_ = std::move(formats);
    lastFormat_ = runs_.back().format;
}

std::span<const RichDocument::Run> RichDocument::runsFor(qsizetype p) const {
    const qsizetype start = paragraphStart(p);
    const qsizetype end = start + paragraphLength(p);
    auto first = std::upper_bound(runs_.begin(), runs_.end(), start,
                                  [](qsizetype v, const Run& r) { return v < r.start; });
    --first;  // runs_[0].start is 0, so there is always one at or before start
    auto last = std::lower_bound(first, runs_.end(), end,
                                 [](const Run& r, qsizetype v) { return r.start < v; });
    if (last == first) {
        ++last;
    }
    return {&*first, static_cast<std::size_t>(last - first)};
}

const TextFormat& RichDocument::formatAt(qsizetype textOffset) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), textOffset,
                               [](qsizetype v, const Run& r) { return v < r.start; });
    --it;
    return formats_[it->format];
}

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

template <typename Visit>
void forEachPiece(const RichDocument& doc, DocPosition from, DocPosition to, Visit visit) {
    if (to < from) {
        std::swap(from, to);
    }
    for (qsizetype p = from.paragraph; p <= to.paragraph && p < doc.paragraphCount(); ++p) {
        const qsizetype pStart = doc.paragraphStart(p);
        const qsizetype pLen = doc.paragraphLength(p);
        const qsizetype begin = pStart + (p == from.paragraph ? std::min(from.offset, pLen) : 0);
        const qsizetype end = pStart + (p == to.paragraph ? std::min(to.offset, pLen) : pLen);
        const auto runs = doc.runsFor(p);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const qsizetype runStart = std::max(runs[i].start, begin);
            const qsizetype runEnd = i + 1 < runs.size() ? std::min(runs[i + 1].start, end) : end;
            if (runEnd > runStart) {
                visit(doc.text().sliced(runStart, runEnd - runStart), doc.format(runs[i].format),
                      false);
            }
        }
        if (p != to.paragraph) {
            visit(QByteArrayView(), doc.formatAt(end), true);
        }
    }
}

}  // namespace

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
        const auto colorIndex =
            f.autoColor ? 0 : std::find(colors.begin(), colors.end(), f.color) - colors.begin() + 1;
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
        out += QStringLiteral("<span style=\"%1\">%2</span>")
                   .arg(style, fromCp1251(text).toHtmlEscaped());
    });
    out += QStringLiteral("</p></body></html>");
    return out;
}

}  // namespace brevolta
