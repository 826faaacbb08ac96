#include "platform/system_colors.h"

#include "core/text/color_number.h"

#include <array>

namespace brevolta {

namespace {

using G = QPalette::ColorGroup;
using R = QPalette::ColorRole;

// Palette roles standing in for the Windows system colours. Index 25 is unused by Windows.
constexpr std::array<SystemColorRole, 30> kRoles{{
    {0, G::Active, R::Button},            // scroll bar
    {1, G::Active, R::Dark},              // desktop background
    {2, G::Active, R::Highlight},         // active caption
    {3, G::Inactive, R::Mid},             // inactive caption
    {4, G::Active, R::Window},            // menu background
    {5, G::Active, R::Base},              // window background
    {6, G::Active, R::Shadow},            // window frame
    {7, G::Active, R::WindowText},        // menu text
    {8, G::Active, R::Text},              // window text
    {9, G::Active, R::HighlightedText},   // caption text
    {10, G::Active, R::Window},           // active border
    {11, G::Inactive, R::Window},         // inactive border
    {12, G::Active, R::Mid},              // application workspace
    {13, G::Active, R::Highlight},        // selection
    {14, G::Active, R::HighlightedText},  // selected text
    {15, G::Active, R::Button},           // button face
    {16, G::Active, R::Dark},             // button shadow
    {17, G::Disabled, R::Text},           // grey (disabled) text
    {18, G::Active, R::ButtonText},       // button text
    {19, G::Inactive, R::WindowText},     // inactive caption text
    {20, G::Active, R::Light},            // button highlight
    {21, G::Active, R::Shadow},           // 3-D dark shadow
    {22, G::Active, R::Midlight},         // 3-D light
    {23, G::Active, R::ToolTipText},      // tooltip text
    {24, G::Active, R::ToolTipBase},      // tooltip background
    {26, G::Active, R::Link},             // hot-tracked item
    {27, G::Active, R::Highlight},        // gradient of the active caption
    {28, G::Inactive, R::Mid},            // gradient of the inactive caption
    {29, G::Active, R::Highlight},        // highlighted menu item
    {30, G::Active, R::Window},           // menu bar
}};

}  // namespace

std::span<const SystemColorRole> systemColorRoles() {
    return kRoles;
}

QColor colorFromNumber(std::int32_t number) {
    if (number == kNoColor) {
        return {};
    }
    if (isSystemColorNumber(number)) {
        return systemColor(systemColorIndex(number));
    }
    return rgbNumberToQColor(number);
}

std::int32_t colorNumberToRgb(std::int32_t number) {
    if (!isSystemColorNumber(number)) {
        return number;
    }
    return qColorToRgbNumber(systemColor(systemColorIndex(number)));
}

std::int32_t colorNumberFromQColor(const QColor& color) {
    if (!color.isValid()) {
        return kNoColor;
    }
    return qColorToRgbNumber(color);
}

}  // namespace brevolta
