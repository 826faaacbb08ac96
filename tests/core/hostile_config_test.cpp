// config.ini as a broken disk, another program or a careless hand may leave it. Reading takes
// the values that are there and the defaults for the rest; the save at exit changes only the
// program's own keys and keeps every other line byte for byte.
#include "core/app/config_file.h"

#include "core/io/profile_ini.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <vector>

namespace brevolta {
namespace {

// The window as loading and saving see it: it keeps what it is given; the resize handler
// stores the client size into the layout, as FormResize does.
class FakeHost : public LayoutHost {
public:
    explicit FakeHost(ViewerState& state) : state_(state) {}

    WindowShowState windowShowState() const override { return show; }
    void setWindowShowState(WindowShowState s) override { show = s; }
    int windowLeft() const override { return left; }
    int windowTop() const override { return top; }
    void setWindowLeft(int v) override { left = v; }
    void setWindowTop(int v) override { top = v; }
    void setClientHeight(int v) override { clientHeight = v; }
    void setClientWidth(int v) override { clientWidth = v; }
    void raiseResize() override {
        state_.winLayout.winHeight = clientHeight;
        state_.winLayout.winWidth = clientWidth;
    }
    void collapseSplitter(SplitterId id) override { collapsed[index(id)] = true; }
    bool splitterCollapsed(SplitterId id) const override { return collapsed[index(id)]; }
    void setSplitterPercent(SplitterId id, int p) override { percent[index(id)] = p; }
    int splitterPercent(SplitterId id) const override { return percent[index(id)]; }

    WindowShowState show = WindowShowState::Normal;
    int left = -1;
    int top = -1;
    int clientHeight = -1;
    int clientWidth = -1;
    bool collapsed[2] = {false, false};
    int percent[2] = {-1, -1};

private:
    static std::size_t index(SplitterId id) { return id == SplitterId::Logs ? 0 : 1; }

    ViewerState& state_;
};

// One line of a file: its bytes and its line end (CR LF, CR, LF, or none for a last line).
struct Line {
    QByteArray text;
    QByteArray end;
};

std::vector<Line> splitLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            ++end;
        }
        qsizetype next = end;
        if (next < bytes.size()) {
            next +=
                bytes[end] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
        }
        lines.push_back({bytes.sliced(pos, end - pos), bytes.sliced(end, next - end)});
        pos = next;
    }
    return lines;
}

