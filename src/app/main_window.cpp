#include "app/main_window.h"

#include "app/window_style.h"
#include "core/app/config_file.h"
#include "core/app/window_placement.h"
#include "dialogs/about_dialog.h"
#include "dialogs/settings_dialog.h"
#include "logview/find_bar.h"
#include "logview/folder_search_pane.h"
#include "logview/message_view.h"
#include "platform/error_boundary.h"
#include "platform/file_watch.h"
#include "platform/notification_area.h"
#include "reference/reference_page.h"
#include "version.h"
#include "widgets/cut_text_tooltips.h"
#include "widgets/first_key_receiver.h"
#include "widgets/group_bar.h"
#include "widgets/percent_splitter.h"
#include "widgets/status_pane.h"
#include "widgets/status_pane_row.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>
#include <optional>

namespace brevolta {

namespace {}  // namespace

MainWindow::MainWindow(ViewerState& state, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), state_(state), options_(std::move(options)) {
    setObjectName(QStringLiteral("Form1"));
    if (!options_.fileDialogs) {
        options_.fileDialogs = std::make_unique<PlatformFileDialogs>();
    }
    notificationArea_ =
        options_.notificationArea ? *options_.notificationArea : platformNotificationArea();
    positionsKnown_ = options_.windowPositionsKnown.value_or(
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland")));

    buildControls();
    // Key preview: the window's key handler sees every key of its controls first.
    qApp->installEventFilter(this);
    FormCreate();
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
}

void MainWindow::setDialogs(SettingsDialog* settings, AboutDialog* about) {
    settingsDialog_ = settings;
    aboutDialog_ = about;
}

// --- Building -----------------------------------------------------------------------------

void MainWindow::buildControls() {
    setWindowTitle(QLatin1String(kCaption));
    // The design size, which a saved normal layout replaces. A window never sized would get
    // a size from its contents as it is first shown, a tiny one, and on X11 that late change
    // of geometry would also take a minimized start's state away again.
    resize(kDesignClientWidth, kDesignClientHeight);
    QIcon icon;
    for (const char* size : {"16", "32", "48"}) {
        icon.addFile(QStringLiteral(":/icons/app%1.png").arg(QLatin1String(size)));
    }
    setWindowIcon(icon);
    setFont(style::formFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, style::kFormBackground);
    // Text straight on the fixed background (the find bar's labels) is fixed with it, so no
    // dark theme draws it light on light.
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    buildActions();

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setFont(style::verdana(11));
    RzPageControl1->setStyleSheet(style::pageControlStyleSheet());
    RzPageControl1->setDocumentMode(false);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet2->setAutoFillBackground(true);
    QPalette pagePal = TabSheet2->palette();
    pagePal.setColor(QPalette::Window, style::kPageBackground);
    TabSheet2->setPalette(pagePal);
    RzPageControl1->addTab(TabSheet2, QStringLiteral("Логи"));

    // The program folder is known once FormCreate has run, which hands it over.
    referencePage_ =
        new ReferencePage(QString(), [this](const QString& text) { RzStatusPane5->setText(text); });
    TabSheet1 = referencePage_;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    RzPageControl1->addTab(TabSheet1, QStringLiteral("Справочная информация"));
    // The reference page is not offered in this version. Qt's tab widget steps over disabled
    // tabs only, not hidden ones (Ctrl+Tab, the wheel, the arrows of the tab bar), so the
    // hidden tab is disabled as well and no key, click or wheel can make it current.
    RzPageControl1->setTabVisible(1, false);
    RzPageControl1->setTabEnabled(1, false);
    RzPageControl1->setCurrentIndex(0);
    connect(RzPageControl1, &QTabWidget::currentChanged, this,
            [this] { runGuarded([this] { RzPageControl1Change(); }); });

    auto* pageLayout = new QVBoxLayout(TabSheet2);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    RzSplitter3 = new PercentSplitter(Qt::Horizontal, TabSheet2);
    RzSplitter3->setObjectName(QStringLiteral("RzSplitter3"));
    RzSplitter3->setLimits(12, 30);
    RzSplitter3->setBarWidth(7);
    RzSplitter3->setBarColors(style::kFormBackground, style::kFormBackground);
    pageLayout->addWidget(RzSplitter3);

    buildFileColumn();
    buildMessagePane();
    setCentralWidget(RzPageControl1);
    buildStatusBar();
    buildMenus();
    buildTray();

    // Tab goes from the file tree to the group bar, then to the view.
    QWidget::setTabOrder(TV_logs, RzGroupBar1);
    QWidget::setTabOrder(RzGroupBar1, RzRichEdit1);
    followDesktopFont();
}

void MainWindow::followDesktopFont() {
    // The controls whose size nothing fixes are drawn in the desktop's font, not the form's.
    // Each of the find bar's controls gets it too: under the page's style sheet a font set
    // on the bar alone would not reach them once they are shown. So do the folder search
    // pane's.
    QList<QWidget*> widgets = Pan_find->findChildren<QWidget*>();
    widgets << menuBar() << Pan_find;
    widgets << Pan_find_all->findChildren<QWidget*>() << Pan_find_all;
    for (QWidget* widget : widgets) {
        QFont font = QApplication::font(widget);
        font.setResolveMask(QFont::AllPropertiesResolved);
        widget->setFont(font);
    }
}

void MainWindow::buildActions() {
    auto make = [this](QAction*& action, const char* name, const QString& caption,
                       void (MainWindow::*handler)()) {
        action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    make(Clan, "Clan", QStringLiteral("Clan"), &MainWindow::ClanExecute);
    make(Privat, "Privat", QStringLiteral("Privat"), &MainWindow::PrivatExecute);
    make(Group, "Group", QStringLiteral("Group"), &MainWindow::GroupExecute);
    make(Say, "Say", QStringLiteral("Say"), &MainWindow::SayExecute);
    make(War, "War", QStringLiteral("War"), &MainWindow::WarExecute);
    make(Magic, "Magic", QStringLiteral("Magic"), &MainWindow::MagicExecute);
    make(Info, "Info", QStringLiteral("Info"), &MainWindow::InfoExecute);
    make(System, "System", QStringLiteral("System"), &MainWindow::SystemExecute);
    make(Custom, "Custom", QStringLiteral("Custom"), &MainWindow::CustomExecute);
    make(Filter_clear, "Filter_clear", QStringLiteral("Filter_clear"),
         &MainWindow::Filter_clearExecute);
    make(Open_dir, "Open_dir", QStringLiteral("Open_dir"), &MainWindow::Open_dirExecute);
    make(Save_file, "Save_file", QStringLiteral("Save_file"), &MainWindow::Save_fileExecute);
    make(Load_log, "Load_log", QStringLiteral("Load_log"), &MainWindow::Load_logExecute);

    auto findKey = [this](QAction*& action, const char* name, const QKeySequence& key,
                          void (FindBar::*handler)()) {
        action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [this, handler] { runGuarded([this, handler] { (Pan_find->*handler)(); }); });
    };
    findKey(find_, "Find", QKeySequence(Qt::CTRL | Qt::Key_F), &FindBar::openBar);
    findKey(findNext_, "Find_next", QKeySequence(Qt::Key_F3), &FindBar::findNext);
    findKey(findPrevious_, "Find_previous", QKeySequence(Qt::SHIFT | Qt::Key_F3),
            &FindBar::findPrevious);
    make(follow_, "Follow", QStringLiteral("Follow"), &MainWindow::toggleFollow);
    make(findAll_, "Find_all", QStringLiteral("Найти во всех логах"),
         &MainWindow::openFolderSearch);

    // The commands used most have keys of their own, wherever the focus is in the window; no
    // control of the window takes these keys for itself.
    const std::pair<QAction*, QKeySequence> commandKeys[] = {
        {Clan, Qt::CTRL | Qt::Key_1},    {Privat, Qt::CTRL | Qt::Key_2},
        {Group, Qt::CTRL | Qt::Key_3},   {Say, Qt::CTRL | Qt::Key_4},
        {War, Qt::CTRL | Qt::Key_5},     {Magic, Qt::CTRL | Qt::Key_6},
        {Info, Qt::CTRL | Qt::Key_7},    {System, Qt::CTRL | Qt::Key_8},
        {Custom, Qt::CTRL | Qt::Key_9},  {Filter_clear, Qt::CTRL | Qt::Key_R},
        {Open_dir, QKeySequence::Open},  {Save_file, Qt::CTRL | Qt::Key_S},
        {follow_, Qt::CTRL | Qt::Key_L}, {findAll_, Qt::CTRL | Qt::SHIFT | Qt::Key_F},
    };
    for (const auto& [action, key] : commandKeys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    auto windowKeys = [this](QAction*& action, const char* name, const QList<QKeySequence>& keys,
                             std::function<void()> handler) {
        action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [handler = std::move(handler)] { runGuarded(handler); });
    };
    // The splitters' hot spots: the file column, and the group bar above the tree.
    windowKeys(fileColumnKey_, "File_column_key", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
               [this] { RzSplitter3->toggleHotSpot(); });
    windowKeys(groupBarKey_, "Group_bar_key", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
               [this] { RzSplitter1->toggleHotSpot(); });
    // F10 opens the menu bar, as Alt does.
    windowKeys(menuKey_, "Menu_key", {QKeySequence(Qt::Key_F10)},
               [this] { menuBar()->setActiveAction(File1->menuAction()); });
    // The view's zoom: Ctrl with plus, minus and 0, on the main keys and the keypad. Plus
    // comes with Shift where the layout puts it above "=" (X reports Ctrl+Shift+plus then),
    // and Ctrl+= does the same for those who leave Shift out.
    windowKeys(
        zoomIn_, "Zoom_in",
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
        [this] { RzRichEdit1->zoomIn(); });
    windowKeys(
        zoomOut_, "Zoom_out",
        {QKeySequence(Qt::CTRL | Qt::Key_Minus),
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
        [this] { RzRichEdit1->zoomOut(); });
    windowKeys(zoomReset_, "Zoom_reset",
               {QKeySequence(Qt::CTRL | Qt::Key_0),
                QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_0))},
               [this] { RzRichEdit1->setZoom(kDefaultViewZoom); });

    logWatch_ = new FileWatch(this);
    logWatch_->setObjectName(QStringLiteral("Watch_log"));
    connectGuarded(logWatch_, &FileWatch::changed, this, &MainWindow::followedFileChanged);
}

void MainWindow::buildFileColumn() {
    RzSplitter1 = new PercentSplitter(Qt::Vertical);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter1->setLimits(35, 50);
    RzSplitter1->setBarWidth(7);
    RzSplitter1->setBumpMarks(true);

    RzGroupBar1 = new GroupBar;
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    RzGroupBar1->setAccessibleName(QStringLiteral("Команды"));
    RzGroupBar1->setBackground(palette().color(QPalette::Dark));
    RzGroupBar1->setGroupSpacing(8);

    RzGroup1 = RzGroupBar1->addGroup(QStringLiteral("Фильтры"));
    RzGroup1->setObjectName(QStringLiteral("RzGroup1"));
    RzGroup1->setCaptionFont(style::verdana(11));
    RzGroup1->setFontColor(style::kNavy);
    // The items' navy is fixed: so is the body behind them, the classic button face.
    RzGroup1->setBackground(style::kButtonFace);
    RzGroup1->setOpenHeight(227);
    for (QAction* action :
         {Clan, Privat, Group, Say, War, Magic, Info, System, Custom, Filter_clear}) {
        GroupBarItem* item = RzGroup1->addItem(action, QStringLiteral("  ") + action->text());
        // Every filter but Filter_clear is on or off.
        item->setCheckable(action != Filter_clear);
    }
    RzGroup1->setOpened(false);

    RzGroup2 = RzGroupBar1->addGroup(QStringLiteral("Файл"));
    RzGroup2->setObjectName(QStringLiteral("RzGroup2"));
    RzGroup2->setCaptionFont(style::verdana(11));
    RzGroup2->setFontColor(style::kNavy);
    // Four items of 20 pixels under the caption bar.
    RzGroup2->setOpenHeight(107);
    RzGroup2->addItem(Open_dir);
    RzGroup2->addItem(Save_file);
    RzGroup2->addItem(follow_, QStringLiteral("  Follow"))->setCheckable(true);
    RzGroup2->addItem(findAll_);
    RzGroup2->setOpened(false);

    TV_logs = new QTreeWidget;
    TV_logs->setObjectName(QStringLiteral("TV_logs"));
    TV_logs->setAccessibleName(QStringLiteral("Файлы логов"));
    TV_logs->setHeaderHidden(true);
    TV_logs->setIndentation(19);
    TV_logs->setRootIsDecorated(true);
    TV_logs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV_logs->setSelectionMode(QAbstractItemView::SingleSelection);
    TV_logs->setSortingEnabled(false);
    TV_logs->setFont(style::verdana(11));
    TV_logs->setFrameShape(QFrame::StyledPanel);
    // A name the column cuts shows whole in a tooltip.
    new CutTextToolTips(TV_logs);
    // A file is chosen when the selection changes, by mouse or keyboard; the tree taking
    // the focus with no file chosen only moves its cursor and loads nothing.
    connect(TV_logs, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!TV_logs->selectedItems().isEmpty()) {
            runGuarded([this] { TV_logsChange(); });
        }
    });

    RzSplitter1->setFirstWidget(RzGroupBar1);
    RzSplitter1->setSecondWidget(TV_logs);
    RzSplitter1->setDesignPercent(42);
    RzSplitter3->setFirstWidget(RzSplitter1);
}

