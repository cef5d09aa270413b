/*
 * Drives the distribution law dialog with simulated keys and clicks and compares its controls, its
 * editedLaw and the warnings it raises. Three mechanisms are covered: silent correction of
 * parameters when the law is shown or its kind changes, a check of one field as the focus leaves
 * it, and a check of the whole law on OK. Each test row gets a new form wired to a shared recorder
 * of prompts. An answer has to be queued in the recorder before the action that raises the box,
 * and cleanup fails the row if an unplanned prompt turned up.
 */
#include "gui/common/dlaw_form.h"

#include "gui/common/prompts.h"
#include "real_mouse.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"
#include "type_text.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <memory>

namespace {

// First line of every field warning; one of the four rules below is appended to it, so the line
// break at its end is part of the compared text.
const QString kWrong = QStringLiteral("Введено некорректное значение.\n");
const QString kNonNegative =
    QStringLiteral("Правильным значением является любое неотрицательное число.");
const QString kPositive =
    QStringLiteral("Правильным значением является любое положительное число.");
const QString kUniformA =
    QStringLiteral("Правильным значением является любое неотрицательное число a < b.");
const QString kUniformB =
    QStringLiteral("Правильным значением является любое положительное число b > a.");

// Fills only kind, p1 and p2. What the two parameters mean depends on the kind: for uniform they
// are a and b, for exponential p1 is λ, for normal they are the mean and σ.
DLaw Law(uint8_t kind, float p1, float p2) {
    DLaw law;
    law.kind = kind;
    law.p1 = p1;
    law.p2 = p2;
    return law;
}

} // namespace

// Lets DLaw travel through addColumn and QFETCH as a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace, and ahead of the first use of the type in a data table.
Q_DECLARE_METATYPE(DLaw)

class DLawFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ControlsFollowTheKind_data();
    void ControlsFollowTheKind();
    void KindChangeKeepsParametersAndCorrectsThem();
    void FieldChecks_data();
    void FieldChecks();
    void LeftFieldTakesTheShownValue();
    void ZeroAllowedHoldsUntilTheDialogCloses();
    void OkRefusesAnInvalidLaw();
    void OkAfterARealWarning();
    void ValidateLawMovesTheFocus_data();
    void ValidateLawMovesTheFocus();
    void ClosesWithoutChecks_data();
    void ClosesWithoutChecks();
    void RunsThroughPrompts();
    void TakesBackItsGroupBox();

private:
    void ShowWith(const DLaw& law);
    // Replaces the field's text as typed, then leaves the field with Tab.
    void TypeAndLeave(QLineEdit* field, const QString& text);

    // Declared ahead of form_ because members are destroyed in reverse order: the form was
    // constructed with this object and must go first.
    RecordingPrompts prompts_;
    std::unique_ptr<TDLawForm> form_;
};

void DLawFormTest::init() {
    // The test object, and so this recorder, lives through all rows; without clearing, calls from
    // one row would be counted in the next.
    prompts_.Clear();
    // The expected texts depend on this setting: "12.3" is shown with a point, and "1,5" counts as
    // a wrong number.
    SetDecimalSeparator('.');
    form_ = std::make_unique<TDLawForm>(prompts_);
}

void DLawFormTest::cleanup() {
    // Makes a surprise prompt fail even those tests that never look at the recorded calls. A
    // failure returns from cleanup at once, and the next init() then replaces the form.
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    form_.reset();
}

void DLawFormTest::ShowWith(const DLaw& law) {
    // The law is set before show(), since showing is what fills the controls from it and corrects
    // unusable parameters.
    form_->editedLaw = law;
    form_->show();
    QApplication::setActiveWindow(form_.get());
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // comparisons need this wait.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void DLawFormTest::TypeAndLeave(QLineEdit* field, const QString& text) {
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    // An explicit Delete empties the field even when the text to type is empty, as in the "empty
    // sigma" row; typing nothing over a selection would leave the old value.
    QTest::keyClick(field, Qt::Key_Delete);
    TypeText(field, text);
    // Tab moves the focus on, and that departure is what runs the field's check and stores the
    // value.
    QTest::keyClick(field, Qt::Key_Tab);
}

