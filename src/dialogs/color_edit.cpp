/*
 * Implements a field that shows one colour number and a popup for choosing another. A click or key
 * on the field creates the popup on first use, brings it up to date through prepare(), places it
 * and shows it. Clicking a colour entry hides the popup and calls choose(), which stores the
 * number and emits changed(); "More Colors..." goes through the colour dialog first. The edit
 * holds all the colours and options, and the popup copies what it displays at each opening, so a
 * setter called while it is open shows in its entries only next time.
 */
#include "dialogs/color_edit.h"

#include "dialogs/flat_drop_down.h"

#include "core/text/color_number.h"
#include "platform/system_colors.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <vector>

namespace brevolta {

namespace {

// Turns the usual 0xRRGGBB notation into a colour number with red in the low byte. For example,
// 0x993300 is split into 0x99, 0x33 and 0x00 and gives 0x003399.
constexpr std::int32_t rgb(std::uint32_t hex) {
    return rgbColorNumber(static_cast<int>((hex >> 16) & 0xFF), static_cast<int>((hex >> 8) & 0xFF),
                          static_cast<int>(hex & 0xFF));
}

// The office palette: dark shades on top, pale ones at the bottom, greys in the last column.
constexpr std::array<ColorEdit::StandardColor, 40> kStandardColors{{
    {rgb(0x000000), "Black"},
    {rgb(0x993300), "Brown"},
    {rgb(0x333300), "Olive Green"},
    {rgb(0x003300), "Dark Green"},
    {rgb(0x003366), "Dark Teal"},
    {rgb(0x000080), "Dark Blue"},
    {rgb(0x333399), "Indigo"},
    {rgb(0x333333), "Gray-80%"},
    {rgb(0x800000), "Dark Red"},
    {rgb(0xFF6600), "Orange"},
    {rgb(0x808000), "Dark Yellow"},
    {rgb(0x008000), "Green"},
    {rgb(0x008080), "Teal"},
    {rgb(0x0000FF), "Blue"},
    {rgb(0x666699), "Blue-Gray"},
    {rgb(0x808080), "Gray-50%"},
    {rgb(0xFF0000), "Red"},
    {rgb(0xFF9900), "Light Orange"},
    {rgb(0x99CC00), "Lime"},
    {rgb(0x339966), "Sea Green"},
    {rgb(0x33CCCC), "Aqua"},
    {rgb(0x3366FF), "Light Blue"},
    {rgb(0x800080), "Violet"},
    {rgb(0x969696), "Gray-40%"},
    {rgb(0xFF00FF), "Pink"},
    {rgb(0xFFCC00), "Gold"},
    {rgb(0xFFFF00), "Yellow"},
    {rgb(0x00FF00), "Bright Green"},
    {rgb(0x00FFFF), "Turquoise"},
    {rgb(0x00CCFF), "Sky Blue"},
    {rgb(0x993366), "Plum"},
    {rgb(0xC0C0C0), "Gray-25%"},
    {rgb(0xFF99CC), "Rose"},
    {rgb(0xFFCC99), "Tan"},
    {rgb(0xFFFF99), "Light Yellow"},
    {rgb(0xCCFFCC), "Light Green"},
    {rgb(0xCCFFFF), "Light Turquoise"},
    {rgb(0x99CCFF), "Pale Blue"},
    {rgb(0xCC99FF), "Lavender"},
    {rgb(0xFFFFFF), "White"},
}};

const QColor kCellHotBackground(255, 238, 194);
const QColor kCellMarkedBackground(255, 213, 140);
// Eight cells without spacing make a grid 160 pixels wide, or 166 with the popup's margins, which
// fits under the 169-pixel edit.
constexpr int kCellSize = 20;

// One entry of the drop-down: a swatch, a caption, or a caption with a swatch at its right.
class ColorCell : public QAbstractButton {
public:
    enum class Kind { Swatch, Caption, CaptionWithSwatch };

    ColorCell(Kind kind, const QString& caption, QWidget* parent)
        : QAbstractButton(parent), kind_(kind) {
        setText(caption);
        // Checked means "matches the edit's colour". A click also toggles this state, which does
        // no harm because prepare() sets it anew for each cell before the popup is shown.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the cell when the mouse enters or leaves; paintEvent() relies on that
        // for its underMouse() test.
        setAttribute(Qt::WA_Hover);
        if (kind_ == Kind::Swatch) {
            setFixedSize(kCellSize, kCellSize);
        } else {
            setFixedHeight(22);
        }
    }

