#pragma once

#include "dialogs/key_preview_dialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brevolta {

// Who made the program, a small picture and the terms of use. Fixed content; it reads and
// changes nothing of the program's state.
class AboutDialog : public KeyPreviewDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    void btn_okClick();

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormActivate() override;

private:
    QLabel* RzLabel1 = nullptr;
    QLabel* RzLabel2 = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* RzMemo1 = nullptr;
    QPushButton* btn_ok = nullptr;
};

}  // namespace brevolta