void DLawFormTest::ControlsFollowTheKind_data() {
    QTest::addColumn<DLaw>("law");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("symbol1");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("symbol2");
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("edit1");
    QTest::addColumn<QString>("edit2");

    // Zero is a legal constant here, so both fields show 0. The second parameter has no meaning
    // for this kind: its symbol is empty and its controls are disabled.
    QTest::newRow("deterministic, never corrected")
        << Law(lkDeterministic, 0.0f, 0.0f) << QStringLiteral("Значение константы,")
        << QStringLiteral("c =") << QStringLiteral("Второй параметр") << QString() << false
        << QStringLiteral("0") << QStringLiteral("0");
    // The gap is 0.000005, less than the required 0.00001, so b is replaced by a + 1 = 3.
    QTest::newRow("uniform, b below a + 0.00001")
        << Law(lkUniform, 2.0f, 2.000005f) << QStringLiteral("Левая граница")
        << QStringLiteral("a =") << QStringLiteral("Правая граница") << QStringLiteral("b =")
        << true << QStringLiteral("2") << QStringLiteral("3");
    // An intensity of 0.000001 counts as zero and becomes 1, while the unused second parameter
    // keeps its 7 although its field is disabled.
    QTest::newRow("exponential, tiny intensity")
        << Law(lkExponential, 0.000001f, 7.0f) << QStringLiteral("Интенсивность")
        << QStringLiteral("λ =") << QStringLiteral("Второй параметр") << QString() << false
        << QStringLiteral("1") << QStringLiteral("7");
    // The mean 12.3456 is shown with three significant digits as 12.3, and a σ of 0 is replaced by
    // 1.
    QTest::newRow("normal, three digits")
        << Law(lkNormal, 12.3456f, 0.0f) << QStringLiteral("Матем. ожидание,")
        << QStringLiteral("a =") << QStringLiteral("Среднекв. отклонение") << QStringLiteral("σ =")
        << true << QStringLiteral("12.3") << QStringLiteral("1");
}

void DLawFormTest::ControlsFollowTheKind() {
    QFETCH(DLaw, law);
    QFETCH(QString, label1);
    QFETCH(QString, symbol1);
    QFETCH(QString, label2);
    QFETCH(QString, symbol2);
    QFETCH(bool, second);
    QFETCH(QString, edit1);
    QFETCH(QString, edit2);

    ShowWith(law);
    QCOMPARE(form_->windowTitle(), QStringLiteral("Закон распределения"));
    // Room for the whole caption in a bold title font beside the title bar's buttons.
    QFont title = form_->font();
    title.setBold(true);
    QVERIFY(form_->width() >= QFontMetrics(title).horizontalAdvance(form_->windowTitle()) + 100);
    // The kind is used directly as the list index, so the order of the combo box items must match
    // the values of the lk constants.
    QCOMPARE(form_->ComboBox1->currentIndex(), int(law.kind));
    QCOMPARE(form_->Label1->text(), label1);
    QCOMPARE(form_->Label1v->text(), symbol1);
    QCOMPARE(form_->Label2->text(), label2);
    QCOMPARE(form_->Label2v->text(), symbol2);
    QCOMPARE(form_->Edit2->isEnabled(), second);
    QCOMPARE(form_->Label2->isEnabled(), second);
    QCOMPARE(form_->Edit1->text(), edit1);
    QCOMPARE(form_->Edit2->text(), edit2);
    // Every label must fit beside its symbol inside the group box.
    for (const QLabel* label : {form_->Label1, form_->Label2}) {
        QVERIFY(label->width() >= label->sizeHint().width());
    }
    QVERIFY(form_->Label2v->geometry().right() < form_->DLawGroupBox->width());
}

void DLawFormTest::KindChangeKeepsParametersAndCorrectsThem() {
    ShowWith(Law(lkDeterministic, 5.0f, 0.0f));
    // Down selects the next kind, uniform. The constant 5 stays as a, and since the old second
    // parameter 0 is not above it, b becomes 5 + 1 = 6.
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    QCOMPARE(form_->editedLaw.kind, uint8_t(lkUniform));
    QCOMPARE(form_->editedLaw.p1, 5.0f);
    QCOMPARE(form_->editedLaw.p2, 6.0f);
    QCOMPARE(form_->Edit1->text(), QStringLiteral("5"));
    QCOMPARE(form_->Edit2->text(), QStringLiteral("6"));

    // From uniform a = 0 to exponential: λ 0 becomes 1, b is kept.
    form_->editedLaw = Law(lkUniform, 0.0f, 4.0f);
    // Assigning editedLaw does not touch the controls; this call brings them into line before the
    // next key press.
    form_->RefreshLawControls();
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    QCOMPARE(form_->editedLaw.kind, uint8_t(lkExponential));
    QCOMPARE(form_->editedLaw.p1, 1.0f);
    QCOMPARE(form_->editedLaw.p2, 4.0f);
    QVERIFY(!form_->Edit2->isEnabled());
    // Corrections made on a change of kind are silent, unlike the refusal of typed text.
    QVERIFY(prompts_.Calls().empty());
}

