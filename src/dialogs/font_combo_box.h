#pragma once

#include <QComboBox>
#include <QIcon>
#include <QStringList>

namespace brevolta {

// A drop-down list of every installed font family, sorted by name without regard to letter
// case, each after a small glyph telling fixed-pitch, scalable and other fonts apart. Fonts
// the user chooses are also listed at the top, above a separator, for as long as the list
// lives. A font is chosen when the drop-down closes on it, or when its owner takes the
// selection (addSelectedToRecent); the arrow keys, letters and the wheel on the closed list
// only step through it, so that every entry can be reached.
class FontComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit FontComboBox(QWidget* parent = nullptr);

    // Selects the first entry from the top whose text equals `name` in any letter case. Where
    // the list has no such font, it selects the family the system draws `name` with (Arial
    // drawn as Liberation Sans) as a stand-in, so the list shows the face the player sees;
    // an empty name selects nothing. Raises no changed().
    void selectByName(const QString& name);
    // The selected entry's text; empty when no entry is selected.
    QString selectedFontName() const;
    // True while the selection is the stand-in of selectByName, until the player chooses or
    // steps onto an entry.
    bool selectionStandsIn() const { return standIn_; }

    // Makes the selected entry a recently chosen font, as choosing it in the drop-down does.
    // Raises no changed().
    void addSelectedToRecent();

    // The fonts chosen so far, the latest first.
    const QStringList& recentFonts() const { return recent_; }
    // Every family the list holds below the separator, in list order.
    const QStringList& families() const { return families_; }

Q_SIGNALS:
    // The user chose an entry, or stepped onto it.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The first entry from the top named `name` in any letter case, or -1.
    int entryNamed(const QString& name) const;
    void rebuild();
    void addFamily(const QString& family);
    void onActivated(int index);
    void addToRecent(const QString& name);

    QStringList families_;
    QStringList recent_;
    // Set while a key or the wheel steps through the closed list.
    bool stepping_ = false;
    bool standIn_ = false;
    QIcon fixedIcon_;
    QIcon scalableIcon_;
    QIcon otherIcon_;
};

}  // namespace brevolta
