/*
 * Checks that an exception thrown in a handler ends in an error box while the program goes on, and
 * how the error and message boxes look. Most tests replace the boxes with handlers that record
 * title and text; MessageBoxTest lets the real modal boxes open and has a timer read and close
 * them. Errors are caught at three places: around a function with runGuarded, around event
 * delivery with notifyGuarded, and around a single slot with connectGuarded. The expected title
 * "ui_tests" comes from the test program's file name.
 */
#include "platform/error_boundary.h"

#include "core/base/app_error.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace brevolta {
namespace {

struct Shown {
    QString title;
    QString text;
};

// Catches what the boxes would show instead of blocking on them.
class ErrorBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handlers are set for the whole process, not for one object, and they capture this
        // fixture.
        setErrorBoxHandler([this](const QString& title, const QString& text) {
            errors_.push_back({title, text});
        });
        setMessageBoxHandler([this](const QString& title, const QString& text) {
            messages_.push_back({title, text});
        });
    }
    void TearDown() override {
        // Must run before the fixture goes away, or a later box would call into a destroyed
        // object. An empty handler brings back the real boxes, which MessageBoxTest depends on.
        setErrorBoxHandler({});
        setMessageBoxHandler({});
    }

    std::vector<Shown> errors_;
    std::vector<Shown> messages_;
};

// Delivers a left click the way the application object delivers events.
void clickGuarded(QWidget* widget) {
    // A mouse event carries both the position inside the widget and the one on the screen, and the
    // button checks the local one to decide whether it was hit.
    const QPointF pos = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    GuardedApplication::notifyGuarded(widget, &press);
    // The last button argument is the state after the event, hence NoButton on release.
    // QPushButton emits clicked during the release, so an error from a click handler is caught by
    // the second guarded delivery.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    GuardedApplication::notifyGuarded(widget, &release);
}

TEST(ApplicationTitle, FileNameUpToItsFirstDotWithTheRestInLowerCase) {
    EXPECT_EQ(applicationTitle(), QStringLiteral("ui_tests"));
    struct Case {
        const char* path;
        const char* title;
    };
    // Dots in directories do not count: "/opt/x.y/Log.Viewer.exe" is first cut to "Log.Viewer.exe"
    // and then to "Log". The first letter keeps its case and the others are lowered, so "BREVOLTA"
    // gives "Brevolta" but "brevolta" stays as it is. A name that begins with a dot has nothing
    // before it and gives an empty title.
    const Case cases[] = {
        {"/opt/brevolta/Brevolta", "Brevolta"},
        {"/opt/brevolta/BREVOLTA.EXE", "Brevolta"},
        {"/opt/brevolta/brevolta.exe", "brevolta"},
        {"/opt/x.y/Log.Viewer.exe", "Log"},
        {"/opt/x/ui_tests", "ui_tests"},
        {"/opt/x/.hidden", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleFromFilePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title))
            << c.path;
    }
}

