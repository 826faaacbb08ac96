/*
 * Drives a SettingsDialog through simulated clicks, keys and wheel turns and checks what it shows,
 * what it writes to ViewerState and what it asks of its host. The fixture owns the state, a host
 * that records its calls, and one dialog that a test may open several times. Opening copies the
 * state into the widgets, edits stay in the widgets, and only the save button carries them back,
 * after which the host gets the font name and then a refresh. Tests set the state first, open,
 * act, then compare state, recorded calls and visibility.
 */
#include "dialogs/settings_dialog.h"

#include "core/app/viewer_state.h"
#include "core/base/app_error.h"
#include "core/text/color_number.h"
#include "dialogs/color_edit.h"
#include "dialogs/font_combo_box.h"
#include "platform/error_boundary.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <vector>

namespace brevolta {
namespace {

using test_support::click;
using test_support::pressKey;
using test_support::tabTo;

// The position in this list is the row number used throughout, and it must match the order of
// state_.colors: row 0 is clan, row 3 say, row 4 info, row 6 war.
const char* const kEditNames[] = {"clEdit_clan", "clEdit_privat", "clEdit_group", "clEdit_say",
                                  "clEdit_info", "clEdit_system", "clEdit_war",   "clEdit_magic"};
// Same order as kEditNames, since label(row) and edit(row) are compared as a pair.
const char* const kLabelNames[] = {"lbl_clan", "lbl_privat", "lbl_group", "lbl_say",
                                   "lbl_info", "lbl_system", "lbl_war",   "lbl_magic"};
// Adds lbl_font, which has no colour row but follows the chosen font like the eight others. Used
// by name, so its order carries no meaning.
const char* const kAllLabels[] = {"lbl_font", "lbl_clan",   "lbl_privat", "lbl_group", "lbl_say",
                                  "lbl_info", "lbl_system", "lbl_war",    "lbl_magic"};

// Stands in for the program behind the dialog and keeps one text per call, so a single comparison
// checks both the arguments and the order.
class RecordingHost : public SettingsHost {
public:
    void setMessageViewFontName(const QString& name) override {
        calls.push_back(QStringLiteral("font:") + name);
    }
    void RefreshView(std::uint8_t flag) override {
        // The flag is written as a number, so a refresh with flag 1 is recorded as "refresh:1".
        calls.push_back(QStringLiteral("refresh:%1").arg(flag));
        // Sampled before onRefresh runs, so the answer is still recorded when onRefresh throws.
        shownDuringRefresh = dialog && dialog->isVisible();
        if (onRefresh) {
            onRefresh();
        }
    }

    std::vector<QString> calls;
    // Not owned. It stays null until SetUp has built the dialog, because the dialog's constructor
    // needs the host first; hence the null check in RefreshView.
    QWidget* dialog = nullptr;
    bool shownDuringRefresh = false;
    // Empty unless a test wants the refresh to do something, such as throw.
    std::function<void()> onRefresh;
};

// Gives every test a fresh state, host and dialog. Rows are addressed by number and widgets by
// object name, so renaming a widget in the dialog means changing the name tables here too.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A plain "0" in every slot opens as black, so a test only has to set the slots it is
        // about.
        for (QByteArray& text : state_.colors) {
            text = "0";
        }
        state_.messageFontName = QStringLiteral("Arial");
        dialog_ = std::make_unique<SettingsDialog>(state_, host_);
        host_.dialog = dialog_.get();
    }

    // A handler set by a test may capture that test's locals by reference, so it must not stay
    // installed once the test has returned.
    void TearDown() override { setErrorBoxHandler({}); }

    // Opens the dialog as the program does, active as on a desktop.
    void open() {
        // Filling comes before showing, and it happens at every opening, which is how edits left
        // over from an earlier opening are replaced. The assertion below ends only this helper
        // when it fails; the calling test carries on.
        dialog_->fillFromState();
        dialog_->show();
        ASSERT_TRUE(test_support::activateShown(dialog_.get()));
    }

