/*
 * Draws and runs a scrolling column of groups that open and close, with items that trigger
 * QActions. The mouse works on the parts directly: a press on a caption toggles its group, a
 * release on an item triggers its action, and the group filters its items' moves to report the one
 * under the mouse. The keyboard works through the bar, which alone takes the focus and keeps a
 * current entry, a group index with an item index, or -1 for the caption. The bar hands that entry
 * down as marks to paint, and a group that opens or closes signals the bar to correct it.
 */
#include "widgets/group_bar.h"

#include "widgets/widget_accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brevolta {

namespace {

// Caption bar look: a light top fading into a soft blue-grey, framed a shade darker.
const QColor kCaptionTop(253, 253, 255);
const QColor kCaptionBottom(208, 217, 236);
const QColor kCaptionHotBottom(224, 231, 246);
const QColor kGroupFrame(142, 157, 187);
const QColor kItemHot(220, 228, 245);
// The keyboard's mark: the hot look's light fill, under every text colour the items use, in
// a light theme and a dark one alike, framed in the desktop's selection colour.
constexpr qreal kFocusFrameWidth = 2;

constexpr int kCaptionTextIndent = 8;
constexpr int kItemTextIndent = 4;
constexpr int kItemAreaMarginX = 6;
constexpr int kItemAreaMarginTop = 3;
constexpr int kItemAreaMarginBottom = 2;

QFont boldened(QFont font) {
    font.setBold(true);
    return font;
}

// Measured with the bold font the caption is drawn in, plus 8 pixels of room: a font 17 high gives
// 25, one 13 high gives the minimum of 22. Painting, hit tests and the item area all take the
// caption's height from here, so they agree on where it ends.
int captionHeightFor(const QFont& font) {
    return std::max(22, QFontMetrics(boldened(font)).height() + 8);
}

// The selection colour, made darker where it is too light to stand out from the light fill.
QColor focusFrameColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::Active, QPalette::Highlight);
    // Each pass divides the brightness by 1.3, so the loop ends: a grey of 200 goes to about 154
    // and then to about 118.
    while (color.lightness() > 150) {
        color = color.darker(130);
    }
    return color;
}

void drawFocusFrame(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(focusFrameColor(palette), kFocusFrameWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen lies half on either side of its path, so an inset of 1 + 0.5 keeps the whole 2-pixel
    // line inside the rectangle, where the widget's edge cannot clip it. The save and restore
    // around it give the caller its own pen and brush back.
    const qreal inset = kFocusFrameWidth / 2 + 0.5;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 3, 3);
    painter.restore();
}

}  // namespace

// --- GroupBarItem ---------------------------------------------------------------------------

GroupBarItem::GroupBarItem(QAction* action, const QString& caption, const QString& hint,
                           GroupBarGroup* group)
    : QWidget(nullptr), action_(action), caption_(caption), hint_(hint), group_(group) {
    installWidgetAccessibility();
    setCursor(Qt::PointingHandCursor);
    // Without tracking, moves arrive only while a button is down, and the group's filter would see
    // no hovering.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (action_ != nullptr) {
        // Without a caption of its own the item shows the action's text, so it follows it;
        // the tooltip follows the text and the shortcut.
        connect(action_, &QAction::changed, this, [this] {
            updateToolTip();
            updateGeometry();
            update();
        });
        // The item does not own the action. Once it is gone, click() does nothing and caption()
        // falls back to caption_.
        connect(action_, &QObject::destroyed, this, [this] { action_ = nullptr; });
    }
    updateToolTip();
}

// Prefers the action's text and falls back to the caption, the reverse of caption(). An action
// "Open" on an item captioned "Open a file" is named "Open" while the item shows "Open a file".
QString GroupBarItem::name() const {
    QString text = action_ != nullptr ? action_->text() : QString();
    if (text.isEmpty()) {
        text = caption_;
    }
    return text.trimmed();
}

void GroupBarItem::updateToolTip() {
    const QKeySequence key = action_ != nullptr ? action_->shortcut() : QKeySequence();
    if (key.isEmpty()) {
        setToolTip(QString());
        return;
    }
    // "Open" with Ctrl+O becomes "Open (Ctrl+O)" on Windows. Passing both values to one arg() call
    // keeps a "%2" inside the name from being taken for a place marker.
    setToolTip(QStringLiteral("%1 (%2)").arg(name(), key.toString(QKeySequence::NativeText)));
}

