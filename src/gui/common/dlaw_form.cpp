/*
 * Edits one distribution law through a list of kinds and two number fields, with editedLaw as the
 * state behind them. A new kind or a fitted law is stored in editedLaw first and
 * RefreshLawControls then carries it to the controls; typed numbers travel the other way, through
 * Edit1Exit and Edit2Exit, when a field is left or OK is pressed. Those checks look at one field
 * at a time, and conditions on the finished law wait for ValidateLaw, which done() calls after OK.
 * The group box may sit in another window meanwhile, so showing the dialog takes it back before
 * anything else.
 */
#include "gui/common/dlaw_form.h"

#include "analysis/application_data.h"
#include "gui/common/field_check.h"
#include "gui/common/law_fit_form.h"
#include "gui/common/prompts.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The smallest width of a uniform law and the smallest λ and σ the shown law may have.
constexpr float kMinLawParameter = 0.00001f;

const QString kNonNegative =
    QStringLiteral("Правильным значением является любое неотрицательное число.");
const QString kPositive =
    QStringLiteral("Правильным значением является любое положительное число.");

QString Shown(float x) {
    return QString::fromStdString(FormatValue(x));
}

// A label followed by its symbol, the symbol right after the label's text.
QHBoxLayout* LabelRow(QLabel* name, QLabel* symbol) {
    // The row has no parent yet; the box layout it is added to takes ownership. The stretch at the
    // end keeps the symbol from drifting away from the name.
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(name);
    row->addWidget(symbol);
    row->addStretch();
    return row;
}

} // namespace

