/*
 * Checks that visibleText writes control characters and the Unicode line and paragraph separators
 * as backslash escapes and leaves other text alone, by running a table of inputs.
 */
#include "core/text/visible_text.h"

#include <gtest/gtest.h>

namespace brevolta {
namespace {

TEST(VisibleText, ControlCharactersShowWhichTheyAre) {
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("plain.log"), QStringLiteral("plain.log")},
        {QStringLiteral("Лог клана ёЁ.log"), QStringLiteral("Лог клана ёЁ.log")},
        {QStringLiteral("a\nb\r\n.log"), QStringLiteral("a\\nb\\r\\n.log")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\\there")},
        {QStringLiteral("\a\b\v\f"), QStringLiteral("\\a\\b\\v\\f")},
        {QString(QChar(0)) + QStringLiteral("x\x1b\x1f\x7f"),
         QStringLiteral("\\000x\\033\\037\\177")},
        {QStringLiteral("next\u0085line\u2028sep\u2029para\u009f"),
         QStringLiteral("next\\u0085line\\u2028sep\\u2029para\\u009f")},
        // Blanks, a backslash and the characters after the controls stay as they are.
        {QStringLiteral(" \u00A0\u00A9 a\\b"), QStringLiteral(" \u00A0\u00A9 a\\b")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleText(c.text), c.shown) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace brevolta