void GroupBarItem::setCheckable(bool checkable) {
    checkable_ = checkable;
}

// The value is kept even when the item is not checkable, but then it is not announced. No repaint
// is needed, as paintEvent() does not draw the state.
void GroupBarItem::setChecked(bool checked) {
    if (checked == checked_) {
        return;
    }
    checked_ = checked;
    if (checkable_ && QAccessible::isActive()) {
        QAccessible::State changed;
        // The event names the flags that changed, not their new values, so this is true on
        // unchecking as well.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void GroupBarItem::setFocusMarked(bool marked) {
    // The bar calls this for its items at every move of the current entry; the comparison limits
    // the repaint to those whose mark changes.
    if (marked != focusMarked_) {
        focusMarked_ = marked;
        update();
    }
}

QString GroupBarItem::caption() const {
    if (!caption_.isEmpty() || action_ == nullptr) {
        return caption_;
    }
    return action_->text();
}

// An empty caption brings the action's text back. The width hint depends on the caption, hence the
// call to updateGeometry().
void GroupBarItem::setCaption(const QString& caption) {
    caption_ = caption;
    updateGeometry();
    update();
}

// The item's own colour wins, then the group's, then the palette's. The group's colour is asked
// for at each paint and not copied, so the group has to repaint its items when it changes.
QColor GroupBarItem::textColor() const {
    if (color_.isValid()) {
        return color_;
    }
    return group_ != nullptr ? group_->fontColor() : palette().color(QPalette::WindowText);
}

void GroupBarItem::setTextColor(const QColor& color) {
    color_ = color;
    update();
}

// The mouse release and the bar's Enter and Space keys both end here.
void GroupBarItem::click() {
    if (action_ != nullptr) {
        action_->trigger();
    }
}

QSize GroupBarItem::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(caption()) + 2 * kItemTextIndent, fm.height() + 6};
}

void GroupBarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hot_ || focusMarked_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kItemHot);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    if (focusMarked_) {
        drawFocusFrame(painter, QRectF(rect()), palette());
    }
    QFont f = font();
    // The underline belongs to the mouse alone. The keyboard's mark shares the fill but has the
    // frame, so the two can be told apart when they sit on different items.
    f.setUnderline(hot_);
    painter.setFont(f);
    painter.setPen(textColor());
    const QRect textRect = rect().adjusted(kItemTextIndent, 0, -kItemTextIndent, 0);
    const QString text = QFontMetrics(f).elidedText(caption(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void GroupBarItem::mouseReleaseEvent(QMouseEvent* event) {
    // A press that slides off the item before the release triggers nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void GroupBarItem::enterEvent(QEnterEvent* event) {
    hot_ = true;
    update();
    QWidget::enterEvent(event);
}

void GroupBarItem::leaveEvent(QEvent* event) {
    hot_ = false;
    update();
    QWidget::leaveEvent(event);
}

// --- GroupBarGroup --------------------------------------------------------------------------

GroupBarGroup::GroupBarGroup(const QString& caption, QWidget* parent)
    : QWidget(parent),
      caption_(caption),
      itemArea_(new QWidget(this)),
      itemLayout_(new QVBoxLayout(itemArea_)),
      captionFont_(font()),
      // The caption bar's gradient is fixed, so is the text drawn on it; the items take that
      // colour too, on a body that is fixed for the same reason.
      fontColor_(0, 0, 0) {
    installWidgetAccessibility();
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    itemArea_->setMouseTracking(true);
    // The gaps between the items belong to this area, so it is filtered like the items; a move
    // there reports a null item.
    itemArea_->installEventFilter(this);
    itemLayout_->setContentsMargins(kItemAreaMarginX, kItemAreaMarginTop, kItemAreaMarginX,
                                    kItemAreaMarginBottom);
    itemLayout_->setSpacing(0);
    itemLayout_->addStretch(1);
    itemArea_->hide();
    // Starts folded to the caption bar; from then on setOpened() sets the height and the item area
    // together.
    setFixedHeight(captionHeightFor(captionFont_));
}

GroupBarItem* GroupBarGroup::addItem(QAction* action, const QString& caption, const QString& hint) {
    auto* item = new GroupBarItem(action, caption, hint, this);
    item->setFont(captionFont_);
    item->installEventFilter(this);
    // Keep the stretch last so the items stay packed at the top.
    itemLayout_->insertWidget(itemLayout_->count() - 1, item);
    items_.push_back(item);
    // The group is open already, so this changes no state and emits nothing. It works out the
    // height again, which without a set open height follows from the items.
    if (opened_) {
        setOpened(true);
    }
    return item;
}

// Also serves to lay the group out again when called with the state it already has; the
// accessibility event and the signal are sent only on a real change. With a caption of 22, an open
// height of 87 leaves 65 for the items, one of 10 is raised to 22, and zero or less fits the
// height to the items.
void GroupBarGroup::setOpened(bool opened) {
    const bool changed = opened != opened_;
    opened_ = opened;
    if (changed && QAccessible::isActive()) {
        QAccessible::State state;
        // Both flags are set because both flip, whichever way the group goes.
        state.expanded = true;
        state.collapsed = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
    const int captionHeight = captionHeightFor(captionFont_);
    int height = captionHeight;
    if (opened_) {
        height = openHeight_ > 0 ? std::max(openHeight_, captionHeight)
                                 : captionHeight + itemLayout_->sizeHint().height();
    }
    setFixedHeight(height);
    // The item area is in no layout of the group, so it is placed by hand here and in
    // resizeEvent().
    itemArea_->setGeometry(0, captionHeight, width(), std::max(0, height - captionHeight));
    itemArea_->setVisible(opened_);
    update();
    // Emitted last, once height and visibility are set, because the bar's slot looks at the open
    // state and may scroll to the current entry.
    if (changed) {
        Q_EMIT openedChanged(opened_);
    }
}

// The height counts the caption bar. Calling setOpened() with the present state applies it at
// once, without a signal.
void GroupBarGroup::setOpenHeight(int height) {
    openHeight_ = height;
    setOpened(opened_);
}

// The items use this font as it is, the caption in bold. The caption's height comes from it, so
// the group is laid out again.
void GroupBarGroup::setCaptionFont(const QFont& font) {
    captionFont_ = font;
    for (GroupBarItem* item : items_) {
        item->setFont(captionFont_);
    }
    setOpened(opened_);
    updateGeometry();
}

void GroupBarGroup::setFontColor(const QColor& color) {
    fontColor_ = color;
    update();
    for (GroupBarItem* item : items_) {
        item->update();
    }
}

void GroupBarGroup::setBackground(const QColor& color) {
    background_ = color;
    update();
}

void GroupBarGroup::setCaptionFocusMarked(bool marked) {
    if (marked != captionFocusMarked_) {
        captionFocusMarked_ = marked;
        update(captionRect());
    }
}

QRect GroupBarGroup::captionRect() const {
    return {0, 0, width(), captionHeightFor(captionFont_)};
}

// The 24 pixels are the mark's 14 and the 10 that paintEvent() keeps around it. Items count even
// while the group is closed, so opening it does not change the width asked for. The height is the
// fixed one that setOpened() chose.
QSize GroupBarGroup::sizeHint() const {
    const int captionWidth = QFontMetrics(boldened(captionFont_)).horizontalAdvance(caption_) +
                             2 * kCaptionTextIndent + 24;
    int itemsWidth = 0;
    for (const GroupBarItem* item : items_) {
        itemsWidth = std::max(itemsWidth, item->sizeHint().width() + 2 * kItemAreaMarginX);
    }
    return {std::max(captionWidth, itemsWidth), height()};
}

void GroupBarGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect caption = captionRect();
    // A one-pixel line on whole coordinates would blur over two pixels under antialiasing; half a
    // pixel inward puts it on pixel centres.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // The body is drawn over the full outline first, and the caption bar then covers its top.
    if (opened_) {
        const QColor body = background_.isValid() ? background_ : QColor(255, 255, 255);
        painter.setPen(kGroupFrame);
        painter.setBrush(body);
        painter.drawRoundedRect(outline, 3, 3);
    }

    // Caption bar: rounded on top, square at the bottom while the body hangs below it.
    QPainterPath bar;
    const QRectF barRect = QRectF(caption).adjusted(0.5, 0.5, -0.5, -0.5);
    bar.addRoundedRect(barRect, 3, 3);
    if (opened_) {
        QPainterPath lower;
        // A plain rectangle over the lower half squares the bottom corners and leaves the top ones
        // round.
        lower.addRect(barRect.adjusted(0, barRect.height() / 2, 0, 0));
        bar = bar.united(lower);
    }
    QLinearGradient gradient(caption.topLeft(), caption.bottomLeft());
    // Worked out from the cursor at each paint and stored nowhere, so the look changes only when
    // the caption is repainted.
    const bool hot = underMouse() && caption.contains(mapFromGlobal(QCursor::pos()));
    gradient.setColorAt(0, kCaptionTop);
    gradient.setColorAt(1, hot ? kCaptionHotBottom : kCaptionBottom);
    painter.setPen(kGroupFrame);
    painter.setBrush(gradient);
    painter.drawPath(bar);

    // Open/close mark: a chevron in a small disc at the right end.
    const int mark = std::min(14, caption.height() - 6);
    const QRectF disc(caption.right() - mark - 5, caption.center().y() - mark / 2.0 + 0.5, mark,
                      mark);
    painter.setPen(kGroupFrame);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(disc);
    QPen chevronPen(fontColor_, 1.5);
    chevronPen.setCapStyle(Qt::RoundCap);
    painter.setPen(chevronPen);
    const QPointF c = disc.center();
    const qreal dx = mark / 4.0;
    // The sign turns the chevron. For a mark of 14, an open group puts the middle point 1.75 above
    // the centre and the ends 1.75 below, pointing up; a closed one points down.
    const qreal dy = opened_ ? -mark / 8.0 : mark / 8.0;
    painter.drawPolyline(
        QList<QPointF>{{c.x() - dx, c.y() - dy}, {c.x(), c.y() + dy}, {c.x() + dx, c.y() - dy}});

    painter.setFont(boldened(captionFont_));
    painter.setPen(fontColor_);
    const QRect textRect = caption.adjusted(kCaptionTextIndent, 0, -(mark + 10), 0);
    painter.drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(painter.font()).elidedText(caption_, Qt::ElideRight, textRect.width()));

    if (captionFocusMarked_) {
        drawFocusFrame(painter, QRectF(caption), palette());
    }
}

void GroupBarGroup::mousePressEvent(QMouseEvent* event) {
    // A press that an item ignores travels up to the group as well, but its position lies below
    // the caption, so it does not toggle anything.
    if (event->button() == Qt::LeftButton && captionRect().contains(event->position().toPoint())) {
        event->accept();
        setOpened(!opened_);
        return;
    }
    QWidget::mousePressEvent(event);
}

void GroupBarGroup::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (!captionRect().contains(pos) && rect().contains(pos)) {
        itemHovered(itemAt(pos));
    }
    // The caption bar's hot look follows the mouse.
    update(captionRect());
    QWidget::mouseMoveEvent(event);
}

