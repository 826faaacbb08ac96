/*
 * Tells assistive tools, through Qt's accessibility layer, what the group bar, its groups and
 * items, and the status panes are and do. installWidgetAccessibility registers makeInterface as a
 * factory; Qt calls it with an object and the name of its class or of a base class, and gets back
 * the matching adapter or null. The adapters hold no state of their own: a query casts widget() to
 * its concrete type and reads it at that moment, and an action calls back into it. Those casts are
 * sound only because makeInterface matches class and adapter.
 */
#include "widgets/widget_accessibility.h"

#include "widgets/group_bar.h"
#include "widgets/status_pane.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>

namespace brevolta {

namespace {

// The bar itself: its focus child is the current entry, which a screen reader reads.
class GroupBarAccessible : public QAccessibleWidget {
public:
    explicit GroupBarAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Pane) {}

    // While the bar holds the keyboard focus, the base class would name the bar itself as the
    // focus. The current entry's interface is given instead, or null when there is no current
    // entry.
    QAccessibleInterface* focusChild() const override {
        const auto* bar = static_cast<const GroupBar*>(widget());
        if (!bar->hasFocus()) {
            return QAccessibleWidget::focusChild();
        }
        QWidget* entry = bar->currentEntryWidget();
        return entry != nullptr ? QAccessible::queryAccessibleInterface(entry) : nullptr;
    }
};

// A group: named by its caption, open (expanded) or closed, opened and closed by its action.
class GroupBarGroupAccessible : public QAccessibleWidget {
public:
    explicit GroupBarGroupAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override {
        // An accessible name set on the widget wins over the caption; the caption only fills in
        // for an empty one.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return group()->caption();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = group()->isOpened();
        s.collapsed = !group()->isOpened();
        // Replaces what the base class took from the widget's own keyboard focus: that focus can
        // be on the bar while a group is the marked entry.
        s.focused = group()->isCaptionFocusMarked();
        s.focusable = true;
        return s;
    }

    QStringList actionNames() const override {
        // This list replaces the base class's, so toggling is the one action offered, and doAction
        // ignores other names.
        return {QAccessibleActionInterface::toggleAction()};
    }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::toggleAction()) {
            group()->setOpened(!group()->isOpened());
        }
    }

private:
    GroupBarGroup* group() const { return static_cast<GroupBarGroup*>(widget()); }
};

// An item: a button named after its action, a toggle where it switches something.
class GroupBarItemAccessible : public QAccessibleWidget {
public:
    explicit GroupBarItemAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return item()->name();
        }
        // An item without an action falls through to the base class; one whose action has no
        // shortcut gives an empty text here.
        if (t == QAccessible::Accelerator && item()->action() != nullptr) {
            return item()->action()->shortcut().toString(QKeySequence::NativeText);
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = item()->isCheckable();
        // The checked flag is reported only together with checkable, so a plain button never reads
        // as switched on.
        s.checked = item()->isCheckable() && item()->isChecked();
        s.focused = item()->isFocusMarked();
        s.focusable = true;
        return s;
    }

    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::pressAction()) {
            item()->click();
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        // An action without a shortcut gives an empty list, not a list holding one empty string.
        if (name == QAccessibleActionInterface::pressAction() && item()->action() != nullptr &&
            !item()->action()->shortcut().isEmpty()) {
            return {item()->action()->shortcut().toString(QKeySequence::NativeText)};
        }
        return {};
    }

private:
    GroupBarItem* item() const { return static_cast<GroupBarItem*>(widget()); }
};

// A status pane: named by its role ("Выбранный файл"), read with the text it shows.
class StatusPaneAccessible : public QAccessibleWidget {
public:
    explicit StatusPaneAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        // Trimmed, so a pane showing only blanks counts as empty below.
        const QString shown = static_cast<StatusPane*>(widget())->text().trimmed();
        const QString role = widget()->accessibleName();
        // The name must contain the shown text, because StatusPane::setText announces a new text
        // as a name change. With role "File" and text "a.log" it is "File: a.log"; if one of the
        // two is empty the other stands alone, without the colon.
        if (t == QAccessible::Name) {
            if (role.isEmpty() || shown.isEmpty()) {
                return role.isEmpty() ? shown : role;
            }
            return role + QStringLiteral(": ") + shown;
        }
        if (t == QAccessible::Value) {
            return shown;
        }
        return QAccessibleWidget::text(t);
    }
};

// Null for any other class lets Qt go on to its other factories. Qt's accessibility layer takes
// ownership of the returned object.
QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    // The meta-object's name includes the namespace, so the comparison uses it instead of a bare
    // "GroupBar" literal, which would not match.
    if (className == QLatin1String(GroupBar::staticMetaObject.className())) {
        return new GroupBarAccessible(widget);
    }
    if (className == QLatin1String(GroupBarGroup::staticMetaObject.className())) {
        return new GroupBarGroupAccessible(widget);
    }
    if (className == QLatin1String(GroupBarItem::staticMetaObject.className())) {
        return new GroupBarItemAccessible(widget);
    }
    if (className == QLatin1String(StatusPane::staticMetaObject.className())) {
        return new StatusPaneAccessible(widget);
    }
    return nullptr;
}

}  // namespace

void installWidgetAccessibility() {
    // The registration is the initialiser of a static local, so it runs once however many widgets
    // call this.
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace brevolta
