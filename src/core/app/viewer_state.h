#pragma once

#include "core/logview/color_texts.h"
#include "core/logview/log_filter.h"
#include "core/logview/view_zoom.h"
#include "core/text/memory_stream.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace brevolta {

// The window-layout record kept in config.ini's [Form] section.
struct MyVariant {
    bool panLogsClosed = false;      // RzSplitter3 starts with its file column collapsed
    bool panEditLogsClosed = false;  // RzSplitter1 starts with its group bar collapsed
    QByteArray winState;             // "wsNormal", "wsMaximized" or "wsMinimized"
    std::int32_t winLeft = 0;
    std::int32_t winTop = 0;
    std::int32_t winHeight = 0;  // client area, kept current by FormResize
    std::int32_t winWidth = 0;
};

// Everything the handlers of the main window and the settings dialog share. One object,
// owned by the application and handed to the windows that need it.
struct ViewerState {
    // Folder of the executable, ending in the platform's separator.
    QString appDir;
    // The chosen log folder, or empty. It ends in the separator, unless it was written
    // without one into config.ini by hand; it is kept as it came either way.
    QString logDir;
    // The tree node selected last: its name (without folder) as the player reads it.
    QString selectedFileName;
    // LogDir + the selected name, in the file system's own bytes, so that a name in any
    // encoding opens.
    QByteArray selectedFilePath;

    MyVariant winLayout;

    FilterSlots filters;
    std::int32_t activeFilterCount = 0;

    // The work streams; they exist from the main window's first activation on.
    std::unique_ptr<MemoryStream> filteredText;
    std::unique_ptr<MemoryStream> renderedRtf;

    // Colour texts: decimal text of 0x00BBGGRR values, as stored in config.ini.
    ColorTexts colors;
    QString messageFontName;

    // The shown file is followed while the game appends to it. Kept in config.ini only once
    // the player has switched it on, in this run or an earlier one: the file of a player who
    // never did stays as it was.
    bool followLog = false;
    bool followLogStored = false;

    // How large the message view draws its text, in percent (core/logview/view_zoom). Kept
    // in config.ini only once the player has changed it, in this run or an earlier one.
    int viewZoom = kDefaultViewZoom;
    bool viewZoomStored = false;

    QByteArray& color(ColorSlot slot) { return colors[static_cast<std::size_t>(slot)]; }
    const QByteArray& color(ColorSlot slot) const { return colors[static_cast<std::size_t>(slot)]; }
};

}  // namespace brevolta
