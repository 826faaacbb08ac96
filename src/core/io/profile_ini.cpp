#include "core/io/profile_ini.h"

#include "core/base/app_error.h"
#include "core/base/str_to_int.h"
#include "core/io/file_io.h"

#include <QFile>

#include <cerrno>
#include <new>
#include <optional>

#include <sys/stat.h>

namespace brevolta {

namespace {

// The longest value a read returns, as the classic functions' 2048-character buffer holds.
constexpr qsizetype kMaxValueLength = 2047;

// Names match whatever the case of their ASCII letters; other bytes, the code page's letters
// among them, match only themselves.
bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a key is, or would go, in the file's text.
struct KeyPlace {
    bool sectionFound = false;
    // Just after the line a new key of the section follows (its line end included), and
    // whether that line has a line end of its own (the file's last line may not).
    qsizetype insertAt = 0;
    bool insertAfterLineEnd = true;

    bool keyFound = false;
    // The key's line without its line end, the key as the file spells it, and its value.
    qsizetype lineBegin = 0;
    qsizetype lineEnd = 0;
    QByteArrayView fileKey;
    QByteArrayView value;
};

// One pass over the text. Lines end at CR LF, CR or LF; only the first section of the name
// counts, and in it the first line of the key, so the scan stops there or at the next section.
KeyPlace locate(QByteArrayView text, QByteArrayView section, QByteArrayView key) {
    KeyPlace place;
    const char* const data = text.data();
    const qsizetype size = text.size();
    bool inSection = false;
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype begin = pos;
        qsizetype end = begin;
        while (end < size && data[end] != '\n' && data[end] != '\r') {
            ++end;
        }
        qsizetype next = end;
        if (next < size) {
            ++next;
            if (data[end] == '\r' && next < size && data[next] == '\n') {
                ++next;
            }
        }
        pos = next;

        // The line holds no line end: trimmed() takes off spaces, tabs, vertical tabs and form
        // feeds.
        const QByteArrayView content = text.sliced(begin, end - begin).trimmed();
        if (content.isEmpty() || content.front() == ';') {
            continue;
        }
        if (content.front() == '[') {
            const qsizetype close = content.lastIndexOf(']');
            if (close < 0) {
                continue;
            }
            if (inSection) {
                break;
            }
            // "[ txt ]" names section txt, as the classic functions read it: blanks inside the
            // brackets are no part of the name. Comparing them would leave a hand-edited
            // section unread and append a second one of the same name at the next write.
            if (sameName(content.sliced(1, close - 1).trimmed(), section)) {
                inSection = true;
                place.sectionFound = true;
                place.insertAt = next;
                place.insertAfterLineEnd = next > end;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        const qsizetype equals = content.indexOf('=');
        if (equals >= 0) {
            const QByteArrayView name = content.first(equals).trimmed();
            if (sameName(name, key)) {
                place.keyFound = true;
                place.lineBegin = begin;
                place.lineEnd = end;
                place.fileKey = name;
                place.value = content.sliced(equals + 1).trimmed();
                return place;
            }
        }
        // Any other line of the section, a key without '=' included, stays before new keys.
        place.insertAt = next;
        place.insertAfterLineEnd = next > end;
    }
    return place;
}

// The text of the file for reading; a file that cannot be read reads as empty.
QByteArray readForLookup(const QString& path) {
    try {
        return readWholeFile(path);
    } catch (const AppError&) {
        return {};
    }
}

std::optional<QByteArray> lookUp(const QString& path, QByteArrayView section, QByteArrayView key) {
    const QByteArray text = readForLookup(path);
    const KeyPlace place = locate(text, section, key);
    if (!place.keyFound) {
        return std::nullopt;
    }
    QByteArrayView value = place.value;
    // The value is a C string to the classic functions: it ends at a NUL byte.
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0) {
        value = value.first(nul);
    }
    // A value in matching quotes is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    if (value.size() > kMaxValueLength) {
        value = value.first(kMaxValueLength);
    }
    return value.toByteArray();
}

// The current text for rewriting: a missing file is empty, one that cannot be read fails.
QByteArray readForRewrite(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 && errno == ENOENT) {
        return {};
    }
    return readWholeFile(path);
}

QByteArray rewritten(const QByteArray& text, QByteArrayView section, QByteArrayView key,
                     QByteArrayView value) {
    const KeyPlace place = locate(text, section, key);
    const QByteArrayView all(text);
    QByteArray out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (place.keyFound) {
        out.append(all.first(place.lineBegin));
        out.append(place.fileKey);
        out.append('=');
        out.append(value);
        out.append(all.sliced(place.lineEnd));
    } else if (place.sectionFound) {
        out.append(all.first(place.insertAt));
        if (!place.insertAfterLineEnd) {
            out.append("\r\n", 2);
        }
        out.append(key);
        out.append('=');
        out.append(value);
        out.append("\r\n", 2);
        out.append(all.sliced(place.insertAt));
    } else {
        out.append(all);
        if (!all.isEmpty() && all.back() != '\n' && all.back() != '\r') {
            out.append("\r\n", 2);
        }
        out.append('[');
        out.append(section);
        out.append("]\r\n", 3);
        out.append(key);
        out.append('=');
        out.append(value);
        out.append("\r\n", 2);
    }
    return out;
}

}  // namespace

QByteArray ProfileIni::readString(QByteArrayView section, QByteArrayView key,
                                  QByteArrayView def) const {
    if (std::optional<QByteArray> value = lookUp(path_, section, key)) {
        return std::move(*value);
    }
    return def.toByteArray();
}

std::int32_t ProfileIni::readInteger(QByteArrayView section, QByteArrayView key,
                                     std::int32_t def) const {
    const std::optional<QByteArray> value = lookUp(path_, section, key);
    if (!value) {
        return def;
    }
    return tryStrToInt(*value).value_or(def);
}

bool ProfileIni::hasKey(QByteArrayView section, QByteArrayView key) const {
    return lookUp(path_, section, key).has_value();
}

bool ProfileIni::readBool(QByteArrayView section, QByteArrayView key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileIni::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    try {
        replaceFileSafely(path_, rewritten(readForRewrite(path_), section, key, value));
    } catch (const AppError&) {
        throw AppError(QStringLiteral("Unable to write to %1").arg(path_));
    } catch (const std::bad_alloc&) {
        throw AppError(QStringLiteral("Unable to write to %1").arg(path_));
    }
}

void ProfileIni::writeInteger(QByteArrayView section, QByteArrayView key, std::int32_t value) {
    writeString(section, key, QByteArray::number(value));
}

void ProfileIni::writeBool(QByteArrayView section, QByteArrayView key, bool value) {
    writeString(section, key, value ? QByteArrayView("1") : QByteArrayView("0"));
}

}  // namespace brevolta
