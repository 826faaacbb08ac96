/*
 * Lists the installed font families in a combo box, with a small glyph for the kind of font, and
 * paints the closed box itself. The entries are built from two lists: recent_ on top, then a
 * separator, then the sorted families_, so a recent font stands in the list twice. A pick by the
 * user reaches onActivated(), which moves the font to the top unless stepping_ says that a key or
 * the wheel made the change. Selecting and rebuilding from code run with signals blocked, so
 * changed() is emitted only from onActivated().
 */
#include "dialogs/font_combo_box.h"

#include "dialogs/flat_drop_down.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace brevolta {

namespace {

constexpr int kEntryHeight = 16;
constexpr int kGlyphSize = 12;

// QComboBox::insertSeparator() marks its entry with this text in this role; the delegate and
// entryNamed() both rely on it.
bool isSeparator(const QModelIndex& index) {
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

// Entries 16 pixels high, the separator a thin line.
class FontEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (isSeparator(index)) {
            // Width 0 keeps the separator from having a say in how wide the list is.
            return {0, 5};
        }
        return {QStyledItemDelegate::sizeHint(option, index).width(), kEntryHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (isSeparator(index)) {
            // The middle of the 5 pixel row: with its top at 100, y is 102. Returning early also
            // skips the base class, so no selection is painted here.
            const int y = option.rect.center().y();
            painter->setPen(QColor(160, 160, 160));
            painter->drawLine(option.rect.left() + 2, y, option.rect.right() - 2, y);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// A plain list below the box instead of a menu over it, so that 14 entries show at a time
// whatever the application style.
class ListPopupStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A letter in a small box: "F" fixed pitch, "T" scalable, "a" anything else.
QIcon glyph(QChar letter, const QColor& ink, const QColor& paper) {
    QPixmap picture(kGlyphSize, kGlyphSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // An invalid paper colour asks for the letter alone, without a box, as otherIcon_ does.
    if (paper.isValid()) {
        painter.fillRect(QRect(0, 0, kGlyphSize, kGlyphSize), paper);
        painter.setPen(ink);
        // A one pixel pen draws one pixel beyond the given width and height, so 11 is what fills
        // the 12 pixel picture.
        painter.drawRect(0, 0, kGlyphSize - 1, kGlyphSize - 1);
    }
    QFont face(QStringLiteral("Serif"));
    face.setPixelSize(10);
    face.setBold(true);
    painter.setFont(face);
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, kGlyphSize, kGlyphSize), Qt::AlignCenter, QString(letter));
    return QIcon(picture);
}

}  // namespace

FontComboBox::FontComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    auto* popupStyle = new ListPopupStyle;
    // setStyle() doesn't take ownership; as a child of the box, the style is deleted with it.
    popupStyle->setParent(this);
    setStyle(popupStyle);
    setFixedSize(169, 22);
    setMaxVisibleItems(14);
    setIconSize(QSize(kGlyphSize, kGlyphSize));
    setItemDelegate(new FontEntryDelegate(this));
    setAttribute(Qt::WA_Hover);

    fixedIcon_ = glyph(QLatin1Char('F'), QColor(0, 0, 128), QColor(230, 230, 230));
    scalableIcon_ = glyph(QLatin1Char('T'), QColor(0, 0, 160), QColor(214, 228, 246));
    otherIcon_ = glyph(QLatin1Char('a'), QColor(64, 64, 64), QColor());

    const QStringList installed = QFontDatabase::families();
    for (const QString& family : installed) {
        if (!QFontDatabase::isPrivateFamily(family)) {
            families_.push_back(family);
        }
    }
    // Names that differ only in case compare equal and keep the order in which they came.
    std::stable_sort(families_.begin(), families_.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    rebuild();
    // Adding the first entry to an empty combo box selects it; this undoes that, so the box starts
    // with no font chosen.
    setCurrentIndex(-1);

    // Qt emits activated for the user's own choices, not for setCurrentIndex(), so selections made
    // in code don't arrive here.
    connect(this, &QComboBox::activated, this, &FontComboBox::onActivated);
}

void FontComboBox::addFamily(const QString& family) {
    const QIcon* icon = &otherIcon_;
    // Fixed pitch is tested first: a font that is both fixed and scalable gets the "F".
    if (QFontDatabase::isFixedPitch(family)) {
        icon = &fixedIcon_;
    } else if (QFontDatabase::isScalable(family)) {
        icon = &scalableIcon_;
    }
    addItem(*icon, family);
}

// The selection doesn't survive this: clear() drops it and the first entry added becomes current.
// The caller has to set the index afterwards.
void FontComboBox::rebuild() {
    const QSignalBlocker quiet(this);
    clear();
    for (const QString& family : recent_) {
        addFamily(family);
    }
    if (!recent_.isEmpty()) {
        // With two recent fonts they take entries 0 and 1, the separator 2, and the families start
        // at 3.
        insertSeparator(count());
    }
    for (const QString& family : families_) {
        addFamily(family);
    }
}

// Searches from the top, so a recent font is found there and not at its place among the families.
// The separator is skipped because its text is empty and would match an empty name.
int FontComboBox::entryNamed(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        const QModelIndex entry = model()->index(i, modelColumn(), rootModelIndex());
        if (!isSeparator(entry) && QString::compare(itemText(i), name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Looks for the name itself first, then for the family that font matching puts in its place;
// standIn_ is true only when that second search finds an entry. An empty name, or one that fails
// both, leaves nothing selected.
void FontComboBox::selectByName(const QString& name) {
    const QSignalBlocker quiet(this);
    int index = entryNamed(name);
    standIn_ = false;
    if (index < 0 && !name.isEmpty()) {
        // The face the system's font matching gives the name is what the view shows.
        index = entryNamed(QFontInfo(QFont(name)).family());
        standIn_ = index >= 0;
    }
    setCurrentIndex(index);
}

QString FontComboBox::selectedFontName() const {
    return currentIndex() < 0 ? QString() : itemText(currentIndex());
}

void FontComboBox::keyPressEvent(QKeyEvent* event) {
    // The base class emits activated while it handles the key, so the flag has to be set around
    // the call. The old value is put back, not false, so that a nested call doesn't end the outer
    // one's step.
    const bool wasStepping = std::exchange(stepping_, true);
    QComboBox::keyPressEvent(event);
    stepping_ = wasStepping;
}

void FontComboBox::wheelEvent(QWheelEvent* event) {
    const bool wasStepping = std::exchange(stepping_, true);
    QComboBox::wheelEvent(event);
    stepping_ = wasStepping;
}

void FontComboBox::onActivated(int index) {
    if (index < 0) {
        return;
    }
    standIn_ = false;
    // A step only selects the entry: moving it to the top would move the list under the
    // player's keys.
    if (!stepping_) {
        // itemText() returns the name by value, so it outlives the rebuild; index may point at
        // another entry afterwards.
        addToRecent(itemText(index));
    }
    Q_EMIT changed();
}

void FontComboBox::addSelectedToRecent() {
    if (currentIndex() >= 0) {
        addToRecent(itemText(currentIndex()));
    }
}

void FontComboBox::addToRecent(const QString& name) {
    // Removing before prepending keeps the name in the list once: with B, A recent, choosing A
    // gives A, B.
    recent_.removeAll(name);
    recent_.prepend(name);
    rebuild();
    {
        const QSignalBlocker quiet(this);
        // The name was just put first in recent_, so its entry is 0 after the rebuild.
        setCurrentIndex(0);
    }
    update();
}

void FontComboBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The box stays lit while its list is open, even when the mouse has left it.
    const bool hot = underMouse() || view()->isVisible();
    const QRect button = paintDropDownField(painter, *this, hot);

    if (currentIndex() >= 0) {
        const QRect glyphArea(4, (height() - kGlyphSize) / 2, kGlyphSize, kGlyphSize);
        itemIcon(currentIndex()).paint(&painter, glyphArea);
        // The glyph covers x 4 to 15 and right() is its last pixel, so the text starts at 19 and
        // stops three pixels short of the button.
        QRect textArea(glyphArea.right() + 4, 3, button.left() - glyphArea.right() - 7,
                       height() - 6);
        // The 4 pixels are a margin of 2 on either side, the left one applied when the text is
        // drawn.
        const QString shown =
            fontMetrics().elidedText(currentText(), Qt::ElideRight, textArea.width() - 4);
        if (hasFocus()) {
            textArea.setWidth(
                std::min(textArea.width(), fontMetrics().horizontalAdvance(shown) + 4));
            painter.fillRect(textArea, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            // The field is white whatever the theme: its text is black.
            painter.setPen(QColor(0, 0, 0));
        }
        painter.drawText(textArea.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
    } else if (hasFocus()) {
        // With no font selected there is no text to highlight, so the empty field shows the focus.
        painter.fillRect(QRect(4, 3, button.left() - 8, height() - 6),
                         palette().color(QPalette::Highlight));
    }

    paintDropDownFrame(painter, *this, hot);
}

void FontComboBox::enterEvent(QEnterEvent* event) {
    // paintEvent() reads underMouse() for the frame, so entering and leaving both need a repaint.
    update();
    QComboBox::enterEvent(event);
}

void FontComboBox::leaveEvent(QEvent* event) {
    update();
    QComboBox::leaveEvent(event);
}

}  // namespace brevolta
