#include "core/logview/name_order.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brevolta {

namespace {

// The characters with a place of their own, in order: blanks and punctuation, then Cyrillic.
// Each group is one primary weight; the characters after the first in a group differ from it
// by their accent only.
constexpr std::u16string_view kSymbols[] = {
    u"\t",     u"\n", u"\v",     u"\f",     u"\r",     u" \u00A0", u"_",  u"-",      u"\u2013",
    u"\u2014", u",",  u";",      u":",      u"!",      u"?",       u".",  u"\u00B7", u"'",
    u"\u2019", u"\"", u"\u201C", u"\u00AB", u"\u00BB", u"(",       u")",  u"[",      u"]",
    u"{",      u"}",  u"\u00A7", u"@",      u"*",      u"/",       u"\\", u"&",      u"#",
    u"%",      u"`",  u"^",      u"\u00B0", u"\u00A9", u"+",       u"<",  u"=",      u">",
    u"|",      u"~",  u"$",      u"\u20AC",
};
constexpr std::u16string_view kCyrillic[] = {
    u"\u0430",
    u"\u0431",
    u"\u0432",
    u"\u0433\u0453\u0491",
    u"\u0434",
    u"\u0452",
    u"\u0435\u0450\u0451",
    u"\u0454",
    u"\u0436",
    u"\u0437",
    u"\u0455",
    u"\u0438\u045D",
    u"\u0456\u0457",
    u"\u0439",
    u"\u0458",
    u"\u043A\u045C",
    u"\u043B",
    u"\u0459",
    u"\u043C",
    u"\u043D",
    u"\u045A",
    u"\u043E",
    u"\u043F",
    u"\u0440",
    u"\u0441",
    u"\u0442",
    u"\u045B",
    u"\u0443\u045E",
    u"\u0444",
    u"\u0445",
    u"\u0446",
    u"\u0447",
    u"\u045F",
    u"\u0448",
    u"\u0449",
    u"\u044A",
    u"\u044B",
    u"\u044C",
    u"\u044D",
    u"\u044E",
    u"\u044F",
};

// Primary weights: the symbols above, then any other symbol by its code, the digits,
// Cyrillic, Latin, then any other letter by its code. All fit in three bytes.
constexpr std::uint32_t kFirstSymbol = 1;
constexpr std::uint32_t kOtherSymbols = 0x100;
constexpr std::uint32_t kDigits = 0x120000;
constexpr std::uint32_t kFirstCyrillic = kDigits + 1;
constexpr std::uint32_t kFirstLatin = kFirstCyrillic + 0x100;
constexpr std::uint32_t kOtherLetters = kFirstLatin + 0x100;

struct Weight {
    std::uint32_t primary = 0;
    std::uint8_t secondary = 0;
};

const std::unordered_map<char32_t, Weight>& table() {
    static const std::unordered_map<char32_t, Weight> weights = [] {
        std::unordered_map<char32_t, Weight> out;
        auto add = [&out](std::u16string_view group, std::uint32_t primary) {
            for (std::size_t i = 0; i < group.size(); ++i) {
                out.emplace(group[i], Weight{primary, static_cast<std::uint8_t>(i)});
            }
        };
        std::uint32_t next = kFirstSymbol;
        for (const std::u16string_view group : kSymbols) {
            add(group, next++);
        }
        next = kFirstCyrillic;
        for (const std::u16string_view group : kCyrillic) {
            add(group, next++);
        }
        for (char16_t c = u'a'; c <= u'z'; ++c) {
            add(std::u16string_view(&c, 1), kFirstLatin + (c - u'a'));
        }
        return out;
    }();
    return weights;
}

class KeyBuilder {
public:
    void character(char32_t c) {
        const std::unordered_map<char32_t, Weight>& weights = table();
        const char32_t folded = QChar::toCaseFolded(c);
        if (const auto found = weights.find(folded); found != weights.end()) {
            add(found->second);
            return;
        }
        switch (QChar::category(c)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
                // Ignored, as a soft hyphen is.
                return;
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
                // An accent on the letter before it.
                if (!secondary_.empty()) {
                    secondary_.back() = static_cast<std::uint8_t>(secondary_.back() + 1);
                }
                return;
            default:
                break;
        }
        // A letter with an accent is its letter, the accent counted apart; "№" is "No".
        const QString decomposed = QChar::decomposition(c);
        if (!decomposed.isEmpty()) {
            for (const char32_t part : decomposed.toUcs4()) {
                character(part);
            }
            return;
        }
        add({(QChar::isLetter(c) ? kOtherLetters : kOtherSymbols) + folded, 0});
    }

    // A run of digits counts by its value: leading zeros left out, then the more digits, the
    // later, then digit by digit.
    void number(const std::vector<int>& digits) {
        std::size_t first = 0;
        while (first < digits.size() && digits[first] == 0) {
            ++first;
        }
        add({kDigits, 0});
        primary_.push_back(static_cast<std::uint32_t>(digits.size() - first));
        for (std::size_t i = first; i < digits.size(); ++i) {
            primary_.push_back(static_cast<std::uint32_t>(digits[i] + 1));
        }
    }

    QByteArray key() const {
        QByteArray out;
        out.reserve(3 * static_cast<qsizetype>(primary_.size() + 1) +
                    static_cast<qsizetype>(secondary_.size()));
        for (const std::uint32_t w : primary_) {
            out.append(static_cast<char>((w >> 16) & 0xFF));
            out.append(static_cast<char>((w >> 8) & 0xFF));
            out.append(static_cast<char>(w & 0xFF));
        }
        // Lower than every weight: a name that is the start of another comes first.
        out.append(3, '\0');
        for (const std::uint8_t s : secondary_) {
            out.append(static_cast<char>(s + 1));
        }
        return out;
    }

private:
    void add(Weight w) {
        primary_.push_back(w.primary);
        secondary_.push_back(w.secondary);
    }

    std::vector<std::uint32_t> primary_;
    std::vector<std::uint8_t> secondary_;
};

}  // namespace

QByteArray readingOrderKey(QStringView name) {
    KeyBuilder builder;
    const QList<uint> chars = name.toUcs4();
    std::vector<int> digits;
    for (const uint c : chars) {
        const int digit =
            QChar::category(c) == QChar::Number_DecimalDigit ? QChar::digitValue(c) : -1;
        if (digit >= 0) {
            digits.push_back(digit);
            continue;
        }
        if (!digits.empty()) {
            builder.number(digits);
            digits.clear();
        }
        builder.character(c);
    }
    if (!digits.empty()) {
        builder.number(digits);
    }
    return builder.key();
}

}  // namespace brevolta
