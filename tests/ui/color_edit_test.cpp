/*
 * Exercises the colour edit through clicks and keys, and its drawing through a grabbed image.
 * Colours are plain numbers with red in the low byte, so 255 is red and 16777215 is white; a
 * system colour such as -16777211 is resolved only when drawn. Tests open the drop-down, pick an
 * entry by object name, then compare the selected colour with the count of changed signals. A hook
 * takes the place of the colour dialog, so no modal window ever waits for an answer.
 */
#include "dialogs/color_edit.h"

#include "core/text/color_number.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <set>
#include <vector>

namespace brevolta {
namespace {

class ColorEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stands in for the modal colour dialog: it records the colour the dialog would start from
        // and returns the prepared answer at once.
        edit_.setColorDialogHook([this](const QColor& initial, QWidget*) {
            dialogInitials_.push_back(initial);
            return dialogAnswer_;
        });
        edit_.show();
        ASSERT_TRUE(test_support::activateShown(&edit_));
    }

    // A click on the edit opens its drop-down.
    QWidget* open() {
        test_support::click(&edit_);
        EXPECT_TRUE(edit_.isDroppedDown());
        return edit_.dropDown();
    }

    // Looks inside the drop-down, so the tests call it after opening. Grid cells are named
    // colorCell plus their index in standardColors().
    QAbstractButton* entry(const char* name) {
        auto* button = edit_.dropDown()->findChild<QAbstractButton*>(QLatin1String(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // The names of the marked entries of the open drop-down.
    std::vector<QString> marked() {
        // All marked entries are collected, not just the first, so that comparing with a
        // one-element list also fails when a second entry is marked.
        std::vector<QString> names;
        for (QAbstractButton* button : edit_.dropDown()->findChildren<QAbstractButton*>()) {
            if (button->isChecked()) {
                names.push_back(button->objectName());
            }
        }
        return names;
    }

    // The pixel positions used in the drawing tests match widget coordinates only at a device
    // pixel ratio of 1.
    QImage picture() { return edit_.grab().toImage(); }

    ColorEdit edit_;
    std::vector<QColor> dialogInitials_;
    // Empty stands for a cancelled dialog, which is also what a test gets when it sets no answer.
    std::optional<QColor> dialogAnswer_;
};

TEST_F(ColorEditTest, SettingTheColourRaisesNothing) {
    // The signal is for choices made by the user; values set from code must stay silent, or a
    // handler that sets a colour would trigger itself.
    QSignalSpy changed(&edit_, &ColorEdit::changed);
    edit_.setSelectedColor(255);
    edit_.setDefaultColor(255);
    EXPECT_EQ(edit_.selectedColor(), 255);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColorEditTest, StartsWithWhiteCustomColourAndBothExtraEntries) {
    EXPECT_EQ(edit_.customColor(), 16777215);
    EXPECT_TRUE(edit_.showDefaultColor());
    EXPECT_TRUE(edit_.showCustomColor());
    EXPECT_EQ(edit_.size(), QSize(169, 21));
}

TEST_F(ColorEditTest, GridChoiceSetsTheColourThenRaisesChangedOnce) {
    // -1 lies outside the grid's range of 0 to 16777215, so a handler that never ran cannot pass
    // for one that saw a colour. Reading the edit inside the handler shows that the new colour is
    // stored before the signal goes out.
    std::int32_t seenInHandler = -1;
    QObject::connect(&edit_, &ColorEdit::changed, &edit_,
                     [&] { seenInHandler = edit_.selectedColor(); });
    QSignalSpy changed(&edit_, &ColorEdit::changed);
    open();
    QTest::mouseClick(entry("colorCell9"), Qt::LeftButton);

    const std::int32_t orange = ColorEdit::standardColors()[9].number;
    EXPECT_EQ(edit_.selectedColor(), orange);
    EXPECT_EQ(seenInHandler, orange);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(edit_.isDroppedDown());
}

TEST_F(ColorEditTest, ClosingTheDropDownWithoutAChoiceChangesNothing) {
    edit_.setDefaultColor(255);
    edit_.setSelectedColor(255);
    QSignalSpy changed(&edit_, &ColorEdit::changed);

    // Esc, wherever the focus is inside the drop-down.
    QWidget* dropDown = open();
    test_support::pressKey(Qt::Key_Escape);
    EXPECT_FALSE(edit_.isDroppedDown());

    // A click outside closes the popup the way close() does.
    open();
    dropDown->close();
    EXPECT_FALSE(edit_.isDroppedDown());

    EXPECT_EQ(edit_.selectedColor(), 255);
    EXPECT_EQ(changed.count(), 0);
    // No recorded start colour means that the colour dialog was never asked for.
    EXPECT_TRUE(dialogInitials_.empty());
}

TEST_F(ColorEditTest, DefaultEntryGivesTheDefaultColour) {
    edit_.setDefaultColor(-16777211);
    edit_.setSelectedColor(0);
    QSignalSpy changed(&edit_, &ColorEdit::changed);
    open();
    QTest::mouseClick(entry("defaultButton"), Qt::LeftButton);
    // The system colour's own number is kept, not the RGB value it currently stands for, so it can
    // follow a later palette change.
    EXPECT_EQ(edit_.selectedColor(), -16777211);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ColorEditTest, OpeningMarksTheEntryOfTheCurrentColour) {
    struct Case {
        std::int32_t selected, defaultColor, custom;
        const char* expected;
    };
    // Each row must mark exactly one entry. With 255 selected, a default of 255 marks "Default",
    // while a default of 0 leaves the match to grid cell 16. 0x123456 is matched by the custom
    // swatch. kNoColor is compared like any other value, so it marks "Default" when both are
    // kNoColor.
    const Case cases[] = {
        // Red is in the grid too, but "Default" comes first.
        {255, 255, 16777215, "defaultButton"},
        {255, 0, 16777215, "colorCell16"},
        {0, 255, 16777215, "colorCell0"},
        {0x123456, 0, 0x123456, "customColorCell"},
        {-16777211, -16777211, 16777215, "defaultButton"},
        {kNoColor, kNoColor, 16777215, "defaultButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        edit_.setDefaultColor(c.defaultColor);
        edit_.setSelectedColor(c.selected);
        edit_.setCustomColor(c.custom);
        open();
        EXPECT_EQ(marked(), std::vector<QString>{QLatin1String(c.expected)});
        test_support::pressKey(Qt::Key_Escape);
        // The next row needs a closed drop-down, because the marks are checked for a new opening
        // with new values.
        ASSERT_FALSE(edit_.isDroppedDown());
    }
}

TEST_F(ColorEditTest, MoreColorsAsksFromTheCustomColourAndKeepsTheAnswer) {
    QSignalSpy changed(&edit_, &ColorEdit::changed);
    dialogAnswer_ = QColor(10, 20, 30);
    open();
    QTest::mouseClick(entry("moreColorsButton"), Qt::LeftButton);

    ASSERT_EQ(dialogInitials_.size(), 1u);
    EXPECT_EQ(dialogInitials_[0], QColor(255, 255, 255));
    // With red lowest this is 10 + 20 * 256 + 30 * 65536 = 1971210. The answer becomes both the
    // custom and the selected colour, yet changed is raised only once.
    EXPECT_EQ(edit_.customColor(), rgbColorNumber(10, 20, 30));
    EXPECT_EQ(edit_.selectedColor(), rgbColorNumber(10, 20, 30));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(edit_.isDroppedDown());

    // The next opening starts from the colour chosen last and marks its swatch.
    open();
    EXPECT_EQ(marked(), std::vector<QString>{QStringLiteral("customColorCell")});
    dialogAnswer_ = std::nullopt;
    QTest::mouseClick(entry("moreColorsButton"), Qt::LeftButton);
    ASSERT_EQ(dialogInitials_.size(), 2u);
    EXPECT_EQ(dialogInitials_[1], QColor(10, 20, 30));
    // Cancelled: nothing changes.
    EXPECT_EQ(edit_.customColor(), rgbColorNumber(10, 20, 30));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ColorEditTest, CustomSwatchGivesTheCustomColourWithoutTheDialog) {
    // As a colour number this is red 0x55, green 0xAA and blue 0.
    edit_.setCustomColor(0x00AA55);
    QSignalSpy changed(&edit_, &ColorEdit::changed);
    open();
    QTest::mouseClick(entry("customColorCell"), Qt::LeftButton);
    EXPECT_EQ(edit_.selectedColor(), 0x00AA55);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(dialogInitials_.empty());
}

TEST_F(ColorEditTest, KeyboardOpensMovesAndChooses) {
    edit_.setDefaultColor(0);
    edit_.setSelectedColor(0);
    QSignalSpy changed(&edit_, &ColorEdit::changed);

    QTest::keyClick(&edit_, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit_.isDroppedDown());
    QWidget* dropDown = edit_.dropDown();
    // Selected and default colour are both 0, so the walk starts at "Default", although black is
    // in the grid as well.
    EXPECT_EQ(dropDown->focusWidget(), entry("defaultButton"));
    // The focus moves with each key, so the target is asked for anew every time. The walk through
    // cells 0, 8 and 9 fits rows of eight.
    QTest::keyClick(dropDown->focusWidget(), Qt::Key_Down);   // grid, first row
    QTest::keyClick(dropDown->focusWidget(), Qt::Key_Down);   // second row
    QTest::keyClick(dropDown->focusWidget(), Qt::Key_Right);  // Orange
    EXPECT_EQ(dropDown->focusWidget(), entry("colorCell9"));
    // Moving through the grid only shifts the focus; the colour is taken on Return.
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(dropDown->focusWidget(), Qt::Key_Return);

    EXPECT_EQ(edit_.selectedColor(), ColorEdit::standardColors()[9].number);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(edit_.isDroppedDown());

    QTest::keyClick(&edit_, Qt::Key_F4);
    EXPECT_TRUE(edit_.isDroppedDown());
}

TEST_F(ColorEditTest, MouseOnTheEditOpensTheDropDown) {
    // Near the right end of the 169 pixel wide edit, on the drop button's side.
    QTest::mouseClick(&edit_, Qt::LeftButton, {}, QPoint(160, 10));
    EXPECT_TRUE(edit_.isDroppedDown());
}

TEST_F(ColorEditTest, GridHoldsFortyNamedPlainRgbColoursFromBlackToWhite) {
    const auto colors = ColorEdit::standardColors();
    ASSERT_EQ(colors.size(), 40u);
    EXPECT_EQ(colors.front().number, 0);
    EXPECT_EQ(colors.back().number, 16777215);
    // A set drops duplicates, so 40 members at the end prove that no two cells share a colour.
    std::set<std::int32_t> distinct;
    open();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // This range leaves out the negative numbers of system colours: grid colours are fixed RGB
        // values.
        EXPECT_GE(colors[i].number, 0);
        EXPECT_LE(colors[i].number, 16777215);
        distinct.insert(colors[i].number);
        // Kept in a variable so that the pointer from constData() stays valid during the lookup.
        const QByteArray name = "colorCell" + QByteArray::number(static_cast<int>(i));
        EXPECT_EQ(entry(name.constData())->toolTip(), QString::fromLatin1(colors[i].name));
    }
    EXPECT_EQ(distinct.size(), 40u);
}

// The swatch sits inside the frame, left of the drop button.
constexpr QPoint kSwatchCentre(70, 10);

TEST_F(ColorEditTest, SwatchShowsTheColourAndFrameIsDrawn) {
    edit_.setSelectedColor(255);
    const QImage image = picture();
    EXPECT_EQ(image.pixelColor(kSwatchCentre), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(127, 157, 185));
}

TEST_F(ColorEditTest, NoColourIsDrawnHatched) {
    edit_.setSelectedColor(kNoColor);
    const QImage image = picture();
    // One row of pixels across the swatch is enough: a plain fill would give a single colour,
    // while the hatching must show both black and white.
    std::set<QRgb> seen;
    for (int x = 20; x < 120; ++x) {
        seen.insert(image.pixel(x, 10));
    }
    EXPECT_TRUE(seen.count(qRgb(0, 0, 0)) && seen.count(qRgb(255, 255, 255)));
}

TEST_F(ColorEditTest, SystemColourIsDrawnInItsCurrentValue) {
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(250, 240, 200));
    QApplication::setPalette(palette);
    edit_.setSelectedColor(-16777211);
    const QColor shown = picture().pixelColor(kSwatchCentre);
    // The palette belongs to the whole application, so it is put back for later tests, but only
    // after the picture has been taken with the changed one.
    QApplication::setPalette(saved);
    EXPECT_EQ(shown, QColor(250, 240, 200));
}

}  // namespace
}  // namespace brevolta