void MainWindow::buildMessagePane() {
    auto* messagePane = new QWidget;
    auto* messageLayout = new QVBoxLayout(messagePane);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(0);
    RzRichEdit1 = new MessageView;
    RzRichEdit1->setObjectName(QStringLiteral("RzRichEdit1"));
    RzRichEdit1->setAccessibleName(QStringLiteral("Сообщения"));
    connect(RzRichEdit1, &MessageView::zoomChanged, this, [this](int percent) {
        // Kept from the first change on; the zoom read from config.ini changes nothing.
        if (percent != state_.viewZoom) {
            state_.viewZoom = percent;
            state_.viewZoomStored = true;
        }
    });
    RzRichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    messageLayout->addWidget(RzRichEdit1, 1);
    Pan_find = new FindBar(RzRichEdit1);
    Pan_find->hide();
    messageLayout->addWidget(Pan_find);
    findAllSplitter_ = new QSplitter(Qt::Vertical);
    findAllSplitter_->setObjectName(QStringLiteral("Spl_find_all"));
    findAllSplitter_->setChildrenCollapsible(false);
    findAllSplitter_->addWidget(messagePane);
    Pan_find_all = new FolderSearchPane;
    Pan_find_all->hide();
    findAllSplitter_->addWidget(Pan_find_all);
    findAllSplitter_->setStretchFactor(0, 3);
    findAllSplitter_->setStretchFactor(1, 2);
    connectGuarded(Pan_find_all, &FolderSearchPane::resultActivated, this,
                   &MainWindow::showFolderSearchHit);
    connect(Pan_find_all, &FolderSearchPane::closed, this,
            [this] { RzRichEdit1->setFocus(Qt::OtherFocusReason); });
    RzSplitter3->setSecondWidget(findAllSplitter_);
    RzSplitter3->setDesignPercent(20);

    Pan_filter_custom = new QFrame(RzSplitter3->secondPane());
    Pan_filter_custom->setObjectName(QStringLiteral("Pan_filter_custom"));
    Pan_filter_custom->setGeometry(144, 144, 265, 76);
    Pan_filter_custom->setStyleSheet(style::filterPanelStyleSheet());
    Pan_filter_custom->setAutoFillBackground(true);

    RzLabel1 = new QLabel(QStringLiteral("Input text"), Pan_filter_custom);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel1->setGeometry(16, 4, 233, 18);
    RzLabel1->setFont(style::verdana(13));
    RzLabel1->setStyleSheet(
        QStringLiteral("color: #000080; border: none; background: transparent;"));

    Edit_filter_custom = new QLineEdit(Pan_filter_custom);
    Edit_filter_custom->setObjectName(QStringLiteral("Edit_filter_custom"));
    Edit_filter_custom->setGeometry(16, 24, 233, 21);
    // A filter text may be as long as a log line.
    Edit_filter_custom->setMaxLength(std::numeric_limits<int>::max());
    // A screen reader names the edit by its label.
    RzLabel1->setBuddy(Edit_filter_custom);

    Btn_filter_custom_ok = new QPushButton(QStringLiteral("Ok"), Pan_filter_custom);
    Btn_filter_custom_ok->setObjectName(QStringLiteral("Btn_filter_custom_ok"));
    Btn_filter_custom_ok->setGeometry(191, 48, 59, 22);
    Btn_filter_custom_ok->setAutoDefault(false);
    connect(Btn_filter_custom_ok, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Btn_filter_custom_okClick(); }); });
    Pan_filter_custom->hide();
}

