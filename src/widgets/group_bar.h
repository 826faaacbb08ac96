#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

class QAction;
class QScrollArea;
class QVBoxLayout;

namespace brevolta {

class GroupBar;
class GroupBarGroup;

// One clickable caption in a group, bound to an action: a click runs the action. It shows
// its own caption when one is set, else the action's text. The text colour can be set per
// item; without one it draws in the group's font colour. Its tooltip names the action and
// the action's shortcut key, where it has one.
class GroupBarItem : public QWidget {
    Q_OBJECT

public:
    GroupBarItem(QAction* action, const QString& caption, const QString& hint,
                 GroupBarGroup* group);

    QAction* action() const { return action_; }
    QString caption() const;  // what is shown
    void setCaption(const QString& caption);
    QString hint() const { return hint_; }
    QColor textColor() const;
    void setTextColor(const QColor& color);
    // Runs the action, as a click does.
    void click();
    // What the item does, for its tooltip and a screen reader: the action's text, else the
    // caption without its blanks.
    QString name() const;

    // An item that switches something on and off says so to a screen reader.
    bool isCheckable() const { return checkable_; }
    bool isChecked() const { return checked_; }
    void setCheckable(bool checkable);
    void setChecked(bool checked);

    // The group bar's keyboard focus is on this item.
    bool isFocusMarked() const { return focusMarked_; }
    void setFocusMarked(bool marked);
    GroupBarGroup* group() const { return group_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateToolTip();

    QAction* action_;
    QString caption_;
    QString hint_;
    QColor color_;
    GroupBarGroup* group_;
    bool hot_ = false;
    bool checkable_ = false;
    bool checked_ = false;
    bool focusMarked_ = false;
};

// A group of a group bar: a caption bar that opens and closes the group by a click, and
// below it, while open, its items as a list of clickable captions.
class GroupBarGroup : public QWidget {
    Q_OBJECT

public:
    explicit GroupBarGroup(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    GroupBarItem* addItem(QAction* action, const QString& caption = {}, const QString& hint = {});
    int itemCount() const { return static_cast<int>(items_.size()); }
    GroupBarItem* item(int index) const { return items_[static_cast<std::size_t>(index)]; }

    bool isOpened() const { return opened_; }
    void setOpened(bool opened);
    // Height of the whole group while open (caption bar included).
    void setOpenHeight(int height);
    int openHeight() const { return openHeight_; }

    void setCaptionFont(const QFont& font);
    void setFontColor(const QColor& color);
    QColor fontColor() const { return fontColor_; }
    void setBackground(const QColor& color);

    // The caption bar's rectangle in the group's coordinates.
    QRect captionRect() const;
    // The group bar's keyboard focus is on the caption bar.
    bool isCaptionFocusMarked() const { return captionFocusMarked_; }
    void setCaptionFocusMarked(bool marked);
    // The item at pos (the group's coordinates), or nullptr; always nullptr while closed.
    GroupBarItem* itemAt(const QPoint& pos) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // Raised on every mouse move over the group below its caption bar, with the item under
    // the mouse or nullptr, and once with nullptr when the mouse leaves the group.
    void mouseOverItem(brevolta::GroupBarItem* item);
    void openedChanged(bool opened);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemHovered(GroupBarItem* item);

    QString caption_;
    std::vector<GroupBarItem*> items_;
    QWidget* itemArea_;
    QVBoxLayout* itemLayout_;
    bool opened_ = false;
    int openHeight_ = 0;
    QFont captionFont_;
    QColor fontColor_;
    QColor background_;
    bool captionFocusMarked_ = false;
};

// The group bar: groups stacked from the top with space around them; each opens and closes
// on its own.
//
// It is one stop of the Tab order, taken by the keyboard only (a click on an item runs it
// as ever and leaves the focus where it was). While it has the focus one entry is current
// and marked: a group's caption bar or an item of an open group. Up and Down go to the
// entry above and below, Home and End to the first and the last; Enter or Space runs the
// item, or opens or closes the group; Right opens a closed group and goes into an open
// one, Left goes from an item to its caption bar and closes an open group.
class GroupBar : public QWidget {
    Q_OBJECT

public:
    explicit GroupBar(QWidget* parent = nullptr);

    // The current entry: a group's caption bar (item -1) or an item of an open group.
    struct Entry {
        int group = 0;
        int item = -1;
        bool operator==(const Entry&) const = default;
    };
    Entry currentEntry() const { return current_; }
    // The widget a screen reader takes the current entry for: the item, or the group for
    // its caption bar; nullptr without groups.
    QWidget* currentEntryWidget() const;

    GroupBarGroup* addGroup(const QString& caption);
    int groupCount() const { return static_cast<int>(groups_.size()); }
    GroupBarGroup* group(int index) const { return groups_[static_cast<std::size_t>(index)]; }
    void setBackground(const QColor& color);
    void setGroupSpacing(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Every entry the keys go through, top to bottom: each caption bar, and below it the
    // shown items of an open group.
    std::vector<Entry> entries() const;
    // The current entry, or the nearest one above it where it is gone (its group closed, an
    // item hidden).
    Entry validEntry() const;
    void setCurrent(Entry entry);
    void updateMarks();
    // Tells a screen reader which entry has the focus.
    void announceCurrent();

    std::vector<GroupBarGroup*> groups_;
    QScrollArea* scroll_;
    QVBoxLayout* layout_;
    QColor background_;
    Entry current_;
};

}  // namespace brevolta
