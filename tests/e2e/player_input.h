#pragma once

// What a player does with the keyboard and the mouse on the test's display, and what the
// player reads back: clicks, typing, and the view's text through select-all, copy and the X
// clipboard.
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

// Where the controls are in the default layout (an 891 × 669 client area, the file column at
// 14 %, the filter group above the tree at 49 %) with the fonts install-deps.sh provides, in
// the window's own coordinates. Every click is checked by what the view shows next, so a
// layout that moved them fails here rather than passing unseen.
inline constexpr QPoint kSecondFileRow{60, 364};
inline constexpr QPoint kFilterGroupCaption{63, 60};
inline constexpr QPoint kCustomItem{63, 235};       // with the filter group open
inline constexpr QPoint kFileGroupCaption{63, 90};  // with the filter group closed
inline constexpr QPoint kFollowItem{63, 152};  // with the file group open, the filter group closed
inline constexpr QPoint kViewText{400, 300};

inline const QString kNothingCopied = QStringLiteral("(nothing copied)");

inline bool click(Window window, QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                    QString::number(window), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Gives each letter of `text` beyond ASCII a key of its own, as a Russian layout
// does. Done before the program starts: xdotool can then type the letters without changing
// the keyboard mapping under the running program, which makes Qt set up its input devices
// again and lose the mouse clicks that come meanwhile.
inline bool giveLettersKeys(const QString& text) {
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
inline bool typeText(Window window, const QString& text) {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                    QString::number(window), QStringLiteral("type"), QStringLiteral("--delay"),
                    QStringLiteral("60"), text});
}

// The X clipboard in one of the forms its owner offers ("UTF8_STRING", "text/rtf"), as
// another program pastes it; empty when it is not offered.
inline QByteArray clipboardBytes(const QString& target) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), target});
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0) {
        return {};
    }
    return xclip.readAllStandardOutput();
}

inline QString clipboardText() {
    return QString::fromUtf8(clipboardBytes(QStringLiteral("UTF8_STRING")));
}

// xclip keeps the clipboard in the background until another program takes it.
inline bool setClipboardText(const QString& text) {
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

// Waits until a copy has put something other than kNothingCopied (which the test puts on the
// X clipboard before the keys) there; text is what the clipboard held last.
inline bool waitForCopied(QString& text) {
    return waitFor(
        [&] {
            text = clipboardText();
            return !text.isEmpty() && text != kNothingCopied;
        },
        10000);
}

// The view's whole text as the player gets it: Ctrl+A and Ctrl+C where the focus is, then the
// X clipboard, one line per paragraph, the empty lines at the end left out.
inline QStringList copyView(Display& display, Window window) {
    EXPECT_TRUE(setClipboardText(kNothingCopied));
    EXPECT_TRUE(display.pressKey(window, QStringLiteral("ctrl+a")));
    EXPECT_TRUE(display.pressKey(window, QStringLiteral("ctrl+c")));
    QString text;
    EXPECT_TRUE(waitForCopied(text)) << "nothing was copied";
    QStringList lines = text.remove(u'\r').split(u'\n');
    while (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// What the view shows below its heading, which names the file.
inline QStringList shownLines(const QStringList& view, const QString& fileName) {
    if (view.size() < 2 || !view.constFirst().contains(fileName)) {
        ADD_FAILURE() << "the view does not name " << fileName.toStdString() << ": "
                      << view.join(u'|').toStdString();
        return {};
    }
    return view.mid(2);
}

inline void writeCp1251(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(toCp1251(text));
}

// A logs folder in the program folder, which config.ini names as the one to read; its path
// with a slash at the end, or an empty text (and a failure) where it could not be made.
inline QString makeLogsFolder(const ProgramFolder& folder) {
    const QString logs = folder.path(QStringLiteral("logs")) + u'/';
    if (!QDir().mkpath(logs)) {
        ADD_FAILURE() << "cannot make " << logs.toStdString();
        return {};
    }
    writeCp1251(folder.path(QStringLiteral("config.ini")),
                QStringLiteral("[Form]\r\nPathDir_log=") + logs + QStringLiteral("\r\n"));
    return logs;
}

}  // namespace brevolta::e2e
