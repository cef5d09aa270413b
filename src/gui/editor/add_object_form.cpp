/*
 * Builds a one-field dialog that does not accept a name it refuses. Prepare sets the texts and the
 * mode, showing the dialog selects the proposed name, and Edit1Exit then judges what was typed:
 * BadNameWarning looks at the text alone, and nameInUse_ compares it with the names that belong to
 * the mode. FieldCheck holds that check for the name field, and OK runs it once more before
 * accept().
 */
#include "gui/editor/add_object_form.h"

#include "gui/common/field_check.h"
#include "gui/common/prompts.h"
#include "stream/text_codec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A model file keeps a name in at most 255 bytes of CP1251, one byte per character.
constexpr int kMaxNameLength = 255;

} // namespace

TAddObjectForm::TAddObjectForm(Prompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("AddObjectForm"));
    setWindowTitle(QStringLiteral("Добавить объект"));
    resize(317, 133);

    Label1 = new QLabel(QStringLiteral("Название объекта"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The limit counts characters. A name that passes the CP1251 check needs one byte for each, so
    // 255 characters fill at most 255 bytes.
    Edit1->setMaxLength(kMaxNameLength);
    Label1->setBuddy(Edit1);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addStretch();
    layout->addLayout(buttons);

    checks_ = new FieldCheck(this);
    checks_->Add(Edit1, [this] { return Edit1Exit(); });
    checks_->AddCloseButton(CancelButton);
    connect(OKButton, &QPushButton::clicked, this, &TAddObjectForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// One dialog object serves objects and request types in turn, so each use must overwrite the texts
// of the last one. mode_ selects both the names to compare with and the wording of the warning.
void TAddObjectForm::Prepare(const QString& caption, const QString& labelText,
                             const QString& proposedName, Mode mode) {
    setWindowTitle(caption);
    Label1->setText(labelText);
    Edit1->setText(proposedName);
    mode_ = mode;
}

QString TAddObjectForm::Name() const {
    return Edit1->text();
}

QString BadNameWarning(const QString& name) {
    // Blanks alone count as empty, but blanks around other text are kept: " A " passes and Name()
    // returns it with its blanks.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Имя объекта не должно быть пустой строкой.                 \n"
                              "Пожалуйста, введите другое значение.");
    // The model file stores names in CP1251; such a name would come back changed.
    if (!IsCp1251Representable(name.toStdString()))
        return QStringLiteral("Имя \"") + name +
               QStringLiteral("\" содержит символы, которые нельзя сохранить в файле модели.\n"
                              "Пожалуйста, введите другое значение.");
    return {};
}

bool TAddObjectForm::Edit1Exit() {
    const QString name = Edit1->text();
    QString text = BadNameWarning(name);
    // A name already refused for its text is not looked up. Without a callback the test for
    // duplicates is skipped, since calling an empty std::function throws.
    if (text.isEmpty() && nameInUse_ && nameInUse_(mode_, name)) {
        text = mode_ == ObjectMode ? QStringLiteral("Объект с именем \"") + name +
                                         QStringLiteral("\" уже существует.                    \n"
                                                        "Пожалуйста, введите другое значение.")
                                   : QStringLiteral("Тип заявки с именем \"") + name +
                                         QStringLiteral("\" уже существует.                   \n"
                                                        "Пожалуйста, введите другое значение.");
    }
    if (text.isEmpty())
        return true;
    prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"), text,
                     mbYes | mbNo);
    return false;
}

// The dialog is reused, so the focus and the selection are set on showing and not in the
// constructor. With the whole name selected, typing replaces the proposal.
void TAddObjectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}

void TAddObjectForm::OKButtonClick() {
    // Enter reaches OK with the focus still in the name field, so the check runs here as well.
    if (checks_->CheckFocused()) {
        accept();
    }
}
