#include "core/text/appended_lines.h"

#include <cstring>

namespace brevolta {

void AppendedLines::reset(const LineList& lines, QByteArrayView bytes) {
    clear();
    // The lines are views into bytes: what follows the last one is its line end, a NUL, or
    // nothing, and after a line end only a NUL or nothing.
    qsizetype end = 0;
    if (!lines.isEmpty()) {
        const QByteArrayView last = lines.at(lines.size() - 1);
        end = last.data() + last.size() - bytes.data();
        if (end == bytes.size()) {
            waiting_ = last.toByteArray();
            return;
        }
        if (bytes[end] == '\r') {
            ++end;
            if (end < bytes.size() && bytes[end] == '\n') {
                ++end;
            } else {
                afterCr_ = true;
            }
        } else if (bytes[end] == '\n') {
            ++end;
        }
    }
    ended_ = end < bytes.size();
    if (ended_) {
        afterCr_ = false;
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
