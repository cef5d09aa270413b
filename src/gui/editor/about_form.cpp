/*
 * Builds a fixed-size dialog with a framed picture, a read-only text naming the program and its
 * version, and an OK button that accepts it. Everything happens once in the constructor: the
 * children stand at fixed coordinates, belong to the dialog through their parents, and the text's
 * font shrinks until its lines fit.
 */
#include "gui/editor/about_form.h"

#include "gui/common/pictures.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(359, 147);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(8, 8, 161, 108);
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(2, 2, 157, 104);
    picture->setPixmap(QPixmap::fromImage(AboutPicture(devicePixelRatioF())));

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("Memo1"));
    text->setAccessibleName(QStringLiteral("О программе"));
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFocusPolicy(Qt::NoFocus);
    QPalette colours = text->palette();
    // The field takes the window's colour as its background, so without frame or focus it reads as
    // a plain label.
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    text->setPalette(colours);
    text->setPlainText(QStringLiteral("Среда имитационного \n"
                                      "моделирования  систем  \n"
                                      "массового обслуживания v1.03."));
    text->setGeometry(177, 8, 176, 131);
    // Three lines as written: none may wrap, so the font shrinks until the longest one fits.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With Qt's default document margin of 4 this is 176 - 2 * 4 - 4 = 164 pixels.
    const qreal room = text->width() - 2 * text->document()->documentMargin() - 4;
    QFont font = text->font();
    const auto widest = [&text](const QFont& f) {
        qreal width = 0;
        for (const QString& line : text->toPlainText().split(QLatin1Char('\n'))) {
            width = std::max(width, QFontMetricsF(f).horizontalAdvance(line));
        }
        return width;
    };
    // Half a point goes at each turn, and the loop ends at 6 points even if a line is still too
    // wide. A font sized in pixels reports -1 and is left as it is.
    while (widest(font) > room && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    text->setFont(font);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setGeometry(9, 120, 159, 24);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