TDLawForm::TDLawForm(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("DLawForm"));
    setWindowTitle(QStringLiteral("Закон распределения"));

    DLawGroupBox = new QGroupBox(QStringLiteral(" Закон распределения "), this);
    DLawGroupBox->setObjectName(QStringLiteral("DLawGroupBox"));
    ComboBox1 = new QComboBox(DLawGroupBox);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The position of an item is used directly as the law's kind and back again, so this order
    // must match the lk constants.
    ComboBox1->addItems({QStringLiteral("Детерминированный"), QStringLiteral("Равномерный"),
                         QStringLiteral("Показательный"), QStringLiteral("Нормальный")});
    Label1 = new QLabel(DLawGroupBox);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1v = new QLabel(DLawGroupBox);
    Label1v->setObjectName(QStringLiteral("Label1v"));
    Edit1 = new QLineEdit(DLawGroupBox);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    Label2 = new QLabel(DLawGroupBox);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2v = new QLabel(DLawGroupBox);
    Label2v->setObjectName(QStringLiteral("Label2v"));
    Edit2 = new QLineEdit(DLawGroupBox);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label2->setBuddy(Edit2);

    auto* box = new QVBoxLayout(DLawGroupBox);
    box->setContentsMargins(8, 8, 8, 8);
    box->addWidget(ComboBox1);
    box->addSpacing(6);
    box->addLayout(LabelRow(Label1, Label1v));
    box->addWidget(Edit1);
    box->addSpacing(6);
    box->addLayout(LabelRow(Label2, Label2v));
    box->addWidget(Edit2);

    DataButton = new QPushButton(QStringLiteral("По данным…"), this);
    DataButton->setObjectName(QStringLiteral("DataButton"));
    DataButton->setToolTip(QStringLiteral("Подобрать закон и его параметры по измеренным "
                                          "значениям из файла или буфера обмена"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->addWidget(DLawGroupBox);
    layout_->addWidget(DataButton);
    layout_->addLayout(buttons);

    // Wide enough for the longest label of any kind, so no kind cuts its text.
    int labelWidth = 0;
    // The labels receive their texts only in RefreshLawControls, so the size hint taken below
    // cannot account for them; sample texts are measured instead.
    const QFontMetrics metrics(font());
    for (const QString& text :
         {QStringLiteral("Значение константы, c ="), QStringLiteral("Матем. ожидание, a ="),
          QStringLiteral("Среднекв. отклонение σ =")}) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(text) + 12);
    }
    // A longest text of 170 pixels gives a labelWidth of 182 and a box at least 198 wide; 169 is
    // the floor for narrow fonts.
    DLawGroupBox->setMinimumWidth(std::max(169, labelWidth + 16));
    // The title bar shows the caption whole: its text in a bold title font plus room for the
    // window manager's icon and buttons.
    QFont title = font();
    title.setBold(true);
    const int captionWidth = QFontMetrics(title).horizontalAdvance(windowTitle()) + 130;
    setMinimumSize(188, 202);
    // Must come after the layouts are filled and the box has its minimum width, since the hint is
    // computed from them. Each dimension takes the larger of the hint and the given minimum.
    setFixedSize(sizeHint().expandedTo(QSize(std::max(188, captionWidth), 202)));

    checks_ = new FieldCheck(this);
    // The checks capture this; the checker is a child of the dialog and does not outlive it.
    checks_->Add(Edit1, [this] { return Edit1Exit(); });
    checks_->Add(Edit2, [this] { return Edit2Exit(); });
    checks_->AddCloseButton(BitBtn2);
    // The activated signal comes only from a choice by the user, so RefreshLawControls can set the
    // index without landing in ComboBox1Change again.
    connect(ComboBox1, &QComboBox::activated, this, &TDLawForm::ComboBox1Change);
    connect(DataButton, &QPushButton::clicked, this, &TDLawForm::DataButtonClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TDLawForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Writes to editedLaw as well as to the controls: a parameter that does not fit the kind is
// replaced before it is shown. Any text in the fields that has not passed its check is
// overwritten.
void TDLawForm::RefreshLawControls() {
    // Must precede the index and the switch, whose default branch then stands for the normal law
    // alone.
    if (editedLaw.kind > lkNormal) {
        editedLaw.kind = lkDeterministic;
    }
    ComboBox1->setCurrentIndex(editedLaw.kind);
    switch (editedLaw.kind) {
    case lkDeterministic:
        Label1->setText(QStringLiteral("Значение константы,"));
        Label1v->setText(QStringLiteral("c ="));
        Label2->setText(QStringLiteral("Второй параметр"));
        Label2v->clear();
        break;
    case lkUniform:
        Label1->setText(QStringLiteral("Левая граница"));
        Label1v->setText(QStringLiteral("a ="));
        Label2->setText(QStringLiteral("Правая граница"));
        Label2v->setText(QStringLiteral("b ="));
        // A kind change keeps the old parameters, which may not form an interval: a constant 5
        // with a second parameter of 0 becomes the range 5 to 6.
        if (editedLaw.p2 - editedLaw.p1 < kMinLawParameter) {
            editedLaw.p2 = editedLaw.p1 + 1.0f;
        }
        break;
    case lkExponential:
        Label1->setText(QStringLiteral("Интенсивность"));
        Label1v->setText(QStringLiteral("λ ="));
        Label2->setText(QStringLiteral("Второй параметр"));
        Label2v->clear();
        if (editedLaw.p1 < kMinLawParameter) {
            editedLaw.p1 = 1.0f;
        }
        break;
    default:
        Label1->setText(QStringLiteral("Матем. ожидание,"));
        Label1v->setText(QStringLiteral("a ="));
        Label2->setText(QStringLiteral("Среднекв. отклонение"));
        Label2v->setText(QStringLiteral("σ ="));
        if (editedLaw.p2 < kMinLawParameter) {
            editedLaw.p2 = 1.0f;
        }
        break;
    }
    // For the other kinds p2 is greyed out but kept, so going from a uniform law over 2 to 7 to an
    // exponential one and back brings the 7 back.
    const bool second = editedLaw.kind == lkUniform || editedLaw.kind == lkNormal;
    Label2->setEnabled(second);
    Edit2->setEnabled(second);
    Edit1->setText(Shown(editedLaw.p1));
    Edit2->setText(Shown(editedLaw.p2));
}

// Takes the kind from the list but the numbers from editedLaw, so the fields must have passed
// their checks before this is called.
bool TDLawForm::ValidateLaw() {
    switch (ComboBox1->currentIndex()) {
    case lkUniform:
        // Both bounds can pass their own field's rule and still fail together, as 3 and 3 do.
        if (editedLaw.p2 - editedLaw.p1 >= kMinLawParameter) {
            return true;
        }
        LawWarning(QStringLiteral("Параметры закона распределения установлены неправильно.\n"
                                  "В равномерном распределении правая граница должна быть "
                                  "больше левой.\n"
                                  "Пожалуйста, введите корректные значения."));
        return false;
    case lkExponential:
        if (editedLaw.p1 > 0.0f) {
            return true;
        }
        LawWarning(QStringLiteral("Параметры закона распределения установлены неправильно.\n"
                                  "В показательном распределении интенсивность должна быть "
                                  "больше 0.\n"
                                  "Пожалуйста, введите корректное значение."));
        Edit1->setFocus(Qt::OtherFocusReason);
        return false;
    case lkNormal:
        if (editedLaw.p2 > 0.0f) {
            return true;
        }
        LawWarning(QStringLiteral("Параметры закона распределения установлены неправильно.\n"
                                  "В нормальном распределении среднеквадратичное отклонение "
                                  "должно быть больше 0.\n"
                                  "Пожалуйста, введите корректное значение."));
        Edit2->setFocus(Qt::OtherFocusReason);
        return false;
    default:
        // A constant has no condition beyond the one FirstAccepted applies to its field.
        return true;
    }
}

void TDLawForm::FitLawToHistogram(const CDistribution& histogram) {
    // The whole law is replaced by the result for the current kind, so the refresh has to follow,
    // or the fields would go on showing the old numbers.
    editedLaw = LawFromHistogram(editedLaw.kind, histogram);
    RefreshLawControls();
}

// The rule text is set whether or not the value passes, because the caller needs it when the text
// was no number at all. For a uniform law only the sign is tested here: changing 0 to 1 into 5 to
// 9 starts with a = 5 while b is still 1, and that must be accepted.
bool TDLawForm::FirstAccepted(float value, QString& rule) const {
    switch (editedLaw.kind) {
    case lkDeterministic:
        rule = zeroAllowed != 0 ? kNonNegative : kPositive;
        return zeroAllowed != 0 ? value >= 0.0f : value > 0.0f;
    case lkUniform:
        rule = QStringLiteral("Правильным значением является любое неотрицательное число a < b.");
        return value >= 0.0f;
    case lkExponential:
        rule = kPositive;
        return value > 0.0f;
    default:
        rule = kNonNegative;
        return value >= 0.0f;
    }
}

// Does not compare b with a, for the same reason; ValidateLaw does so once both are entered.
bool TDLawForm::SecondAccepted(float value, QString& rule) const {
    rule = editedLaw.kind == lkUniform
               ? QStringLiteral("Правильным значением является любое положительное число b > a.")
               : kPositive;
    return value > 0.0f;
}

bool TDLawForm::Edit1Exit() {
    float value = 0.0f;
    const bool number = ParseTypedNumber(Edit1->text().toStdString(), value);
    QString rule;
    // Called even after a failed parse, to obtain the rule for the warning. The separate number
    // flag is what refuses such text, even if the leftover value would satisfy the rule. On
    // refusal p1 keeps its last accepted value.
    const bool accepted = FirstAccepted(value, rule);
    if (number && accepted) {
        editedLaw.p1 = value;
        return true;
    }
    FieldWarning(rule);
    return false;
}

bool TDLawForm::Edit2Exit() {
    float value = 0.0f;
    const bool number = ParseTypedNumber(Edit2->text().toStdString(), value);
    QString rule;
    const bool accepted = SecondAccepted(value, rule);
    if (number && accepted) {
        editedLaw.p2 = value;
        return true;
    }
    FieldWarning(rule);
    return false;
}

// The refresh comes first, so the warnings speak of numbers the user can see, after correction. A
// fitted normal law with mean -2 and a deviation of 0 gets a deviation of 1, and is then refused
// for its mean with the focus in the first field. The refused law stays in editedLaw to be
// corrected by hand.
bool TDLawForm::ApplyFittedLaw(const DLaw& law) {
    editedLaw = law;
    RefreshLawControls();
    QString rule;
    if (!FirstAccepted(editedLaw.p1, rule)) {
        FieldWarning(rule);
        Edit1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // RefreshLawControls has just enabled or disabled this field for the kind, so an unused second
    // parameter, which may well be 0, is not judged.
    if (Edit2->isEnabled() && !SecondAccepted(editedLaw.p2, rule)) {
        FieldWarning(rule);
        Edit2->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return ValidateLaw();
}

void TDLawForm::TakeBackGroupBox() {
    if (DLawGroupBox->parentWidget() != this) {
        // Inserting at index 0 puts the box back above the data button and makes it a child of the
        // dialog again. A change of parent hides a widget, hence the explicit show.
        layout_->insertWidget(0, DLawGroupBox);
        DLawGroupBox->show();
    }
}

// Both accept() and reject() end here. Only an accept that came from OK is validated; Cancel
// closes whatever the law looks like. It does not undo fields already accepted into editedLaw, so
// the result code tells a caller whether to use the law.
void TDLawForm::done(int result) {
    if (result == QDialog::Accepted && okPressed != 0 && !ValidateLaw()) {
        // The dialog stays open for the same caller, so zeroAllowed must stay as it set it.
        okPressed = 0;
        return;
    }
    okPressed = 0;
    zeroAllowed = 0;
    QDialog::done(result);
}

void TDLawForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TDLawForm::FormShow() {
    // The box must be back first: the list that takes the focus below lives in it. The refresh
    // then shows whatever law the caller put in editedLaw before opening the dialog.
    TakeBackGroupBox();
    RefreshLawControls();
    okPressed = 0;
    ComboBox1->setFocus(Qt::OtherFocusReason);
}

void TDLawForm::BitBtn1Click() {
    // Enter reaches OK with the focus still in a field, whose check comes first.
    if (!checks_->CheckFocused()) {
        return;
    }
    // Set before accept(), which runs done() at once and reads it there.
    okPressed = 1;
    accept();
}

void TDLawForm::ComboBox1Change(int index) {
    // Guards the narrowing below, where an index of -1 would turn into kind 255.
    if (index < lkDeterministic || index > lkNormal) {
        return;
    }
    // Only the kind changes; the refresh adapts the parameters, so a constant 0 switched to
    // exponential shows an intensity of 1.
    editedLaw.kind = static_cast<uint8_t>(index);
    RefreshLawControls();
}

void TDLawForm::DataButtonClick() {
    TLawFitForm form(prompts_, this);
    if (prompts_.ExecDialog(&form) != QDialog::Accepted) {
        return;
    }
    // An accepted window may still hold no law, and then nothing changes. The result of
    // ApplyFittedLaw is not needed, as a refusal has already shown its warning.
    if (const std::optional<DLaw> law = form.ChosenLaw()) {
        ApplyFittedLaw(*law);
    }
}

void TDLawForm::FieldWarning(const QString& rule) {
    LawWarning(QStringLiteral("Введено некорректное значение.\n") + rule);
}

void TDLawForm::LawWarning(const QString& text) {
    // The group box may be lent to another window; the warning belongs to the window it is in.
    prompts_.Message(DLawGroupBox->window(), MessageIcon::Warning, QStringLiteral("Предупреждение"),
                     text, mbOk);
}
