/*
 * Tests ProfileIni by writing one key into an arbitrary file and comparing the result with what
 * was there before. Two input bytes choose a key and a value from fixed tables, and the remaining
 * bytes become the file. All the table's keys are read first, then the one key is written, then
 * the keys are read again and the raw bytes compared line by line. The reads must come before the
 * write, since they are the record that the later comparison uses. The first broken rule ends the
 * check with a description; an empty string means that all held.
 */
#include "checks/profile_ini_checks.h"

#include "checks/describe.h"
#include "core/base/app_error.h"
#include "core/base/str_to_int.h"
#include "core/io/profile_ini.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace brevolta::checks {

namespace {

// Lines with their own line ends (CR LF, CR or LF), nothing dropped: joined they give the text.
std::vector<QByteArrayView> rawLines(QByteArrayView text) {
    // The views point into the given text, which must outlive them. "a\r\nb\rc" gives "a\r\n",
    // "b\r" and "c".
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is taken as one line end of two bytes; taken singly, the LF would become a
            // line of its own.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            lines.push_back(text.sliced(start, i - start));
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.sliced(start));
    }
    return lines;
}

// A line that comes back unchanged had no line end, which checkProfileIni uses to recognise an
// unfinished last line.
QByteArrayView withoutLineEnd(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n')) {
        line.chop(1);
    }
    return line;
}

QByteArrayView trimmedBlanks(QByteArrayView text) {
    // CR and LF are not blanks here, so callers strip the line end first.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!text.isEmpty() && blank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && blank(text.back())) {
        text.chop(1);
    }
    return text;
}

bool sameIgnoringAsciiCase(QByteArrayView a, QByteArrayView b) {
    // Only ASCII letters are folded; bytes above 127 must match exactly.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True when the line (without its end) is the key's: "key=value" with blanks around the
// key, or the key alone with no '='.
bool isLineOfKey(QByteArrayView line, QByteArrayView key) {
    const QByteArrayView content = trimmedBlanks(withoutLineEnd(line));
    // The first '=' ends the key, so a value may contain more of them. " WinLeft = 5" gives the
    // name "WinLeft ", which matches "winleft" once trimmed and compared without case.
    const qsizetype equals = content.indexOf('=');
    const QByteArrayView name = equals >= 0 ? content.first(equals) : content;
    return !content.startsWith(';') && !content.startsWith('[') &&
           sameIgnoringAsciiCase(trimmedBlanks(name), key);
}

struct IniKey {
    const char* section;
    const char* key;
};

// Keys of the program's own config.ini, a few in other letter case, and one missing one.
constexpr std::array<IniKey, 8> kIniKeys = {{
    {"Form", "WinLeft"},
    {"Form", "WinState"},
    {"FORM", "winleft"},
    {"Form", "PathDir_log"},
    {"txt", "color_clan"},
    {"TXT", "Font_Name"},
    {"txt", "color_magic"},
    {"Other", "key"},
}};

// Values without blanks or quotes around them, so a read gives them back unchanged.
constexpr std::array<const char*, 9> kIniValues = {
    "1", "0x20", "wsNormal", "", "C:\\Logs\\", "a=b;c", "[Form]", "\xC0\xF0\xE8\xE0\xEB", "-7"};

}  // namespace

