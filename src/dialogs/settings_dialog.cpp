/*
 * Builds the settings window in code and carries values between its controls and the viewer state.
 * The constructor makes and connects the controls, fillFromState loads them, and a change in a
 * control then only repaints the labels as a preview. The state is written in btn_saveClick alone,
 * which next passes the font to the host and has the view rebuilt. A colour row is known by its
 * position: rows(), state_.colors and the numbers the change handlers pass to showRowColor must
 * keep one order.
 */
#include "dialogs/settings_dialog.h"

#include "core/app/viewer_state.h"
#include "core/base/str_to_int.h"
#include "dialogs/color_edit.h"
#include "dialogs/font_combo_box.h"
#include "platform/error_boundary.h"
#include "platform/system_colors.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>

namespace brevolta {

namespace {

// The style sheets of the tabs and buttons below repeat this colour as rgb(244,244,240); change
// them together, or the page and its controls no longer match.
const QColor kBackground(244, 244, 240);
// The labels' colour until showRowColor first paints them. lbl_font belongs to no colour row, so
// it stays navy.
const QColor kNavy(0, 0, 128);

// Sized in pixels, not points, because the controls stand at fixed pixel positions: a size that
// grew with the screen's DPI would outgrow the 13-pixel labels.
QFont dialogFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// Works on a copy of the label's own palette, so its other roles stay as they were; without a
// colour group, setColor changes the active, inactive and disabled text alike.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// Keeps references to the state and the host, so both must outlive the dialog. The state is not
// read here: the controls show its values only after fillFromState.
SettingsDialog::SettingsDialog(ViewerState& state, SettingsHost& host, QWidget* parent)
    : KeyPreviewDialog(parent), state_(state), host_(host) {
    setObjectName(QStringLiteral("frm_settings"));
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(413, 325);
    setFont(dialogFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, kBackground);
    // Text on the fixed background is fixed with it, whatever the theme.
    background.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(background);
    setAutoFillBackground(true);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setGeometry(0, 0, 413, 325);
    RzPageControl1->setDocumentMode(false);
    RzPageControl1->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: 1px solid rgb(145,155,156); background: rgb(244,244,240);"
        " top: -1px; }"
        "QTabBar::tab { background: rgb(244,244,240); color: black;"
        " border: 1px solid rgb(145,155,156); border-bottom: none;"
        " height: 16px; padding: 0px 10px; margin-left: 2px; }"
        "QTabBar::tab:selected, QTabBar::tab:hover { border-top: 3px solid rgb(255,199,60); }"
        "QTabBar::tab:!selected { margin-top: 1px; }"));
    TabSheet1 = new QWidget(RzPageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->setAutoFillBackground(true);
    TabSheet1->setPalette(background);
    RzPageControl1->addTab(TabSheet1, QStringLiteral("Логи"));
    // Widgets under a style sheet do not inherit the dialog's font; give it to them.
    RzPageControl1->tabBar()->setFont(dialogFont());
    TabSheet1->setFont(dialogFont());

    // A label ends at x = 228, 4 pixels before the controls at 232. Its top lies 4 pixels below
    // that of its colour edit (45 against 41 for clan), 5 below that of the font list (21 against
    // 16), so moving a row means changing both numbers.
    auto makeLabel = [this](const char* name, const QString& caption, int top) {
        auto* label = new QLabel(caption, TabSheet1);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(8, top, 220, 13);
        label->setFont(dialogFont());
        setTextColor(label, kNavy);
        return label;
    };
    auto makeEdit = [this](const char* name, int top) {
        auto* edit = new ColorEdit(TabSheet1);
        edit->setObjectName(QLatin1String(name));
        edit->move(232, top);
        edit->setFont(dialogFont());
        return edit;
    };

    lbl_font = makeLabel("lbl_font", QStringLiteral("Шрифт сообщений"), 21);
    lbl_clan = makeLabel("lbl_clan", QStringLiteral("Цвет сообщений <clan>"), 45);
    lbl_privat = makeLabel("lbl_privat", QStringLiteral("Цвет сообщений <privat>"), 69);
    lbl_group = makeLabel("lbl_group", QStringLiteral("Цвет сообщений <group>"), 93);
    lbl_say = makeLabel("lbl_say", QStringLiteral("Цвет сообщений <say>"), 117);
    lbl_info = makeLabel("lbl_info", QStringLiteral("Цвет сообщений <info>"), 141);
    lbl_system = makeLabel("lbl_system", QStringLiteral("Цвет сообщений <system>"), 165);
    lbl_war = makeLabel("lbl_war", QStringLiteral("Цвет сообщений <war>"), 189);
    lbl_magic = makeLabel("lbl_magic", QStringLiteral("Цвет умений/магии"), 213);

    clEdit_font = new FontComboBox(TabSheet1);
    clEdit_font->setObjectName(QStringLiteral("clEdit_font"));
    clEdit_font->move(232, 16);
    clEdit_font->setFont(dialogFont());
    clEdit_clan = makeEdit("clEdit_clan", 41);
    clEdit_privat = makeEdit("clEdit_privat", 65);
    clEdit_group = makeEdit("clEdit_group", 89);
    clEdit_say = makeEdit("clEdit_say", 113);
    clEdit_info = makeEdit("clEdit_info", 137);
    clEdit_system = makeEdit("clEdit_system", 161);
    clEdit_war = makeEdit("clEdit_war", 185);
    clEdit_magic = makeEdit("clEdit_magic", 209);

    const QString buttonStyle = QStringLiteral(
        "QPushButton { background-color: rgb(244,244,240); color: rgb(0,0,128);"
        " border: 1px solid rgb(145,155,156); }"
        "QPushButton:focus { border: 1px solid rgb(106,141,244); }"
        "QPushButton:hover { border: 2px solid rgb(255,199,60); }"
        "QPushButton:pressed { background-color: rgb(226,226,220); }");
    // Both buttons share one line and differ only in their left edge: 240 + 75 ends at 315, which
    // leaves 11 pixels before the second at 326.
    auto makeButton = [&](const char* name, const QString& caption, int left) {
        auto* button = new QPushButton(caption, TabSheet1);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, 264, 75, 25);
        button->setStyleSheet(buttonStyle);
        button->setFont(dialogFont());
        return button;
    };
    btn_save = makeButton("btn_save", QStringLiteral("Сохранить"), 240);
    btn_cancel = makeButton("btn_cancel", QStringLiteral("Закрыть"), 326);

