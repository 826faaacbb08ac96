// Writes a synthetic chat log for the benchmark: code page 1251 text with the game's mix of
// message tags, about 62 bytes a line, CR LF line ends with some LF-only ones. The same size
// and seed always give the same bytes.
//
//   generate_corpus OUTPUT [SIZE_BYTES] [SEED]

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere (std distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // Steps the state by a fixed odd constant, then mixes the result with shifts and
    // multiplications. All arithmetic is on unsigned 64-bit values, so overflow wraps in a defined
    // way and the sequence is the same on every platform.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < n
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) % n); }
    // True for p of the 100 possible draws: 0 is never true and 100 is always true. Each call uses
    // up one number of the sequence, whatever the answer.
    bool percent(std::uint32_t p) { return below(100) < p; }
    bool perMille(std::uint32_t p) { return below(1000) < p; }

private:
    std::uint64_t state_;
};

// UTF-8 text of this file to code page 1251: ASCII, the Russian letters and the few marks
// the word lists use.
std::string cp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // The loop header has no step: each branch moves i past the whole sequence it has read, by 1,
    // 2 or 3 bytes.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        unsigned cp = 0;
        // A two-byte sequence, with the bound checked before the second byte is read. П is D0 9F:
        // the low five bits of D0 give 0x10, shifted to 0x400, and the low six bits of 9F add
        // 0x1F, which makes U+041F.
        if ((lead & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            i += 2;
        } else if ((lead & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            // Three bytes carry 4, 6 and 6 bits. The long dash is E2 80 94, which gives 0x2000, 0
            // and 0x14, so U+2014.
            cp = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            i += 3;
        } else {
            // Reached by a four-byte lead, a continuation byte with no lead before it, or a
            // sequence cut off at the end of the text.
            std::fprintf(stderr, "generate_corpus: unexpected UTF-8 in a word list\n");
            std::exit(2);
        }
        unsigned byte = 0;
        if (cp >= 0x410 && cp <= 0x44F) {
            // А to я are 64 consecutive code points in Unicode and in 1251 alike, so one offset
            // serves them all: П, U+041F, becomes 0xCF, and я, U+044F, becomes 0xFF.
            byte = cp - 0x410 + 0xC0;
        } else if (cp == 0x401) {
            // Ё and ё lie outside the consecutive run in both encodings, so each needs a case of
            // its own.
            byte = 0xA8;
        } else if (cp == 0x451) {
            byte = 0xB8;
        } else if (cp == 0xAB) {
            byte = 0xAB;
        } else if (cp == 0xBB) {
            byte = 0xBB;
        } else if (cp == 0x2014) {
            byte = 0x97;
        } else if (cp == 0x2116) {
            byte = 0xB9;
        } else {
            // A character with no case above stops the program instead of being replaced. A new
            // mark in a word list therefore needs its own case here first.
            std::fprintf(stderr, "generate_corpus: character U+%04X has no 1251 byte here\n", cp);
            std::exit(2);
        }
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

// Converts a whole list once, so that building a line only copies bytes that are already in 1251.
std::vector<std::string> cp1251List(std::initializer_list<std::string_view> words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const std::string_view w : words) {
        out.push_back(cp1251(w));
    }
    return out;
}

// Builds log lines from one random sequence, a running clock and fixed word lists. Each line
// depends on all the draws before it, so adding, removing or reordering a draw, or changing the
// length of a list, changes the output that follows for the same seed.
class Generator {
public:
    // Fills the lists that pick() draws from. Each must hold at least one entry, because pick()
    // takes a remainder by the list's size.
    explicit Generator(std::uint64_t seed) : rng_(seed) {
        names_ =
            cp1251List({"Ратибор", "Светозара", "Добрыня",  "Велимир",  "Ярослава", "Огнеслав",
                        "Милана",  "Горыня",    "Любава",   "Всеволод", "Забава",   "Мстислав",
                        "Искра",   "Ведана",    "Тихомир",  "Злата",    "Берендей", "Lord_Dark",
                        "Ксю",     "Воевода",   "Странник", "Морена",   "Елисей",   "Ёжик"});
        // Entries are drawn with equal chance, so one listed twice, as "у" is, comes up twice as
        // often.
        words_ = cp1251List({"привет",
                             "всем",
                             "кто",
                             "идёт",
                             "на",
                             "босса",
                             "сегодня",
                             "вечером",
                             "нужен",
                             "хил",
                             "танк",
                             "в",
                             "группу",
                             "продам",
                             "меч",
                             "дёшево",
                             "куплю",
                             "зелья",
                             "лечения",
                             "где",
                             "найти",
                             "старейшину",
                             "спасибо",
                             "за",
                             "помощь",
                             "замок",
                             "осада",
                             "через",
                             "час",
                             "собираемся",
                             "у",
                             "ворот",
                             "кто-нибудь",
                             "видел",
                             "торговца",
                             "эльфов",
                             "лес",
                             "опасно",
                             "там",
                             "волки",
                             "и",
                             "разбойники",
                             "ладно",
                             "пойду",
                             "спать",
                             "доброе",
                             "утро",
                             "клан",
                             "набирает",
                             "воинов",
                             "магов",
                             "лучников",
                             "не",
                             "забудьте",
                             "про",
                             "налог",
                             "сокровищница",
                             "пуста",
                             "ха-ха",
                             "да",
                             "нет",
                             "может",
                             "быть",
                             "завтра",
                             "после",
                             "обеда",
                             "у",
                             "меня",
                             "лаг",
                             "сервер",
                             "перезагрузка",
                             "ого",
                             "круто",
                             "получил",
                             "новый",
                             "уровень",
                             "поздравляю",
                             "ура",
                             "битва",
                             "началась",
                             "отступаем",
                             "держите",
                             "строй",
                             "север",
                             "юг",
                             "запад",
                             "восток",
                             "мост",
                             "река",
                             "болото",
                             "пещера",
                             "дракон",
                             "золото",
                             "серебро"});
        skills_ = cp1251List({"«Огненный шар»", "«Ледяная стрела»", "«Исцеление»", "«Щит веры»",
                              "«Удар молота»", "«Невидимость»", "«Рывок»", "«Молния»",
                              "«Благословение»", "«Каменная кожа»"});
        magicVerbs_ = cp1251List({"Вы применили умение", "Вы произнесли заклинание",
                                  "На вас наложено", "Вы сотворили", "Действие закончилось:"});
        systemTexts_ =
            cp1251List({"Сервер будет перезагружен через 10 минут.", "Вы вошли в игру.",
                        "Соединение восстановлено.", "Получено сообщение от администрации.",
                        "Внимание! Начинается осада замка.", "Ваш питомец проголодался.",
                        "Предмет добавлен в инвентарь: Зелье лечения №3"});
        infoTexts_ = cp1251List({"Вы получили", "Вы потеряли",
                                 "Опыт:", "Золото:", "Репутация у гильдии торговцев:", "Найдено:"});
        // The session mark has angle brackets without being a message tag, and the weather text
        // needs the long dash case in cp1251().
        plainTexts_ = cp1251List({"Соединение с сервером установлено", "Загрузка мира завершена",
                                  "---------------------------------", "Лог открыт",
                                  "Игрок вышел из игры", "Погода изменилась — начинается дождь",
                                  "<<< Конец сессии >>>", "Карта обновлена"});
        autoTexts_ = cp1251List({"Меня нет на месте, напишите позже.",
                                 "Ушёл в поход, буду вечером.", "АФК", "Занят, отвечу позже"});
    }

    // Appends one line, its line end included.
    void line(std::string& out) {
        // Runs before the kind is chosen, so time also passes on lines that show no time, the
        // empty ones included.
        advanceClock();
        // One draw decides the kind. The limits below are cumulative, so a kind's share is its
        // limit less the one before: a roll of 430 fails 240 and 420 and passes 500, which makes a
        // <privat> line, with a share of 80 in 1000. Changing one limit also changes the share of
        // the next kind.
        const std::uint32_t roll = rng_.below(1000);
        // The tag mix, per mille.
        if (roll < 240) {
            tagged(out, "<say>");
        } else if (roll < 420) {
            tagged(out, "<clan>");
        } else if (roll < 500) {
            tagged(out, "<privat>");
        } else if (roll < 570) {
            tagged(out, "<group>");
        } else if (roll < 620) {
            tagged(out, "<war>");
        } else if (roll < 680) {
            info(out);
        } else if (roll < 740) {
            system(out);
        } else if (roll < 760) {
            autoReply(out);
        } else if (roll < 800) {
            twoTags(out);
        } else if (roll < 900) {
            magic(out);
        } else if (roll < 995) {
            plain(out);
        }  // the rest: an empty line
        // About one line in twenty ends in LF alone. The draw is made for empty lines too.
        out += rng_.percent(5) ? "\n" : "\r\n";
    }

private:
    // Adds 0 to 3 seconds and wraps at midnight: 86399 + 3 becomes 2. The value stays below 86400,
    // so the hour printed is at most 23.
    void advanceClock() { seconds_ = (seconds_ + rng_.below(4)) % (24 * 3600); }

    void stamp(std::string& out) {
        char buf[32];
        // For 45296 seconds the parts are 12, 754 % 60 = 34 and 56, printed as "[12:34:56] ". The
        // trailing space is part of the stamp, so callers add none.
        std::snprintf(buf, sizeof buf, "[%02u:%02u:%02u] ", seconds_ / 3600, seconds_ / 60 % 60,
                      seconds_ % 60);
        out += buf;
    }

    // Returns a reference into the list, which stays valid because the lists do not change after
    // the constructor.
    const std::string& pick(const std::vector<std::string>& list) {
        return list[rng_.below(static_cast<std::uint32_t>(list.size()))];
    }

    // Chat text of some 10 to 66 bytes; now and then with a brace, a backslash or a '<' that
    // is no tag, as players type them.
    void chat(std::string& out) {
        // The target counts from the present end of out, since out already holds the earlier lines
        // of the chunk. In 1251 a letter is one byte, so the length is also the number of
        // characters.
        const std::size_t target = out.size() + 10 + rng_.below(57);
        bool first = true;
        // The length is tested before a word is added and words are never cut, so the last one may
        // run past the target.
        while (out.size() < target) {
            if (!first) {
                out += ' ';
            }
            out += pick(words_);
            first = false;
        }
        // One draw out of 1000 again: 3 give the braces, 2 the path, 10 the heart, 45 a closing
        // mark, and the other 940 add nothing.
        const std::uint32_t extra = rng_.below(1000);
        if (extra < 3) {
            out += " {:}";
        } else if (extra < 5) {
            out += " C:\\Games\\";
        } else if (extra < 15) {
            out += " <3";
        } else if (extra < 60) {
            // A second draw, made only in this branch, so the number of draws differs from line to
            // line.
            out += rng_.percent(50) ? "!" : "?";
        }
    }

    // The tag comes with its angle brackets. The result reads "[12:34:56] <say> name: text",
    // without a line end, which line() adds for every kind.
    void tagged(std::string& out, std::string_view tag) {
        stamp(out);
        out += tag;
        out += ' ';
        out += pick(names_);
        out += ": ";
        chat(out);
    }

    void twoTags(std::string& out) {
        static constexpr std::array<std::string_view, 4> kPairs = {
            "<privat> <auto>", "<group> <war>", "<say> <clan>", "<clan> <info>"};
        stamp(out);
        // Each pair is one ready string, and the four are equally likely.
        out += kPairs[rng_.below(kPairs.size())];
        out += ' ';
        out += pick(names_);
        out += ": ";
        chat(out);
    }

    void autoReply(std::string& out) {
        stamp(out);
        out += "<auto> ";
        out += pick(names_);
        out += ": ";
        out += pick(autoTexts_);
    }

    void info(std::string& out) {
        stamp(out);
        out += "<info> ";
        out += pick(infoTexts_);
        char buf[32];
        // The added 1 moves the range from 0..4999 to 1..5000, so the amount is never zero.
        std::snprintf(buf, sizeof buf, " %u", 1 + rng_.below(5000));
        out += buf;
    }

    void system(std::string& out) {
        stamp(out);
        out += "<system> ";
        out += pick(systemTexts_);
    }

    // Skill and magic lines: "hh:mm ..." with the colon as the third character.
    void magic(std::string& out) {
        char buf[32];
        // The same clock as stamp(), but without brackets or seconds: 45296 gives "12:34 ".
        std::snprintf(buf, sizeof buf, "%02u:%02u ", seconds_ / 3600, seconds_ / 60 % 60);
        out += buf;
        out += pick(magicVerbs_);
        out += ' ';
        out += pick(skills_);
        if (rng_.percent(40)) {
            out += ' ';
            out += pick(words_);
            out += ' ';
            out += pick(names_);
        }
    }

    void plain(std::string& out) {
        // Half of these lines carry no time at all and start directly with their text.
        if (rng_.percent(50)) {
            stamp(out);
        }
        out += pick(plainTexts_);
        if (rng_.percent(30)) {
            out += ' ';
            chat(out);
        }
    }

    Random rng_;
    // The clock starts at noon, so the first line falls between 12:00:00 and 12:00:03.
    std::uint32_t seconds_ = 12 * 3600;
    std::vector<std::string> names_, words_, skills_, magicVerbs_, systemTexts_, infoTexts_,
        plainTexts_, autoTexts_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s OUTPUT [SIZE_BYTES] [SEED]\n", argv[0]);
        return 2;
    }
    // The size is a plain decimal count of bytes. A size of 0 writes no lines and leaves an empty
    // file.
    const std::uint64_t size = argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 100'000'000ULL;
    const std::uint64_t seed = argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 20240611ULL;

    // Binary mode keeps the line ends exactly as generated, on platforms that translate them in
    // text mode too.
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // One generator serves the whole run, so the clock and the random sequence carry on from chunk
    // to chunk.
    Generator gen(seed);
    std::string chunk;
    // A chunk stops growing at the first line that reaches 1 MiB, so 2 MiB leaves ample room for
    // that line without the buffer growing.
    chunk.reserve(1 << 21);
    std::uint64_t written = 0;
    std::uint64_t lines = 0;
    // Whole lines only: the last one may take the file a line's length past the size.
    while (written < size) {
        chunk.clear();
        // The second condition counts the bytes still waiting in the chunk. With a size of 100 and
        // lines of 62 bytes, the second line is still begun at 62 and the file ends at 124.
        while (chunk.size() < (1u << 20) && written + chunk.size() < size) {
            gen.line(chunk);
            ++lines;
        }
        if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
            std::perror(argv[1]);
            std::fclose(file);
            return 1;
        }
        written += chunk.size();
    }
    // Closing writes out what the library still buffers, so a full disk may show up only here,
    // after every fwrite has succeeded.
    if (std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    // Reports the bytes actually written, which may be more than the size asked for.
    std::printf("%llu bytes, %llu lines\n", static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(lines));
    return 0;
}
