/*
 * Converts Windows paths between UTF-16 and bytes that can carry lone surrogates, and makes a path
 * absolute by its text alone, without asking the file system. windowsSystemPath builds on
 * windowsAbsolutePath, which decodes the bytes, joins them to the current folder as their form
 * requires, splits off the root with rootOf and rebuilds the rest name by name. The current folder
 * comes in as an argument, and nothing is kept between calls.
 */
#include "core/io/wide_path.h"

#include <vector>

namespace brevolta::os {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isSlash(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool isDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool startsWithDrive(std::u16string_view path) {
    return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':';
}

// Surrogates are not turned away: 0xD800 takes the three-byte branch and comes out as ED A0 80.
// For two bytes, 0xE9 >> 6 is 3, giving C3, and the low six bits, 0x29, give A9.
void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(static_cast<char>(c));
    } else if (c < 0x800) {
        out.append(static_cast<char>(0xC0 | (c >> 6)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(static_cast<char>(0xE0 | (c >> 12)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (c >> 18)));
        out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The root of an absolute path ("C:\", "\\server\share\") and the length of the text it
// takes up.
struct Root {
    std::u16string text;
    std::size_t length = 0;
};

// A drive path must have a separator after its colon, as the third character is counted into the
// root unseen. Other paths are read as shares: "//srv/share/logs" gives the text "\\srv\share\"
// and the length 12, which includes the separator after the share.
Root rootOf(std::u16string_view path) {
    if (startsWithDrive(path)) {
        return {std::u16string(path.substr(0, 2)) + u'\\', std::min<std::size_t>(3, path.size())};
    }
    // \\server\share
    std::size_t at = 2;
    for (int part = 0; part < 2; ++part) {
        while (at < path.size() && !isSlash(path[at])) {
            ++at;
        }
        if (part == 0 && at < path.size()) {
            ++at;
        }
    }
    std::u16string root = u"\\\\" + std::u16string(path.substr(2, at - 2));
    for (char16_t& c : root) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return {root + u'\\', std::min(at + 1, path.size())};
}

}  // namespace

QByteArray wtf8FromUtf16(std::u16string_view text) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
            // partner goes to the branch below and is encoded by itself.
            appendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::u16string utf16FromWtf8(QByteArrayView bytes) {
    std::u16string out;
    // Enough for the worst case: a byte gives at most one unit, and a four-byte form gives two.
    out.reserve(static_cast<std::size_t>(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto n = static_cast<std::size_t>(bytes.size());
    // The least value each length may hold: shorter forms of a value are not text.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = p[i];
        std::size_t extra = 0;
        char32_t c = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            extra = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = lead < 0xF0 ? 2 : 4;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            // 4 marks a byte that cannot lead, here a stray continuation byte. The test extra < 4
            // then fails, so kLeast is not indexed past its end.
            extra = 4;
        }
        bool ok = extra < 4 && i + extra < n;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, which is below 0x80, and is refused; surrogate values pass, which
        // keeps lone ones. One byte is skipped per failure, so that C3 41 gives U+FFFD and then
        // "A".
        if (!ok || c < kLeast[extra] || c > 0x10FFFF) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += extra + 1;
    }
    return out;
}

// "C:logs" and "\logs" do not count, as both still need the current folder to be resolved.
bool isAbsoluteWindowsPath(QByteArrayView path) {
    auto slash = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && isDriveLetter(static_cast<char16_t>(path[0])) && path[1] == ':' &&
        slash(path[2])) {
        return true;
    }
    return path.size() >= 2 && slash(path[0]) && slash(path[1]);
}

std::u16string windowsAbsolutePath(QByteArrayView pathBytes, std::u16string_view currentFolder) {
    const std::u16string given = utf16FromWtf8(pathBytes);
    std::u16string_view path = given;
    // A prefixed path is taken literally, so "/" and ".." in it stay. windowsSystemPath puts the
    // same prefix back.
    if (path.substr(0, 4) == u"\\\\?\\") {
        return std::u16string(path.substr(4));
    }
    std::u16string joined;
    if (isAbsoluteWindowsPath(pathBytes)) {
        joined = given;
    } else if (!path.empty() && isSlash(path[0])) {
        // "\logs": on the current folder's drive.
        joined = std::u16string(rootOf(currentFolder).text) + std::u16string(path.substr(1));
    } else if (startsWithDrive(path)) {
        // "D:logs": in that drive's current folder, which is its root unless it is ours.
        const bool ours =
            startsWithDrive(currentFolder) && (currentFolder[0] | 0x20) == (path[0] | 0x20);
        // With "d:\work" as the current folder, "D:logs" gives "d:\work\logs"; with "C:\work" it
        // gives "D:\logs". The 0x20 bit folds the case of the two letters.
        joined = (ours ? std::u16string(currentFolder) : std::u16string(path.substr(0, 2))) +
                 u'\\' + std::u16string(path.substr(2));
    } else {
        joined = std::u16string(currentFolder) + u'\\' + given;
    }

    const Root root = rootOf(joined);
    // The names are views into joined, which must stay unchanged until out is built.
    std::vector<std::u16string_view> names;
    std::u16string_view rest = std::u16string_view(joined).substr(root.length);
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSlash(rest[end])) {
            ++end;
        }
        const std::u16string_view name = rest.substr(0, end);
        if (name == u"..") {
            // At the root ".." has nothing to remove and is dropped: "C:\a\..\..\b" gives "C:\b".
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!name.empty() && name != u".") {
            names.push_back(name);
        }
        rest = rest.substr(std::min(end + 1, rest.size()));
    }
    std::u16string out = root.text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            out += u'\\';
        }
        out += names[i];
    }
    return out;
}

std::u16string windowsSystemPath(QByteArrayView path, std::u16string_view currentFolder) {
    const std::u16string absolute = windowsAbsolutePath(path, currentFolder);
    // A share needs the UNC form in place of its two backslashes: "\\srv\share\a" becomes
    // "\\?\UNC\srv\share\a".
    if (absolute.substr(0, 2) == u"\\\\") {
        return u"\\\\?\\UNC\\" + absolute.substr(2);
    }
    return u"\\\\?\\" + absolute;
}

}  // namespace brevolta::os