    // Tab order 0 to 10.
    const std::array<QWidget*, 11> tabOrder{clEdit_clan,   clEdit_font, btn_save,    clEdit_privat,
                                            clEdit_group,  btn_cancel,  clEdit_say,  clEdit_info,
                                            clEdit_system, clEdit_war,  clEdit_magic};
    // Each call places one control directly after the one before it, so the pairs must be linked
    // from first to last.
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    // Connected once every control exists, since a colour handler goes through rows(), which reads
    // all the edit and label pointers.
    connectGuarded(btn_save, &QPushButton::clicked, this, &SettingsDialog::btn_saveClick);
    connectGuarded(btn_cancel, &QPushButton::clicked, this, &SettingsDialog::btn_cancelClick);
    connectGuarded(clEdit_clan, &ColorEdit::changed, this, &SettingsDialog::clEdit_clanChange);
    connectGuarded(clEdit_privat, &ColorEdit::changed, this, &SettingsDialog::clEdit_privatChange);
    connectGuarded(clEdit_group, &ColorEdit::changed, this, &SettingsDialog::clEdit_groupChange);
    connectGuarded(clEdit_say, &ColorEdit::changed, this, &SettingsDialog::clEdit_sayChange);
    connectGuarded(clEdit_info, &ColorEdit::changed, this, &SettingsDialog::clEdit_infoChange);
    connectGuarded(clEdit_system, &ColorEdit::changed, this, &SettingsDialog::clEdit_systemChange);
    connectGuarded(clEdit_war, &ColorEdit::changed, this, &SettingsDialog::clEdit_warChange);
    connectGuarded(clEdit_magic, &ColorEdit::changed, this, &SettingsDialog::clEdit_magicChange);
    connectGuarded(clEdit_font, &FontComboBox::changed, this, &SettingsDialog::clEdit_fontChange);
}

SettingsDialog::~SettingsDialog() = default;

// Built anew from the member pointers at each call, so it is of use only after the constructor has
// made the controls. The font has no colour and therefore no row.
std::array<SettingsDialog::Row, SettingsDialog::kRowCount> SettingsDialog::rows() const {
    // The order of ColorSlot: clan, privat, group, say, info, system, war, magic.
    return {{{clEdit_clan, lbl_clan},
             {clEdit_privat, lbl_privat},
             {clEdit_group, lbl_group},
             {clEdit_say, lbl_say},
             {clEdit_info, lbl_info},
             {clEdit_system, lbl_system},
             {clEdit_war, lbl_war},
             {clEdit_magic, lbl_magic}}};
}

