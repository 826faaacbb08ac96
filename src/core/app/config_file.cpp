/*
 * Carries the viewer's settings between config.ini, the shared ViewerState and the main window.
 * Loading stores layout values in the state and applies them to the LayoutHost as it reads, so the
 * host must be able to take them by then. Saving asks the host for show state, position and
 * splitters, but takes the client size from the state, where the resize handler keeps it. Folder
 * and font name are converted between CP1251 bytes and QString, while colours stay the bytes that
 * were read.
 */
#include "core/app/config_file.h"

#include "core/base/cp1251.h"
#include "core/io/profile_ini.h"

namespace brevolta {

namespace {

constexpr QByteArrayView kForm("Form");
constexpr QByteArrayView kTxt("txt");

// Loading compares with these texts and saving writes them, so a changed spelling would no longer
// match files already saved.
constexpr QByteArrayView kWsNormal("wsNormal");
constexpr QByteArrayView kWsMaximized("wsMaximized");
constexpr QByteArrayView kWsMinimized("wsMinimized");

// The [txt] colour keys in the order of the colour slots.
constexpr QByteArrayView kColorKeys[kColorSlotCount] = {
    "color_clan", "color_privat", "color_group", "color_say",
    "color_info", "color_system", "color_war",   "color_magic",
};

}  // namespace

void loadSettings(ViewerState& state, const ProfileIni& ini, LayoutHost& host) {
    state.activeFilterCount = 0;

    MyVariant& layout = state.winLayout;
    layout.winState = ini.readString(kForm, "WinState", kWsNormal);
    // A file without these keys gives a normal window at 5, 272 with a client area 891 wide and
    // 669 high. A text that is none of the three names matches no branch, so no show state is set
    // and position and size are not read.
    if (layout.winState == kWsNormal) {
        host.setWindowShowState(WindowShowState::Normal);
        layout.winLeft = ini.readInteger(kForm, "WinLeft", 5);
        host.setWindowLeft(layout.winLeft);
        layout.winTop = ini.readInteger(kForm, "WinTop", 272);
        host.setWindowTop(layout.winTop);
        layout.winHeight = ini.readInteger(kForm, "WinHeight", kDesignClientHeight);
        host.setClientHeight(layout.winHeight);
        layout.winWidth = ini.readInteger(kForm, "WinWidth", kDesignClientWidth);
        host.setClientWidth(layout.winWidth);
        // FormResize stores the client size that resulted back into the layout.
        host.raiseResize();
    }
    if (layout.winState == kWsMaximized) {
        host.setWindowShowState(WindowShowState::Maximized);
    } else if (layout.winState == kWsMinimized) {
        host.setWindowShowState(WindowShowState::Minimized);
    }

    layout.panLogsClosed = ini.readBool(kForm, "Pan_logs_View", false);
    // Only a true value acts: false leaves the splitter as the host has it, since nothing here
    // expands one.
    if (layout.panLogsClosed) {
        host.collapseSplitter(SplitterId::Logs);
    }
    layout.panEditLogsClosed = ini.readBool(kForm, "Pan_edit_logs_View", false);
    if (layout.panEditLogsClosed) {
        host.collapseSplitter(SplitterId::EditLogs);
    }
    host.setSplitterPercent(SplitterId::Logs, ini.readInteger(kForm, "Pan_logs_percent", 14));
    host.setSplitterPercent(SplitterId::EditLogs,
                            ini.readInteger(kForm, "Pan_edit_logs_percent", 49));

    state.logDir = fromCp1251(ini.readString(kForm, "PathDir_log", ""));

    for (int i = 0; i < kColorSlotCount; ++i) {
        // The loop index is both key and slot, so the key table must keep the order of ColorSlot.
        // A missing key gives "0", which is black.
        state.colors[static_cast<std::size_t>(i)] = ini.readString(kTxt, kColorKeys[i], "0");
    }
    state.messageFontName = fromCp1251(ini.readString(kTxt, "font_name", "Arial"));
    state.followLog = ini.readBool(kTxt, "follow_log", false);
    // A missing key and a stored false both read as false, so the key's presence is remembered
    // apart; writeSettings writes the key only when this flag is set.
    state.followLogStored = ini.hasKey(kTxt, "follow_log");
    state.viewZoom = boundedViewZoom(ini.readInteger(kTxt, "view_zoom", kDefaultViewZoom));
    state.viewZoomStored = ini.hasKey(kTxt, "view_zoom");
}

void writeSettings(ViewerState& state, ProfileIni& ini, const LayoutHost& host) {
    MyVariant& layout = state.winLayout;
    // Asked once, so that the stored WinState and the choice to write position and size below rest
    // on the same answer.
    const WindowShowState showState = host.windowShowState();
    switch (showState) {
        case WindowShowState::Normal:
            layout.winState = kWsNormal.toByteArray();
            break;
        case WindowShowState::Maximized:
            layout.winState = kWsMaximized.toByteArray();
            break;
        case WindowShowState::Minimized:
            layout.winState = kWsMinimized.toByteArray();
            break;
    }
    // Every key in one rewrite of the file: a failure, or the program killed part-way, leaves
    // the file as it was instead of some keys of this run and some of the last.
    ProfileIniWrites writes(ini);
    // A maximized or minimized window writes none of these four keys, so its extent is not
    // recorded as the normal size.
    if (showState == WindowShowState::Normal) {
        if (host.windowPositionKnown()) {
            writes.writeInteger(kForm, "WinLeft", host.windowLeft());
            writes.writeInteger(kForm, "WinTop", host.windowTop());
        }
        // The size is written even where the position is unknown. LayoutHost has no getter for it,
        // so it comes from the layout, as current as the last resize event.
        writes.writeInteger(kForm, "WinHeight", layout.winHeight);
        writes.writeInteger(kForm, "WinWidth", layout.winWidth);
    }
    writes.writeString(kForm, "WinState", layout.winState);

    // Taken from the host, because the layout's two closed flags hold what was loaded and are not
    // updated here.
    writes.writeBool(kForm, "Pan_logs_View", host.splitterCollapsed(SplitterId::Logs));
    writes.writeBool(kForm, "Pan_edit_logs_View", host.splitterCollapsed(SplitterId::EditLogs));
    writes.writeInteger(kForm, "Pan_logs_percent", host.splitterPercent(SplitterId::Logs));
    writes.writeInteger(kForm, "Pan_edit_logs_percent", host.splitterPercent(SplitterId::EditLogs));

    writes.writeString(kForm, "PathDir_log", toCp1251(state.logDir));

    for (int i = 0; i < kColorSlotCount; ++i) {
        writes.writeString(kTxt, kColorKeys[i], state.colors[static_cast<std::size_t>(i)]);
    }
    writes.writeString(kTxt, "font_name", toCp1251(state.messageFontName));
    if (state.followLogStored) {
        writes.writeBool(kTxt, "follow_log", state.followLog);
    }
    if (state.viewZoomStored) {
        writes.writeInteger(kTxt, "view_zoom", state.viewZoom);
    }
    writes.commit();
}

void saveSettings(ViewerState& state, ProfileIni& ini, const LayoutHost& host) {
    // A throw from here skips both resets, so the streams are still there for a program that goes
    // on.
    writeSettings(state, ini, host);
    // Only a complete save releases the work streams.
    state.renderedRtf.reset();
    state.filteredText.reset();
}

}  // namespace brevolta