    std::int32_t number() const { return number_; }
    void setNumber(std::int32_t number) {
        number_ = number;
        update();
    }

    QSize sizeHint() const override {
        if (kind_ == Kind::Swatch) {
            return {kCellSize, kCellSize};
        }
        // The 48 extra pixels are 8 before the text, 30 for the swatch with its right margin, and
        // a gap of 10 between them.
        return {fontMetrics().horizontalAdvance(text()) + 48, 22};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A one-pixel pen draws one pixel past a rectangle's width and height, so the box is made
        // smaller to keep the right and bottom lines inside the cell.
        const QRect box = rect().adjusted(0, 0, -1, -1);
        // The marked look takes precedence, so a marked cell looks the same with or without the
        // focus.
        if (isChecked() || isDown()) {
            painter.fillRect(rect(), kCellMarkedBackground);
            painter.setPen(kDropDownFrameHotColor);
            painter.drawRect(box);
        } else if (underMouse() || hasFocus()) {
            painter.fillRect(rect(), kCellHotBackground);
            painter.setPen(kDropDownFrameHotColor);
            painter.drawRect(box);
        }
        if (kind_ == Kind::Swatch) {
            paintColorSwatch(painter, rect().adjusted(4, 4, -4, -4), number_);
            return;
        }
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (kind_ == Kind::CaptionWithSwatch) {
            paintColorSwatch(painter, QRect(width() - 30, 5, 24, height() - 10), number_);
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                // The drop-down moves through the grid itself.
                event->ignore();
                return;
            default:
                QAbstractButton::keyPressEvent(event);
        }
    }

private:
    Kind kind_;
    std::int32_t number_ = 0;
};

}  // namespace

// The popup of a ColorEdit. Every entry hides it and hands its colour to the edit; hiding it
// any other way (Esc, a click outside) chooses nothing.
class ColorDropDown : public QWidget {
public:
    // The edit is the parent as well as the source of the colours, so the popup is destroyed with
    // it and edit_ needs no separate ownership.
    explicit ColorDropDown(ColorEdit* edit) : QWidget(edit, Qt::Popup), edit_(edit) {
        setObjectName(QStringLiteral("colorDropDown"));
        // Lets the popup take its font and palette from the edit, which a separate window would
        // not otherwise do.
        setAttribute(Qt::WA_WindowPropagation);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(3, 3, 3, 3);
        column->setSpacing(3);

        defaultCell_ =
            new ColorCell(ColorCell::Kind::CaptionWithSwatch, QStringLiteral("Default"), this);
        defaultCell_->setObjectName(QStringLiteral("defaultButton"));
        column->addWidget(defaultCell_);
        // The colour is read when the entry is clicked, not when the popup is built, so a later
        // setDefaultColor() is respected.
        connect(defaultCell_, &QAbstractButton::clicked, this,
                [this] { pick(edit_->defaultColor()); });

        auto* grid = new QGridLayout;
        grid->setSpacing(0);
        const auto colors = ColorEdit::standardColors();
        for (std::size_t i = 0; i < colors.size(); ++i) {
            auto* cell = new ColorCell(ColorCell::Kind::Swatch, QString(), this);
            cell->setObjectName(QStringLiteral("colorCell%1").arg(i));
            cell->setNumber(colors[i].number);
            cell->setToolTip(QString::fromLatin1(colors[i].name));
            // Fills the grid row by row: index 17, "Light Orange", goes to row 17 / 8 = 2, column
            // 17 % 8 = 1.
            const int index = static_cast<int>(i);
            grid->addWidget(cell, index / ColorEdit::kGridColumns, index % ColorEdit::kGridColumns);
            connect(cell, &QAbstractButton::clicked, this, [this, cell] { pick(cell->number()); });
            gridCells_.push_back(cell);
        }
        column->addLayout(grid);

        auto* customRow = new QHBoxLayout;
        customRow->setSpacing(2);
        moreCell_ = new ColorCell(ColorCell::Kind::Caption, QStringLiteral("More Colors..."), this);
        moreCell_->setObjectName(QStringLiteral("moreColorsButton"));
        customCell_ = new ColorCell(ColorCell::Kind::Swatch, QString(), this);
        customCell_->setObjectName(QStringLiteral("customColorCell"));
        // Replaces the square size set by the cell's constructor, so that the swatch matches the
        // 22-pixel height of the button beside it.
        customCell_->setFixedSize(30, 22);
        customRow->addWidget(moreCell_, 1);
        customRow->addWidget(customCell_);
        column->addLayout(customRow);
        // The popup is hidden first because it grabs mouse and keyboard input while open, which
        // the dialog needs for itself.
        connect(moreCell_, &QAbstractButton::clicked, this, [this] {
            hide();
            edit_->chooseFromDialog();
        });
        connect(customCell_, &QAbstractButton::clicked, this,
                [this] { pick(edit_->customColor()); });
    }

