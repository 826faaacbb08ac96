#include "core/logview/rtf_parallel_reader.h"

#include "core/base/parallel.h"
#include "core/logview/rtf_serial_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace brevolta::rtf {

namespace {

// The first pass over a piece: what it adds to the document, counted, not stored. The
// runs are counted as a fresh document would hold them (see RichDocument::addRun): only
// the last two runs matter to the next one.
struct CountingOut {
    struct RunEnd {
        qsizetype start = 0;
        TextFormat format;
    };

    qsizetype textBytes = 0;
    qsizetype paragraphs = 0;  // the ends; the document's first paragraph is not counted
    qsizetype runs = 1;        // a fresh document's default run
    // The most runs held at once: a run added and then merged away takes a place meanwhile.
    qsizetype mostRuns = 1;
    bool anything = false;
    RunEnd last;
    RunEnd previous;
    FormatTable formats;

    void appendText(QByteArrayView text, const TextFormat& format) {
        if (text.isEmpty()) {
            return;
        }
        addRun(format);
        textBytes += text.size();
    }
    void endParagraph(const TextFormat& format) {
        addRun(format);
        ++paragraphs;
    }

private:
    void addRun(const TextFormat& format) {
        anything = true;
        if (last.format == format) {
            return;
        }
        formats.intern(format);
        if (last.start == textBytes) {
            last.format = format;
            if (runs > 1 && previous.format == format) {
                // A replaced run ends up like the one before it: they merge. The next run
                // starts further on, so the run before that one is never asked for.
                last = previous;
                --runs;
            }
            return;
        }
        previous = last;
        last = {textBytes, format};
        ++runs;
        mostRuns = std::max(mostRuns, runs);
    }
};

// The second pass over a piece: its text, paragraph starts and runs written straight into
// the document's buffers at the offsets the first pass gave. The runs are those of a
// fresh document, in the document's format indexes; joining them to the runs before is
// left to the caller.
struct WritingOut {
    // The piece's parts of the document's buffers, and how much of each the first pass
    // measured. Nothing is ever written past them: a piece that would (which only a fault
    // in the measuring could cause) stops writing and is reported as spoiled.
    struct Place {
        char* text;
        qsizetype textStart;  // where the piece's text starts in the document
        qsizetype textBytes;
        qsizetype* paragraphStarts;
        qsizetype paragraphs;
        RichDocument::Run* runs;
        qsizetype runSlots;
    };

    Place place;
    const FormatTable* formats;
    qsizetype textBytes = 0;
    qsizetype paragraphs = 0;
    qsizetype runCount = 0;
    bool spoiled = false;

    WritingOut(const Place& where, const FormatTable& table) : place(where), formats(&table) {
        if (place.runSlots < 1) {
            spoiled = true;
            return;
        }
        place.runs[runCount++] = {place.textStart, 0};
    }

    void appendText(QByteArrayView bytes, const TextFormat& format) {
        if (bytes.isEmpty() || spoiled) {
            return;
        }
        if (bytes.size() > place.textBytes - textBytes) {
            spoiled = true;
            return;
        }
        addRun(format);
        std::memcpy(place.text + place.textStart + textBytes, bytes.data(),
                    static_cast<std::size_t>(bytes.size()));
        textBytes += bytes.size();
    }
    void endParagraph(const TextFormat& format) {
        if (spoiled) {
            return;
        }
        if (paragraphs == place.paragraphs) {
            spoiled = true;
            return;
        }
        addRun(format);
        place.paragraphStarts[paragraphs++] = place.textStart + textBytes;
    }

private:
    std::uint32_t indexOf(const TextFormat& format) {
        if ((*formats)[lastIndex_] == format) {
            return lastIndex_;
        }
        const std::optional<std::uint32_t> index = formats->find(format);
        if (!index) {
            spoiled = true;
            return lastIndex_;
        }
        lastIndex_ = *index;
        return lastIndex_;
    }

    void addRun(const TextFormat& format) {
        const std::uint32_t index = indexOf(format);
        const qsizetype start = place.textStart + textBytes;
        RichDocument::Run* runs = place.runs;
        RichDocument::Run& last = runs[runCount - 1];
        if (last.format == index) {
            return;
        }
        if (last.start == start) {
            last.format = index;
            if (runCount > 1 && runs[runCount - 2].format == index) {
                --runCount;
            }
            return;
        }
        if (runCount == place.runSlots) {
            spoiled = true;
            return;
        }
        runs[runCount++] = {start, index};
    }