std::string checkProfileIni(QByteArrayView data, const QString& path) {
    // Without both choosing bytes there is nothing to test, and the input passes.
    if (data.size() < 2) {
        return {};
    }
    // First byte 10 picks entry 10 % 8 = 2, FORM/winleft; second byte 10 picks value 10 % 9 = 1,
    // "0x20". The unsigned casts make a byte such as 0xFF count as 255 even where char is signed.
    const IniKey target = kIniKeys[static_cast<unsigned char>(data[0]) % kIniKeys.size()];
    const QByteArrayView value =
        kIniValues[static_cast<unsigned char>(data[1]) % kIniValues.size()];
    const QByteArrayView before = data.sliced(2);
    {
        // The inner scope closes the file, and so flushes it, before ProfileIni is given the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(before.data(), before.size()) != before.size()) {
            return "cannot write the test file";
        }
    }

    ProfileIni ini(path);
    // A default that is none of kIniValues tells a missing key from one with an empty value, and
    // makes a lost write show up.
    constexpr QByteArrayView kMissing = "\x01missing";
    std::array<QByteArray, kIniKeys.size()> read;
    for (std::size_t k = 0; k < kIniKeys.size(); ++k) {
        const IniKey& key = kIniKeys[k];
        read[k] = ini.readString(key.section, key.key, kMissing);
        if (read[k].size() > 2047) {
            return "a value of " + std::to_string(read[k].size()) + " characters";
        }
        // The default must come back both for a missing key and for a text that tryStrToInt
        // refuses.
        const std::int32_t number = ini.readInteger(key.section, key.key, 12345);
        const std::int32_t expected =
            read[k] == kMissing ? 12345 : tryStrToInt(read[k]).value_or(12345);
        if (number != expected) {
            return "readInteger gives " + std::to_string(number) + " for " + describe(read[k]);
        }
    }

    // An AppError becomes a reported failure; other exceptions pass through to the caller.
    try {
        ini.writeString(target.section, target.key, value);
    } catch (const AppError& e) {
        return "writeString failed: " + describeText(e.message());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "the file is gone after writing";
    }
    const QByteArray after = file.readAll();

    // The key now reads as written, and no other key changed.
    if (const QByteArray got = ini.readString(target.section, target.key, kMissing); got != value) {
        return "after writing " + describe(value) + " the key reads " + describe(got) +
               "; the file is " + describe(after);
    }
    for (std::size_t k = 0; k < kIniKeys.size(); ++k) {
        const IniKey& key = kIniKeys[k];
        // Table entries that differ only in letter case are the same key: after writing
        // Form/WinLeft, FORM/winleft has rightly changed too and is skipped.
        if (sameIgnoringAsciiCase(key.section, target.section) &&
            sameIgnoringAsciiCase(key.key, target.key)) {
            continue;
        }
        // A key that was missing before has kMissing in read[k], so one that newly appears is
        // caught as well.
        if (const QByteArray got = ini.readString(key.section, key.key, kMissing); got != read[k]) {
            return std::string("writing changed ") + key.section + "/" + key.key + " from " +
                   describe(read[k]) + " to " + describe(got);
        }
    }

    // Line by line: the common head and tail stay; between them the write may replace one
    // line of the key, or insert the key's line, or add its section and the key at the end.
    const std::vector<QByteArrayView> oldLines = rawLines(before);
    const std::vector<QByteArrayView> newLines = rawLines(after);
    const std::size_t shorter = std::min(oldLines.size(), newLines.size());
    std::size_t head = 0;
    while (head < shorter &&
           (oldLines[head] == newLines[head] ||
            // the old last line, which had no line end, may get one
            (head + 1 == oldLines.size() && withoutLineEnd(oldLines[head]) == oldLines[head] &&
             newLines[head] == QByteArrayView(oldLines[head].toByteArray() + "\r\n")))) {
        ++head;
    }
    std::size_t tail = 0;
    // The bound keeps head and tail from overlapping, which would make the unsigned subtractions
    // below wrap. Old lines A, A and new lines A, A, A give head 2 and tail 0, hence removed 0 and
    // added 1.
    while (tail < shorter - head &&
           oldLines[oldLines.size() - 1 - tail] == newLines[newLines.size() - 1 - tail]) {
        ++tail;
    }
    // If the middle one of three lines changes, head and tail are both 1, so removed and added are
    // both 3 - 1 - 1 = 1.
    const std::size_t removed = oldLines.size() - head - tail;
    const std::size_t added = newLines.size() - head - tail;
    const std::string where = " in " + describe(before) + " -> " + describe(after);
    const QByteArray keyLine = QByteArray(target.key) + '=' + value.toByteArray();
    // What passes is one line for one, one or two lines added, or no change at all. Zero and zero
    // with differing bytes means that the old last line merely gained a line end, which is not
    // accepted by itself.
    if (removed > 1 || added > 2 || (removed == 1 && added != 1) ||
        (removed == 0 && added == 0 && before != after)) {
        return std::to_string(removed) + " lines replaced by " + std::to_string(added) + where;
    }
    if (removed == 1) {
        // The value is what follows the first '=', so "color_clan=a=b;c" yields "a=b;c", and a
        // blank after the '=' counts as a difference. Without an '=', indexOf gives -1 and the
        // slice starts at 0, so the whole key name is compared with the value and fails.
        if (!isLineOfKey(oldLines[head], target.key) || !isLineOfKey(newLines[head], target.key) ||
            trimmedBlanks(withoutLineEnd(newLines[head]))
                    .sliced(trimmedBlanks(withoutLineEnd(newLines[head])).indexOf('=') + 1) !=
                value) {
            return "a line that is not the key's was replaced" + where;
        }
    } else if (added == 1) {
        // Ignoring case here covers the value too; its exact case was already checked by reading
        // the key back.
        if (!sameIgnoringAsciiCase(withoutLineEnd(newLines[head]), keyLine)) {
            return "the inserted line is " + describe(newLines[head]) + where;
        }
    } else if (added == 2) {
        const QByteArray sectionLine = '[' + QByteArray(target.section) + ']';
        // A new section may only come at the very end, so no old line may follow it, and its
        // header must precede the key.
        if (tail != 0 || !sameIgnoringAsciiCase(withoutLineEnd(newLines[head]), sectionLine) ||
            !sameIgnoringAsciiCase(withoutLineEnd(newLines[head + 1]), keyLine)) {
            return "the two added lines are not the section and the key" + where;
        }
    }
    return {};
}

}  // namespace brevolta::checks
