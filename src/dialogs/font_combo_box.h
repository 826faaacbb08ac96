#pragma once

#include <QComboBox>
#include <QIcon>
#include <QStringList>

namespace brevolta {

// A drop-down list of every installed font family, sorted by name without regard to letter
// case, each after a small glyph telling fixed-pitch, scalable and other fonts apart. Fonts
// the user chooses are also listed at the top, above a separator, for as long as the list
// lives.
class FontComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit FontComboBox(QWidget* parent = nullptr);

    // Selects the first entry from the top whose text equals `name` in any letter case, or no
    // entry when there is none. Raises no changed().
    void selectByName(const QString& name);
    // The selected entry's text; empty when no entry is selected.
    QString selectedFontName() const;

    // The fonts chosen so far, the latest first.
    const QStringList& recentFonts() const { return recent_; }
    // Every family the list holds below the separator, in list order.
    const QStringList& families() const { return families_; }

Q_SIGNALS:
    // The user chose an entry.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuild();
    void addFamily(const QString& family);
    void onActivated(int index);

    QStringList families_;
    QStringList recent_;
    QIcon fixedIcon_;
    QIcon scalableIcon_;
    QIcon otherIcon_;
};

}  // namespace brevolta
