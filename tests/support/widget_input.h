#pragma once

// What a person does with the keyboard and the mouse, for widget tests. Keys go to the control
// that has the focus. Clicks are made at a place on screen and go the window system's way from
// there (the widget tests are built with QTEST_QPA_MOUSE_HANDLING): the control that is shown
// at that place gets them, popups and modal windows take their share, a right press asks for
// the context menu. Each helper first checks that the place really shows the control it means,
// so a control hidden, covered or scrolled out of sight fails the test by its name.
#include "dialogs/color_edit.h"
#include "widgets/group_bar.h"

#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>

// Failure messages show texts as text (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace brevolta::test_support {

// Waits until a window the program shows is on screen and active, as a desktop makes the
// window a player brings up. The offscreen platform keeps a hidden window as its focus window,
// so it reports no activation when that window is shown again, where a window manager gives
// it the focus: the window is made the active one here instead.
[[nodiscard]] inline bool activateShown(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window)) {
        return false;
    }
    if (QApplication::activeWindow() != window) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
    return QTest::qWaitForWindowActive(window);
}

inline QWidget* focusedWidget() {
    return QApplication::focusWidget();
}

inline std::string describe(const QWidget* widget) {
    if (widget == nullptr) {
        return "nothing";
    }
    const QString name = widget->objectName();
    return std::string(widget->metaObject()->className()) +
           (name.isEmpty() ? std::string() : " \"" + name.toStdString() + '"');
}

// Where the window system delivers a key: an open popup (a menu) takes every key, else the
// control that has the focus.
inline QWidget* keyReceiver() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        return popup;
    }
    return focusedWidget();
}

// A key where the focus is, or into the open menu.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyReceiver();
    ASSERT_NE(target, nullptr) << "no control has the focus";
    QTest::keyClick(target, key, modifiers);
}

// Types text where the focus is, each character as a keyboard with its layout sends it: the
// key of the letter, Shift for a capital, the character as the event's text (QTest::keyClicks
// sends Latin-1 only).
inline void typeText(const QString& text) {
    for (const QChar c : text) {
        QWidget* target = focusedWidget();
        ASSERT_NE(target, nullptr) << "no control has the focus";
        QTest::sendKeyEvent(QTest::Click, target, static_cast<Qt::Key>(c.toUpper().unicode()),
                            QString(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

// Tab where the focus is until `target` has it, as a person moves the focus without the mouse.
inline void tabTo(QWidget* target) {
    for (int presses = 0; presses < 50 && focusedWidget() != target; ++presses) {
        ASSERT_NO_FATAL_FAILURE(pressKey(Qt::Key_Tab));
    }
    ASSERT_EQ(focusedWidget(), target) << describe(target) << " never takes the focus by Tab";
}

// Lets the event loop do what is pending (the layouts above all), as it does between two of a
// person's moves.
inline void settle() {
    QCoreApplication::processEvents();
}

// What a person sees at pos of widget: the topmost control shown there in its window.
inline QWidget* shownAt(QWidget* widget, QPoint pos) {
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, pos);
    if (!window->rect().contains(inWindow)) {
        return nullptr;
    }
    QWidget* child = window->childAt(inWindow);
    return child != nullptr ? child : window;
}

// Whether a click at pos of widget lands on it or on a control inside it.
inline bool reaches(QWidget* widget, QPoint pos) {
    if (!widget->isVisible()) {
        return false;
    }
    QWidget* shown = shownAt(widget, pos);
    return shown == widget || (shown != nullptr && widget->isAncestorOf(shown));
}

// A click at pos of widget, where the widget is shown.
inline void clickAt(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(widget, nullptr);
    settle();
    ASSERT_TRUE(reaches(widget, pos))
        << "a click meant for " << describe(widget) << " lands on "
        << describe(widget->isVisible() ? shownAt(widget, pos) : nullptr);
    QTest::mouseClick(widget, button, modifiers, pos);
}

// The mouse moved to pos of widget, where the widget is shown.
inline void moveMouseTo(QWidget* widget, QPoint pos) {
    ASSERT_NE(widget, nullptr);
    settle();
    ASSERT_TRUE(reaches(widget, pos)) << "the mouse meant for " << describe(widget) << " is over "
                                      << describe(shownAt(widget, pos));
    QTest::mouseMove(widget, pos);
    settle();
}

// A left click in the middle of widget.
inline void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    clickAt(widget, widget->rect().center());
}

// The clear button at the end of a text field, where the field has one and shows it.
inline QWidget* clearButtonOf(QLineEdit* field) {
    auto* action = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    if (action == nullptr) {
        return nullptr;
    }
    for (QObject* object : action->associatedObjects()) {
        auto* button = qobject_cast<QWidget*>(object);
        if (button != nullptr && button->parentWidget() == field && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

// A turn of the mouse wheel at pos of widget, by notches (positive: away from the person,
// which scrolls up), with the modifier keys held. The wheel goes to the control under the
// mouse and, as one from the window system, up from there to the first that takes it.
inline void turnWheel(QWidget* widget, QPoint pos, int notches,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = shownAt(widget, pos);
    ASSERT_NE(target, nullptr) << "the wheel is turned outside the window of " << describe(widget);
    const QPoint at = target->mapFrom(widget->window(), widget->mapTo(widget->window(), pos));
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Straight to notify, as QTest sends its keys: sendEvent would take the spontaneity away.
    qApp->notify(target, &wheel);
}

// Turns the wheel over the scroll area until the rectangle `where` gives (in widget's
// coordinates, widget inside the area's viewport) can be clicked.
inline void scrollIntoView(QAbstractScrollArea* area, QWidget* widget,
                           const std::function<QRect()>& where) {
    QWidget* viewport = area->viewport();
    settle();
    for (int turns = 0; turns < 200 && !reaches(widget, where().center()); ++turns) {
        const QRect inViewport(widget->mapTo(viewport, where().topLeft()), where().size());
        const int notches = inViewport.top() < 0 ? 1 : -1;
        const int before = area->verticalScrollBar()->value();
        turnWheel(viewport, viewport->rect().center(), notches);
        if (area->verticalScrollBar()->value() == before) {
            break;
        }
    }
}

// The scroll area widget is shown in, or nullptr.
inline QAbstractScrollArea* scrollAreaOf(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent != nullptr;
         parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent)) {
            return area;
        }
    }
    return nullptr;
}

// Scrolls the group bar to a rectangle of a group or an item when it is out of sight, then
// clicks its middle.
inline void clickInGroupBar(QWidget* widget, const std::function<QRect()>& where) {
    if (QAbstractScrollArea* area = scrollAreaOf(widget)) {
        scrollIntoView(area, widget, where);
    }
    clickAt(widget, where().center());
}

// Clicks the group bar item of the action named `actionName` among root's controls: the
// group's caption bar first when the group is closed, the bar scrolled with the wheel where
// the group or the item is out of sight.
inline void clickGroupBarItem(QWidget* root, const char* actionName) {
    for (GroupBarGroup* group : root->findChildren<GroupBarGroup*>()) {
        for (int i = 0; i < group->itemCount(); ++i) {
            GroupBarItem* item = group->item(i);
            if (item->action() == nullptr ||
                item->action()->objectName() != QLatin1String(actionName)) {
                continue;
            }
            if (!group->isOpened()) {
                ASSERT_NO_FATAL_FAILURE(
                    clickInGroupBar(group, [group] { return group->captionRect(); }));
                ASSERT_TRUE(group->isOpened())
                    << "the caption bar did not open " << describe(group);
            }
            ASSERT_TRUE(QTest::qWaitFor([item] { return item->isVisible() && item->height(); }));
            clickInGroupBar(item, [item] { return item->rect(); });
            return;
        }
    }
    FAIL() << "no group bar item for " << actionName;
}

namespace detail {

inline QAction* actionNamed(QWidget* menu, const char* name) {
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name)) {
            return action;
        }
    }
    return nullptr;
}