void GroupBarGroup::leaveEvent(QEvent* event) {
    update(captionRect());
    // Tells listeners that no item is under the mouse any more, so that a hint shown for the last
    // one can be cleared. Moving from the group onto one of its items is no leave for the group.
    itemHovered(nullptr);
    QWidget::leaveEvent(event);
}

void GroupBarGroup::resizeEvent(QResizeEvent* event) {
    const int captionHeight = captionHeightFor(captionFont_);
    itemArea_->setGeometry(0, captionHeight, width(), std::max(0, height() - captionHeight));
    QWidget::resizeEvent(event);
}

bool GroupBarGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The event's position is relative to the widget that got it, while captionRect() and
            // itemAt() work in the group's coordinates. The signal goes out at each such move, so
            // listeners may get the same item many times in a row.
            const QPoint pos = widget->mapTo(this, move->position().toPoint());
            if (!captionRect().contains(pos) && rect().contains(pos)) {
                itemHovered(itemAt(pos));
            }
            // Handled here once; letting it bubble up would report the same move again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

GroupBarItem* GroupBarGroup::itemAt(const QPoint& pos) const {
    if (!opened_) {
        return nullptr;
    }
    // Item geometry is relative to the item area: with a caption of 22, the point (10, 30) of the
    // group is (10, 8) there.
    const QPoint inArea = pos - itemArea_->pos();
    for (GroupBarItem* item : items_) {
        // A hidden item keeps its old geometry, which could still contain the point.
        if (item->isVisible() && item->geometry().contains(inArea)) {
            return item;
        }
    }
    return nullptr;
}

void GroupBarGroup::itemHovered(GroupBarItem* item) {
    Q_EMIT mouseOverItem(item);
}

