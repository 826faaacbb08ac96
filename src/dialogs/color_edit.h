#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QPainter;

namespace brevolta {

class ColorDropDown;

// A colour chooser shaped like a drop-down list: a swatch of the selected colour number
// (system colours drawn in their current value, "no colour" as a hatched box) and a flat
// drop button. Its drop-down offers the default colour, a grid of 40 standard colours and
// the colour dialog with the last custom colour.
class ColorEdit : public QWidget {
    Q_OBJECT

public:
    struct StandardColor {
        std::int32_t number;  // 0x00BBGGRR
        const char* name;
    };
    // The 40 colours of the drop-down's grid, row by row, 8 to a row.
    static std::span<const StandardColor> standardColors();
    static constexpr int kGridColumns = 8;

    // Asks the user for a colour, starting from `initial`; nothing when cancelled.
    using ColorDialogHook =
        std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;

    explicit ColorEdit(QWidget* parent = nullptr);
    ~ColorEdit() override;

    std::int32_t selectedColor() const { return selectedColor_; }
    // Sets the colour without raising changed().
    void setSelectedColor(std::int32_t number);

    // What the drop-down's "Default" entry gives.
    std::int32_t defaultColor() const { return defaultColor_; }
    void setDefaultColor(std::int32_t number);

    // The last colour taken from the colour dialog; white until then.
    std::int32_t customColor() const { return customColor_; }
    void setCustomColor(std::int32_t number);

    bool showDefaultColor() const { return showDefaultColor_; }
    void setShowDefaultColor(bool show) { showDefaultColor_ = show; }
    bool showCustomColor() const { return showCustomColor_; }
    void setShowCustomColor(bool show) { showCustomColor_ = show; }

    // Replaces the system colour dialog; an empty hook restores it.
    void setColorDialogHook(ColorDialogHook hook);

    void showDropDown();
    void closeDropDown();
    bool isDroppedDown() const;
    // The drop-down, created on first use; null before that.
    QWidget* dropDown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user chose a colour (even the one already selected).
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class ColorDropDown;

    void choose(std::int32_t number);
    void chooseFromDialog();
    QRect dropButtonRect() const;

    std::int32_t selectedColor_ = 0;
    std::int32_t defaultColor_ = 0;
    std::int32_t customColor_ = 0xFFFFFF;
    bool showDefaultColor_ = true;
    bool showCustomColor_ = true;
    ColorDialogHook dialogHook_;
    ColorDropDown* dropDown_ = nullptr;
};

// Paints a colour number into `rect` with a thin dark border; "no colour" is hatched.
void paintColorSwatch(QPainter& painter, const QRect& rect, std::int32_t number);

}  // namespace brevolta