void MainWindow::buildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(true);
    bar->setStyleSheet(
        QStringLiteral("QStatusBar { background: #F4F4F0; border: none; }"
                       "QStatusBar::item { border: none; }"));
    // The panes keep their widths and never widen the window: a long folder or file name
    // runs on past the bar's right end, cut off there. 6 pixels apart, as the bar spaces
    // its own items.
    auto* panes = new StatusPaneRow(6);
    bar->addWidget(panes, 1);
    auto make = [panes](StatusPane*& pane, const char* name, const QString& text,
                        const QString& role) {
        pane = new StatusPane;
        pane->setObjectName(QLatin1String(name));
        pane->setAccessibleName(role);
        pane->setText(text);
        panes->addPane(pane);
    };
    // Left to right: folder, file, count, busy indicator, reference hint.
    make(RzStatusPane3, "RzStatusPane3", QString(), QStringLiteral("Папка логов"));
    make(RzStatusPane2, "RzStatusPane2", QStringLiteral("Файл не выбран."),
         QStringLiteral("Выбранный файл"));
    make(RzStatusPane1, "RzStatusPane1", QStringLiteral("Finde: - xx файла/ов "),
         QStringLiteral("Найдено файлов"));
    make(RzStatusPane4, "RzStatusPane4", QStringLiteral("Ожидание..."),
         QStringLiteral("Состояние"));
    make(RzStatusPane5, "RzStatusPane5", QString(), QStringLiteral("Подсказка"));
    RzStatusPane5->hide();
    RzStatusPane4->startBlinking(style::kNavy, style::kFuchsia, 500);
    setStatusBar(bar);
}