    template <typename T>
    T* child(const char* name) {
        auto* widget = dialog_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    ColorEdit* edit(int row) { return child<ColorEdit>(kEditNames[row]); }
    QLabel* label(int row) { return child<QLabel>(kLabelNames[row]); }
    // Reads the colour from the label's palette, which is where the dialog puts a row's colour as
    // its preview.
    QColor labelColor(int row) { return label(row)->palette().color(QPalette::WindowText); }
    FontComboBox* fontList() { return child<FontComboBox>("clEdit_font"); }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }

    // Picks a grid colour in a row's drop-down, as the player does.
    void chooseGridColour(int row, int cell) { test_support::chooseGridColour(edit(row), cell); }

    // A click on a row's colour edit, which opens its drop-down.
    void dropDown(int row) {
        click(edit(row));
        ASSERT_TRUE(edit(row)->isDroppedDown());
    }

    // A family this machine has, preferring the one the defaults name.
    QString someFamily() {
        // Without Arial the middle entry is taken, for example index 2 of 5, so that a step down
        // in the list normally has somewhere to go. value() gives an empty name for an empty list,
        // where at() would not be allowed.
        const QStringList families = fontList()->families();
        for (const QString& family : families) {
            if (family == QLatin1String("Arial")) {
                return family;
            }
        }
        return families.value(families.size() / 2);
    }

    ViewerState state_;
    RecordingHost host_;
    // Declared last and so destroyed first: the dialog was built with state_ and host_, which
    // therefore outlive it.
    std::unique_ptr<SettingsDialog> dialog_;
};

TEST_F(SettingsDialogTest, FirstStartShowsBlackAndSavesTheDefaults) {
    open();
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(edit(row)->selectedColor(), 0);
        EXPECT_EQ(edit(row)->defaultColor(), 0);
        EXPECT_EQ(labelColor(row), QColor(0, 0, 0));
    }
    // The font label has a fixed dark blue of its own and takes no part in the colour rows.
    EXPECT_EQ(child<QLabel>("lbl_font")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    for (const char* name : kAllLabels) {
        EXPECT_EQ(child<QLabel>(name)->font().family(), QStringLiteral("Arial")) << name;
    }

    click(button("btn_save"));

    for (const QByteArray& text : state_.colors) {
        EXPECT_EQ(text, "0");
    }
    // Where the machine has no Arial, the list shows its stand-in and the name stays.
    EXPECT_EQ(state_.messageFontName, QStringLiteral("Arial"));
    // The host must learn the font name before it is told to refresh.
    EXPECT_EQ(host_.calls,
              (std::vector<QString>{QStringLiteral("font:Arial"), QStringLiteral("refresh:1")}));
    // The refresh runs while the dialog is still on screen, so closing is the last step of saving.
    EXPECT_TRUE(host_.shownDuringRefresh);
    EXPECT_FALSE(dialog_->isVisible());
    // Saving also ends with Rejected, so a caller cannot tell a save from a cancel by the result;
    // the host's calls are the sign of a save.
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

TEST_F(SettingsDialogTest, EachRowReadsAndWritesItsOwnCategory) {
    // Eight different values, so two rows wired to each other's category would show up. The
    // number's lowest byte is red: row 3 holds "4" and shows QColor(4, 0, 0).
    for (int row = 0; row < 8; ++row) {
        state_.colors[static_cast<std::size_t>(row)] = QByteArray::number(row + 1);
    }
    open();
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(edit(row)->selectedColor(), row + 1);
        EXPECT_EQ(labelColor(row), QColor(row + 1, 0, 0));
    }
    // Change one row: only its label and its category follow.
    chooseGridColour(3, 13);  // say := blue
    // The preview follows the pick at once, before anything is saved.
    EXPECT_EQ(labelColor(3), QColor(0, 0, 255));
    EXPECT_EQ(labelColor(2), QColor(3, 0, 0));

    click(button("btn_save"));
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        // Blue sits in the third byte, so full blue is 255 * 65536 = 16711680. The untouched rows
        // must come back with the numbers they were given.
        EXPECT_EQ(state_.colors[static_cast<std::size_t>(row)],
                  row == 3 ? QByteArray("16711680") : QByteArray::number(row + 1));
    }
}

