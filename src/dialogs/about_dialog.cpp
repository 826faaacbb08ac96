/*
 * Builds a fixed-size window with two credit lines, a picture, the terms as read-only text and one
 * button, laid out by pixel coordinates. The constructor does the whole set-up, and dialogFont()
 * and paintNavy() give the parts their common look. Afterwards the dialog only has to close: the
 * button and Escape both end in reject(), and FormActivate() gives the button the focus.
 */
#include "dialogs/about_dialog.h"

#include "platform/error_boundary.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

// The dialogs' resources live in a static library; pull them in explicitly.
static void initDialogResources() {
    // Qt's macro has to be used outside any namespace, so this function stands before brevolta is
    // opened.
    Q_INIT_RESOURCE(dialogs);
}

namespace brevolta {

namespace {

const QColor kNavy(0, 0, 128);

// The size is in pixels, not points, so that the text keeps fitting the fixed coordinates whatever
// the screen's resolution setting.
QFont dialogFont(bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

const char16_t* const kTerms =
    u"Условия использования программы Brevolta\n"
    u"\n"
    u"1. Программа распространяется бесплатно.\n"
    u"2. Передавать программу другим лицам можно только\n"
    u"    с разрешения её авторов.\n"
    u"3. Программу и её файлы запрещается изменять,\n"
    u"    а также продавать полностью или по частям.\n"
    u"\n"
    u"Отказ от ответственности\n"
    u"Программа предоставляется «как есть». Авторы не несут\n"
    u"ответственности за ущерб, прямой или косвенный,\n"
    u"возникший при её использовании. Весь риск, связанный\n"
    u"с использованием программы, несёт пользователь.";

// Changes one role in a copy of the widget's palette and sets it back, so the other colours stay
// as they were.
void paintNavy(QWidget* widget, QPalette::ColorRole role) {
    QPalette palette = widget->palette();
    palette.setColor(role, kNavy);
    widget->setPalette(palette);
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : KeyPreviewDialog(parent) {
    // Must run before the ":/dialogs/" picture below is loaded, or the path may not be found and
    // the pixmap stays null.
    initDialogResources();

    setObjectName(QStringLiteral("frm_abaut"));
    setWindowTitle(QStringLiteral("О программе..."));
    // This replaces the whole set of flags, so Qt::Dialog has to be named again to keep this a
    // window of its own when it has a parent.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(424, 277);
    setFont(dialogFont(false));
    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(255, 255, 255));
    // Text on the fixed background is fixed with it, whatever the theme.
    white.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(white);
    setAutoFillBackground(true);

    auto makeCredit = [this](const char* name, const QString& text, const QRect& place) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setFont(dialogFont(true));
        label->setGeometry(place);
        paintNavy(label, QPalette::WindowText);
        return label;
    };
    RzLabel1 = makeCredit("RzLabel1", QStringLiteral("Разработка и код: команда Brevolta"),
                          QRect(8, 8, 245, 13));
    RzLabel2 = makeCredit("RzLabel2", QStringLiteral("Помощь в разработке: игроки"),
                          QRect(8, 24, 196, 13));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The right edge is 368 + 49 = 417, the same as the memo's 8 + 409 and the button's 342 + 75;
    // move them together.
    Image1->setGeometry(368, 0, 49, 49);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setPixmap(QPixmap(QStringLiteral(":/dialogs/about_picture.png")));

    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setGeometry(8, 48, 409, 201);
    RzMemo1->setReadOnly(true);
    RzMemo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Qt draws a plain box in the palette's WindowText colour, which is why that role is set apart
    // from Text below.
    RzMemo1->setFrameStyle(QFrame::Box | QFrame::Plain);
    RzMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RzMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RzMemo1->setPlainText(QString::fromUtf16(kTerms));
    {
        QPalette memo = RzMemo1->palette();
        memo.setColor(QPalette::Text, kNavy);
        memo.setColor(QPalette::WindowText, QColor(127, 157, 185));  // the frame
        memo.setColor(QPalette::Base, QColor(255, 255, 255));
        RzMemo1->setPalette(memo);
    }

    btn_ok = new QPushButton(QStringLiteral("Ок"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setGeometry(342, 252, 75, 22);
    // Where several states hold, the later rule wins: a focused button under the mouse gets the 2
    // pixel hover border, and pressing it changes only the background.
    btn_ok->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(244,244,240); color: rgb(0,0,128);"
                       " border: 1px solid rgb(145,155,156); }"
                       "QPushButton:focus { border: 1px solid rgb(106,141,244); }"
                       "QPushButton:hover { border: 2px solid rgb(255,199,60); }"
                       "QPushButton:pressed { background-color: rgb(226,226,220); }"));

    // A style sheet keeps the button from inheriting the dialog's font.
    btn_ok->setFont(dialogFont(false));

    setTabOrder(RzMemo1, btn_ok);
    connectGuarded(btn_ok, &QPushButton::clicked, this, &AboutDialog::btn_okClick);
}

void AboutDialog::btn_okClick() {
    reject();
}

// Only Escape is acted on; key comes by reference but is left unchanged.
void AboutDialog::FormKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Escape) {
        reject();
    }
}

void AboutDialog::FormActivate() {
    // The memo can take the focus too and comes before the button in the tab order, so the button
    // is given it explicitly.
    btn_ok->setFocus(Qt::OtherFocusReason);
}

}  // namespace brevolta
