#pragma once

#include "app/main_window.h"
#include "core/app/viewer_state.h"
#include "core/base/cp1251.h"
#include "logview/message_view.h"
#include "platform/error_boundary.h"
#include "support/widget_input.h"
#include "widgets/group_bar.h"
#include "widgets/status_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <vector>

namespace brevolta::testing {

using test_support::focusedWidget;
using test_support::pressKey;
using test_support::typeText;

// Runs fn once the next modal dialog is shown and active, inside the event loop that dialog
// runs; the test goes on after that dialog has closed. It looks for the dialog between events
// without holding them up, so the clicks that open it are delivered meanwhile as usual.
inline void whenModal(std::function<void()> fn) {
    auto* look = new QTimer(qApp);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(look, &QTimer::timeout, look, [look, fn, since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr && since->elapsed() < 5000) {
            return;
        }
        look->stop();
        look->deleteLater();
        if (modal != nullptr && test_support::activateShown(modal)) {
            fn();
        }
    });
    look->start(10);
}

// Answers the folder and save dialogs from a queue; an empty queue or a null text is a cancel.
class ScriptedDialogs : public FileDialogs {
public:
    std::queue<QString> folders;
    std::queue<QString> saveFiles;
    struct SaveRequest {
        QString fileName, filter, folder;
    };
    std::vector<SaveRequest> saveRequests;