void DLawFormTest::FieldChecks_data() {
    QTest::addColumn<DLaw>("law");
    QTest::addColumn<bool>("zeroAllowed");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rule"); // empty: accepted
    QTest::addColumn<float>("value");  // the parameter afterwards

    const DLaw det = Law(lkDeterministic, 3.0f, 0.0f);
    const DLaw uni = Law(lkUniform, 1.0f, 5.0f);
    const DLaw exp = Law(lkExponential, 2.0f, 0.0f);
    const DLaw nor = Law(lkNormal, 4.0f, 1.5f);
    // A refused value leaves the parameter as it was: 0 is typed, p1 stays 3.
    QTest::newRow("deterministic 0 refused") << det << false << 1 << "0" << kPositive << 3.0f;
    QTest::newRow("deterministic 0 with zero allowed") << det << true << 1 << "0"
                                                       << "" << 0.0f;
    // Allowing zero also changes the rule quoted in the warning, from positive to non-negative.
    QTest::newRow("deterministic -1 with zero allowed")
        << det << true << 1 << "-1" << kNonNegative << 3.0f;
    QTest::newRow("comma while the point separates")
        << det << false << 1 << "1,5" << kPositive << 3.0f;
    QTest::newRow("letters") << uni << false << 1 << "abc" << kUniformA << 1.0f;
    QTest::newRow("uniform a 0") << uni << false << 1 << "0"
                                 << "" << 0.0f;
    // With b = 5, a = 9 still passes: a field is checked only against its own range, and the order
    // of a and b is left to the check of the whole law on OK.
    QTest::newRow("uniform a above b passes the field") << uni << false << 1 << "9"
                                                        << "" << 9.0f;
    QTest::newRow("uniform a negative") << uni << false << 1 << "-0.5" << kUniformA << 1.0f;
    QTest::newRow("uniform b 0") << uni << false << 2 << "0" << kUniformB << 5.0f;
    QTest::newRow("uniform b with exponent") << uni << false << 2 << "1.5E1"
                                             << "" << 15.0f;
    QTest::newRow("exponential 0") << exp << false << 1 << "0" << kPositive << 2.0f;
    // Blanks around the number are ignored.
    QTest::newRow("exponential 0.25") << exp << false << 1 << " 0.25 "
                                      << "" << 0.25f;
    QTest::newRow("normal mean 0") << nor << false << 1 << "0"
                                   << "" << 0.0f;
    QTest::newRow("normal mean negative") << nor << false << 1 << "-2" << kNonNegative << 4.0f;
    QTest::newRow("normal sigma 0") << nor << false << 2 << "0" << kPositive << 1.5f;
    QTest::newRow("empty sigma") << nor << false << 2 << "" << kPositive << 1.5f;
}

void DLawFormTest::FieldChecks() {
    QFETCH(DLaw, law);
    QFETCH(bool, zeroAllowed);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, rule);
    QFETCH(float, value);

    form_->zeroAllowed = zeroAllowed ? 1 : 0;
    ShowWith(law);
    QLineEdit* edit = field == 1 ? form_->Edit1 : form_->Edit2;
    if (!rule.isEmpty()) {
        // Only a refused row may raise a box, and the answer must be waiting before Tab is
        // pressed.
        prompts_.ExpectMessage(mbOk);
    }
    TypeAndLeave(edit, text);
    QCOMPARE(field == 1 ? form_->editedLaw.p1 : form_->editedLaw.p2, value);
    if (rule.isEmpty()) {
        QVERIFY(prompts_.Calls().empty());
        QVERIFY(QApplication::focusWidget() != edit);
        return;
    }
    QCOMPARE(prompts_.MessageTexts(), QStringList{kWrong + rule});
    const RecordingPrompts::Call& call = prompts_.Calls().front();
    QCOMPARE(call.caption, QStringLiteral("Предупреждение"));
    QVERIFY(call.icon == MessageIcon::Warning);
    QCOMPARE(call.buttons, int(mbOk));
    QCOMPARE(QApplication::focusWidget(), edit);
    // The refused text stays in the field to be mended, although the parameter keeps its former
    // value.
    QCOMPARE(edit->text(), text);
}