    // Brings the entries up to date with the edit and marks the one matching its colour.
    void prepare() {
        defaultCell_->setVisible(edit_->showDefaultColor());
        moreCell_->setVisible(edit_->showCustomColor());
        customCell_->setVisible(edit_->showCustomColor());
        defaultCell_->setNumber(edit_->defaultColor());
        customCell_->setNumber(edit_->customColor());

        const std::int32_t selected = edit_->selectedColor();
        ColorCell* marked = nullptr;
        // Several entries can hold the same number, but only one is marked: the default entry
        // wins, then the first grid cell, then the custom cell. With the edit's initial values, 0
        // marks "Default" rather than the black cell, and 0xFFFFFF marks "White" in the grid
        // rather than the custom cell.
        if (edit_->showDefaultColor() && selected == edit_->defaultColor()) {
            marked = defaultCell_;
        } else {
            for (ColorCell* cell : gridCells_) {
                if (cell->number() == selected) {
                    marked = cell;
                    break;
                }
            }
            if (!marked && edit_->showCustomColor() && selected == edit_->customColor()) {
                marked = customCell_;
            }
        }
        // Goes through all cells, not just the new match, to clear marks left by the previous
        // opening or by a click.
        for (ColorCell* cell : allCells()) {
            cell->setChecked(cell == marked);
        }
        // With no match the focus starts at the first grid cell, so the arrow keys have a starting
        // point.
        focusTarget_ = marked ? marked : gridCells_.front();
        // Comes after the visibility changes, since hidden entries take no room in the layout.
        adjustSize();
    }