// --- GroupBar -------------------------------------------------------------------------------

GroupBar::GroupBar(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)), layout_(nullptr) {
    installWidgetAccessibility();
    // One stop of the Tab order; a click on an item leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // A flat one-pixel frame around a scrolling column of groups.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content takes the viewport's width, so long captions are elided and the column scrolls
    // only up and down.
    scroll_->setWidgetResizable(true);
    // The bar takes the focus itself and scrolls to its current entry.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    layout_ = new QVBoxLayout(content);
    // The stretch stays last, since addGroup() inserts before it, and keeps the groups at the top.
    layout_->addStretch(1);
    scroll_->setWidget(content);
    // The bar paints its own background; the scroll area and its content stay transparent.
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the fill on for the widget it is given.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    setGroupSpacing(8);
}

GroupBarGroup* GroupBar::addGroup(const QString& caption) {
    auto* group = new GroupBarGroup(caption);
    layout_->insertWidget(layout_->count() - 1, group);
    groups_.push_back(group);
    // A group closed under the current item takes the mark to its caption bar.
    connect(group, &GroupBarGroup::openedChanged, this, [this] {
        // Without the focus the entry may go stale; focusInEvent() corrects it before it is used
        // again.
        if (hasFocus()) {
            setCurrent(validEntry());
        }
    });
    return group;
}

// Lists what the keys can reach, from top to bottom. A closed group followed by an open one with
// three items, the second of them hidden, gives {0, -1}, {1, -1}, {1, 0}, {1, 2}.
std::vector<GroupBar::Entry> GroupBar::entries() const {
    std::vector<Entry> out;
    for (int g = 0; g < groupCount(); ++g) {
        out.push_back({g, -1});
        const GroupBarGroup* group = groups_[static_cast<std::size_t>(g)];
        if (!group->isOpened()) {
            continue;
        }
        for (int i = 0; i < group->itemCount(); ++i) {
            // isHidden() asks about the item itself, so the list is right even while the bar is
            // not on screen, when isVisible() would be false throughout.
            if (!group->item(i)->isHidden()) {
                out.push_back({g, i});
            }
        }
    }
    return out;
}

// Returns the nearest entry that can be marked and leaves current_ alone. If {1, 2} is current and
// group 1 closes, the result is {1, -1}; if just item 2 is hidden, it steps back to item 1, or on
// to the caption when no earlier item is shown.
GroupBar::Entry GroupBar::validEntry() const {
    if (groups_.empty()) {
        return {};
    }
    Entry entry = current_;
    entry.group = std::clamp(entry.group, 0, groupCount() - 1);
    const GroupBarGroup* group = groups_[static_cast<std::size_t>(entry.group)];
    if (!group->isOpened() || entry.item >= group->itemCount()) {
        entry.item = -1;
    }
    while (entry.item >= 0 && group->item(entry.item)->isHidden()) {
        --entry.item;
    }
    return entry;
}

QWidget* GroupBar::currentEntryWidget() const {
    if (groups_.empty()) {
        return nullptr;
    }
    const Entry entry = validEntry();
    GroupBarGroup* group = groups_[static_cast<std::size_t>(entry.group)];
    return entry.item < 0 ? static_cast<QWidget*>(group) : group->item(entry.item);
}

// Uses the indexes unchecked, so callers pass an entry from entries() or validEntry(), or the
// caption of such an entry's group. The comparison comes before the assignment, because only a
// real move is announced.
void GroupBar::setCurrent(Entry entry) {
    const bool moved = !(entry == current_);
    current_ = entry;
    updateMarks();
    if (groups_.empty()) {
        return;
    }
    GroupBarGroup* group = groups_[static_cast<std::size_t>(current_.group)];
    QWidget* content = scroll_->widget();
    if (current_.item < 0) {
        const QRect caption = group->captionRect();
        const QPoint center = group->mapTo(content, caption.center());
        // Brings just the caption into view, as an open group may be taller than the viewport. For
        // a caption of 22 the margin is 12 pixels above and below its centre.
        scroll_->ensureVisible(center.x(), center.y(), 0, caption.height() / 2 + 1);
    } else {
        scroll_->ensureWidgetVisible(group->item(current_.item), 0, 1);
    }
    if (moved && hasFocus()) {
        announceCurrent();
    }
}

