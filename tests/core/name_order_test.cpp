/*
 * Checks the keys readingOrderKey makes for file names, which are compared in place of the names
 * themselves. One test shuffles a fixed list and expects a sort by key to restore it, covering
 * punctuation, numbers and several scripts. The other expects one and the same key for names that
 * differ only in ways the order ignores.
 */
#include "core/logview/name_order.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>

namespace brevolta {
namespace {

// Names as a file manager shows them, none alike but for case.
const QStringList kInOrder = {
    QStringLiteral(" lead.log"),
    QStringLiteral("_under.log"),
    QStringLiteral("-dash.log"),
    QStringLiteral("(1).log"),
    QStringLiteral("[2].log"),
    QStringLiteral("1.log"),
    QStringLiteral("2.log"),
    QStringLiteral("007.log"),
    QStringLiteral("10.log"),
    QStringLiteral("ежик.log"),
    QStringLiteral("Ёлка.log"),
    QStringLiteral("иней.log"),
    QStringLiteral("йод.log"),
    QStringLiteral("клан 2026-01-10.log"),
    QStringLiteral("Клан 2026-02-01.log"),
    QStringLiteral("клан 2026-12-09.log"),
    QStringLiteral("клан2026.log"),
    QStringLiteral("Яблоко.log"),
    QStringLiteral("a b.log"),
    QStringLiteral("a_b.log"),
    QStringLiteral("a-b.log"),
    QStringLiteral("a.b.log"),
    QStringLiteral("a.log"),
    QStringLiteral("ab.log"),
    QStringLiteral("B.log"),
    QStringLiteral("c 9.log"),
    QStringLiteral("c 10.log"),
    QStringLiteral("C 11.log"),
    QStringLiteral("c 100.log"),
    QStringLiteral("café.log"),
    QStringLiteral("cafe2.log"),
    QStringLiteral("chat 2026-03-02.log"),
    QStringLiteral("chat 2026-03-10.log"),
    QStringLiteral("№ 5.log"),
    QStringLiteral("zeta.log"),
    QStringLiteral("α.log"),
};

TEST(NameOrder, KeysPutNamesInTheOrderOfAFileManager) {
    QStringList names = kInOrder;
    std::mt19937 random(7);
    for (int run = 0; run < 5; ++run) {
        std::shuffle(names.begin(), names.end(), random);
        // std::sort leaves elements with equal keys in no set order, so a name added to the list
        // needs a key of its own, or two names could come back swapped.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return readingOrderKey(a) < readingOrderKey(b);
        });
        EXPECT_EQ(names.join(u'|').toStdString(), kInOrder.join(u'|').toStdString());
    }
}

TEST(NameOrder, CaseAndIgnorableCharactersDoNotCount) {
    const struct {
        QString a;
        QString b;
    } alike[] = {
        {QStringLiteral("Chat.LOG"), QStringLiteral("chat.log")},
        {QStringLiteral("ЁЖ.log"), QStringLiteral("ёж.log")},
        {QStringLiteral("soft\u00ADhyphen.log"), QStringLiteral("softhyphen.log")},
        {QStringLiteral("a01.log"), QStringLiteral("a1.log")},
    };
    // The whole keys must match, so a key may hold nothing that tells such names apart. Digits
    // count by value: a01 and a1 share a key, as 007 stands between 2 and 10 above.
    for (const auto& c : alike) {
        EXPECT_EQ(readingOrderKey(c.a), readingOrderKey(c.b)) << c.a.toStdString();
    }
}

}  // namespace
}  // namespace brevolta