void DLawFormTest::LeftFieldTakesTheShownValue() {
    ShowWith(Law(lkNormal, 1.2345f, 0.98765f));
    QCOMPARE(form_->Edit1->text(), QStringLiteral("1.23"));
    form_->Edit1->setFocus(Qt::OtherFocusReason);
    // Leaving backwards also counts as leaving. The shown text "1.23" is read back, so p1 goes
    // from 1.2345 to 1.23 even though nothing was typed.
    QTest::keyClick(form_->Edit1, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form_->ComboBox1);
    QCOMPARE(form_->editedLaw.p1, 1.23f);
    // The second field was never entered: OK keeps its full value.
    QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    QCOMPARE(form_->editedLaw.p2, 0.98765f);
}

void DLawFormTest::ZeroAllowedHoldsUntilTheDialogCloses() {
    form_->zeroAllowed = 1;
    ShowWith(Law(lkUniform, 2.0f, 3.0f));
    // b = 2 is positive and passes its field, but with a = 2 the law breaks a < b, so the OK below
    // is refused.
    TypeAndLeave(form_->Edit2, QStringLiteral("2"));
    // A refused OK leaves the caller's mode in force for the rest of this showing.
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
    QVERIFY(form_->isVisible());
    QTest::keyClick(form_->ComboBox1, Qt::Key_Up);
    QCOMPARE(form_->editedLaw.kind, uint8_t(lkDeterministic));
    // Zero is accepted for the constant only because zeroAllowed survived the refused OK; closing
    // the dialog then resets it.
    TypeAndLeave(form_->Edit1, QStringLiteral("0"));
    QCOMPARE(form_->editedLaw.p1, 0.0f);
    QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->zeroAllowed, uint8_t(0));

    // The next showing starts without it.
    ShowWith(Law(lkDeterministic, 1.0f, 0.0f));
    prompts_.ExpectMessage(mbOk);
    TypeAndLeave(form_->Edit1, QStringLiteral("0"));
    // The last text is taken because the recorder still holds the warning from the refused OK
    // earlier in this test.
    QCOMPARE(prompts_.MessageTexts().last(), kWrong + kPositive);
    QCOMPARE(form_->editedLaw.p1, 1.0f);
}

void DLawFormTest::OkRefusesAnInvalidLaw() {
    ShowWith(Law(lkUniform, 1.0f, 5.0f));
    TypeAndLeave(form_->Edit1, QStringLiteral("2"));
    // Both entries are valid alone, a = 2 against the old b = 5 and then b = 2 as a positive
    // number, so no warning comes before OK.
    TypeAndLeave(form_->Edit2, QStringLiteral("2"));
    QVERIFY(prompts_.Calls().empty());
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
    QVERIFY(form_->isVisible());
    QCOMPARE(prompts_.Calls().size(), size_t(1));
    const QStringList lines = prompts_.MessageTexts().front().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.front(),
             QStringLiteral("Параметры закона распределения установлены неправильно."));
    QCOMPARE(lines.back(), QStringLiteral("Пожалуйста, введите корректные значения."));

    // Enter in a field runs its check first, then the law check passes.
    form_->Edit2->setFocus(Qt::OtherFocusReason);
    form_->Edit2->selectAll();
    // The text is typed without leaving the field, so only Enter can store 2.5. The law check must
    // see that value: 2 < 2.5 passes, the old 2 would not.
    TypeText(form_->Edit2, QStringLiteral("2.5"));
    QTest::keyClick(form_->Edit2, Qt::Key_Return);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    QCOMPARE(form_->editedLaw.p2, 2.5f);
}

void DLawFormTest::ValidateLawMovesTheFocus_data() {
    QTest::addColumn<DLaw>("law");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("middle");
    QTest::newRow("exponential") << Law(lkExponential, 0.0f, 0.0f) << 1
                                 << QStringLiteral("В показательном распределении интенсивность "
                                                   "должна быть больше 0.");
    QTest::newRow("normal") << Law(lkNormal, 1.0f, 0.0f) << 2
                            << QStringLiteral("В нормальном распределении среднеквадратичное "
                                              "отклонение должно быть больше 0.");
}