    // Needs prepare() to have run, as focusTarget_ is null until then. showDropDown() calls it
    // after show(), once the popup can take the focus.
    void giveFocus() { focusTarget_->setFocus(Qt::PopupFocusReason); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 255, 255));
        painter.setPen(kDropDownFrameColor);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void hideEvent(QHideEvent* event) override {
        // The edit draws itself as hot while the popup is open, so it must be repainted however
        // the popup gets closed.
        edit_->update();
        QWidget::hideEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A press on the edit that closes the drop-down must not open it again.
        const QRect editArea(edit_->mapToGlobal(QPoint(0, 0)), edit_->size());
        if (!rect().contains(event->position().toPoint()) &&
            editArea.contains(event->globalPosition().toPoint())) {
            // Qt normally passes the press that closes a popup on to the widget beneath it. The
            // edit would then find isDroppedDown() false and show the popup again.
            setAttribute(Qt::WA_NoMouseReplay);
        }
        QWidget::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // F4 and Alt+Up also open the popup from the edit, so the same keys work as a toggle.
        if (key == Qt::Key_Escape || key == Qt::Key_F4 ||
            (key == Qt::Key_Up && (event->modifiers() & Qt::AltModifier))) {
            hide();
            return;
        }
        // ColorCell has no Q_OBJECT macro, so qobject_cast cannot be used here. The result is null
        // when nothing or another kind of widget has the focus.
        auto* current = dynamic_cast<ColorCell*>(focusWidget());
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current) {
            // click() emits clicked(), so Enter takes the same path as the mouse.
            current->click();
            return;
        }
        if (current && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                        key == Qt::Key_Down)) {
            moveFocus(current, key);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // The order matters: moveFocus() treats it as the sequence for Left and Right and calculates
    // positions from it.
    std::vector<ColorCell*> allCells() const {
        std::vector<ColorCell*> cells{defaultCell_};
        cells.insert(cells.end(), gridCells_.begin(), gridCells_.end());
        cells.push_back(moreCell_);
        cells.push_back(customCell_);
        return cells;
    }

    // Left and Right step through the visible cells without wrapping. Up and Down move a whole row
    // within the grid and leave it at the top or bottom edge. A move that leads nowhere keeps the
    // focus where it is.
    void moveFocus(ColorCell* from, int key) {
        std::vector<ColorCell*> cells;
        for (ColorCell* cell : allCells()) {
            // isVisibleTo() tests whether the entry itself is hidden, regardless of whether the
            // popup is on screen.
            if (cell->isVisibleTo(this)) {
                cells.push_back(cell);
            }
        }
        const auto found = std::find(cells.begin(), cells.end(), from);
        if (found == cells.end()) {
            return;
        }
        const auto at = static_cast<int>(found - cells.begin());
        const auto gridAt = std::find(gridCells_.begin(), gridCells_.end(), from);
        const int columns = ColorEdit::kGridColumns;
        const auto last = static_cast<int>(gridCells_.size()) - 1;
        int target = at;
        ColorCell* next = nullptr;
        if (key == Qt::Key_Left) {
            target = at - 1;
        } else if (key == Qt::Key_Right) {
            target = at + 1;
        } else if (gridAt != gridCells_.end()) {
            const auto g = static_cast<int>(gridAt - gridCells_.begin());
            const int moved = key == Qt::Key_Up ? g - columns : g + columns;
            if (moved >= 0 && moved <= last) {
                next = gridCells_[static_cast<std::size_t>(moved)];
            } else {
                // Leaving the grid means going to the entry just before its first cell or just
                // after its last. With all entries visible, Up from grid index 3 (at = 4) gives 4
                // - 3 - 1 = 0, the default entry; Down from index 35 (at = 36) gives 36 + 4 + 1 =
                // 41, "More Colors...". If the entry is hidden, the target falls outside the list
                // and is rejected below.
                target = moved < 0 ? at - g - 1 : at + (last - g) + 1;
            }
        } else if (from == defaultCell_) {
            next = key == Qt::Key_Down ? gridCells_.front() : nullptr;
        } else {
            // For "More Colors..." and the custom cell, Up goes to the start of the last row: 39 -
            // 8 + 1 = 32.
            const int firstOfLastRow = last - columns + 1;
            next =
                key == Qt::Key_Up ? gridCells_[static_cast<std::size_t>(firstOfLastRow)] : nullptr;
        }
        // Reached with target equal to at when a key has no move, such as Up on the default entry;
        // that case must not select anything.
        if (!next && target != at && target >= 0 && target < static_cast<int>(cells.size())) {
            next = cells[static_cast<std::size_t>(target)];
        }
        if (next) {
            next->setFocus(Qt::TabFocusReason);
        }
    }

    void pick(std::int32_t number) {
        // Hidden before the choice is reported, so slots connected to changed() run with the popup
        // already closed.
        hide();
        edit_->choose(number);
    }

    ColorEdit* edit_;
    ColorCell* defaultCell_ = nullptr;
    std::vector<ColorCell*> gridCells_;
    ColorCell* moreCell_ = nullptr;
    ColorCell* customCell_ = nullptr;
    ColorCell* focusTarget_ = nullptr;
};

std::span<const ColorEdit::StandardColor> ColorEdit::standardColors() {
    return kStandardColors;
}

// Leaves its own pen and an empty brush set on the painter, so callers have to set theirs again
// before drawing more.
void paintColorSwatch(QPainter& painter, const QRect& rect, std::int32_t number) {
    const QColor color = colorFromNumber(number);
    const QRect box = rect.adjusted(0, 0, -1, -1);
    if (color.isValid()) {
        painter.fillRect(rect, color);
    } else {
        // An invalid QColor stands for "no colour". The pattern brush paints only its lines, so
        // white is laid down first.
        painter.fillRect(rect, QColor(255, 255, 255));
        painter.fillRect(rect, QBrush(QColor(0, 0, 0), Qt::DiagCrossPattern));
    }
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
}

ColorEdit::ColorEdit(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(169, 21);
}

ColorEdit::~ColorEdit() = default;

void ColorEdit::setSelectedColor(std::int32_t number) {
    selectedColor_ = number;
    update();
}

void ColorEdit::setDefaultColor(std::int32_t number) {
    // No repaint is needed, because the field shows only the selected colour; the popup picks up
    // this value in prepare().
    defaultColor_ = number;
}

