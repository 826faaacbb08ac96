#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace brevolta {

// One pane of the status bar: as wide as its text plus 10 pixels, or 40 while empty.
// setText paints the new text at once, so a handler that goes on working on the GUI thread
// still shows it.
class StatusPane : public QWidget {
    Q_OBJECT

public:
    explicit StatusPane(QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Sets the text and repaints the pane before returning.
    void setText(const QString& text);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& color);

    // Alternates the text colour between two colours, each held for periodMs.
    void startBlinking(const QColor& first, const QColor& second, int periodMs);

    QSize sizeHint() const override;
    // Never narrower than its text: in the bar, a StatusPaneRow keeps that from widening the
    // window.
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Whether the status bar shows less than the whole pane: its text runs on past the
    // bar's right end. The pane's tooltip then gives the whole text; an uncut pane has none.
    bool isCut() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString text_;
    QColor color_;
    QColor blinkColors_[2];
    int blinkPhase_ = 0;
    QTimer blinkTimer_;
};

}  // namespace brevolta
