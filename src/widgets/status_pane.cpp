#include "widgets/status_pane.h"

#include "widgets/widget_accessibility.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QLayout>
#include <QPainter>
#include <QToolTip>

namespace brevolta {

namespace {

constexpr int kTextPadding = 10;  // 5 pixels either side of the text
constexpr int kEmptyWidth = 40;

QFont paneFont() {
    // Where the font is missing the style hint picks the system's sans serif.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

}  // namespace

StatusPane::StatusPane(QWidget* parent) : QWidget(parent), color_(0, 0, 128) {
    installWidgetAccessibility();
    setFont(paneFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        blinkPhase_ = 1 - blinkPhase_;
        color_ = blinkColors_[blinkPhase_];
        update();
    });
}

void StatusPane::setText(const QString& text) {
    text_ = text;
    // A screen reader reads the pane by a name that holds its text.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    updateGeometry();
    // The caller may go on working without returning to the event loop: lay the status
    // bar out now, so the pane already has its new width, and paint it before returning.
    if (QWidget* parent = parentWidget(); parent != nullptr && parent->layout() != nullptr) {
        parent->layout()->activate();
    }
    repaint();
}

void StatusPane::setTextColor(const QColor& color) {
    color_ = color;
    repaint();
}

void StatusPane::startBlinking(const QColor& first, const QColor& second, int periodMs) {
    blinkColors_[0] = first;
    blinkColors_[1] = second;
    blinkPhase_ = 0;
    color_ = first;
    blinkTimer_.start(periodMs);
    update();
}

QSize StatusPane::sizeHint() const {
    const QFontMetrics fm(font());
    const int width = text_.isEmpty() ? kEmptyWidth : fm.horizontalAdvance(text_) + kTextPadding;
    return {width, fm.height() + 4};
}

bool StatusPane::isCut() const {
    // What the row and the bar let show of the pane.
    return !text_.isEmpty() && isVisible() &&
           visibleRegion().boundingRect().width() < sizeHint().width();
}

bool StatusPane::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (isCut()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text_, this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void StatusPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect().adjusted(kTextPadding / 2, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

}  // namespace brevolta
