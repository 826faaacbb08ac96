#pragma once

#include "app/main_window.h"
#include "core/app/viewer_state.h"
#include "core/base/cp1251.h"
#include "logview/message_view.h"
#include "platform/error_boundary.h"
#include "widgets/status_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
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

namespace brevolta::testing {

// Runs fn once the next modal dialog is up; the test goes on after that dialog has closed.
inline void whenModal(std::function<void()> fn) {
    QTimer::singleShot(0, qApp, [fn] {
        if (QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; })) {
            fn();
        }
    });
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
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        MainWindowOptions options;
        options.folders = folders ? *folders : ProgramFolders::portable(appDir());
        options.fileDialogs = std::move(scripted);
        options.notificationArea = area;
        window = std::make_unique<MainWindow>(state, std::move(options));
        window->showAtStart();
        if (window->isVisible()) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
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

    void select(const QString& name) {
        QTreeWidgetItem* item = node(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        tree()->setCurrentItem(item);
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
    ViewerState state;
    std::unique_ptr<MainWindow> window;
    ScriptedDialogs* dialogs = nullptr;
    std::vector<QString> errors;
    std::vector<QString> messages;

private:
    QTemporaryDir appDir_;
    QTemporaryDir logs_;
};

}  // namespace brevolta::testing