TEST_F(SettingsDialogTest, ColourTextsOpenAsTheirNumberAndSaveAsDecimal) {
    struct Case {
        QByteArray text;
        std::int32_t number;
        QColor shown;
        QByteArray saved;
    };
    // Decimal, both hex spellings, and leading blanks with a plus sign are accepted, but saving
    // always writes plain decimal here. Thus "$FF" opens as 255, shows red and is saved as "255",
    // while 65280 is 255 * 256 and shows green.
    const Case cases[] = {
        {"255", 255, QColor(255, 0, 0), "255"},
        {"0xFF", 255, QColor(255, 0, 0), "255"},
        {"$FF", 255, QColor(255, 0, 0), "255"},
        {"  +65280", 65280, QColor(0, 255, 0), "65280"},
        {"16777215", 16777215, QColor(255, 255, 255), "16777215"},
        // No colour is not negative, so it is kept as it is.
        {"536870911", kNoColor, QColor(0, 0, 0), "536870911"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.constData());
        state_.color(ColorSlot::Clan) = c.text;
        // One dialog and host serve all the cases, so the earlier save's calls must go before the
        // count at the end.
        host_.calls.clear();
        open();
        EXPECT_EQ(edit(0)->selectedColor(), c.number);
        EXPECT_EQ(edit(0)->defaultColor(), c.number);
        EXPECT_EQ(labelColor(0), c.shown);

        dropDown(0);
        // Right after opening, the selected and default colours are the same, so the drop-down
        // must mark its default button.
        EXPECT_TRUE(edit(0)
                        ->dropDown()
                        ->findChild<QAbstractButton*>(QStringLiteral("defaultButton"))
                        ->isChecked());
        // This Escape closes just the drop-down. The dialog has to stay open for the save below.
        pressKey(Qt::Key_Escape);
        ASSERT_FALSE(edit(0)->isDroppedDown());

        click(button("btn_save"));
        EXPECT_EQ(state_.color(ColorSlot::Clan), c.saved);
        EXPECT_EQ(host_.calls.size(), 2u);
    }
}

TEST_F(SettingsDialogTest, SystemColourShowsItsCurrentValueAndSavesItsRgb) {
    // The palette belongs to the whole application, so the old one is kept to be put back for the
    // tests that follow.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(250, 240, 200));
    QApplication::setPalette(palette);

    state_.color(ColorSlot::Info) = "-16777211";
    open();
    const int info = 4;
    EXPECT_EQ(edit(info)->selectedColor(), -16777211);
    // The number picks an entry of the palette, here the active Base colour set above, and not a
    // fixed RGB value.
    EXPECT_EQ(labelColor(info), QColor(250, 240, 200));
    // Checks a painted pixel as well, since the stored number alone would not show that the edit
    // draws the resolved colour.
    EXPECT_EQ(edit(info)->grab().toImage().pixelColor(70, 10), QColor(250, 240, 200));

    click(button("btn_save"));
    // Put back only after the click, so the save sees the same palette as the opening did.
    QApplication::setPalette(saved);
    // Saving replaces the palette reference by the colour it had at that moment: 250 + 240 * 256 +
    // 200 * 65536 = 13168890. Later palette changes no longer affect this category.
    EXPECT_EQ(state_.color(ColorSlot::Info), QByteArray::number(rgbColorNumber(250, 240, 200)));
}

