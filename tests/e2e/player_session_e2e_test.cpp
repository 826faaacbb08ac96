// A player's session with the real executable under a window manager: config.ini names a
// folder of logs in code page 1251; the player clicks a file in the tree, types a text into
// the custom filter and presses Enter once, steps through the view with the arrow keys and
// hides the window with Esc, brings it back as a taskbar does, and reads what the view shows
// through select-all and copy from the X clipboard.
#include "e2e/e2e_support.h"

#include "core/base/cp1251.h"

#include <QPoint>

#include <ostream>
#include <vector>

// Failure messages show texts as text (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace brevolta::e2e {
namespace {

// Where the controls are in the default layout (an 891 × 669 client area, the file column at
// 14 %, the filter group above the tree at 49 %) with the fonts install-deps.sh provides, in
// the window's own coordinates. Every click is checked by what the view shows next, so a
// layout that moved them fails here rather than passing unseen.
constexpr QPoint kSecondFileRow{60, 364};
constexpr QPoint kFilterGroupCaption{63, 60};
constexpr QPoint kCustomItem{63, 235};  // with the filter group open
constexpr QPoint kViewText{400, 300};

const QString kNothingCopied = QStringLiteral("(nothing copied)");

bool click(Window window, QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                    QString::number(window), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Gives each letter of `text` beyond ASCII a key of its own, as a Russian layout
// does. Done before the program starts: xdotool can then type the letters without changing
// the keyboard mapping under the running program, which makes Qt set up its input devices
// again and lose the mouse clicks that come meanwhile.
bool giveLettersKeys(const QString& text) {
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        return false;
    }
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(x, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map =
        XGetKeyboardMapping(x, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    auto unused = [&](int code) {
        for (int i = 0; i < perCode; ++i) {
            if (map[(code - minCode) * perCode + i] != NoSymbol) {
                return false;
            }
        }
        return true;
    };
    bool done = true;
    int code = maxCode;
    QList<char32_t> given;
    for (const char32_t letter : text.toUcs4()) {
        if (letter < 0x80 || given.contains(letter)) {
            continue;
        }
        while (code >= minCode && !unused(code)) {
            --code;
        }
        if (code < minCode) {
            done = false;
            break;
        }
        // Unicode keysyms: the code point above 0x1000000, on every level of the key.
        std::vector<KeySym> syms(static_cast<std::size_t>(perCode), 0x1000000 + letter);
        XChangeKeyboardMapping(x, code, perCode, syms.data(), 1);
        given.push_back(letter);
        --code;
    }
    XFree(map);
    XSync(x, False);
    XCloseDisplay(x);
    return done;
}

// Typed on the keyboard into the active window, one character after the other.
bool typeText(Window window, const QString& text) {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                    QString::number(window), QStringLiteral("type"), QStringLiteral("--delay"),
                    QStringLiteral("60"), text});
}

QString clipboardText() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// xclip keeps the clipboard in the background until another program takes it.
bool setClipboardText(const QString& text) {
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!xclip.waitForStarted(10000)) {
        return false;
    }
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    return xclip.waitForFinished(10000) && xclip.exitCode() == 0 &&
           waitFor([&] { return clipboardText() == text; }, 10000);
}

