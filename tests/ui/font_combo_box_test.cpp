#include "dialogs/font_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace brevolta {
namespace {

bool isSeparatorAt(const QComboBox& box, int row) {
    return box.itemData(row, Qt::AccessibleDescriptionRole).toString() ==
           QLatin1String("separator");
}

class FontComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(box_.families().size(), 2) << "the machine needs two font families";
        box_.show();
    }

    // Opens the drop-down with F4, moves `steps` entries down in it and closes it on that
    // entry with Enter, as a user chooses a font.
    void chooseInDropDown(int steps) {
        box_.setFocus();
        QTest::keyClick(&box_, Qt::Key_F4);
        ASSERT_TRUE(box_.view()->isVisible());
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(box_.view(), Qt::Key_Down);
        }
        QTest::keyClick(box_.view(), Qt::Key_Return);
        ASSERT_FALSE(box_.view()->isVisible());
    }

    // One notch of a mouse wheel over the closed list; negative turns it towards the user.
    void turnWheel(int notches) {
        const QPointF at(box_.width() / 2.0, box_.height() / 2.0);
        QWheelEvent wheel(at, box_.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box_, &wheel);
    }

    FontComboBox box_;
};

TEST_F(FontComboBoxTest, ListsEveryInstalledFamilySortedWithoutRegardToCase) {
    QStringList expected;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family)) {
            expected.push_back(family);
        }
    }
    QStringList listed;
    for (int i = 0; i < box_.count(); ++i) {
        listed.push_back(box_.itemText(i));
    }
    EXPECT_TRUE(
        std::is_sorted(listed.begin(), listed.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }));
    expected.sort();
    listed.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(box_.currentIndex(), -1);
    EXPECT_TRUE(box_.selectedFontName().isEmpty());
}

TEST_F(FontComboBoxTest, SelectingByNameIgnoresCaseAndRaisesNothing) {
    QSignalSpy changed(&box_, &FontComboBox::changed);
    const QString family = box_.families().at(1);
    for (const QString& name : {family, family.toLower(), family.toUpper()}) {
        SCOPED_TRACE(name.toStdString());
        box_.selectByName(QString());
        box_.selectByName(name);
        EXPECT_EQ(box_.selectedFontName(), family);
    }
    EXPECT_FALSE(box_.selectionStandsIn());
    // A family the list lacks: the face the system draws it with stands in for it.
    box_.selectByName(QStringLiteral("No Such Font Family 42"));
    EXPECT_EQ(box_.selectedFontName(),
              QFontInfo(QFont(QStringLiteral("No Such Font Family 42"))).family());
    EXPECT_TRUE(box_.selectionStandsIn());
    box_.selectByName(QString());
    EXPECT_EQ(box_.currentIndex(), -1);
    EXPECT_FALSE(box_.selectionStandsIn());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FontComboBoxTest, FontsChosenInTheDropDownGoToTheTopAboveASeparator) {
    const QStringList families = box_.families();
    ASSERT_GE(families.size(), 4);
    QSignalSpy changed(&box_, &FontComboBox::changed);

    box_.selectByName(families.at(0));
    chooseInDropDown(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(box_.selectedFontName(), families.at(1));
    EXPECT_EQ(box_.recentFonts(), QStringList{families.at(1)});
    EXPECT_EQ(box_.itemText(0), families.at(1));
    EXPECT_TRUE(isSeparatorAt(box_, 1));
    EXPECT_EQ(box_.count(), families.size() + 2);

    // Selecting by name now finds the entry at the top first.
    box_.selectByName(families.at(1).toUpper());
    EXPECT_EQ(box_.currentIndex(), 0);
    // The separator is no entry, not even for an empty name.
    box_.selectByName(QString());
    EXPECT_EQ(box_.currentIndex(), -1);

    // Choosing a font already on top keeps it there once.
    box_.selectByName(families.at(0));  // the first family below the separator
    chooseInDropDown(1);                // the second family again
    EXPECT_EQ(box_.recentFonts(), QStringList{families.at(1)});
    EXPECT_EQ(box_.count(), families.size() + 2);

    // The latest choice comes first.
    box_.selectByName(families.at(families.size() - 2));
    chooseInDropDown(1);  // the last family
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(box_.recentFonts(), (QStringList{families.last(), families.at(1)}));
    EXPECT_EQ(box_.itemText(0), families.last());
    EXPECT_EQ(box_.itemText(1), families.at(1));
    EXPECT_TRUE(isSeparatorAt(box_, 2));

    // A drop-down closed with Esc chooses nothing.
    box_.setFocus();
    QTest::keyClick(&box_, Qt::Key_F4);
    QTest::keyClick(box_.view(), Qt::Key_Down);
    QTest::keyClick(box_.view(), Qt::Key_Escape);
    EXPECT_FALSE(box_.view()->isVisible());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(box_.selectedFontName(), families.last());
    EXPECT_EQ(box_.recentFonts(), (QStringList{families.last(), families.at(1)}));
}

TEST_F(FontComboBoxTest, ArrowsAndTheWheelStepThroughTheWholeListChoosingNothing) {
    struct Way {
        const char* name;
        std::function<void()> down;
        std::function<void()> up;
    };
    const Way ways[] = {
        {"arrow keys", [this] { QTest::keyClick(&box_, Qt::Key_Down); },
         [this] { QTest::keyClick(&box_, Qt::Key_Up); }},
        {"mouse wheel", [this] { turnWheel(-1); }, [this] { turnWheel(1); }},
    };
    const QStringList families = box_.families();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        box_.setFocus();
        box_.selectByName(families.first());
        QSignalSpy changed(&box_, &FontComboBox::changed);
        for (qsizetype i = 1; i < families.size(); ++i) {
            way.down();
            ASSERT_EQ(box_.selectedFontName(), families.at(i)) << i;
        }
        way.down();  // the end of the list
        EXPECT_EQ(box_.selectedFontName(), families.last());
        for (qsizetype i = families.size() - 2; i >= 0; --i) {
            way.up();
            ASSERT_EQ(box_.selectedFontName(), families.at(i)) << i;
        }
        // Each step raised changed once, so the labels can preview the font stepped onto.
        EXPECT_EQ(changed.count(), 2 * (families.size() - 1));
        EXPECT_TRUE(box_.recentFonts().isEmpty());
        EXPECT_EQ(box_.count(), families.size());
    }

    // Taking the selection makes it recent, as a choice in the drop-down does.
    QSignalSpy changed(&box_, &FontComboBox::changed);
    box_.selectByName(families.at(1));
    box_.addSelectedToRecent();
    EXPECT_EQ(box_.recentFonts(), QStringList{families.at(1)});
    EXPECT_EQ(box_.currentIndex(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FontComboBoxTest, DropDownShowsFourteenEntriesOfSixteenPixels) {
    if (box_.count() <= 14) {
        GTEST_SKIP() << "the machine has too few font families";
    }
    box_.setCurrentIndex(0);
    box_.showPopup();
    QAbstractItemView* list = box_.view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).height(), 16);
    const int bottom = list->viewport()->height() - 1;
    EXPECT_EQ(list->indexAt(QPoint(4, bottom)).row(), 13);
    box_.hidePopup();
}

}  // namespace
}  // namespace brevolta
