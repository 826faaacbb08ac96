#pragma once

#include "core/app/viewer_state.h"

namespace brevolta {

class ProfileIni;

enum class SplitterId {
    Logs,      // RzSplitter3: file column | message view
    EditLogs,  // RzSplitter1: group bar over file tree
};

enum class WindowShowState { Normal, Maximized, Minimized };

// The main window's client size as designed: the size of a window whose layout names none.
inline constexpr int kDesignClientHeight = 669;
inline constexpr int kDesignClientWidth = 891;

// What loading and saving the configuration need of the main window and its splitters.
// The main window implements it; tests use a recording fake.
class LayoutHost {
public:
    virtual ~LayoutHost() = default;

    virtual WindowShowState windowShowState() const = 0;
    virtual void setWindowShowState(WindowShowState state) = 0;
    // Whether the window system tells and takes the window's position (Wayland does
    // neither): where it does not, the position keys are neither applied nor written.
    virtual bool windowPositionKnown() const { return true; }
    // The frame's position on the screen.
    virtual int windowLeft() const = 0;
    virtual int windowTop() const = 0;
    virtual void setWindowLeft(int left) = 0;
    virtual void setWindowTop(int top) = 0;
    // The client area's size.
    virtual void setClientHeight(int height) = 0;
    virtual void setClientWidth(int width) = 0;
    // Raises the resize handler, which stores the client size into WinLayout.
    virtual void raiseResize() = 0;

    // Collapses the splitter's first pane through its hot spot.
    virtual void collapseSplitter(SplitterId id) = 0;
    virtual bool splitterCollapsed(SplitterId id) const = 0;
    virtual void setSplitterPercent(SplitterId id, int percent) = 0;
    virtual int splitterPercent(SplitterId id) const = 0;
};

// The file name beside the executable.
inline constexpr char kConfigFileName[] = "config.ini";

// Loading, in FormCreate's order: ActiveFilterCount, the window layout applied to the host,
// the splitters, LogDir, the colour texts, MessageFontName, whether the log is followed and the
// view's zoom. AppDir
// must be set and ini pointed at AppDir + "config.ini" before.
void loadSettings(ViewerState& state, const ProfileIni& ini, LayoutHost& host);

// Every key, in saveSettings' order, and nothing else: the work streams stay and the program
// goes on. A failed write throws as saveSettings does.
void writeSettings(ViewerState& state, ProfileIni& ini, const LayoutHost& host);

// Writing, in SaveSettingsAndExit's order: every [Form] key, then every [txt] key, all in one
// rewrite of the file, then the work streams are released. A failed write throws ("Unable to
// write to <path>") and leaves the file as it was and the rest undone, the streams included;
// the caller then does not end the program.
void saveSettings(ViewerState& state, ProfileIni& ini, const LayoutHost& host);

}  // namespace brevolta