// The keys the program reads and writes, and the section lines it adds when they are missing.
bool isOwnedLine(const QByteArray& text) {
    static const char* const keys[] = {
        "WinLeft",
        "WinTop",
        "WinHeight",
        "WinWidth",
        "WinState",
        "Pan_logs_View",
        "Pan_edit_logs_View",
        "Pan_logs_percent",
        "Pan_edit_logs_percent",
        "PathDir_log",
        "color_clan",
        "color_privat",
        "color_group",
        "color_say",
        "color_info",
        "color_system",
        "color_war",
        "color_magic",
        "font_name",
    };
    if (text == "[Form]" || text == "[txt]") {
        return true;
    }
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) {
        return false;
    }
    const QByteArray key = text.first(equals);
    for (const char* owned : keys) {
        if (key.compare(owned, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// A piece of a test file: whole lines, which are either the program's own (rewritten at exit)
// or anything else (kept).
struct Piece {
    QByteArray bytes;
    bool owned = false;
};

Piece own(QByteArray bytes) {
    return {std::move(bytes), true};
}

// What loading must find; anything not named is the default.
struct Expected {
    int left = 5;
    int top = 272;
    QByteArray colorSay = "0";
    QString font = QStringLiteral("Arial");
};

struct Case {
    const char* name;
    std::vector<Piece> pieces;
    Expected expected;
};

QByteArray randomBytes(qsizetype size) {
    std::mt19937 random(4711);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

QByteArray manySections(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += "[s" + QByteArray::number(i) + "]\r\nWinLeft=" + QByteArray::number(i) +
               "\r\nfont_name=f" + QByteArray::number(i) + "\r\n";
    }
    return out;
}

// After the save, the lines that are not the program's must all be there, in their order,
// byte for byte with their line ends (a last line without one may have got one); every other
// line must be one of the program's keys or sections.
void expectForeignLinesKept(const std::vector<Piece>& pieces, const QByteArray& after) {
    std::vector<Line> foreign;
    for (const Piece& piece : pieces) {
        if (!piece.owned) {
            for (Line& line : splitLines(piece.bytes)) {
                foreign.push_back(std::move(line));
            }
        }
    }
    const bool lastHadNoEnd =
        !pieces.empty() && !pieces.back().owned && !foreign.empty() && foreign.back().end.isEmpty();
    std::size_t next = 0;
    int lineNumber = 0;
    for (const Line& line : splitLines(after)) {
        ++lineNumber;
        if (next < foreign.size() && line.text == foreign[next].text &&
            (line.end == foreign[next].end || (next + 1 == foreign.size() && lastHadNoEnd))) {
            ++next;
            continue;
        }
        if (!isOwnedLine(line.text)) {
            ADD_FAILURE() << "line " << lineNumber << " is neither kept nor the program's: "
                          << line.text.left(80).toStdString();
            return;
        }
    }
    EXPECT_EQ(next, foreign.size())
        << "a line that is not the program's was lost or changed: "
        << (next < foreign.size() ? foreign[next].text.left(80).toStdString() : std::string());
}

TEST(HostileConfig, ReadingTakesWhatIsFoundAndSavingKeepsEveryOtherLine) {
    const QByteArray tenMegabytes(10 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"binary bytes", {{randomBytes(256 * 1024)}}, {}},
        {"a 10 MB line among the keys",
         {{"[Form]\r\n"},
          own("WinLeft=40\r\n"),
          {tenMegabytes + "\r\n"},
          {"[txt]\r\n"},
          own("color_say=255\r\n")},
         {.left = 40, .colorSay = "255"}},
        {"a 10 MB value, read up to 2047 characters",
         {{"[txt]\r\n"}, own("font_name=" + QByteArray(10 * 1024 * 1024, 'F') + "\r\n")},
         {.font = QString(2047, u'F')}},
        {"thousands of sections before the program's",
         {{manySections(5000)}, {"[Form]\r\n"}, own("WinLeft=77\r\n")},
         {.left = 77}},
        {"duplicate keys and sections: the first counts",
         {{"[Form]\r\n"},
          own("WinLeft=1\r\n"),
          {"WinLeft=2\r\n"},
          {"[txt]\r\n"},
          own("color_say=3\r\n"),
          {"[Form]\r\nWinTop=4\r\n[txt]\r\ncolor_say=5\r\n"}},
         {.left = 1, .colorSay = "3"}},
        // The key's line with no value: it reads as missing, and the save gives it one.
        {"a key without '='",
         {{"[Form]\r\n"},
          own("WinLeft\r\n"),
          own("WinTop=30\r\n"),
          {"[txt]\r\n"},
          own("color_say\r\n")},
         {.top = 30}},
        {"no line end after the last line, a foreign one",
         {{"[Form]\r\n"}, own("WinLeft=41\r\n"), {"[Other]\r\nkeep=1"}},
         {.left = 41}},
        {"no line end after the last line, a key",
         {{"[Form]\r\n"}, own("WinLeft=42")},
         {.left = 42}},
        {"NUL bytes: a value ends at the first",
         {{"[Form]\r\n"},
          own(QByteArray("WinLeft=4\0"
                         "2\r\n",
                         13)),
          {QByteArray("junk\0WinTop=9\r\n\0\r\n", 18)},
          {"[txt]\r\n"},
          own(QByteArray("color_say=\0"
                         "7\r\n",
                         14))},
         {.left = 4, .colorSay = ""}},
        {"CR alone ends the lines",
         {{"[Form]\r"}, own("WinLeft=12\r"), {"Foreign=1\r\r"}, {"[txt]\r"}, own("color_say=99\r")},
         {.left = 12, .colorSay = "99"}},
        {"LF alone ends the lines, and LF CR",
         {{"[Form]\n"}, own("WinTop=13\n"), {"\n\r"}, {"[txt]\n\r"}, own("font_name=Mono\n")},
         {.top = 13, .font = QStringLiteral("Mono")}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QLatin1String(kConfigFileName));
        QByteArray before;
        for (const Piece& piece : c.pieces) {
            before += piece.bytes;
        }
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(before), before.size());
        }

        ViewerState state;
        state.appDir = dir.path() + QLatin1Char('/');
        ProfileIni ini(path);
        FakeHost host(state);
        loadSettings(state, ini, host);
        EXPECT_EQ(state.winLayout.winState, "wsNormal");
        EXPECT_EQ(host.left, c.expected.left);
        EXPECT_EQ(host.top, c.expected.top);
        EXPECT_EQ(state.winLayout.winHeight, 669);
        EXPECT_EQ(state.winLayout.winWidth, 891);
        EXPECT_EQ(host.percent[0], 14);
        EXPECT_EQ(host.percent[1], 49);
        EXPECT_FALSE(host.collapsed[0] || host.collapsed[1]);
        EXPECT_TRUE(state.logDir.isEmpty());
        EXPECT_EQ(state.color(ColorSlot::Say), c.expected.colorSay);
        EXPECT_EQ(state.color(ColorSlot::Clan), "0");
        EXPECT_EQ(state.messageFontName, c.expected.font);

        // The window moved meanwhile; the save writes every key of the program.
        host.left = 321;
        host.top = 123;
        saveSettings(state, ini, host);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectForeignLinesKept(c.pieces, file.readAll());

        // And reading finds what was written, in the garbage too.
        EXPECT_EQ(ini.readInteger("Form", "WinLeft", 0), 321);
        EXPECT_EQ(ini.readInteger("Form", "WinTop", 0), 123);
        EXPECT_EQ(ini.readString("Form", "WinState", ""), "wsNormal");
        EXPECT_EQ(ini.readString("txt", "color_say", "none"), c.expected.colorSay);
        EXPECT_EQ(ini.readString("txt", "font_name", ""), c.expected.font.toLatin1());
    }
}

}  // namespace
}  // namespace brevolta
