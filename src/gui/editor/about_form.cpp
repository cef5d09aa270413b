#include "gui/editor/about_form.h"

#include "gui/common/pictures.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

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
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFocusPolicy(Qt::NoFocus);
    QPalette colours = text->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    text->setPalette(colours);
    text->setPlainText(QStringLiteral("Среда имитационного \n"
                                      "моделирования  систем  \n"
                                      "массового обслуживания v1.03."));
    text->setGeometry(177, 8, 176, 131);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setGeometry(9, 120, 159, 24);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
