#include "core/io/profile_ini.h"

#include "core/base/app_error.h"
#include "core/base/str_to_int.h"
#include "core/io/file_io.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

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
    // The key's line without its line end, the key as the file spells it, and its value. A
    // line of the key alone, with no '=', has no value: it reads as a missing key, and a
    // write gives it one.
    qsizetype lineBegin = 0;
    qsizetype lineEnd = 0;
    QByteArrayView fileKey;
    bool hasValue = false;
    QByteArrayView value;
};

// The UTF-8 mark an editor may put at the start of the file; the name of the first section
// begins after it.
constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

qsizetype textStart(QByteArrayView text) {
    return text.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
}

// One line of the text: its bytes from begin to end, and where the next begins. Lines end at
// CR LF, CR or LF.
struct TextLine {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

TextLine lineAt(QByteArrayView text, qsizetype begin) {
    const char* const data = text.data();
    const qsizetype size = text.size();
    const void* lf = std::memchr(data + begin, '\n', static_cast<std::size_t>(size - begin));
    qsizetype end = lf ? static_cast<const char*>(lf) - data : size;
    if (const void* cr = std::memchr(data + begin, '\r', static_cast<std::size_t>(end - begin))) {
        end = static_cast<const char*>(cr) - data;
    }
    qsizetype next = end;
    if (next < size) {
        ++next;
        if (data[end] == '\r' && next < size && data[next] == '\n') {
            ++next;
        }
    }
    return {begin, end, next};
}

// The end of the section name of a line ("[name]", blanks around it), or -1 when the line
// names no section: a '[' without its ']' makes an ordinary line of the section.
qsizetype sectionLineClose(QByteArrayView content) {
    return content.front() == '[' ? content.lastIndexOf(']') : -1;
}

// The key a line of a section names: the text before its first '=', else the whole line.
QByteArrayView keyOfLine(QByteArrayView content, qsizetype equals) {
    return equals >= 0 ? content.first(equals).trimmed() : content;
}

// One pass over the text. Lines end at CR LF, CR or LF; only the first section of the name
// counts, and in it the first line of the key, so the scan stops there or at the next section.
// The names are looked for without the blanks around them, as in the file. Every line that
// is not blank counts, a comment too: the classic functions know no comments, so a line
// ";k=1" is the key ";k", and a new key goes after a section's last comment.
KeyPlace locate(QByteArrayView text, QByteArrayView section, QByteArrayView key) {
    KeyPlace place;
    section = section.trimmed();
    key = key.trimmed();
    const qsizetype size = text.size();
    bool inSection = false;
    qsizetype pos = textStart(text);
    while (pos < size) {
        const auto [begin, end, next] = lineAt(text, pos);
        pos = next;

        // The line holds no line end: trimmed() takes off spaces, tabs, vertical tabs and form
        // feeds.
        const QByteArrayView content = text.sliced(begin, end - begin).trimmed();
        if (content.isEmpty()) {
            continue;
        }
        if (const qsizetype close = sectionLineClose(content); close > 0) {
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
        if (const QByteArrayView name = keyOfLine(content, equals); sameName(name, key)) {
            place.keyFound = true;
            place.lineBegin = begin;
            place.lineEnd = end;
            place.fileKey = name;
            place.hasValue = equals >= 0;
            if (place.hasValue) {
                place.value = content.sliced(equals + 1).trimmed();
            }
            return place;
        }
        // Any other line of the section stays before new keys.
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
    if (!place.keyFound || !place.hasValue) {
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
    if (isMissingFile(path)) {
        return {};
    }
    return readWholeFile(path);
}

// Writes the key into the text, in place, as a write to the file would change it: the key's
// line replaced, else the key added at the end of its section, else the section and the key
// added at the end of the text.
void rewrite(QByteArray& text, QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    // A new section or key is written without the blanks around its name.
    section = section.trimmed();
    key = key.trimmed();
    const KeyPlace place = locate(text, section, key);
    QByteArray line;
    if (place.keyFound) {
        line.reserve(place.fileKey.size() + value.size() + 1);
        line.append(place.fileKey);
        line.append('=');
        line.append(value);
        text.replace(place.lineBegin, place.lineEnd - place.lineBegin, line);
    } else if (place.sectionFound) {
        if (!place.insertAfterLineEnd) {
            line.append("\r\n", 2);
        }
        line.append(key);
        line.append('=');
        line.append(value);
        line.append("\r\n", 2);
        text.insert(place.insertAt, line);
    } else {
        if (!text.isEmpty() && text.back() != '\n' && text.back() != '\r') {
            line.append("\r\n", 2);
        }
        line.append('[');
        line.append(section);
        line.append("]\r\n", 3);
        line.append(key);
        line.append('=');
        line.append(value);
        line.append("\r\n", 2);
        text.append(line);
    }
}

// Whether a write can change no line of the text but the key's own: no line break anywhere,
// a section name that reads back as itself between brackets, and a key that reads back as
// itself before an "=". Any other write may make or unmake sections and keys for the writes
// after it.
bool touchesOnlyItsLine(const ProfileIniWrites::Write& w) {
    auto oneLine = [](QByteArrayView t) { return !t.contains('\r') && !t.contains('\n'); };
    return oneLine(w.section) && oneLine(w.key) && oneLine(w.value) && !w.section.contains(']') &&
           QByteArrayView(w.section).trimmed() == QByteArrayView(w.section) && !w.key.isEmpty() &&
           !w.key.contains('=') && QByteArrayView(w.key).trimmed() == QByteArrayView(w.key) &&
           w.key.front() != ';' && w.key.front() != '[';
}

// A section the writes name, and what one pass over the text found of it and of their keys.
struct SectionWrites {
    struct Key {
        QByteArray name;   // as the first write spelled it
        QByteArray value;  // the last one written
        bool inText = false;
        // The key's first line in the section, without its line end, and the key as the
        // file spells it.
        qsizetype lineBegin = 0;
        qsizetype lineEnd = 0;
        QByteArrayView fileKey;
    };
    QByteArray name;  // as the first write spelled it
    // The first section of the name in the text, and where its new keys go, as locate says.
    bool inText = false;
    qsizetype insertAt = 0;
    std::vector<Key> keys;  // in the order of their first write

    Key& key(QByteArrayView keyName) {
        for (Key& k : keys) {
            if (sameName(k.name, keyName)) {
                return k;
            }
        }
        Key& added = keys.emplace_back();
        added.name = keyName.toByteArray();
        return added;
    }
};

// The writes' sections and keys found in one pass, line by line as locate reads them.
void findInText(QByteArrayView text, std::vector<SectionWrites>& sections) {
    const qsizetype size = text.size();
    SectionWrites* current = nullptr;
    qsizetype pos = textStart(text);
    while (pos < size) {
        const auto [begin, end, next] = lineAt(text, pos);
        pos = next;

        const QByteArrayView content = text.sliced(begin, end - begin).trimmed();
        if (content.isEmpty()) {
            continue;
        }
        if (const qsizetype close = sectionLineClose(content); close > 0) {
            // Only the first section of a name counts.
            current = nullptr;
            const QByteArrayView name = content.sliced(1, close - 1).trimmed();
            for (SectionWrites& s : sections) {
                if (!s.inText && sameName(name, s.name)) {
                    s.inText = true;
                    s.insertAt = next;
                    current = &s;
                    break;
                }
            }
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        const QByteArrayView name = keyOfLine(content, content.indexOf('='));
        for (SectionWrites::Key& k : current->keys) {
            if (!k.inText && sameName(name, k.name)) {
                k.inText = true;
                k.lineBegin = begin;
                k.lineEnd = end;
                k.fileKey = name;
                break;
            }
        }
        current->insertAt = next;
    }
}

// The text after the writes, made in one pass when no write can change the lines the others
// find, else one write after the other.
QByteArray applyWrites(const QByteArray& text, const std::vector<ProfileIniWrites::Write>& writes) {
    if (!std::all_of(writes.begin(), writes.end(), touchesOnlyItsLine)) {
        QByteArray out = text;
        for (const ProfileIniWrites::Write& w : writes) {
            rewrite(out, w.section, w.key, w.value);
        }
        return out;
    }
    std::vector<SectionWrites> sections;
    for (const ProfileIniWrites::Write& w : writes) {
        auto s = std::find_if(sections.begin(), sections.end(),
                              [&w](const SectionWrites& t) { return sameName(t.name, w.section); });
        if (s == sections.end()) {
            s = sections.insert(sections.end(), SectionWrites{w.section, false, 0, {}});
        }
        s->key(w.key).value = w.value;
    }
    findInText(text, sections);

    auto keyLine = [](QByteArray& out, QByteArrayView key, QByteArrayView value) {
        out.append(key);
        out.append('=');
        out.append(value);
    };
    // What goes in at an offset of the text, and how many bytes from there it replaces.
    struct Splice {
        qsizetype at;
        qsizetype replaced;
        QByteArray bytes;
    };
    std::vector<Splice> splices;
    const qsizetype size = text.size();
    QByteArray atEnd;
    for (const SectionWrites& s : sections) {
        QByteArray added;
        if (!s.inText) {
            added.append('[');
            added.append(s.name);
            added.append("]\r\n", 3);
        }
        for (const SectionWrites::Key& k : s.keys) {
            if (k.inText) {
                QByteArray line;
                keyLine(line, k.fileKey, k.value);
                splices.push_back({k.lineBegin, k.lineEnd - k.lineBegin, std::move(line)});
            } else {
                keyLine(added, k.name, k.value);
                added.append("\r\n", 2);
            }
        }
        if (!s.inText) {
            atEnd.append(added);
        } else if (added.size() > 0 && s.insertAt == size) {
            // Keys of the text's last section come before the sections added after it.
            atEnd.prepend(added);
        } else if (added.size() > 0) {
            splices.push_back({s.insertAt, 0, std::move(added)});
        }
    }
    if (!atEnd.isEmpty()) {
        // A last line without a line end gets one before anything follows it.
        if (size > 0 && text.back() != '\n' && text.back() != '\r') {
            atEnd.prepend("\r\n", 2);
        }
        splices.push_back({size, 0, std::move(atEnd)});
    }
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.at < b.at; });

    QByteArray out;
    qsizetype grown = 0;
    for (const Splice& s : splices) {
        grown += s.bytes.size() - s.replaced;
    }
    out.reserve(size + grown);
    qsizetype from = 0;
    for (const Splice& s : splices) {
        out.append(text.constData() + from, s.at - from);
        out.append(s.bytes);
        from = s.at + s.replaced;
    }
    out.append(text.constData() + from, size - from);
    return out;
}

AppError cannotWrite(const QString& path) {
    return AppError(QStringLiteral("Unable to write to %1").arg(path));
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
        QByteArray text = readForRewrite(path_);
        rewrite(text, section, key, value);
        replaceFileSafely(path_, text);
    } catch (const AppError&) {
        throw cannotWrite(path_);
    } catch (const std::bad_alloc&) {
        throw cannotWrite(path_);
    }
}

void ProfileIni::writeInteger(QByteArrayView section, QByteArrayView key, std::int32_t value) {
    writeString(section, key, QByteArray::number(value));
}

void ProfileIni::writeBool(QByteArrayView section, QByteArrayView key, bool value) {
    writeString(section, key, value ? QByteArrayView("1") : QByteArrayView("0"));
}

ProfileIniWrites::ProfileIniWrites(const ProfileIni& ini) : path_(ini.path()) {
    try {
        text_ = readForRewrite(path_);
    } catch (const AppError&) {
        throw cannotWrite(path_);
    } catch (const std::bad_alloc&) {
        throw cannotWrite(path_);
    }
}

void ProfileIniWrites::writeString(QByteArrayView section, QByteArrayView key,
                                   QByteArrayView value) {
    writes_.push_back({section.toByteArray(), key.toByteArray(), value.toByteArray()});
}

void ProfileIniWrites::writeInteger(QByteArrayView section, QByteArrayView key,
                                    std::int32_t value) {
    writeString(section, key, QByteArray::number(value));
}

void ProfileIniWrites::writeBool(QByteArrayView section, QByteArrayView key, bool value) {
    writeString(section, key, value ? QByteArrayView("1") : QByteArrayView("0"));
}

void ProfileIniWrites::commit() {
    try {
        replaceFileSafely(path_, applyWrites(text_, writes_));
    } catch (const AppError&) {
        throw cannotWrite(path_);
    } catch (const std::bad_alloc&) {
        throw cannotWrite(path_);
    }
}

}  // namespace brevolta