    std::uint32_t lastIndex_ = 0;
};

// The bytes of every piece: [cuts[i], cuts[i + 1]). The first piece is the head (header,
// colour table, heading) up to the first paragraph line; each of the others starts at the
// paragraph line that follows an even cut.
std::vector<qsizetype> cutIntoPieces(QByteArrayView bytes, qsizetype first, int pieces) {
    std::vector<qsizetype> cuts = {0, first};
    for (int i = 1; i < pieces; ++i) {
        const qsizetype at = std::max(pieceStart(bytes.size(), i, pieces), cuts.back() + 1);
        const qsizetype cut = at < bytes.size() ? nextPieceStart(bytes, at) : -1;
        if (cut > cuts.back()) {
            cuts.push_back(cut);
        }
    }
    cuts.push_back(bytes.size());
    return cuts;
}

}  // namespace

qsizetype nextPieceStart(QByteArrayView bytes, qsizetype from) {
    static constexpr std::string_view kLineStart = "\r\n\\par\\cf";
    const std::string_view all(bytes.data(), static_cast<std::size_t>(bytes.size()));
    auto digitsThen = [&all](std::size_t at, std::string_view word) -> std::size_t {
        if (all.compare(at, word.size(), word) != 0) {
            return std::string_view::npos;
        }
        at += word.size();
        const std::size_t digits = at;
        while (at < all.size() && isDigit(static_cast<unsigned char>(all[at]))) {
            ++at;
        }
        return at > digits ? at : std::string_view::npos;
    };
    for (std::size_t at = static_cast<std::size_t>(from);;) {
        at = all.find(kLineStart, at);
        if (at == std::string_view::npos) {
            return -1;
        }
        const std::size_t cf = at + 6;
        std::size_t q = digitsThen(cf, "\\cf");
        if (q != std::string_view::npos) {
            q = digitsThen(q, "\\f");
        }
        if (q != std::string_view::npos) {
            q = digitsThen(q, "\\fs");
        }
        if (q != std::string_view::npos && q < all.size() && all[q] == '\\') {
            return static_cast<qsizetype>(cf);
        }
        at = cf;
    }
}

