#pragma once

#include "dialogs/key_preview_dialog.h"

#include <QString>

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace brevolta {

class ColorEdit;
class FontComboBox;
struct ViewerState;

// What the settings dialog asks of the main window when the player saves.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    // The message view's font face.
    virtual void setMessageViewFontName(const QString& name) = 0;
    // Rebuilds the view of the selected file; 1 adds an empty line at its end.
    virtual void RefreshView(std::uint8_t flag) = 0;
};

// The settings dialog: the colours of the eight message categories and the message font.
// It works on the viewer state only: fillFromState copies the colour texts and the font name
// into the controls, saving copies them back, hands the font to the view and has the view
// rebuilt. Created once, it keeps its custom colours and recent fonts for the whole run.
class SettingsDialog : public KeyPreviewDialog {
    Q_OBJECT

public:
    SettingsDialog(ViewerState& state, SettingsHost& host, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Copies the viewer state into the controls, row by row. A colour text that is not an
    // integer throws AppError at its row; the rows before it are filled, the rest and the
    // font list keep what they held.
    void fillFromState();

    // The handlers of the dialog's controls.
    void btn_saveClick();
    void btn_cancelClick();
    void clEdit_clanChange();
    void clEdit_privatChange();
    void clEdit_groupChange();
    void clEdit_sayChange();
    void clEdit_infoChange();
    void clEdit_systemChange();
    void clEdit_warChange();
    void clEdit_magicChange();
    void clEdit_fontChange();

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormActivate() override;

private:
    static constexpr int kRowCount = 8;

    struct Row {
        ColorEdit* edit;
        QLabel* label;
    };

    void showRowColor(int row);
    void setLabelsFace(const QString& face);
    std::array<Row, kRowCount> rows() const;

    ViewerState& state_;
    SettingsHost& host_;

    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QLabel* lbl_font = nullptr;
    QLabel* lbl_clan = nullptr;
    QLabel* lbl_privat = nullptr;
    QLabel* lbl_group = nullptr;
    QLabel* lbl_say = nullptr;
    QLabel* lbl_info = nullptr;
    QLabel* lbl_system = nullptr;
    QLabel* lbl_war = nullptr;
    QLabel* lbl_magic = nullptr;
    FontComboBox* clEdit_font = nullptr;
    ColorEdit* clEdit_clan = nullptr;
    ColorEdit* clEdit_privat = nullptr;
    ColorEdit* clEdit_group = nullptr;
    ColorEdit* clEdit_say = nullptr;
    ColorEdit* clEdit_info = nullptr;
    ColorEdit* clEdit_system = nullptr;
    ColorEdit* clEdit_war = nullptr;
    ColorEdit* clEdit_magic = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_cancel = nullptr;
};

}  // namespace brevolta