void SettingsDialog::fillFromState() {
    const auto all = rows();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Throws at the first bad text; the rows before it stay filled.
        const std::int32_t number = strToInt(state_.colors[i]);
        // The stored colour becomes the edit's default as well as its selection, so the default
        // follows the state at each fill.
        all[i].edit->setDefaultColor(number);
        all[i].edit->setSelectedColor(number);
        showRowColor(static_cast<int>(i));
    }
    clEdit_font->selectByName(state_.messageFontName);
    setLabelsFace(state_.messageFontName);
}

// Takes the colour from the edit, not the state, so a choice not yet saved is previewed. The row
// must be 0 to 7; it is not checked.
void SettingsDialog::showRowColor(int row) {
    const Row entry = rows()[static_cast<std::size_t>(row)];
    const QColor color = colorFromNumber(entry.edit->selectedColor());
    // "No colour" has nothing to draw text in; the label falls back to plain text colour.
    setTextColor(entry.label, color.isValid() ? color : palette().color(QPalette::WindowText));
}

// Changes only the family in each label's font, so the 11-pixel size stays and the labels keep
// their places. All nine labels take part, lbl_font included.
void SettingsDialog::setLabelsFace(const QString& face) {
    for (QLabel* label : {lbl_font, lbl_magic, lbl_war, lbl_system, lbl_info, lbl_say, lbl_group,
                          lbl_privat, lbl_clan}) {
        QFont font = label->font();
        font.setFamily(face);
        label->setFont(font);
    }
}

void SettingsDialog::btn_saveClick() {
    const auto all = rows();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Written as decimal text, the form fillFromState reads back through strToInt.
        state_.colors[i] = QByteArray::number(colorNumberToRgb(all[i].edit->selectedColor()));
    }
    // A font the list does not hold, and none chosen since: the name stays as it was, also
    // while the list shows the face that stands in for it.
    if (clEdit_font->currentIndex() >= 0 && !clEdit_font->selectionStandsIn()) {
        state_.messageFontName = clEdit_font->selectedFontName();
        // Saved is chosen, even when the player only stepped onto the font.
        clEdit_font->addSelectedToRecent();
    }
    // Called even when the name did not change, and before RefreshView, so the rebuild runs with
    // the new face. An exception up to this point leaves the dialog open, as the guard that closes
    // it is made only afterwards.
    host_.setMessageViewFontName(state_.messageFontName);

    // The dialog leaves the screen once this handler is done, even when the rebuild fails.
    const auto closer = qScopeGuard([this] { reject(); });
    // The state and the font are already set by now, and a failed rebuild does not undo them.
    host_.RefreshView(1);
}

// Leaves the state alone. The edits and labels keep the abandoned choices until the next
// fillFromState overwrites them.
void SettingsDialog::btn_cancelClick() {
    reject();
}

// This and the next seven handlers pass their row's index in rows(), from 0 for clan to 7 for
// magic; reordering the rows means renumbering them.
void SettingsDialog::clEdit_clanChange() {
    showRowColor(0);
}
void SettingsDialog::clEdit_privatChange() {
    showRowColor(1);
}
void SettingsDialog::clEdit_groupChange() {
    showRowColor(2);
}
void SettingsDialog::clEdit_sayChange() {
    showRowColor(3);
}
void SettingsDialog::clEdit_infoChange() {
    showRowColor(4);
}
void SettingsDialog::clEdit_systemChange() {
    showRowColor(5);
}
void SettingsDialog::clEdit_warChange() {
    showRowColor(6);
}
void SettingsDialog::clEdit_magicChange() {
    showRowColor(7);
}

// Also runs while the user steps through the closed list, so the labels preview each font passed.
// The message view gets the font only on saving.
void SettingsDialog::clEdit_fontChange() {
    setLabelsFace(clEdit_font->selectedFontName());
}

// Closes with any modifier held. The dialog is hidden once reject() returns, so the base class's
// event filter then keeps the key from the focused control.
void SettingsDialog::FormKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Escape) {
        reject();
    }
}

// Focus starts on the close button at every opening, whatever the tab order. Enter clicks a
// focused button, so pressing it straight away closes the dialog without saving.
void SettingsDialog::FormActivate() {
    btn_cancel->setFocus(Qt::OtherFocusReason);
}

}  // namespace brevolta
