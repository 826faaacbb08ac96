#pragma once

#include <QDialog>

namespace brevolta {

// A dialog whose key handler sees every key pressed in it before the focused control does,
// and whose activation handler runs each time it is shown. Enter or Space on a focused push
// button clicks that button; no button is the dialog's default, so Enter elsewhere does
// nothing. Every way of closing gives the Rejected result.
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

private:
    bool previewing_ = false;
};

}  // namespace brevolta