void GroupBar::updateMarks() {
    // Without the focus no entry matches, so the same pass clears the marks.
    const bool focused = hasFocus();
    for (int g = 0; g < groupCount(); ++g) {
        GroupBarGroup* group = groups_[static_cast<std::size_t>(g)];
        group->setCaptionFocusMarked(focused && current_ == Entry{g, -1});
        for (int i = 0; i < group->itemCount(); ++i) {
            group->item(i)->setFocusMarked(focused && current_ == Entry{g, i});
        }
    }
}

// For Qt the focus stays on the bar, so assistive tools learn of the current entry only through
// this focus event on the entry's own widget.
void GroupBar::announceCurrent() {
    QWidget* widget = currentEntryWidget();
    if (widget == nullptr || !QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(widget)) {
        QAccessibleEvent event(entry, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void GroupBar::keyPressEvent(QKeyEvent* event) {
    // Keys of the number pad carry a modifier of their own; dropping it lets its arrows and Enter
    // work like the others. With Ctrl, Alt or Shift held, the key is left to the base class.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const std::vector<Entry> all = entries();
    if (mods != Qt::NoModifier || all.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Entry entry = validEntry();
    const auto at = std::find(all.begin(), all.end(), entry);
    const std::ptrdiff_t index = at != all.end() ? at - all.begin() : 0;
    GroupBarGroup* group = groups_[static_cast<std::size_t>(entry.group)];
    switch (event->key()) {
        case Qt::Key_Up:
            // Up and Down stop at the ends of the list and do not wrap round.
            setCurrent(all[static_cast<std::size_t>(std::max<std::ptrdiff_t>(index - 1, 0))]);
            break;
        case Qt::Key_Down:
            setCurrent(all[static_cast<std::size_t>(
                std::min<std::ptrdiff_t>(index + 1, std::ssize(all) - 1))]);
            break;
        case Qt::Key_Home:
            setCurrent(all.front());
            break;
        case Qt::Key_End:
            setCurrent(all.back());
            break;
        case Qt::Key_Left:
            // From an item, Left goes to its caption; a second press then closes the group.
            if (entry.item >= 0) {
                setCurrent({entry.group, -1});
            } else if (group->isOpened()) {
                group->setOpened(false);
            }
            break;
        case Qt::Key_Right:
            // Right opens a closed group first and enters it on the next press. The check of the
            // group index keeps an open group without visible items from sending the mark to the
            // next group's caption.
            if (entry.item < 0 && !group->isOpened()) {
                group->setOpened(true);
            } else if (entry.item < 0 && index + 1 < std::ssize(all) &&
                       all[static_cast<std::size_t>(index + 1)].group == entry.group) {
                setCurrent(all[static_cast<std::size_t>(index + 1)]);
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Stores the corrected entry before acting on it, so that the mark is on what the key
            // works on.
            setCurrent(entry);
            if (entry.item < 0) {
                group->setOpened(!group->isOpened());
            } else {
                // The action may move the focus on, or open a dialog; the bar is done first.
                group->item(entry.item)->click();
            }
            break;
        default:
            QWidget::keyPressEvent(event);
            // Returns before accept(), so a key the bar does not use can go on to its parents.
            return;
    }
    event->accept();
}

void GroupBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Assigned beforehand so that setCurrent() sees no move and does not announce it; the timer
    // below does that once.
    current_ = validEntry();
    setCurrent(current_);
    // After the focus notice the window sends for the bar itself.
    QTimer::singleShot(0, this, [this] {
        // The focus may have moved on before the timer fires.
        if (hasFocus()) {
            announceCurrent();
        }
    });
}

void GroupBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The bar no longer has the focus here, so this clears the mark, while current_ stays for the
    // next time.
    updateMarks();
}

void GroupBar::setBackground(const QColor& color) {
    background_ = color;
    update();
}

// The same distance goes around the column and between the groups.
void GroupBar::setGroupSpacing(int pixels) {
    layout_->setContentsMargins(pixels, pixels, pixels, pixels);
    layout_->setSpacing(pixels);
}

void GroupBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Until a valid colour is set, the palette's Mid colour is used.
    const QColor back = background_.isValid() ? background_ : palette().color(QPalette::Mid);
    painter.fillRect(rect(), back);
    painter.setPen(back.darker(125));
    // drawRect() with a one-pixel pen reaches one pixel past the given width and height; taking
    // one off keeps the right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace brevolta
