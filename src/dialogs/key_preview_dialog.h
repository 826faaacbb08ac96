#pragma once

#include <QDialog>

#include <optional>

namespace brevolta {

// A dialog whose key handler sees every key pressed in it before the focused control does,
// and whose activation handler runs each time it is shown. Enter or Space on a focused push
// button clicks that button; no button is the dialog's default, so Enter elsewhere does
// nothing. Every way of closing gives the Rejected result. At every opening it stands
// centred over the window it belongs to, its frame included, inside that window's screen.
class KeyPreviewDialog : public QDialog {
    Q_OBJECT

public:
    explicit KeyPreviewDialog(QWidget* parent = nullptr);

protected:
    // Every key pressed in one of the dialog's controls, before that control gets it. The key
    // goes on to the control afterwards, unless the handler closed the dialog.
    virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift) = 0;
    // Runs each time the dialog is shown.
    virtual void FormActivate() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Qt centres a dialog by its frame, which the window manager has not yet drawn at its
    // first opening: that one came out a title bar's height too high.
    void centreOverOwner();
    // The frame's top-left corner centred over the owner's frame, inside its screen; none
    // while the owner is not on screen.
    std::optional<QPoint> centredPosition() const;
    // Once framed: the frame moved to where centreOverOwner meant it to stand.
    void correctPlacement();

    bool previewing_ = false;
    // Set from an opening until the window manager has framed the dialog.
    bool placing_ = false;
};

}  // namespace brevolta
