#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

class QAction;
class QVBoxLayout;

namespace brevolta {

class GroupBarGroup;

// One clickable caption in a group, bound to an action: a click runs the action. It shows
// its own caption when one is set, else the action's text. The text colour can be set per
// item; without one it draws in the group's font colour.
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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QAction* action_;
    QString caption_;
    QString hint_;
    QColor color_;
    GroupBarGroup* group_;
    bool hot_ = false;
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
};

// The group bar: groups stacked from the top with space around them; each opens and closes
// on its own.
class GroupBar : public QWidget {
    Q_OBJECT

public:
    explicit GroupBar(QWidget* parent = nullptr);

    GroupBarGroup* addGroup(const QString& caption);
    int groupCount() const { return static_cast<int>(groups_.size()); }
    GroupBarGroup* group(int index) const { return groups_[static_cast<std::size_t>(index)]; }
    void setBackground(const QColor& color);
    void setGroupSpacing(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GroupBarGroup*> groups_;
    QVBoxLayout* layout_;
    QColor background_;
};

}  // namespace brevolta