// The experiment window sets parameters directly and checks them before a goodness-of-fit test.
void DLawFormTest::ValidateLawMovesTheFocus() {
    QFETCH(DLaw, law);
    QFETCH(int, field);
    QFETCH(QString, middle);
    ShowWith(law);
    // Showing the form has already replaced the zero parameter by a usable one, so the invalid law
    // is put back before the check.
    form_->editedLaw = law;
    // Starting from the combo box proves that ValidateLaw() itself moves the focus to the faulty
    // field.
    form_->ComboBox1->setFocus(Qt::OtherFocusReason);
    prompts_.ExpectMessage(mbOk);
    QVERIFY(!form_->ValidateLaw());
    QCOMPARE(
        prompts_.MessageTexts(),
        QStringList{QStringLiteral("Параметры закона распределения установлены неправильно.\n") +
                    middle + QStringLiteral("\nПожалуйста, введите корректное значение.")});
    QCOMPARE(QApplication::focusWidget(), field == 1 ? form_->Edit1 : form_->Edit2);
}

void DLawFormTest::ClosesWithoutChecks_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void DLawFormTest::ClosesWithoutChecks() {
    QFETCH(int, how);
    form_->zeroAllowed = 1;
    ShowWith(Law(lkUniform, 3.0f, 3.0f));
    form_->Edit1->setFocus(Qt::OtherFocusReason);
    form_->Edit1->selectAll();
    // "x" is no number, so a field check run on any of the three ways out would raise a warning
    // and be noticed.
    TypeText(form_->Edit1, QStringLiteral("x"));
    if (how == 0) {
        QTest::mouseClick(form_->BitBtn2, Qt::LeftButton);
    } else if (how == 1) {
        QTest::keyClick(form_->Edit1, Qt::Key_Escape);
    } else {
        form_->close();
    }
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), int(QDialog::Rejected));
    // Rejecting the dialog ends the zero mode just as accepting it does.
    QCOMPARE(form_->zeroAllowed, uint8_t(0));
    QVERIFY(prompts_.Calls().empty());
}

void DLawFormTest::RunsThroughPrompts() {
    form_->editedLaw = Law(lkExponential, 2.0f, 0.0f);
    // The actions are handed over in advance because ExecDialog returns only the dialog's final
    // result.
    prompts_.ExpectDialog([](QDialog& dialog) {
        // findChild searches by object name, so the form's line edit must carry the name "Edit1"
        // and not merely be a member called that.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        TypeText(edit, QStringLiteral("0.5"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QCOMPARE(prompts_.ExecDialog(form_.get()), int(QDialog::Accepted));
    QCOMPARE(prompts_.Calls().front().dialogClass, QStringLiteral("TDLawForm"));
    QCOMPARE(form_->editedLaw.p1, 0.5f);
}

void DLawFormTest::TakesBackItsGroupBox() {
    QWidget borrower;
    // Stands for another window that has borrowed the group box. Showing the form must reclaim it,
    // otherwise the box would be destroyed together with this local widget.
    form_->DLawGroupBox->setParent(&borrower);
    ShowWith(Law(lkNormal, 1.0f, 2.0f));
    QCOMPARE(form_->DLawGroupBox->parentWidget(), form_.get());
    // Changing a widget's parent hides it, so the form has to show the box again as well as take
    // it back.
    QVERIFY(form_->DLawGroupBox->isVisible());
    QVERIFY(form_->DLawGroupBox->geometry().bottom() < form_->BitBtn1->geometry().top());
    QCOMPARE(form_->Edit2->text(), QStringLiteral("2"));
}

QTEST_MAIN(DLawFormTest)
#include "dlaw_form_test.moc"

// With a real box the release of the refused OK is lost while the box is up; the next click on
// OK after the value is mended closes the dialog at once.
void DLawFormTest::OkAfterARealWarning() {
    // A local form with real message boxes is used instead of form_, so the recorder sees nothing
    // here. The prompts object is declared first and therefore outlives the form.
    QtPrompts real;
    TDLawForm form(real);
    form.editedLaw = Law(lkUniform, 1.0f, 5.0f);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Edit1->setFocus(Qt::OtherFocusReason);
    form.Edit1->selectAll();
    TypeText(form.Edit1, QStringLiteral("abc"));
    // The click on OK is what takes the focus from the field, so the box shown is the field's
    // warning and not the one about the whole law.
    QCOMPARE(RealClick(form.BitBtn1), QStringList{kWrong + kUniformA});
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    form.Edit1->selectAll();
    TypeText(form.Edit1, QStringLiteral("2"));
    QCOMPARE(RealClick(form.BitBtn1), QStringList());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.editedLaw.p1, 2.0f);
    // The button must not be left drawn as pressed after the lost release.
    QVERIFY(!form.BitBtn1->isDown());
}
