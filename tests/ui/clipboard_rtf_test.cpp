// The clipboard's RTF as other programs read it: pandoc, a real RTF reader, must give the
// same text as the clipboard's plain text.
#include "main_window_fixture.h"

#include "core/logview/rich_document.h"
#include "support/pandoc.h"
#include "support/test_bytes.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace brevolta::testing {
namespace {

using test_support::comparableLines;
using test_support::cp;
using test_support::isSevenBit;
using test_support::pandocPlainText;

class ClipboardRtfTest : public MainWindowTest {};

// Chosen in the tree with the mouse, selected and copied with the keys in the focused view.
TEST_F(ClipboardRtfTest, PandocReadsTheCopiedLinesAsTheirPlainText) {
    writeBytes(logPath(QStringLiteral("chat.log")),
               cp("<clan> [Вася] Привет, {мир}! Путь: C:\\Games\\Logs\\\r\n"
                  "12:30 <say> Latin text, кириллица: \\par {\\b} }{\r\n"
                  "<system> Соединение установлено. Ёлка, №5, €10\r\n"
                  "plain \\'e0 \\u1040? line\r\n"));
    startWithLogDir();
    clickFile(QStringLiteral("chat.log"));
    ASSERT_EQ(state.selectedFileName, QStringLiteral("chat.log"));
    ASSERT_EQ(QApplication::focusWidget(), view());

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = clipboard->mimeData();
    ASSERT_NE(mime, nullptr);
    const QString plain = mime->text();
    ASSERT_TRUE(plain.contains(QStringLiteral("Привет, {мир}! Путь: C:\\Games\\Logs\\")))
        << plain.toStdString();
    const QByteArray rtf = mime->data(QStringLiteral("text/rtf"));
    ASSERT_FALSE(rtf.isEmpty());
    EXPECT_TRUE(isSevenBit(rtf)) << rtf.constData();

    QString read;
    ASSERT_TRUE(pandocPlainText(rtf, read));
    EXPECT_EQ(comparableLines(read), comparableLines(plain)) << rtf.constData();
}

// Every character the view can hold, and characters from elsewhere whose UTF-16 units are
// above 32767 (written as negative numbers).
TEST(ClipboardRtfForms, PandocReadsEveryCharacterOfTheCodePage) {
    QByteArray bytes;
    for (int b = 0x21; b < 0x100; ++b) {
        bytes.append(static_cast<char>(b));
    }
    QString text = fromCp1251(bytes) + QStringLiteral(" \u4E2D\uFF01\uFFFD\uE000 é");
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\r\n\\uc1\\pard ";
    appendRtfUnicode(rtf, text);
    rtf += "\\par\r\n}\r\n";

    QString read;
    ASSERT_TRUE(pandocPlainText(rtf, read));
    EXPECT_EQ(comparableLines(read), comparableLines(text)) << rtf.constData();
}

}  // namespace
}  // namespace brevolta::testing
