#pragma once

#include "app/file_dialogs.h"
#include "core/app/config_file.h"
#include "core/app/program_ending.h"
#include "core/app/viewer_state.h"
#include "core/io/profile_ini.h"
#include "core/logview/log_follower.h"
#include "dialogs/settings_dialog.h"
#include "platform/notification_area.h"
#include "platform/program_folders.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;

namespace brevolta {

class AboutDialog;
class FindBar;
class FileWatch;
class FolderSearchPane;
struct FolderSearchHit;
class GroupBar;
class GroupBarGroup;
class GroupBarItem;
class MessageView;
class PercentSplitter;
class ReferencePage;
class StatusPane;

struct MainWindowOptions {
    // Where config.ini, temp.rtf and the guild pages are; an empty appDir: everything in the
    // executable's folder.
    ProgramFolders folders;
    // The folder and save dialogs; empty: the platform's.
    std::unique_ptr<FileDialogs> fileDialogs;
    // What the desktop's notification area offers; empty: ask the platform.
    std::optional<NotificationArea> notificationArea;
    // Whether the window system takes and tells window positions; empty: ask the platform
    // (Wayland does neither).
    std::optional<bool> windowPositionsKnown;
};

// Form1: the main window. Its controls keep the names the program's documentation uses, and
// its handlers are named after their control or action and the event.
class MainWindow : public QMainWindow, public LayoutHost, public SettingsHost {
    Q_OBJECT

public:
    MainWindow(ViewerState& state, MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialogs are created after the main window and live as long as it does.
    void setDialogs(SettingsDialog* settings, AboutDialog* about);

    // The first showing at the start of the event loop: normal, maximized, or straight into
    // the tray when the saved state is minimized.
    void showAtStart();

    // --- Handlers -------------------------------------------------------------------------
    void FormCreate();
    void FormActivate();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormResize();
    void RzPageControl1Change();
    void Exit1Click();
    void N1Click();
    void N2Click();
    void Copy1Click();

    void Open_dirExecute();
    void TV_logsChange();
    void Load_logExecute();
    void ApplyFilters();
    void RefreshView(std::uint8_t flag) override;

    void ClanExecute();
    void PrivatExecute();
    void GroupExecute();
    void SayExecute();
    void WarExecute();
    void MagicExecute();
    void InfoExecute();
    void SystemExecute();
    void CustomExecute();
    void Filter_clearExecute();
    void Btn_filter_custom_okClick();
    void Edit_filter_customKeyDown(int key, Qt::KeyboardModifiers shift);

    void Save_fileExecute();

    // Follow: the file shown is watched while it is on, and what the game appends to it is
    // added to the view and FilteredText as it comes.
    void toggleFollow();
    // The watch saw the shown file change: its new lines are added, or, when it was
    // replaced or changed before its old end, it is read anew as F2 reads it.
    void followedFileChanged();

    // "Найти во всех логах" (Ctrl+Shift+F): the pane that searches every log of the folder.
    void openFolderSearch();
    // A result chosen in that pane: its file is chosen as a click in the tree chooses it, with
    // the filters cleared first where they are on (the line could be hidden), and the match
    // is selected in the view.
    void showFolderSearchHit(const FolderSearchHit& hit);

    // SaveSettingsAndExit: writes config.ini, releases the work streams and ends the event
    // loop. Throws when config.ini cannot be written; the program then stays open.
    void SaveSettingsAndExit();

    // A request to end from outside the windows (SIGTERM, SIGINT, SIGHUP), taken up from the
    // event loop: the popups, dialogs and boxes open are cancelled, the innermost first, each
    // once the one before has finished; then the window is closed as at the window manager's
    // close request, shown or in the tray. A request while a request is under way changes
    // nothing; one while the error box of a failed write of config.ini is up, or after that
    // box was shown once, ends the program even where config.ini cannot be written.
    void endOnRequest();
    // The desktop's session is ending: config.ini is written now, in the order of every exit,
    // and the program goes on until the session ends it. A failed write shows the error box
    // where mayShowError says the session lets it. The session's end then comes as a quit the
    // program did not ask for, and ends it whatever the write gives.
    void saveForSessionEnd(const std::function<bool()>& mayShowError);
    // From the first step of a close (the window's, the menu's, a request's) until it has
    // ended the program or its error box is gone.
    bool closeUnderWay() const { return ending_.closeUnderWay(); }
    // The program is ending: config.ini was written, or given up at a request. Where that
    // happened before the event loop ran (under a box of the first showing), none is started.
    bool hasEnded() const { return ending_.hasEnded(); }

    // Hides the program to the tray (Esc, the minimize button), or minimizes it normally
    // where the desktop has no notification area to come back from.
    void hideToTray();
    // The tray icon's double-click, or its left click where the tray reports no double clicks.
    void restoreFromTray();
    bool isInTray() const { return inTray_; }
    // Another start of the program asked for the window: restored as from the tray (or from
    // the taskbar where there is no tray), with an open dialog, and brought to the front.
    // Nothing while the program is ending.
    void showOnRequest();

    // --- SettingsHost ----------------------------------------------------------------------
    void setMessageViewFontName(const QString& family) override;

    // --- LayoutHost ------------------------------------------------------------------------
    bool windowPositionKnown() const override { return positionsKnown_; }
    WindowShowState windowShowState() const override;
    void setWindowShowState(WindowShowState state) override;
    int windowLeft() const override;
    int windowTop() const override;
    void setWindowLeft(int left) override;
    void setWindowTop(int top) override;
    void setClientHeight(int height) override;
    void setClientWidth(int width) override;
    void raiseResize() override;
    void collapseSplitter(SplitterId id) override;
    bool splitterCollapsed(SplitterId id) const override;
    void setSplitterPercent(SplitterId id, int percent) override;
    int splitterPercent(SplitterId id) const override;

    ViewerState& state() { return state_; }
    bool firstActivationDone() const { return activated_; }

    // A tree node shows the name as the player reads it, its control characters made visible,
    // and keeps its bytes in this role, the only form that is sure to open.
    static constexpr int kNameBytesRole = Qt::UserRole;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- Controls ---------------------------------------------------------------------------
    // Each carries its name as its object name, which is how tests and tools find it.
    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet1 = nullptr;
    PercentSplitter* RzSplitter3 = nullptr;
    PercentSplitter* RzSplitter1 = nullptr;
    GroupBar* RzGroupBar1 = nullptr;
    GroupBarGroup* RzGroup1 = nullptr;
    GroupBarGroup* RzGroup2 = nullptr;
    QTreeWidget* TV_logs = nullptr;
    MessageView* RzRichEdit1 = nullptr;
    // Under the view, hidden until Ctrl+F.
    FindBar* Pan_find = nullptr;
    // Under the view and its find bar, hidden until Ctrl+Shift+F; the splitter holds both.
    QSplitter* findAllSplitter_ = nullptr;
    FolderSearchPane* Pan_find_all = nullptr;
    QFrame* Pan_filter_custom = nullptr;
    QLabel* RzLabel1 = nullptr;
    QLineEdit* Edit_filter_custom = nullptr;
    QPushButton* Btn_filter_custom_ok = nullptr;
    ReferencePage* referencePage_ = nullptr;
    StatusPane* RzStatusPane1 = nullptr;
    StatusPane* RzStatusPane2 = nullptr;
    StatusPane* RzStatusPane3 = nullptr;
    StatusPane* RzStatusPane4 = nullptr;
    StatusPane* RzStatusPane5 = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Abaut1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* N2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copy1 = nullptr;
    QSystemTrayIcon* RzTrayIcon1 = nullptr;
    ProfileIni RzRegIniFile1;

    // Actions of ActionList1.
    QAction* Clan = nullptr;
    QAction* Privat = nullptr;
    QAction* Group = nullptr;
    QAction* Say = nullptr;
    QAction* War = nullptr;
    QAction* Magic = nullptr;
    QAction* Info = nullptr;
    QAction* System = nullptr;
    QAction* Custom = nullptr;
    QAction* Filter_clear = nullptr;
    QAction* Open_dir = nullptr;
    QAction* Save_file = nullptr;
    QAction* Load_log = nullptr;
    // Ctrl+F, F3 and Shift+F3: the find bar's keys, wherever the focus is in the window.
    QAction* find_ = nullptr;
    QAction* findNext_ = nullptr;
    QAction* findPrevious_ = nullptr;
    QAction* follow_ = nullptr;
    // "Найти во всех логах", Ctrl+Shift+F.
    QAction* findAll_ = nullptr;
    // The hot spots' keys, F10, and the view's zoom: Ctrl with plus, minus and 0.
    QAction* fileColumnKey_ = nullptr;
    QAction* groupBarKey_ = nullptr;
    QAction* menuKey_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* zoomReset_ = nullptr;
    FileWatch* logWatch_ = nullptr;

    void buildControls();
    void buildFileColumn();
    void buildMessagePane();
    void buildStatusBar();
    void buildMenus();
    void buildActions();
    void buildTray();
    // The menu bar and the find bar in the desktop's font, which the player may change.
    void followDesktopFont();
    bool trayAvailable() const { return notificationArea_ != NotificationArea::None; }
    // FormActivate, at the window's first showing in normal or maximized state.
    void firstActivation();
    void categoryExecute(int index);
    bool selectedFileUsable() const;
    // A group bar item that switches something: "! <name>" in red while on, "  <name>" in
    // navy while off.
    static void showSwitchItem(GroupBarItem* item, const QString& name, bool on);
    void setFilterItem(int index, bool on);
    // Every filter off: slots, count and items, with nothing loaded.
    void clearFilterState();
    // The folder search pane gets the log folder and the tree's files, in the tree's order.
    void offerFolderToSearch();
    void setBusy(bool busy);
    void showWelcomeDocument();
    void showFilteredText(ShownLog::Lines lines);
    // The first half of every build: the whole selected file read, noted for following.
    // Once it is open, the view lets its document go when the next one is sure to replace
    // it (every colour text converts), so the two are never held at once; the view shows
    // nothing meanwhile, and no paint comes before the new one.
    QByteArray readSelectedFile();
    // Empties FilteredText, its buffer kept for the next stage's output.
    void emptyFilteredText();
    void setFollowItem();
    // Watches the shown file while Follow is on and the view shows a build of it.
    void updateWatch();
    PercentSplitter* splitter(SplitterId id) const;
    // The saved layout's geometry on the screen it is on: bounded, then moved and shrunk
    // into that screen's available area with the frame the window has, or is likely to have
    // while the window system has not yet framed it.
    void placeOnScreen();
    // Once the window system has framed the shown window, the saved layout is placed again
    // with the frame it really has, where that frame would not fit.
    void placeWithKnownFrame();
    // The folder config.ini is written into, made where the folders are the installed ones.
    void makeConfigFolder();
    // Does what the ending answered for a request.
    void takeEndingStep(ProgramEnding::Step step);
    // A step of a request: it looks at what is open.
    void nextEndingStep();
    // A close that starts, the window's or the menu's, as the ending allows it; true when the
    // program ends.
    bool runClose(const std::function<void()>& handler);
    // config.ini written where it can be, and the program ended whatever that gives.
    void endQuietly();

    ViewerState& state_;
    MainWindowOptions options_;
    SettingsDialog* settingsDialog_ = nullptr;
    AboutDialog* aboutDialog_ = nullptr;
    bool activated_ = false;
    bool inTray_ = false;
    bool startMinimized_ = false;
    ProgramEnding ending_;
    // The saved layout as loadSettings hands it over, applied by placeOnScreen.
    qint64 savedLeft_ = 0;
    qint64 savedTop_ = 0;
    qint64 savedClientHeight_ = kDesignClientHeight;
    qint64 savedClientWidth_ = kDesignClientWidth;
    bool placedFromLayout_ = false;
    bool frameFitted_ = false;
    bool positionsKnown_ = true;
    LogFollower follower_;
    NotificationArea notificationArea_ = NotificationArea::DoubleClicks;
};

}  // namespace brevolta