// The view's whole text as the player gets it: Ctrl+A and Ctrl+C where the focus is, then the
// X clipboard, one line per paragraph, the empty lines at the end left out.
QStringList copyView(Display& display, Window window) {
    EXPECT_TRUE(setClipboardText(kNothingCopied));
    EXPECT_TRUE(display.pressKey(window, QStringLiteral("ctrl+a")));
    EXPECT_TRUE(display.pressKey(window, QStringLiteral("ctrl+c")));
    QString text;
    EXPECT_TRUE(waitFor(
        [&] {
            text = clipboardText();
            return !text.isEmpty() && text != kNothingCopied;
        },
        10000))
        << "nothing was copied";
    QStringList lines = text.remove(u'\r').split(u'\n');
    while (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// What the view shows below its heading, which names the file.
QStringList shownLines(const QStringList& view, const QString& fileName) {
    if (view.size() < 2 || !view.constFirst().contains(fileName)) {
        ADD_FAILURE() << "the view does not name " << fileName.toStdString() << ": "
                      << view.join(u'|').toStdString();
        return {};
    }
    return view.mid(2);
}

void writeCp1251(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(toCp1251(text));
}

TEST(PlayerSession, ChooseFilterHideRestoreAndReadTheView) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = folder.path(QStringLiteral("logs")) + u'/';
    ASSERT_TRUE(QDir().mkpath(logs));
    writeCp1251(logs + QStringLiteral("alpha.log"),
                QStringLiteral("<say> Доброе утро\r\n<clan> Привет клану\r\n"));
    writeCp1251(logs + QStringLiteral("beta.log"),
                QStringLiteral("<clan> Привет из беты\r\n<war> Атака на замок\r\n"
                               "<say> Всем привет\r\n<clan> Сбор у ворот\r\n"));
    writeCp1251(folder.path(QStringLiteral("config.ini")),
                QStringLiteral("[Form]\r\nPathDir_log=") + logs + QStringLiteral("\r\n"));

    const QString word = QStringLiteral("Привет");
    ASSERT_TRUE(giveLettersKeys(word));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));

    // The second file of the tree, clicked: the view shows it whole, tags left out.
    ASSERT_TRUE(click(*window, kSecondFileRow));
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("beta.log")),
              (QStringList{QStringLiteral("Привет из беты"), QStringLiteral("Атака на замок"),
                           QStringLiteral("Всем привет"), QStringLiteral("Сбор у ворот")}));

    // "Фильтры" → "Custom", a word typed, one Enter: only its lines, in its letter case.
    ASSERT_TRUE(click(*window, kFilterGroupCaption));
    ASSERT_TRUE(click(*window, kCustomItem));
    ASSERT_TRUE(typeText(*window, word));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Return")));
    ASSERT_TRUE(click(*window, kViewText));
    const QStringList filtered = {QStringLiteral("Привет из беты")};
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("beta.log")), filtered);

    // Esc after the arrow keys: the window leaves the screen.
    for (const char* key : {"Down", "Down", "Right", "Up", "Escape"}) {
        ASSERT_TRUE(display.pressKey(*window, QLatin1String(key)));
    }
    EXPECT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
        << "Esc did not hide the window";

    // Back as a taskbar brings it, still showing the filtered file.
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000))
        << "the window did not come back";
    EXPECT_EQ(shownLines(copyView(display, *window), QStringLiteral("beta.log")), filtered);

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList config = fileLines(folder.path(QStringLiteral("config.ini")));
    EXPECT_TRUE(config.contains(QStringLiteral("WinState=wsNormal")))
        << config.join(u'|').toStdString();
    EXPECT_TRUE(config.contains(QStringLiteral("PathDir_log=") + logs))
        << config.join(u'|').toStdString();
}

// The find bar: Ctrl+F, a word typed in lower case, Enter twice, Esc in the bar (which closes
// the bar and leaves the window), then Ctrl+C in the view copies the current match as the log
// writes it; Esc there hides the window as ever.
TEST(PlayerSession, FindAWordCopyTheMatchAndEscOnlyClosesTheBar) {
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    ProgramFolder folder;
    const QString logs = folder.path(QStringLiteral("logs")) + u'/';
    ASSERT_TRUE(QDir().mkpath(logs));
    writeCp1251(logs + QStringLiteral("alpha.log"), QStringLiteral("<say> Доброе утро\r\n"));
    writeCp1251(logs + QStringLiteral("beta.log"),
                QStringLiteral("<clan> Привет из беты\r\n<war> Атака на замок\r\n"
                               "<say> Всем привет\r\n<info> ПРИВЕТ от сервера\r\n"));
    writeCp1251(folder.path(QStringLiteral("config.ini")),
                QStringLiteral("[Form]\r\nPathDir_log=") + logs + QStringLiteral("\r\n"));

    const QString word = QStringLiteral("привет");
    ASSERT_TRUE(giveLettersKeys(word));

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(click(*window, kSecondFileRow));

    // The first match from the top, then the next two: the third is the capital one.
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("ctrl+f")));
    ASSERT_TRUE(typeText(*window, word));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Return")));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Return")));
    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));

    // Ctrl+C to whatever has the focus now, the window not activated again: only a window
    // that stayed on screen with the focus in its view copies anything.
    ASSERT_TRUE(setClipboardText(kNothingCopied));
    ASSERT_TRUE(xdotool(
        {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+c")}));
    QString copied;
    EXPECT_TRUE(waitFor(
        [&] {
            copied = clipboardText();
            return copied != kNothingCopied && !copied.isEmpty();
        },
        10000))
        << "nothing was copied";
    EXPECT_EQ(copied, QStringLiteral("ПРИВЕТ"));
    EXPECT_TRUE(display.isViewable(*window));
    EXPECT_EQ(display.wmState(*window), NormalState);

    ASSERT_TRUE(display.pressKey(*window, QStringLiteral("Escape")));
    EXPECT_TRUE(waitFor([&] { return !display.isViewable(*window); }, 10000))
        << "Esc in the view did not hide the window";

    ASSERT_TRUE(display.activate(*window));
    ASSERT_TRUE(waitFor([&] { return display.isViewable(*window); }, 10000));
    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
}

}  // namespace
}  // namespace brevolta::e2e