// Clicks the items of path one after the other in menu, shown, and in the submenus they open.
inline void clickMenuPath(QMenu* menu, std::initializer_list<const char*> path) {
    for (const char* name : path) {
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }))
            << describe(menu) << " did not open";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* item = actionNamed(menu, name);
        ASSERT_NE(item, nullptr) << describe(menu) << " has no item " << name;
        QMenu* opens = item->menu();
        // The release on an item that runs a modal dialog returns only when it closes.
        ASSERT_NO_FATAL_FAILURE(clickAt(menu, menu->actionGeometry(item).center()));
        if (opens == nullptr) {
            return;
        }
        menu = opens;
    }
}

}  // namespace detail

// Chooses an item of a window's menu bar with the mouse, by the object names of its path: the
// menu's title in the bar, then the item in the menu that opens (and so on in submenus).
inline void chooseMenuItem(QMenuBar* bar, const char* menuName,
                           std::initializer_list<const char*> items) {
    QMenu* menu = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->menu() != nullptr && action->menu()->objectName() == QLatin1String(menuName)) {
            menu = action->menu();
        }
    }
    ASSERT_NE(menu, nullptr) << "the menu bar has no menu " << menuName;
    ASSERT_NO_FATAL_FAILURE(clickAt(bar, bar->actionGeometry(menu->menuAction()).center()));
    detail::clickMenuPath(menu, items);
}

// A right click at pos of widget, then a click on the item of the context menu that opens.
inline void chooseContextMenuItem(QWidget* widget, QPoint pos, const char* item) {
    ASSERT_NO_FATAL_FAILURE(clickAt(widget, pos, Qt::RightButton));
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&menu] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    })) << "no context menu opened over "
        << describe(widget);
    detail::clickMenuPath(menu, {item});
}

// The cell of the colour drop-down's grid that holds a standard colour, or -1.
inline int gridCellOf(std::int32_t number) {
    const auto colors = ColorEdit::standardColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (colors[i].number == number) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A click on the colour edit, which opens its drop-down, then on a cell of the drop-down's
// grid (as gridCellOf numbers them).
inline void chooseGridColour(ColorEdit* edit, int cell) {
    ASSERT_NE(edit, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(edit));
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isDroppedDown(); }))
        << "a click on " << describe(edit) << " did not open its drop-down";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit->dropDown()));
    click(edit->dropDown()->findChild<QAbstractButton*>(QStringLiteral("colorCell%1").arg(cell)));
}

}  // namespace brevolta::test_support