TEST_F(SettingsDialogTest, BadColourTextStopsOpeningAtItsRow) {
    // A good opening with 128 everywhere comes first, giving the rows a known value to keep when
    // the next fill breaks off.
    for (QByteArray& text : state_.colors) {
        text = "128";
    }
    const QString family = someFamily();
    state_.messageFontName = family;
    open();
    dialog_->hide();

    for (const QByteArray& bad : {QByteArray("abc"), QByteArray("12x"), QByteArray("")}) {
        SCOPED_TRACE(bad.constData());
        state_.color(ColorSlot::Clan) = "255";
        state_.color(ColorSlot::Privat) = "65280";
        state_.color(ColorSlot::Group) = bad;
        state_.color(ColorSlot::Say) = "16711680";
        // Differs from the family already shown, so a fill that went on to the font despite the
        // bad colour would be noticed.
        state_.messageFontName = QStringLiteral("No Such Font Family 42");
        const ColorTexts before = state_.colors;

        QString message;
        try {
            // Called directly rather than through open(), so the exception can be caught here. If
            // nothing is thrown, message stays empty and the comparison below fails.
            dialog_->fillFromState();
        } catch (const AppError& error) {
            message = error.message();
        }
        EXPECT_EQ(
            message,
            QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(bad)));
        EXPECT_EQ(edit(0)->selectedColor(), 255);
        EXPECT_EQ(labelColor(0), QColor(255, 0, 0));
        EXPECT_EQ(edit(1)->selectedColor(), 65280);
        // Rows are filled in order and the fill is not undone: rows 0 and 1 have their new
        // colours, while row 2 and those after it keep 128. That includes row 3, although its own
        // text is valid.
        for (int row = 2; row < 8; ++row) {
            EXPECT_EQ(edit(row)->selectedColor(), 128) << row;
            EXPECT_EQ(edit(row)->defaultColor(), 128) << row;
        }
        // The font list and the labels' face keep what they held.
        EXPECT_EQ(fontList()->selectedFontName(), family);
        EXPECT_EQ(child<QLabel>("lbl_font")->font().family(), family);
        // A failed fill only reads the state, so even the bad text stays as it was.
        EXPECT_EQ(state_.colors, before);
        EXPECT_TRUE(host_.calls.empty());
    }
}

TEST_F(SettingsDialogTest, DefaultBringsBackTheColourOfOpening) {
    state_.color(ColorSlot::Clan) = "255";
    open();
    chooseGridColour(0, 11);  // green
    EXPECT_EQ(labelColor(0), QColor(0, 128, 0));

    dropDown(0);
    click(edit(0)->dropDown()->findChild<QAbstractButton*>(QStringLiteral("defaultButton")));
    // The default is the number the row was opened with, not the last pick and not a fixed colour.
    EXPECT_EQ(edit(0)->selectedColor(), 255);
    EXPECT_EQ(labelColor(0), QColor(255, 0, 0));
}

TEST_F(SettingsDialogTest, EveryWayOfClosingWithoutSavingKeepsTheState) {
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    // The first way sends Escape to whatever has the focus, so it relies on the loop moving the
    // focus to the close button beforehand.
    const Way ways[] = {
        {"Esc on the close button", [] { pressKey(Qt::Key_Escape); }},
        {"Esc on a colour edit",
         [this] {
             tabTo(edit(5));
             pressKey(Qt::Key_Escape);
         }},
        {"Esc on the font list",
         [this] {
             tabTo(fontList());
             pressKey(Qt::Key_Escape);
         }},
        {"the close button", [this] { click(button("btn_cancel")); }},
        {"the title bar", [this] { dialog_->close(); }},
    };
    // War is row 6, the row the loop recolours to blue, so 255 must reappear after each closing.
    state_.color(ColorSlot::War) = "255";
    state_.messageFontName = someFamily();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        open();
        chooseGridColour(6, 13);
        tabTo(fontList());
        pressKey(Qt::Key_Down);
        // Makes sure there really is an unsaved font change; otherwise the checks after closing
        // would prove nothing.
        ASSERT_NE(fontList()->selectedFontName(), state_.messageFontName);
        tabTo(button("btn_cancel"));
        const ColorTexts colors = state_.colors;
        const QString font = state_.messageFontName;

        way.close();

        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(dialog_->result(), QDialog::Rejected);
        EXPECT_EQ(state_.colors, colors);
        EXPECT_EQ(state_.messageFontName, font);
        EXPECT_TRUE(host_.calls.empty());

        // The next opening shows the stored values again.
        dialog_->fillFromState();
        // The same dialog object is reused, so an edit that survived closing would still be
        // visible here.
        EXPECT_EQ(edit(6)->selectedColor(), 255);
        EXPECT_EQ(fontList()->selectedFontName(), font);
    }
}