void MainWindow::buildMenus() {
    // The menu bar stands on the window's fixed background: its captions are fixed too.
    QPalette barPalette = menuBar()->palette();
    barPalette.setColor(QPalette::ButtonText, Qt::black);
    barPalette.setColor(QPalette::WindowText, Qt::black);
    menuBar()->setPalette(barPalette);
    File1 = menuBar()->addMenu(QStringLiteral("Программа"));
    File1->setObjectName(QStringLiteral("File1"));
    N1 = File1->addAction(QStringLiteral("Настройки"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, [this] { runGuarded([this] { N1Click(); }); });
    Exit1 = File1->addAction(QStringLiteral("Выход"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, [this] { runClose([this] { Exit1Click(); }); });

    Abaut1 = menuBar()->addMenu(QStringLiteral("Помощь"));
    Abaut1->setObjectName(QStringLiteral("Abaut1"));
    N2 = Abaut1->addAction(QStringLiteral("О..."));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N2, &QAction::triggered, this, [this] { runGuarded([this] { N2Click(); }); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    connect(Copy1, &QAction::triggered, this, [this] { runGuarded([this] { Copy1Click(); }); });
    connect(RzRichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        runGuarded([&] { PopupMenu1->popup(RzRichEdit1->viewport()->mapToGlobal(pos)); });
    });
}

void MainWindow::buildTray() {
    RzTrayIcon1 = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/tray16.png")), this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setToolTip(QStringLiteral("Quorvin"));
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A StatusNotifierItem host never reports a double click: there the left
                // click restores, elsewhere single clicks do nothing.
                const QSystemTrayIcon::ActivationReason restoring =
                    notificationArea_ == NotificationArea::SingleClicksOnly
                        ? QSystemTrayIcon::Trigger
                        : QSystemTrayIcon::DoubleClick;
                if (reason == restoring) {
                    runGuarded([this] { restoreFromTray(); });
                }
            });
    RzTrayIcon1->show();
}

