#include "dialogs/font_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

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

    // Chooses the entry below the selected one, as a user does with the Down key.
    void chooseNext() { QTest::keyClick(&box_, Qt::Key_Down); }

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
    box_.selectByName(QStringLiteral("No Such Font Family 42"));
    EXPECT_EQ(box_.currentIndex(), -1);
    EXPECT_TRUE(box_.selectedFontName().isEmpty());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FontComboBoxTest, ChosenFontsGoToTheTopAboveASeparator) {
    const QStringList families = box_.families();
    QSignalSpy changed(&box_, &FontComboBox::changed);

    box_.selectByName(families.at(0));
    chooseNext();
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
    box_.setCurrentIndex(2);  // the first family below the separator
    chooseNext();             // the second family again
    EXPECT_EQ(box_.recentFonts(), QStringList{families.at(1)});
    EXPECT_EQ(box_.count(), families.size() + 2);

    // The latest choice comes first.
    box_.setCurrentIndex(box_.count() - 2);
    chooseNext();  // the last family
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(box_.recentFonts(), (QStringList{families.last(), families.at(1)}));
    EXPECT_EQ(box_.itemText(0), families.last());
    EXPECT_EQ(box_.itemText(1), families.at(1));
    EXPECT_TRUE(isSeparatorAt(box_, 2));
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