void ColorEdit::setCustomColor(std::int32_t number) {
    customColor_ = number;
}

void ColorEdit::setColorDialogHook(ColorDialogHook hook) {
    dialogHook_ = std::move(hook);
}

void ColorEdit::showDropDown() {
    if (!dropDown_) {
        dropDown_ = new ColorDropDown(this);
    }
    // Must precede the size calculation, since the options decide which entries are visible and so
    // how large the popup is.
    dropDown_->prepare();
    const QSize size(std::max(width(), dropDown_->sizeHint().width()),
                     dropDown_->sizeHint().height());
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* shown = screen()) {
        const QRect area = shown->availableGeometry();
        // If the popup would pass the bottom of the screen it opens above the edit instead. With
        // the edit's top at 1000, its height 21, a popup of 200 and a screen bottom of 1039, 1021
        // + 200 is too far, so y becomes 1000 - 200 = 800.
        if (at.y() + size.height() > area.bottom()) {
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        }
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. A popup wider than the screen is therefore aligned to its left edge.
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    dropDown_->setGeometry(QRect(at, size));
    dropDown_->show();
    dropDown_->giveFocus();
}

void ColorEdit::closeDropDown() {
    if (dropDown_) {
        dropDown_->hide();
    }
}

bool ColorEdit::isDroppedDown() const {
    return dropDown_ && dropDown_->isVisible();
}

QWidget* ColorEdit::dropDown() const {
    return dropDown_;
}

QSize ColorEdit::sizeHint() const {
    return {169, 21};
}

// The one place that emits changed(); choices from the popup and from the dialog both end here,
// while setSelectedColor() stays silent.
void ColorEdit::choose(std::int32_t number) {
    selectedColor_ = number;
    update();
    Q_EMIT changed();
}

void ColorEdit::chooseFromDialog() {
    // The dialog starts from the last custom colour, not from the selected one.
    const QColor initial = rgbNumberToQColor(customColor_);
    std::optional<QColor> picked;
    if (dialogHook_) {
        picked = dialogHook_(initial, window());
    } else {
        const QColor color = QColorDialog::getColor(initial, window());
        if (color.isValid()) {
            picked = color;
        }
    }
    // Covers cancelling as well as a hook that returns an invalid colour; the selected and custom
    // colours then stay as they were and no signal is sent.
    if (!picked || !picked->isValid()) {
        return;
    }
    // Stored before choose(), so a slot on changed() already sees the new custom colour.
    customColor_ = qColorToRgbNumber(*picked);
    choose(customColor_);
}

QRect ColorEdit::dropButtonRect() const {
    // The qualified name is required: inside the class, the plain name finds this member function,
    // which takes no arguments.
    return brevolta::dropButtonRect(*this);
}

void ColorEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool hot = underMouse() || isDroppedDown();
    const QRect button = paintDropDownField(painter, *this, hot);

    // The swatch starts at x = 3 and ends at button.left() - 3, which leaves two free pixels
    // before the button. At a height of 21 it is 15 pixels high.
    const QRect swatchArea(3, 3, button.left() - 5, height() - 6);
    paintColorSwatch(painter, swatchArea, selectedColor_);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Places the dotted line one pixel outside the swatch on all four sides, so it does not
        // cover the colour.
        painter.drawRect(swatchArea.adjusted(-1, -1, 0, 0));
    }

    // Drawn last so that the border lies on top of the field and the highlighted button.
    paintDropDownFrame(painter, *this, hot);
}

void ColorEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (isDroppedDown()) {
        closeDropDown();
    } else {
        showDropDown();
    }
}

void ColorEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    // Plain Up and Down are not taken here and go to the base class; only with Alt do they open
    // the popup.
    if (key == Qt::Key_F4 || key == Qt::Key_Space ||
        (alt && (key == Qt::Key_Down || key == Qt::Key_Up))) {
        showDropDown();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Hover and focus are read only while painting, so this handler and the three after it just
// request a repaint and pass the event on.
void ColorEdit::enterEvent(QEnterEvent* event) {
    update();
    QWidget::enterEvent(event);
}

void ColorEdit::leaveEvent(QEvent* event) {
    update();
    QWidget::leaveEvent(event);
}

void ColorEdit::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void ColorEdit::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace brevolta