TEST_F(ErrorBoundaryTest, ErrorBoxAddsAFullStopUnlessThereIsOne) {
    struct Case {
        QString message;
        QString shown;
    };
    // Only a full stop at the very end counts. The one after "a.log" inside the first message does
    // not prevent another, and an exclamation mark still gets a stop after it. An empty message
    // stays empty.
    const std::vector<Case> cases = {
        {QStringLiteral("Cannot open file \"a.log\". No such file"),
         QStringLiteral("Cannot open file \"a.log\". No such file.")},
        {QStringLiteral("'x' is not a valid integer value"),
         QStringLiteral("'x' is not a valid integer value.")},
        {QStringLiteral("Already ends."), QStringLiteral("Already ends.")},
        {QStringLiteral("Данные не найдены!"), QStringLiteral("Данные не найдены!.")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        showErrorBox(c.message);
        // Calling back() on an empty vector is undefined, so the test stops here if no box was
        // recorded. The list grows through the loop, and the last entry belongs to the current
        // case.
        ASSERT_FALSE(errors_.empty());
        EXPECT_EQ(errors_.back().text, c.shown);
        EXPECT_EQ(errors_.back().title, QStringLiteral("ui_tests"));
    }
    EXPECT_TRUE(messages_.empty());

    // A message box shows its text unchanged, without the added full stop.
    showMessageBox(QStringLiteral("Данные не найдены!"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QStringLiteral("Данные не найдены!"));
    EXPECT_EQ(messages_[0].title, QStringLiteral("ui_tests"));
}

TEST_F(ErrorBoundaryTest, RunGuardedShowsWhatWasThrown) {
    struct Case {
        const char* name;
        std::function<void()> fn;
        QString shown;
    };
    // bad_alloc is itself a std::exception, so its fixed text requires it to be told apart before
    // the general case, which shows what(). The Cyrillic what() must come through as UTF-8. A
    // thrown int has no text at all and gets the fallback.
    const std::vector<Case> cases = {
        {"AppError", [] { throw AppError(QStringLiteral("Файл не найден")); },
         QStringLiteral("Файл не найден.")},
        {"bad_alloc", [] { throw std::bad_alloc(); }, QStringLiteral("Out of memory.")},
        {"std::exception", [] { throw std::runtime_error("Ошибка чтения"); },
         QStringLiteral("Ошибка чтения.")},
        {"anything else", [] { throw 42; }, QStringLiteral("Unknown error.")},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a size of 1 means exactly one box per exception.
        errors_.clear();
        EXPECT_FALSE(runGuarded(c.fn)) << c.name;
        ASSERT_EQ(errors_.size(), 1u) << c.name;
        EXPECT_EQ(errors_[0].text, c.shown) << c.name;
    }
    errors_.clear();
    int runs = 0;
    // True means that the function ran to its end; the cases above return false after showing
    // their box.
    EXPECT_TRUE(runGuarded([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(ErrorBoundaryTest, ErrorInAClickHandlerEndsThatHandlerOnly) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* failing = new QPushButton(QStringLiteral("fails"));
    auto* working = new QPushButton(QStringLiteral("works"));
    layout->addWidget(failing);
    layout->addWidget(working);
    // started is raised before the throw and finished after it, so 1 and 0 together show that the
    // handler was left at the throw.
    int started = 0;
    int finished = 0;
    int worked = 0;
    QObject::connect(failing, &QPushButton::clicked, [&] {
        ++started;
        throw AppError(QStringLiteral("Cannot open file \"x.log\""));
        ++finished;
    });
    QObject::connect(working, &QPushButton::clicked, [&] { ++worked; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    clickGuarded(failing);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text, QStringLiteral("Cannot open file \"x.log\"."));
    EXPECT_EQ(started, 1);  // what ran before the error stays done
    EXPECT_EQ(finished, 0);
    // The button lifts itself before it emits clicked, so the exception does not leave it drawn as
    // pressed.
    EXPECT_FALSE(failing->isDown());

    // The program goes on: the same button fails again, other handlers and posted events
    // run as before.
    clickGuarded(failing);
    EXPECT_EQ(errors_.size(), 2u);
    EXPECT_EQ(started, 2);
    clickGuarded(working);
    EXPECT_EQ(worked, 1);
    bool timerRan = false;
    // A zero timer fires only once control is back in the event loop, so this shows that events
    // are still processed after the errors. The wait gives up after two seconds.
    QTimer::singleShot(0, &window, [&] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 2000));
}

// A handler connected through the guard: its error ends in the box where the signal was
// emitted, whoever emitted it, and the signal's later handlers still run.
TEST_F(ErrorBoundaryTest, AGuardedHandlerEndsInTheErrorBoxAndTheSignalGoesOn) {
    // A local class cannot use Q_OBJECT; connecting by member function pointer works without it.
    struct Receiver : QObject {
        QStringList seen;
        void open(const QString& name) {
            seen << name;
            throw AppError(QStringLiteral("Cannot open file \"%1\"").arg(name));
        }
        void count() { seen << QStringLiteral("counted"); }
    };
    QObject sender;
    Receiver receiver;
    // Slots run in the order of their connection. The throwing one comes first, so "counted" and
    // later == 1 can only come about if its error was stopped before it left the signal.
    connectGuarded(&sender, &QObject::objectNameChanged, &receiver, &Receiver::open);
    connectGuarded(&sender, &QObject::objectNameChanged, &receiver, &Receiver::count);
    int later = 0;
    QObject::connect(&sender, &QObject::objectNameChanged, [&] { ++later; });

    // No guard around the emission: nothing reaches it.
    sender.setObjectName(QStringLiteral("a.log"));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text, QStringLiteral("Cannot open file \"a.log\"."));
    EXPECT_EQ(receiver.seen, QStringList({QStringLiteral("a.log"), QStringLiteral("counted")}));
    EXPECT_EQ(later, 1);
}

TEST_F(ErrorBoundaryTest, OutOfMemoryInAHandlerShowsItsBox) {
    QPushButton button(QStringLiteral("allocates"));
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::bad_alloc(); });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    clickGuarded(&button);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].text, QStringLiteral("Out of memory."));
}