std::optional<bool> readRtfInPieces(QByteArrayView bytes, RichDocument& out, int pieces) {
    const qsizetype first = pieces > 1 ? nextPieceStart(bytes, 0) : -1;
    if (first < 0) {
        return std::nullopt;
    }

    // The head is read first; the other pieces are each read by their own thread, resumed
    // in the state the head left. A piece is kept only when the piece before it ended in
    // the state it assumed. The first pass only measures each piece, the second writes it
    // straight into the document, sized exactly: no piece is ever copied or held twice.
    const std::vector<qsizetype> cuts = cutIntoPieces(bytes, first, pieces);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = data + bytes.size();
    const std::size_t count = cuts.size() - 1;

    // Each piece on cache lines of its own: the threads write their readers all the time,
    // and sharing a line would make them wait on each other.
    struct alignas(64) Measured {
        CountingOut out;
        std::optional<SerialReader<CountingOut>> reader;
        ReaderState end;
        bool ok = true;
    };
    std::vector<Measured> measured(count);
    for (std::size_t i = 0; i < count; ++i) {
        measured[i].reader.emplace(data + cuts[i], data + cuts[i + 1], end, measured[i].out);
    }
    SerialReader<CountingOut>& head = *measured[0].reader;
    if (!head.run() || head.ended() || !head.stoppedAtStop()) {
        return std::nullopt;
    }
    const ReaderState headEnd = head.state();
    measured[0].end = headEnd;
    runInParallel(static_cast<int>(count) - 1, [&](int i) {
        Measured& m = measured[static_cast<std::size_t>(i) + 1];
        m.ok = m.reader->resumeFrom(headEnd);
        m.end = m.reader->state();
    });

    std::size_t used = count;
    for (std::size_t i = 1; i < count; ++i) {
        const Measured& before = measured[i - 1];
        if (before.reader->ended()) {
            used = i;
            break;
        }
        if (!before.reader->stoppedAtStop() || !continues(before.end, headEnd)) {
            return std::nullopt;
        }
    }
    for (std::size_t i = 1; i < used; ++i) {
        if (!measured[i].ok) {
            // Nested too deep: not a document we accept, whatever the rest holds.
            out.clear();
            return false;
        }
    }

    // The document's formats: the default one first, as in every document, then those of
    // the pieces in order. Offsets of every piece in the text, paragraphs and runs.
    FormatTable formats;
    std::vector<qsizetype> textAt(used + 1, 0);
    std::vector<qsizetype> paragraphAt(used + 1, 1);
    std::vector<qsizetype> runAt(used + 1, 0);
    for (std::size_t i = 0; i < used; ++i) {
        const CountingOut& c = measured[i].out;
        for (const TextFormat& f : c.formats.list()) {
            formats.intern(f);
        }
        textAt[i + 1] = textAt[i] + c.textBytes;
        paragraphAt[i + 1] = paragraphAt[i] + c.paragraphs;
        runAt[i + 1] = runAt[i] + c.mostRuns;
    }
    // Each with room to grow in place, as largeBuffer gives the text: a followed log adds to
    // the document it shows.
    QByteArray text = largeBuffer(textAt[used]);
    RichDocument::ParagraphStarts paragraphStarts;
    paragraphStarts.reserve(
        static_cast<std::size_t>(paragraphAt[used] + paragraphAt[used] / kGrowthRoom));
    paragraphStarts.resize(static_cast<std::size_t>(paragraphAt[used]));
    if (!paragraphStarts.empty()) {
        paragraphStarts.front() = 0;  // the first paragraph; the pieces write the others
    }
    RichDocument::Runs runs;
    runs.reserve(static_cast<std::size_t>(runAt[used] + runAt[used] / kGrowthRoom));
    runs.resize(static_cast<std::size_t>(runAt[used]));
    std::vector<qsizetype> runsWritten(used);
    std::vector<char> spoiled(used, 0);
    runInParallel(static_cast<int>(used), [&](int piece) {
        const auto i = static_cast<std::size_t>(piece);
        const WritingOut::Place place = {
            text.data(),
            textAt[i],
            textAt[i + 1] - textAt[i],
            paragraphStarts.data() + paragraphAt[i],
            paragraphAt[i + 1] - paragraphAt[i],
            runs.data() + runAt[i],
            runAt[i + 1] - runAt[i],
        };
        WritingOut writer(place, formats);
        SerialReader<WritingOut> reader(data + cuts[i], data + cuts[i + 1], end, writer);
        if (i == 0) {
            reader.run();
        } else {
            reader.resumeFrom(headEnd);
        }
        runsWritten[i] = writer.runCount;
        // The second pass must write exactly what the first measured.
        spoiled[i] = writer.spoiled || writer.textBytes != place.textBytes ||
                             writer.paragraphs != place.paragraphs ||
                             writer.runCount != measured[i].out.runs
                         ? 1
                         : 0;
    });
    if (std::find(spoiled.begin(), spoiled.end(), 1) != spoiled.end()) {
        Q_ASSERT_X(false, "readRtfInPieces", "a piece of the document was measured wrong");
        return std::nullopt;
    }

    std::vector<PieceRuns> pieceRuns(used);
    for (std::size_t i = 0; i < used; ++i) {
        pieceRuns[i] = {static_cast<std::size_t>(runAt[i]),
                        static_cast<std::size_t>(runsWritten[i]), measured[i].out.anything};
    }
    runs.resize(mergePieceRuns(runs, pieceRuns));
    out.adopt(std::move(text), std::move(paragraphStarts), std::move(runs), std::move(formats));
    return true;
}

std::size_t mergePieceRuns(std::span<RichDocument::Run> runs, std::span<const PieceRuns> pieces) {
    std::size_t kept = pieces.front().count - 1;
    for (const PieceRuns& piece : pieces.subspan(1)) {
        if (!piece.anything) {
            continue;
        }
        for (std::size_t r = piece.from; r < piece.from + piece.count; ++r) {
            const RichDocument::Run run = runs[r];
            RichDocument::Run& last = runs[kept];
            if (last.format == run.format) {
                continue;
            }
            if (last.start == run.start) {
                last.format = run.format;
                if (kept > 0 && runs[kept - 1].format == run.format) {
                    --kept;
                }
                continue;
            }
            runs[++kept] = run;
        }
    }
    return kept + 1;
}

}  // namespace brevolta::rtf
