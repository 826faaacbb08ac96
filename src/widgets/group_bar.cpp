#include "widgets/group_bar.h"

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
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

constexpr int kCaptionTextIndent = 8;
constexpr int kItemTextIndent = 4;
constexpr int kItemAreaMarginX = 6;
constexpr int kItemAreaMarginTop = 3;
constexpr int kItemAreaMarginBottom = 2;

QFont boldened(QFont font) {
    font.setBold(true);
    return font;
}

int captionHeightFor(const QFont& font) {
    return std::max(22, QFontMetrics(boldened(font)).height() + 8);
}

}  // namespace

// --- GroupBarItem ---------------------------------------------------------------------------

GroupBarItem::GroupBarItem(QAction* action, const QString& caption, const QString& hint,
                           GroupBarGroup* group)
    : QWidget(nullptr), action_(action), caption_(caption), hint_(hint), group_(group) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (action_ != nullptr) {
        // Without a caption of its own the item shows the action's text, so it follows it.
        connect(action_, &QAction::changed, this, [this] {
            updateGeometry();
            update();
        });
        connect(action_, &QObject::destroyed, this, [this] { action_ = nullptr; });
    }
}

QString GroupBarItem::caption() const {
    if (!caption_.isEmpty() || action_ == nullptr) {
        return caption_;
    }
    return action_->text();
}

void GroupBarItem::setCaption(const QString& caption) {
    caption_ = caption;
    updateGeometry();
    update();
}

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
    if (hot_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kItemHot);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    QFont f = font();
    f.setUnderline(hot_);
    painter.setFont(f);
    painter.setPen(textColor());
    const QRect textRect = rect().adjusted(kItemTextIndent, 0, -kItemTextIndent, 0);
    const QString text = QFontMetrics(f).elidedText(caption(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void GroupBarItem::mouseReleaseEvent(QMouseEvent* event) {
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
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    itemArea_->setMouseTracking(true);
    itemArea_->installEventFilter(this);
    itemLayout_->setContentsMargins(kItemAreaMarginX, kItemAreaMarginTop, kItemAreaMarginX,
                                    kItemAreaMarginBottom);
    itemLayout_->setSpacing(0);
    itemLayout_->addStretch(1);
    itemArea_->hide();
    setFixedHeight(captionHeightFor(captionFont_));
}

GroupBarItem* GroupBarGroup::addItem(QAction* action, const QString& caption, const QString& hint) {
    auto* item = new GroupBarItem(action, caption, hint, this);
    item->setFont(captionFont_);
    item->installEventFilter(this);
    // Keep the stretch last so the items stay packed at the top.
    itemLayout_->insertWidget(itemLayout_->count() - 1, item);
    items_.push_back(item);
    if (opened_) {
        setOpened(true);
    }
    return item;
}

void GroupBarGroup::setOpened(bool opened) {
    const bool changed = opened != opened_;
    opened_ = opened;
    const int captionHeight = captionHeightFor(captionFont_);
    int height = captionHeight;
    if (opened_) {
        height = openHeight_ > 0 ? std::max(openHeight_, captionHeight)
                                 : captionHeight + itemLayout_->sizeHint().height();
    }
    setFixedHeight(height);
    itemArea_->setGeometry(0, captionHeight, width(), std::max(0, height - captionHeight));
    itemArea_->setVisible(opened_);
    update();
    if (changed) {
        Q_EMIT openedChanged(opened_);
    }
}

void GroupBarGroup::setOpenHeight(int height) {
    openHeight_ = height;
    setOpened(opened_);
}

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

QRect GroupBarGroup::captionRect() const {
    return {0, 0, width(), captionHeightFor(captionFont_)};
}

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
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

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
        lower.addRect(barRect.adjusted(0, barRect.height() / 2, 0, 0));
        bar = bar.united(lower);
    }
    QLinearGradient gradient(caption.topLeft(), caption.bottomLeft());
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
    const qreal dy = opened_ ? -mark / 8.0 : mark / 8.0;
    painter.drawPolyline(
        QList<QPointF>{{c.x() - dx, c.y() - dy}, {c.x(), c.y() + dy}, {c.x() + dx, c.y() - dy}});

    painter.setFont(boldened(captionFont_));
    painter.setPen(fontColor_);
    const QRect textRect = caption.adjusted(kCaptionTextIndent, 0, -(mark + 10), 0);
    painter.drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(painter.font()).elidedText(caption_, Qt::ElideRight, textRect.width()));
}

void GroupBarGroup::mousePressEvent(QMouseEvent* event) {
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
    const QPoint inArea = pos - itemArea_->pos();
    for (GroupBarItem* item : items_) {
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

GroupBar::GroupBar(QWidget* parent) : QWidget(parent), layout_(nullptr) {
    // A flat one-pixel frame around a scrolling column of groups.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    layout_ = new QVBoxLayout(content);
    layout_->addStretch(1);
    scroll->setWidget(content);
    // The bar paints its own background; the scroll area and its content stay transparent.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    setGroupSpacing(8);
}

GroupBarGroup* GroupBar::addGroup(const QString& caption) {
    auto* group = new GroupBarGroup(caption);
    layout_->insertWidget(layout_->count() - 1, group);
    groups_.push_back(group);
    return group;
}

void GroupBar::setBackground(const QColor& color) {
    background_ = color;
    update();
}

void GroupBar::setGroupSpacing(int pixels) {
    layout_->setContentsMargins(pixels, pixels, pixels, pixels);
    layout_->setSpacing(pixels);
}

void GroupBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor back = background_.isValid() ? background_ : palette().color(QPalette::Mid);
    painter.fillRect(rect(), back);
    painter.setPen(back.darker(125));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace brevolta
