#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace brevolta::style {

// Colours of the main window, as RGB.
inline const QColor kFormBackground{244, 244, 240};
inline const QColor kPageBackground{247, 246, 245};
inline const QColor kTabFrame{145, 155, 156};
inline const QColor kTabHighlight{255, 199, 60};
inline const QColor kNavy{0, 0, 128};
inline const QColor kFuchsia{255, 0, 255};
inline const QColor kRed{255, 0, 0};
// The button face of the classic Windows colours, behind fixed text where the theme's own
// could be dark.
inline const QColor kButtonFace{240, 240, 240};

// A font by face and character height in pixels; the face falls back to a sans serif one
// where it is not installed.
inline QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}
inline QFont verdana(int pixels) {
    return pixelFont(QStringLiteral("Verdana"), pixels);
}
inline QFont formFont() {
    return pixelFont(QStringLiteral("MS Sans Serif"), 11);
}

inline QString pageControlStyleSheet() {
    return QStringLiteral(
        "QTabWidget::pane { border: 1px solid #919B9C; background: #F7F6F5; top: -1px; }"
        "QTabBar::tab { background: #F7F6F5; color: #000000; border: 1px solid #919B9C;"
        " border-bottom: none;"
        " border-top-left-radius: 4px; border-top-right-radius: 4px; height: 19px;"
        " padding: 0 10px; margin-right: 2px; }"
        "QTabBar::tab:selected { border-top: 3px solid #FFC73C; }"
        "QTabBar::tab:hover { border-top: 3px solid #FFC73C; }");
}

inline QString filterPanelStyleSheet() {
    return QStringLiteral(
        "QFrame#Pan_filter_custom { background: #F4F4F0; border: 1px solid #919B9C;"
        " border-radius: 6px; }");
}

}  // namespace brevolta::style
