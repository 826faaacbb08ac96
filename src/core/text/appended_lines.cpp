#include "core/text/appended_lines.h"

#include <cstring>

namespace brevolta {

void AppendedLines::reset(QByteArrayView bytes) {
    clear();
    // The text ends at its first NUL; after it nothing appended counts.
    const void* nul = bytes.isEmpty()
                          ? nullptr
                          : std::memchr(bytes.data(), '\0', static_cast<std::size_t>(bytes.size()));
    const qsizetype end =
        nul == nullptr ? bytes.size() : static_cast<const char*>(nul) - bytes.data();
    ended_ = end < bytes.size();
    if (end == 0) {
        return;
    }
    const char last = bytes[end - 1];
    if (last == '\r' || last == '\n') {
        // The text ends with a line end; a CR there may be the first half of a CR LF.
        afterCr_ = last == '\r' && !ended_;
        return;
    }
    if (!ended_) {
        // The last line has no line end yet: it waits for one.
        qsizetype start = end;
        while (start > 0 && bytes[start - 1] != '\r' && bytes[start - 1] != '\n') {
            --start;
        }
        waiting_ = bytes.sliced(start, end - start).toByteArray();
    }
}

QByteArray AppendedLines::take(QByteArrayView appended) {
    if (ended_ || appended.isEmpty()) {
        return {};
    }
    QByteArrayView text = appended;
    if (const void* nul = std::memchr(text.data(), 0, static_cast<std::size_t>(text.size()))) {
        text = text.first(static_cast<const char*>(nul) - text.data());
        ended_ = true;
    }
    if (afterCr_ && !text.isEmpty() && text.front() == '\n') {
        text = text.sliced(1);  // the LF of a CR LF whose CR ended the text before
    }
    afterCr_ = false;
    if (ended_) {
        // The text ends here: the waiting line is complete as it stands.
        QByteArray complete = waiting_;
        complete.append(text);
        waiting_.clear();
        return complete;
    }
    qsizetype lastBreak = text.size() - 1;
    while (lastBreak >= 0 && text[lastBreak] != '\r' && text[lastBreak] != '\n') {
        --lastBreak;
    }
    if (lastBreak < 0) {
        waiting_.append(text);
        return {};
    }
    QByteArray complete = waiting_;
    complete.append(text.first(lastBreak + 1));
    waiting_ = text.sliced(lastBreak + 1).toByteArray();
    afterCr_ = waiting_.isEmpty() && text[lastBreak] == '\r';
    return complete;
}

}  // namespace brevolta