TEST_F(SettingsDialogTest, EscInAnOpenDropDownClosesOnlyTheDropDown) {
    open();
    dropDown(2);
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(edit(2)->isDroppedDown());
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(SettingsDialogTest, CloseButtonHasTheFocusAtEveryShowing) {
    open();
    EXPECT_EQ(dialog_->focusWidget(), button("btn_cancel"));
    // Moves the focus away before closing, so the second opening shows that the focus is set anew
    // each time and not just remembered.
    tabTo(edit(3));
    pressKey(Qt::Key_Escape);
    ASSERT_FALSE(dialog_->isVisible());
    open();
    EXPECT_EQ(dialog_->focusWidget(), button("btn_cancel"));

    // So Enter at once closes without saving, and so does Space.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        open();
        pressKey(key);
        EXPECT_FALSE(dialog_->isVisible()) << key;
    }
    // Both keys close the dialog through the focused button; the empty list proves that neither of
    // them saved.
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(SettingsDialogTest, EnterOnAColourEditSavesNothing) {
    open();
    tabTo(edit(1));
    pressKey(Qt::Key_Return);
    // Enter does not fall through from a colour edit to a button: the dialog neither saves nor
    // closes.
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(host_.calls.empty());
    // Enter on the focused save button saves.
    tabTo(button("btn_save"));
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(host_.calls.size(), 2u);
}

TEST_F(SettingsDialogTest, FontNameInOtherCaseSelectsTheListEntryAndSavesItsSpelling) {
    const QString family = someFamily();
    QString typed = family.toLower();
    // A family already in lower case would not differ, so it is put in upper case instead. Arial
    // becomes "arial".
    if (typed == family) {
        typed = family.toUpper();
    }
    state_.messageFontName = typed;
    open();
    EXPECT_EQ(fontList()->selectedFontName(), family);
    // The labels take the name as the state spells it.
    EXPECT_EQ(child<QLabel>("lbl_magic")->font().family(), QFont(typed).family());

    click(button("btn_save"));
    // The name matched a list entry apart from its case, so saving takes the list's spelling even
    // though the user chose nothing.
    EXPECT_EQ(state_.messageFontName, family);
    EXPECT_EQ(host_.calls.front(), QStringLiteral("font:") + family);
}

// A configured family the machine lacks (Arial on a system with only its metric twin, a
// name from another machine): the list shows the face the system draws it with, the face
// the labels show, and saving without a choice keeps the configured name.
TEST_F(SettingsDialogTest, FontTheListLacksShowsItsStandInAndIsKeptWhenNothingIsChosen) {
    struct Case {
        QString configured;
        QString standIn;  // empty: whatever the system's default face is
    };
    std::vector<Case> cases{{QStringLiteral("No Such Font Family 42"), QString()}};
    const QStringList families = fontList()->families();
    // The second case needs a machine without Arial but with Liberation Sans, and is left out
    // elsewhere.
    if (!families.contains(QStringLiteral("Arial")) &&
        families.contains(QStringLiteral("Liberation Sans"))) {
        cases.push_back({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.toStdString());
        host_.calls.clear();
        state_.messageFontName = c.configured;
        open();
        const QString shown = fontList()->selectedFontName();
        ASSERT_FALSE(shown.isEmpty());
        // font().family() gives the name that was asked for; QFontInfo gives the face really used,
        // and that is what the list has to show.
        EXPECT_EQ(shown, QFontInfo(child<QLabel>("lbl_clan")->font()).family());
        if (!c.standIn.isEmpty()) {
            EXPECT_EQ(shown, c.standIn);
        }
        click(button("btn_save"));
        EXPECT_EQ(state_.messageFontName, c.configured);
        EXPECT_EQ(host_.calls, (std::vector<QString>{QStringLiteral("font:") + c.configured,
                                                     QStringLiteral("refresh:1")}));
        EXPECT_TRUE(fontList()->recentFonts().isEmpty());
    }

    // Stepping away and back onto the stand-in is a choice: saving then takes its name.
    state_.messageFontName = cases.front().configured;
    open();
    const QString standIn = fontList()->selectedFontName();
    tabTo(fontList());
    // Down and Up end on the entry they started from, so the shown name is unchanged. What differs
    // is that the user has moved, and that decides whether the save keeps the configured name or
    // takes the shown one.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Up);
    ASSERT_EQ(fontList()->selectedFontName(), standIn);
    click(button("btn_save"));
    EXPECT_EQ(state_.messageFontName, standIn);
}

TEST_F(SettingsDialogTest, ChosenFontPreviewsInAllLabelsAndIsSaved) {
    state_.messageFontName = someFamily();
    open();
    tabTo(fontList());
    pressKey(Qt::Key_Down);
    const QString chosen = fontList()->selectedFontName();
    ASSERT_NE(chosen, state_.messageFontName);
    for (const char* name : kAllLabels) {
        EXPECT_EQ(child<QLabel>(name)->font().family(), chosen) << name;
        // Only the face changes in the preview; the size stays at 11 pixels.
        EXPECT_EQ(child<QLabel>(name)->font().pixelSize(), 11) << name;
    }
    click(button("btn_save"));
    EXPECT_EQ(state_.messageFontName, chosen);
    EXPECT_EQ(host_.calls.front(), QStringLiteral("font:") + chosen);
}

TEST_F(SettingsDialogTest, ArrowsAndTheWheelStepThroughTheFontsAndOnlySavingMakesOneRecent) {
    const QStringList families = fontList()->families();
    // The steps below reach index 4, and starting from the first entry keeps the expected
    // positions easy to count.
    ASSERT_GE(families.size(), 6);
    auto labelsFace = [this] { return child<QLabel>("lbl_clan")->font().family(); };
    auto wheelDown = [this] {
        test_support::turnWheel(fontList(), fontList()->rect().center(), -1);
    };
    state_.messageFontName = families.first();
    open();
    tabTo(fontList());
    for (int i = 1; i <= 3; ++i) {
        pressKey(Qt::Key_Down);
        EXPECT_EQ(fontList()->selectedFontName(), families.at(i));
        EXPECT_EQ(labelsFace(), QFont(families.at(i)).family());
    }
    // Wheel and keys move the same selection: three Downs lead from 0 to 3, one notch down to 4,
    // and Up back to 3.
    wheelDown();
    EXPECT_EQ(fontList()->selectedFontName(), families.at(4));
    pressKey(Qt::Key_Up);
    EXPECT_EQ(fontList()->selectedFontName(), families.at(3));
    // Previewing a font by stepping over it does not make it recent; that waits for the save.
    EXPECT_TRUE(fontList()->recentFonts().isEmpty());

    // Esc after the steps closes the dialog; nothing was chosen.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(fontList()->recentFonts().isEmpty());
    EXPECT_EQ(state_.messageFontName, families.first());

    // Saved is chosen.
    open();
    tabTo(fontList());
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    click(button("btn_save"));
    EXPECT_FALSE(dialog_->isVisible());
    // The reopened list starts again at the stored first family, so two Downs land on index 2, not
    // on a position left from before Escape.
    EXPECT_EQ(state_.messageFontName, families.at(2));
    EXPECT_EQ(fontList()->recentFonts(), QStringList{families.at(2)});
    open();
    // The saved family now stands at the top as a recent font, and opening selects that entry at
    // index 0.
    EXPECT_EQ(fontList()->currentIndex(), 0);
    EXPECT_EQ(fontList()->selectedFontName(), families.at(2));
}

TEST_F(SettingsDialogTest, FailingRebuildStillClosesTheDialogWithTheStateSaved) {
    // Thrown from inside RefreshView, after the call and the dialog's visibility have been
    // recorded.
    host_.onRefresh = [] { throw AppError(QStringLiteral("Cannot open file")); };
    state_.color(ColorSlot::Magic) = "0xFF";
    std::vector<QString> errors;
    // Takes the place of the error box and collects its texts. It refers to the local vector, so
    // TearDown has to remove it.
    setErrorBoxHandler([&errors](const QString&, const QString& text) { errors.push_back(text); });
    open();
    click(button("btn_save"));
    // The error reached the error box, from the click's own handler.
    ASSERT_EQ(errors.size(), 1u);
    // The error's text has no full stop; the one seen here is added on the way to the box.
    EXPECT_EQ(errors[0], QStringLiteral("Cannot open file."));
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(host_.shownDuringRefresh);
    // The state is written before the host is called, so a failing refresh loses no settings:
    // "0xFF" is already stored as "255".
    EXPECT_EQ(state_.color(ColorSlot::Magic), "255");
    EXPECT_EQ(host_.calls.front(), QStringLiteral("font:Arial"));
}

}  // namespace
}  // namespace brevolta