    std::optional<QString> selectFolder(QWidget*) override { return take(folders); }
    std::optional<QString> selectSaveFile(QWidget*, const QString& fileName, const QString& filter,
                                          const QString& folder) override {
        saveRequests.push_back({fileName, filter, folder});
        return take(saveFiles);
    }

private:
    static std::optional<QString> take(std::queue<QString>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        const QString answer = answers.front();
        answers.pop();
        if (answer.isNull()) {
            return std::nullopt;
        }
        return answer;
    }
};

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// A main window in a program folder of its own, shown on the offscreen platform, with the
// error and message boxes captured instead of shown.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(appDir_.isValid());
        ASSERT_TRUE(logs_.isValid());
        setErrorBoxHandler([this](const QString&, const QString& text) { errors.push_back(text); });
        setMessageBoxHandler(
            [this](const QString&, const QString& text) { messages.push_back(text); });
    }

    void TearDown() override {
        window.reset();
        setErrorBoxHandler({});
        setMessageBoxHandler({});
    }

    QString appDir() const { return appDir_.path() + QLatin1Char('/'); }
    QString logDir() const { return logs_.path() + QLatin1Char('/'); }
    QString logPath(const QString& name) const { return logDir() + name; }

    void writeConfig(const QByteArray& text) {
        writeBytes(appDir() + QStringLiteral("config.ini"), text);
    }

    // Starts the program: FormCreate in the constructor, then the first showing.
    void start(NotificationArea area = NotificationArea::DoubleClicks) {
        MainWindowOptions options;
        options.folders = folders ? *folders : ProgramFolders::portable(appDir());
        if (!platformFileDialogs) {
            auto scripted = std::make_unique<ScriptedDialogs>();
            dialogs = scripted.get();
            options.fileDialogs = std::move(scripted);
        }
        options.notificationArea = area;
        area_ = area;
        window = std::make_unique<MainWindow>(state, std::move(options));
        window->showAtStart();
        if (window->isVisible()) {
            // Active as on a desktop, so that the keys reach the control with the focus.
            ASSERT_TRUE(test_support::activateShown(window.get()));
        }
    }

    // Starts with the log folder already chosen in config.ini.
    void startWithLogDir(NotificationArea area = NotificationArea::DoubleClicks) {
        writeConfig("[Form]\r\nPathDir_log=" + toCp1251(logDir()) + "\r\n");
        start(area);
    }

    // A control of the main window, found by its object name as a person's tools find it;
    // a missing one fails the test.
    template <class T>
    T* control(const char* name) const {
        auto* found = window->findChild<T*>(QLatin1String(name));
        if (found == nullptr) {
            throw std::runtime_error(std::string("the main window has no control named ") + name);
        }
        return found;
    }
    QTreeWidget* tree() const { return control<QTreeWidget>("TV_logs"); }
    MessageView* view() const { return control<MessageView>("RzRichEdit1"); }
    StatusPane* statusPane(const char* name) const { return control<StatusPane>(name); }
    QAction* action(const char* name) const { return control<QAction>(name); }

    QTreeWidgetItem* node(const QString& name) const {
        const auto found = tree()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    static QString focusedName() {
        return focusedWidget() != nullptr ? focusedWidget()->objectName() : QString();
    }

    // A click on the file's row in the tree, the tree scrolled to it first where it is out of
    // sight. Choosing a file moves the focus to the view; a click on the chosen file keeps it
    // in the tree.
    void clickFile(const QString& name) {
        QTreeWidgetItem* item = node(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        clickNode(item);
    }
    void clickNode(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        QTreeWidget* files = tree();
        const auto row = [files, item] { return files->visualItemRect(item); };
        test_support::scrollIntoView(files, files->viewport(), row);
        test_support::clickAt(files->viewport(), row().center());
    }

    // A click on the group bar item of the action (by the action's name: "Clan", "Custom",
    // "Open_dir"...), its group opened first where it is closed.
    void clickItem(const char* actionName) {
        test_support::clickGroupBarItem(window.get(), actionName);
    }

    // The menu bar with the mouse: "File1" then "N1" is Программа → Настройки.
    void chooseMenu(const char* menuName, const char* itemName) {
        test_support::chooseMenuItem(window->menuBar(), menuName, {itemName});
    }

    // What a person does on the tray icon, as the desktop's tray reports it to the program.
    void clickTrayIcon(const std::vector<QSystemTrayIcon::ActivationReason>& reasons) {
        auto* icon = control<QSystemTrayIcon>("RzTrayIcon1");
        for (const QSystemTrayIcon::ActivationReason reason : reasons) {
            Q_EMIT icon->activated(reason);
        }
    }

    // The click that brings the window back from the tray the program started with: a double
    // click (an X11 tray reports the press's Trigger, then DoubleClick), or a single one where
    // the tray reports no double clicks.
    void restoreByTrayIcon() {
        if (area_ == NotificationArea::SingleClicksOnly) {
            clickTrayIcon({QSystemTrayIcon::Trigger});
        } else {
            clickTrayIcon({QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick});
        }
        if (window->isVisible()) {
            ASSERT_TRUE(test_support::activateShown(window.get()));
        }
    }

    // A click into the tree where no file is listed, which gives the tree the focus and
    // chooses nothing.
    void clickIntoTreeBelowTheFiles() {
        QTreeWidget* files = tree();
        const int count = files->topLevelItemCount();
        const int below =
            count == 0 ? 0 : files->visualItemRect(files->topLevelItem(count - 1)).bottom() + 1;
        const QRect free(0, below, files->viewport()->width(), files->viewport()->height() - below);
        ASSERT_GT(free.height(), 4) << "the tree has no free room below its files";
        test_support::clickAt(files->viewport(), free.center());
        ASSERT_EQ(focusedWidget(), files);
    }

    // A click into the view's text, which gives the view the focus.
    void clickIntoView() {
        test_support::clickAt(view()->viewport(), QPoint(40, 40));
        ASSERT_EQ(focusedWidget(), view());
    }

    // The view's paragraphs as text.
    QStringList viewParagraphs() const {
        const RichDocument& doc = view()->document();
        QStringList out;
        for (qsizetype p = 0; p < doc.paragraphCount(); ++p) {
            out << fromCp1251(doc.paragraphText(p));
        }
        return out;
    }

    // The view's paragraphs that show log lines: the heading, the empty paragraph after it
    // and the trailing empty paragraphs left out.
    QStringList shownLines() const {
        QStringList paragraphs = viewParagraphs();
        if (paragraphs.size() < 2) {
            return {};
        }
        paragraphs.remove(0, 2);
        while (!paragraphs.isEmpty() && paragraphs.constLast().isEmpty()) {
            paragraphs.removeLast();
        }
        return paragraphs;
    }

    QByteArray filteredText() const {
        return state.filteredText ? state.filteredText->bytes : QByteArray();
    }

    // Where the program keeps its files; unset: everything in the test's program folder.
    std::optional<ProgramFolders> folders;
    // The platform's folder and save dialogs, shown modally, in place of the scripted answers.
    bool platformFileDialogs = false;
    ViewerState state;
    std::unique_ptr<MainWindow> window;
    ScriptedDialogs* dialogs = nullptr;
    std::vector<QString> errors;
    std::vector<QString> messages;

private:
    NotificationArea area_ = NotificationArea::DoubleClicks;
    QTemporaryDir appDir_;
    QTemporaryDir logs_;
};

}  // namespace brevolta::testing