// The real boxes, looked at and closed by a timer once they are up.
class MessageBoxTest : public ::testing::Test {
protected:
    // The default icon, NoIcon, is also what a plain message box reports, so tests must check
    // found before they trust the other fields.
    struct Seen {
        bool found = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        // Only compared with the address of the expected window.
        QWidget* parent = nullptr;
        bool modal = false;
        QPoint centre;
    };

    // Call this before the box is shown: showing blocks until the box is closed, and the timer
    // then fires from the box's own event loop. Each call adds another connection, so a test calls
    // it once.
    void closeNextBox() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Early ticks may come before the box is up. They leave the timer running, and the
            // next one looks again 10 ms later.
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            seen_.found = true;
            seen_.icon = box->icon();
            seen_.title = box->windowTitle();
            seen_.text = box->text();
            seen_.buttons = box->standardButtons();
            seen_.parent = box->parentWidget();
            seen_.modal = box->isModal();
            seen_.centre = box->frameGeometry().center();
            timer_.stop();
            // Comes last, after everything has been copied, because accepting ends the box and
            // lets the blocked call in the test return.
            box->accept();
        });
        timer_.start(10);
    }

    QTimer timer_;
    Seen seen_;
};

TEST_F(MessageBoxTest, ErrorBoxIsACriticalBoxOverTheActiveWindow) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    // The box takes the active window as its parent, so activation must be complete before the
    // error is shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    closeNextBox();
    showErrorBox(QStringLiteral("Cannot create file \"out.log\". Permission denied"));

    ASSERT_TRUE(seen_.found);
    EXPECT_EQ(seen_.icon, QMessageBox::Critical);
    EXPECT_EQ(seen_.title, QStringLiteral("ui_tests"));
    EXPECT_EQ(seen_.text, QStringLiteral("Cannot create file \"out.log\". Permission denied."));
    EXPECT_EQ(seen_.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen_.parent, &window);
    EXPECT_TRUE(seen_.modal);
}

TEST_F(MessageBoxTest, MessageBoxIsAPlainBoxInTheMiddleOfTheScreen) {
    closeNextBox();
    showMessageBox(QStringLiteral("Данные не найдены!"));

    ASSERT_TRUE(seen_.found);
    EXPECT_EQ(seen_.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen_.title, QStringLiteral("ui_tests"));
    EXPECT_EQ(seen_.text, QStringLiteral("Данные не найдены!"));
    EXPECT_EQ(seen_.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen_.parent, nullptr);
    EXPECT_TRUE(seen_.modal);
    // The available geometry leaves out areas such as a task bar, so this can differ from the
    // centre of the full screen.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The distance is the horizontal plus the vertical offset: 2 pixels off in both directions
    // still passes, 3 and 2 do not.
    EXPECT_LE((seen_.centre - screenCentre).manhattanLength(), 4);
}

}  // namespace
}  // namespace brevolta