// --- Start ----------------------------------------------------------------------------------

void MainWindow::FormCreate() {
    if (options_.folders.appDir.isEmpty()) {
        options_.folders = ProgramFolders::portable(QCoreApplication::applicationDirPath());
    }
    state_.appDir = options_.folders.appDir;
    RzRegIniFile1.setPath(options_.folders.configDir + QLatin1String(kConfigFileName));
    loadSettings(state_, RzRegIniFile1, *this);
    setFollowItem();
    RzRichEdit1->setZoom(state_.viewZoom);
    referencePage_->setAppDir(state_.appDir);
    referencePage_->setPluginDir(options_.folders.pluginDir);
}

void MainWindow::showAtStart() {
    if (startMinimized_) {
        // Start in the tray: the window shows, and is first activated, at the first restore.
        if (trayAvailable()) {
            inTray_ = true;
        } else {
            showMinimized();
        }
        return;
    }
    if (windowState() & Qt::WindowMaximized) {
        showMaximized();
    } else {
        show();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    firstActivation();
}

void MainWindow::firstActivation() {
    if (!activated_ && isVisible() && !isMinimized()) {
        activated_ = true;
        runGuarded([this] { FormActivate(); });
    }
}

// --- Keys, resize, pages --------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The session's end reaches the program as a quit it did not ask for itself.
    if (watched == qApp && event->type() == QEvent::Quit && !ending_.hasEnded()) {
        runGuarded([this] { takeEndingStep(ending_.sessionEnds()); });
        return true;
    }
    if (watched == this && event->type() == QEvent::ApplicationFontChange) {
        followDesktopFont();
    }
    // Key preview: each key once, where the window delivers it first, before that control.
    // The menu bar has the focus only while it is opened from the keyboard (Alt, F10); its
    // keys are the menu's, and Esc there leaves the menu, not the window.
    if (event->type() == QEvent::KeyPress && isFirstKeyReceiver(*this, watched) &&
        watched != menuBar()) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const Qt::KeyboardModifiers shift = keyEvent->modifiers();
        // Esc in the find bar closes the bar, and only the bar; in the folder search pane it
        // is the pane's.
        if (!Pan_find->keepsKey(watched, key) && !Pan_find_all->keepsKey(watched, key)) {
            runGuarded([&] { FormKeyDown(key, shift); });
        }
        if (watched == Edit_filter_custom) {
            runGuarded([&] { Edit_filter_customKeyDown(key, shift); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::FormKeyDown(int key, Qt::KeyboardModifiers /*shift*/) {
    if (key == Qt::Key_Escape) {
        hideToTray();
    } else if (key == Qt::Key_F2) {
        RefreshView(1);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
    placeWithKnownFrame();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    placeWithKnownFrame();
}

void MainWindow::FormResize() {
    state_.winLayout.winHeight = height();
    state_.winLayout.winWidth = width();
}

void MainWindow::RzPageControl1Change() {
    const int index = RzPageControl1->currentIndex();
    if (index == 1) {
        RzStatusPane4->hide();
        RzStatusPane3->hide();
        RzStatusPane2->hide();
        RzStatusPane1->hide();
        RzStatusPane5->show();
    } else if (index == 0) {
        RzStatusPane1->show();
        RzStatusPane2->show();
        RzStatusPane3->show();
        RzStatusPane4->show();
        RzStatusPane5->hide();
    }
}

// --- Tray -----------------------------------------------------------------------------------

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    if (isMinimized()) {
        if (trayAvailable() && isVisible()) {
            // The minimize button hides to the tray like Esc; the window keeps its own state.
            QTimer::singleShot(0, this, [this] {
                runGuarded([this] {
                    setWindowState(windowState() & ~Qt::WindowMinimized);
                    hideToTray();
                });
            });
        }
        return;
    }
    // Without a notification area a start minimized waits in the taskbar; its first restore
    // from there ends it, as the first restore from the tray does. The window system may have
    // shown the window while it still counted as minimized, so the first activation can fall
    // due only now.
    startMinimized_ = false;
    firstActivation();
}

void MainWindow::hideToTray() {
    if (!trayAvailable()) {
        // Without a notification area a hidden window could never come back.
        showMinimized();
        return;
    }
    inTray_ = true;
    hide();
}

void MainWindow::restoreFromTray() {
    if (inTray_) {
        inTray_ = false;
        if (startMinimized_) {
            // Never shown yet: the first restore shows it in normal state.
            startMinimized_ = false;
            setWindowState(Qt::WindowNoState);
            show();
        } else if (windowState() & Qt::WindowMaximized) {
            showMaximized();
        } else {
            showNormal();
        }
    }
    raise();
    activateWindow();
}

void MainWindow::showOnRequest() {
    if (closeUnderWay() || hasEnded()) {
        return;
    }
    if (!inTray_ && isMinimized()) {
        // Minimized in the taskbar, where there is no tray: back in its own state.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    restoreFromTray();
    // A dialog open over the window stays in front of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

// --- Menus ----------------------------------------------------------------------------------

void MainWindow::N1Click() {
    if (!settingsDialog_) {
        return;
    }
    settingsDialog_->fillFromState();
    settingsDialog_->exec();
}

void MainWindow::N2Click() {
    if (aboutDialog_) {
        aboutDialog_->exec();
    }
}

void MainWindow::Copy1Click() {
    RzRichEdit1->copy();
}

void MainWindow::setMessageViewFontName(const QString& family) {
    RzRichEdit1->setFontName(family);
}

// --- Shutdown -------------------------------------------------------------------------------

void MainWindow::Exit1Click() {
    SaveSettingsAndExit();
}

void MainWindow::makeConfigFolder() {
    // A folder that cannot be made shows as the failed write of config.ini.
    if (options_.folders.makeFoldersOnWrite) {
        makePrivateFolder(options_.folders.configDir);
    }
}

void MainWindow::SaveSettingsAndExit() {
    makeConfigFolder();
    saveSettings(state_, RzRegIniFile1, *this);
    // Before the quit, which closes the windows: this one then closes too.
    ending_.written();
    QCoreApplication::quit();
}

bool MainWindow::runClose(const std::function<void()>& handler) {
    switch (ending_.closeStarted()) {
        case ProgramEnding::Close::Accept:
            return true;
        case ProgramEnding::Close::Refuse:
            return false;
        case ProgramEnding::Close::WriteQuietly:
            endQuietly();
            return true;
        case ProgramEnding::Close::Write:
            break;
    }
    // A config.ini that cannot be written keeps the program, and this window, open.
    if (runGuarded(handler)) {
        return true;
    }
    ending_.closeFailed();
    // A request that came while its box was up may have ended the program meanwhile.
    return ending_.hasEnded();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->setAccepted(runClose([this] { SaveSettingsAndExit(); }));
}

void MainWindow::endQuietly() {
    // The player has been told once that config.ini cannot be written; whatever the write
    // gives now, the program ends.
    errorThrownBy([this] {
        makeConfigFolder();
        saveSettings(state_, RzRegIniFile1, *this);
    });
    QCoreApplication::quit();
}

void MainWindow::endOnRequest() {
    takeEndingStep(ending_.requested());
}

void MainWindow::takeEndingStep(ProgramEnding::Step step) {
    switch (step) {
        case ProgramEnding::Step::Later:
            // Inside the error guard, as every handler of the window runs. A call posted while
            // a modal loop is ending runs after that loop has returned: events posted during
            // the delivery of others wait for the next turn of the loop.
            QMetaObject::invokeMethod(
                this, [this] { runGuarded([this] { nextEndingStep(); }); }, Qt::QueuedConnection);
            break;
        case ProgramEnding::Step::CloseWindow:
            // The window manager's close request takes the same way: closeEvent saves and
            // ends, or shows why it cannot and keeps the program.
            close();
            break;
        case ProgramEnding::Step::EndQuietly:
            endQuietly();
            // The window goes at once, where the quit cannot end an event loop yet.
            close();
            break;
        case ProgramEnding::Step::None:
        case ProgramEnding::Step::ClosePopup:
        case ProgramEnding::Step::RejectModal:
            break;
    }
}

void MainWindow::nextEndingStep() {
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* modal = popup != nullptr ? nullptr : QApplication::activeModalWidget();
    using Open = ProgramEnding::Open;
    const ProgramEnding::Step step = ending_.step(popup   ? Open::Popup
                                                  : modal ? Open::Modal
                                                          : Open::Nothing);
    switch (step) {
        case ProgramEnding::Step::ClosePopup:
            popup->close();
            takeEndingStep(ProgramEnding::Step::Later);
            break;
        case ProgramEnding::Step::RejectModal:
            // As its cancel: a dialog rejected, a box as by its close button. The next step
            // waits for it to finish.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                connect(
                    dialog, &QDialog::finished, this,
                    [this] { takeEndingStep(ending_.modalFinished()); }, Qt::SingleShotConnection);
                dialog->reject();
            } else {
                modal->close();
                takeEndingStep(ending_.modalFinished());
            }
            break;
        default:
            takeEndingStep(step);
            break;
    }
}

void MainWindow::saveForSessionEnd(const std::function<bool()>& mayShowError) {
    const std::optional<QString> failure = errorThrownBy([this] {
        makeConfigFolder();
        writeSettings(state_, RzRegIniFile1, *this);
    });
    // The session may not let the program ask anything; the exit that ends it tries again.
    if (failure && mayShowError && mayShowError()) {
        ending_.failureShownOutsideAClose();
        showErrorBox(*failure);
    }
}

// --- LayoutHost -----------------------------------------------------------------------------

WindowShowState MainWindow::windowShowState() const {
    // Minimized in the taskbar, where there is no tray to hide in, the window keeps its own
    // state as it does in the tray: only a start minimized that was never restored is one.
    if (startMinimized_) {
        return WindowShowState::Minimized;
    }
    if (windowState() & Qt::WindowMaximized) {
        return WindowShowState::Maximized;
    }
    return WindowShowState::Normal;
}

void MainWindow::setWindowShowState(WindowShowState state) {
    switch (state) {
        case WindowShowState::Normal:
            startMinimized_ = false;
            setWindowState(Qt::WindowNoState);
            break;
        case WindowShowState::Maximized:
            startMinimized_ = false;
            setWindowState(Qt::WindowMaximized);
            break;
        case WindowShowState::Minimized:
            startMinimized_ = true;
            break;
    }
}

int MainWindow::windowLeft() const {
    return pos().x();
}
int MainWindow::windowTop() const {
    return pos().y();
}
// The four parts of a saved layout come one by one; raiseResize, after them, places it.
void MainWindow::setWindowLeft(int left) {
    savedLeft_ = left;
}
void MainWindow::setWindowTop(int top) {
    savedTop_ = top;
}
void MainWindow::setClientHeight(int h) {
    savedClientHeight_ = h;
}
void MainWindow::setClientWidth(int w) {
    savedClientWidth_ = w;
}
void MainWindow::raiseResize() {
    placedFromLayout_ = true;
    placeOnScreen();
    FormResize();
}

void MainWindow::placeOnScreen() {
    // Before the window system frames the window its frame is not known: one as large as
    // common desktops give is assumed, and the real one is looked at again once shown.
    const QMargins assumedFrame(4, 32, 4, 4);
    const QMargins frame = frameGeometry() != geometry()
                               ? QMargins(geometry().left() - frameGeometry().left(),
                                          geometry().top() - frameGeometry().top(),
                                          frameGeometry().right() - geometry().right(),
                                          frameGeometry().bottom() - geometry().bottom())
                               : assumedFrame;
    QRect wanted =
        savedFrameRect(savedLeft_, savedTop_, savedClientWidth_, savedClientHeight_, frame);
    QList<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        areas.push_back(screen->availableGeometry());
    }
    if (!positionsKnown_) {
        // The compositor places the window; only its size has to fit a screen.
        wanted.moveTopLeft(areas.isEmpty() ? QPoint() : areas.front().topLeft());
    }
    const int screen = screenOfWindow(wanted, areas);
    const QRect fitted = screen < 0 ? wanted : fitIntoArea(wanted, areas[screen]);
    resize(fitted.width() - frame.left() - frame.right(),
           fitted.height() - frame.top() - frame.bottom());
    if (positionsKnown_) {
        move(fitted.topLeft());
    }
}

void MainWindow::placeWithKnownFrame() {
    if (!placedFromLayout_ || frameFitted_ || !isVisible() || isMaximized() ||
        frameGeometry() == geometry()) {
        return;
    }
    frameFitted_ = true;
    const QScreen* screen = this->screen();
    if (screen && !screen->availableGeometry().contains(frameGeometry())) {
        // From the event loop: not inside the window system's own move or resize.
        QTimer::singleShot(0, this, [this] { placeOnScreen(); });
    }
}

PercentSplitter* MainWindow::splitter(SplitterId id) const {
    return id == SplitterId::Logs ? RzSplitter3 : RzSplitter1;
}
void MainWindow::collapseSplitter(SplitterId id) {
    splitter(id)->collapse();
}
bool MainWindow::splitterCollapsed(SplitterId id) const {
    return splitter(id)->isCollapsed();
}
void MainWindow::setSplitterPercent(SplitterId id, int percent) {
    splitter(id)->setPercent(percent);
}
int MainWindow::splitterPercent(SplitterId id) const {
    return splitter(id)->percent();
}

}  // namespace brevolta
