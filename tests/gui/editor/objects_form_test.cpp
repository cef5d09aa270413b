#include "gui/editor/objects_form.h"

#include "engine/queuing_system.h"
#include "gui/common/dlaw_form.h"
#include "gui/common/prompts.h"
#include "gui/editor/objects_form_pages.h"
#include "real_mouse.h"
#include "recording_prompts.h"
#include "type_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

namespace {

// Objects of the test model, in index order.
constexpr uint8_t kGenerator = 0;
// These indexes hold only while init adds the generator, queue, channel and dispose in this order,
// since the tests pass them straight to Object and AddLink. Objects that a test adds later start
// at 4.
constexpr uint8_t kQueue = 1;
constexpr uint8_t kChannel = 2;
constexpr uint8_t kDispose = 3;

// Builds the complete warning for a wrong probability sum, line break included, because the tests
// compare whole texts. The sum is passed as the dialog prints it: three times 0.3 must appear as
// "0.9", without float noise.
QString SumText(const QString& what, const QString& sum) {
    return QStringLiteral("Сумма вероятностей ") + what +
           QStringLiteral(" имеет некорректное значение: ") + sum +
           QStringLiteral(".\nУстановите значения вероятностей таким образом, чтобы сумма была "
                          "равна 1.");
}

// The item's rectangle is in viewport coordinates, so the click goes to the viewport and not to
// the grid itself. The cell must hold an item and be scrolled into view.
void ClickCell(QTableWidget* grid, int row, int column) {
    const QRect cell = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// On the indicator: a radio button or check box in a wide layout cell ignores clicks past its text.
void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// The rectangle is taken once, so both presses land on the same point even if the first one
// changes something in the cell.
void DoubleClickCell(QTableWidget* grid, int row, int column) {
    const QRect cell = grid->visualItemRect(grid->item(row, column));
    // A real double click: the view takes the second press of the same cell as the double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Opens the probability cell, types the text and leaves by clicking the name cell.
void TypeProbability(ProbabilityGrid* grid, int row, const QString& text) {
    // The last click takes the focus from the cell editor, and that is when the text is checked. A
    // caller that expects a warning must therefore queue it before calling this helper.
    ClickCell(grid, row, ProbabilityGrid::kProbabilityColumn);
    // A failed check returns from this helper only; the calling test records the failure and goes
    // on.
    QVERIFY(grid->Editor()->isVisible());
    TypeText(grid->Editor(), text);
    ClickCell(grid, row, 0);
}

} // namespace

// Qt Test runs the private slots with init before and cleanup after, and repeats a slot for each
// row of its _data partner. Data rows therefore do not share a model or a dialog.
class ObjectsFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void FrameFollowsTheKind_data();
    void FrameFollowsTheKind();
    void GeneratorProbabilitySum_data();
    void GeneratorProbabilitySum();
    void ProbabilityCellCheck_data();
    void ProbabilityCellCheck();
    void TabLeavesTheProbabilityCell_data();
    void TabLeavesTheProbabilityCell();
    void MovesRequestTypes();
    void EmptyGeneratorListPasses();
    void QueueRulesAndWriteBack();
    void UntouchedWaitLimitKeepsItsValue();
    void QueueWaitLimitField_data();
    void QueueWaitLimitField();
    void ChannelReserveAndFailures();
    void LawDialogModes();
    void ChannelTransformation();
    void EnterInTransformationList();
    void NameCheck_data();
    void NameCheck();
    void RefusedNameDropsTheClickOnACell();
    void ClickAfterARealWarning();
    void RefusedProbabilityIsSelectedForRetyping();
    void LookOfThePages_data();
    void LookOfThePages();
    void ReceiversSum_data();
    void ReceiversSum();
    void ReorderThenCancelChangesNothing();
    void MoveRightAfterTypingAProbability_data();
    void MoveRightAfterTypingAProbability();
    void EqualProbabilitiesPass();
    void RequestTypePriority();

private:
    // With an object index the request type stays at kNone; to show a request type, pass 255 as
    // the object.
    void Show(uint8_t object, uint8_t requestType = kNone);
    // Clicks the button instead of calling accept, so the field being edited is left and checked
    // first, as it is for a user.
    void ClickOk() { QTest::mouseClick(form_->OKButton, Qt::LeftButton); }

    // Members are destroyed in reverse order. The dialogs are built on prompts_, and form_ on
    // lawForm_ as well, so what they refer to is declared before them.
    RecordingPrompts prompts_;
    std::unique_ptr<CQueuingSystem> model_;
    std::unique_ptr<TDLawForm> lawForm_;
    std::unique_ptr<TAccumulatorForm> form_;
};

void ObjectsFormTest::init() {
    // The recorder lives as long as the test object, so calls from the previous test or data row
    // have to be dropped here.
    prompts_.Clear();
    // The tests type and compare numbers with a dot, and one of them expects a comma to be
    // refused. Setting the separator here makes the result independent of the machine's locale.
    SetDecimalSeparator('.');
    model_ = std::make_unique<CQueuingSystem>();
    for (const char* name : {"Тип_заявки1", "Тип_заявки2", "Тип_заявки3"}) {
        model_->AddRequestType(name);
    }
    CGenerator* generator = model_->AddGenerator("Генератор1");
    generator->AddType(0);
    // A single type with probability 1 gives a valid sum, so tests about other pages of the
    // generator can press OK without touching its type list.
    generator->typeProbs[0] = 1.0f;
    model_->AddQueue("Накопитель1");
    model_->AddChannel("Канал1");
    model_->AddDispose("Сток1");
    // Makes the only dispose the refusal one, which the frame test expects to see as a ticked and
    // locked check box.
    model_->SetRefusalDispose("Сток1");
    // The order of the links fixes the order of the lists: the generator's receivers become queue,
    // channel, and the channel's sources become generator, queue. The reorder tests start from
    // exactly these. AddLink returns 0 when the link is made.
    QCOMPARE(model_->AddLink(kGenerator, kQueue), uint8_t(0));
    QCOMPARE(model_->AddLink(kGenerator, kChannel), uint8_t(0));
    QCOMPARE(model_->AddLink(kQueue, kChannel), uint8_t(0));
    QCOMPARE(model_->AddLink(kChannel, kDispose), uint8_t(0));
    // The law form comes first because the main form takes a reference to it.
    lawForm_ = std::make_unique<TDLawForm>(prompts_);
    form_ = std::make_unique<TAccumulatorForm>(prompts_, *lawForm_);
}

void ObjectsFormTest::cleanup() {
    // Catches prompts that a test did not queue, so a test that expects silence needs no check of
    // its own at the end.
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    // Released in the reverse order of use: the main form works with both the law form and the
    // model, so it goes before them.
    form_.reset();
    lawForm_.reset();
    model_.reset();
}

// Loads the dialog before showing it, then waits until it is the active window. Without activation
// the keyboard focus is not set, and the focusWidget comparisons and typed keys in the tests would
// be unreliable. The same dialog can be shown again after it was closed.
void ObjectsFormTest::Show(uint8_t object, uint8_t requestType) {
    form_->Prepare(*model_, object, requestType);
    form_->show();
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void ObjectsFormTest::FrameFollowsTheKind_data() {
    QTest::addColumn<int>("object");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("width");
    const QString params = QStringLiteral("Параметры");
    const QString sources = QStringLiteral("Источники");
    const QString receivers = QStringLiteral("Приемники");
    // 255 marks the index that is not used: the object rows have no request type, and the last row
    // has no object. The final number is a minimum width, not an exact one.
    QTest::newRow("generator") << int(kGenerator) << 255 << QStringLiteral("Генератор заявок")
                               << QStringList{params, receivers} << 530;
    QTest::newRow("queue") << int(kQueue) << 255 << QStringLiteral("Накопитель")
                           << QStringList{params, receivers} << 550;
    QTest::newRow("channel") << int(kChannel) << 255 << QStringLiteral("Канал")
                             << QStringList{params, sources, receivers} << 540;
    QTest::newRow("dispose") << int(kDispose) << 255 << QStringLiteral("Сток")
                             << QStringList{params} << 300;
    QTest::newRow("request type") << 255 << 1 << QStringLiteral("Тип заявки") << QStringList{params}
                                  << 300;
}

void ObjectsFormTest::FrameFollowsTheKind() {
    QFETCH(int, object);
    QFETCH(int, requestType);
    QFETCH(QString, caption);
    QFETCH(QStringList, tabs);
    QFETCH(int, width);
    // A channel first, so the next showing must undo its sections.
    Show(kChannel);
    // Closes the channel view so that the second Show goes through a complete reopening of the
    // same dialog.
    form_->hide();
    Show(uint8_t(object), uint8_t(requestType));
    QCOMPARE(form_->windowTitle(), caption);
    QStringList shown;
    for (int i = 0; i < form_->PageControl->count(); ++i) {
        // Pages that do not apply are hidden, not removed, so count still includes them and the
        // visible ones have to be picked out.
        if (form_->PageControl->isTabVisible(i)) {
            shown.append(form_->PageControl->tabText(i));
        }
    }
    QCOMPARE(shown, tabs);
    QCOMPARE(form_->PageControl->currentWidget(), form_->ParamsPage);
    // Fonts and layout may make the window wider, so only the lower bound is checked.
    QVERIFY(form_->width() >= width);
    // The kinds with just the parameters tab, a dispose and a request type, are also those without
    // a list of request types, so the number of tabs serves as the condition.
    QCOMPARE(form_->TypeArea->isVisible(), tabs.size() > 1);
    QCOMPARE(form_->FlowGroup->isVisible(), object == kGenerator);
    QCOMPARE(form_->QueuePanel->isVisible(), object == kQueue);
    QCOMPARE(form_->ChannelPanel->isVisible(), object == kChannel);
    QCOMPARE(form_->RefusalCheck->isVisible(), object == kDispose);
    QCOMPARE(form_->PriorityPanel->isVisible(), requestType != 255);
    if (object == kDispose) {
        // The dispose of the test model is already the refusal one. The box shows that but cannot
        // be unticked here.
        QVERIFY(form_->RefusalCheck->isChecked());
        QVERIFY(!form_->RefusalCheck->isEnabled());
    }
    QCOMPARE(form_->NameEdit->text(),
             QString::fromStdString(object != 255 ? model_->Object(object)->name
                                                  : model_->RequestType(requestType)->name));
}

void ObjectsFormTest::GeneratorProbabilitySum_data() {
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("sum"); // empty: OK passes
    // Three times 0.3 is 0.9, too far from 1, and OK is refused. Three times 0.3333 is 0.9999,
    // which is 0.0001 short and is accepted.
    QTest::newRow("0.3 each") << QStringLiteral("0.3") << QStringLiteral("0.9");
    QTest::newRow("0.3333 each, within the tolerance") << QStringLiteral("0.3333") << QString();
}

// Takes all three request types into the generator, gives them the same probability and presses
// OK. Single cells are checked when they are left, the sum only on OK.
void ObjectsFormTest::GeneratorProbabilitySum() {
    QFETCH(QString, p);
    QFETCH(QString, sum);
    Show(kGenerator);
    QTest::mouseClick(form_->AcceptAllButton, Qt::LeftButton);
    QCOMPARE(form_->TypeGrid->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        TypeProbability(form_->TypeGrid, row, p);
    }
    // 0.3 and 0.3333 are each valid on their own, and intermediate sums such as 0.3 + 0 + 0 must
    // not be reported while typing.
    QVERIFY(prompts_.Calls().empty());
    if (!sum.isEmpty()) {
        // Queued before the click because the box is opened and answered inside the click.
        prompts_.ExpectMessage(mbOk);
    }
    ClickOk();
    auto* generator = static_cast<CGenerator*>(model_->Object(kGenerator));
    if (sum.isEmpty()) {
        QCOMPARE(form_->result(), int(QDialog::Accepted));
        QCOMPARE(generator->typeCount, uint8_t(3));
        QCOMPARE(generator->types, (std::vector<uint8_t>{0, 1, 2}));
        // The typed value is stored as it is; a sum of 0.9999 is accepted but not scaled up to 1.
        QCOMPARE(generator->typeProbs[2], 0.3333f);
        return;
    }
    QVERIFY(form_->isVisible());
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{SumText(QStringLiteral("генерации заявкок"), sum)});
    QCOMPARE(QApplication::focusWidget(), form_->TypeGrid);
    // A refused OK writes nothing: the grid has three rows by now, but the model still holds the
    // one type from init.
    QCOMPARE(generator->typeCount, uint8_t(1));
}

void ObjectsFormTest::ProbabilityCellCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // 1.5 and -0.1 are numbers outside 0 to 1 and get the range text. "0,5" is not a number while
    // the separator is a dot, so it gets the format text, which quotes the input.
    QTest::newRow("above 1") << QStringLiteral("1.5") << ProbabilityRangeText();
    QTest::newRow("below 0") << QStringLiteral("-0.1") << ProbabilityRangeText();
    QTest::newRow("comma") << QStringLiteral("0,5") << ProbabilityFormatText(QStringLiteral("0,5"));
}

// Follows one wrong value through every way out tried here: another cell, OK and a move button.
// Each attempt warns again and leaves the editor open on the same row, until a valid value is
// typed.
void ObjectsFormTest::ProbabilityCellCheck() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    Show(kGenerator);
    prompts_.ExpectMessage(mbOk);
    TypeProbability(form_->TypeGrid, 0, text);
    QCOMPARE(prompts_.MessageTexts(), QStringList{message});
    QCOMPARE(prompts_.Calls().front().caption, QStringLiteral("Предупреждение"));
    // The wrong text stays, the cursor is back in the cell.
    QCOMPARE(QApplication::focusWidget(), form_->TypeGrid->Editor());
    // EditedRow tells which row the editor belongs to; the click on the name cell must not have
    // ended the editing.
    QCOMPARE(form_->TypeGrid->EditedRow(), 0);
    QCOMPARE(form_->TypeGrid->item(0, 1)->text(), text);
    // Neither OK nor a move button gets past the wrong value.
    prompts_.ExpectMessage(mbOk);
    ClickOk();
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RejectAllButton, Qt::LeftButton);
    // One warning for leaving the cell, one for OK and one for the move button.
    QCOMPARE(prompts_.MessageTexts().size(), 3);
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->TypeGrid->rowCount(), 1);

    form_->TypeGrid->Editor()->selectAll();
    TypeText(form_->TypeGrid->Editor(), QStringLiteral("1"));
    // The editor is still open here, so OK itself has to take the typed 1 into the grid before it
    // checks the sum and writes the model.
    ClickOk();
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    QCOMPARE(static_cast<CGenerator*>(model_->Object(kGenerator))->typeProbs[0], 1.0f);
}

void ObjectsFormTest::TabLeavesTheProbabilityCell_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid") << QStringLiteral("0.25") << true;
    QTest::newRow("wrong") << QStringLiteral("2") << false;
}

// Tab is the keyboard way out of the cell and must run the same check as a click elsewhere. A
// wrong value holds the focus in the editor.
void ObjectsFormTest::TabLeavesTheProbabilityCell() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    Show(kGenerator);
    ClickCell(form_->TypeGrid, 0, ProbabilityGrid::kProbabilityColumn);
    TypeText(form_->TypeGrid->Editor(), text);
    if (!valid) {
        prompts_.ExpectMessage(mbOk);
    }
    QTest::keyClick(form_->TypeGrid->Editor(), Qt::Key_Tab);
    if (!valid) {
        QCOMPARE(prompts_.MessageTexts(), QStringList{ProbabilityRangeText()});
        QCOMPARE(QApplication::focusWidget(), form_->TypeGrid->Editor());
        return;
    }
    QVERIFY(prompts_.Calls().empty());
    QVERIFY(!form_->TypeGrid->Editor()->isVisible());
    // Tab leaves the grid altogether; it does not step on to the next cell.
    QVERIFY(QApplication::focusWidget() != form_->TypeGrid);
    QCOMPARE(form_->TypeGrid->item(0, 1)->text(), text);
    // Closed without OK, since a lone 0.25 would not pass the sum check.
    form_->reject();
}

void ObjectsFormTest::MovesRequestTypes() {
    // Added before Show so that the dialog lists it. It gets model index 3 although its name sorts
    // first, which tells name order from model order below.
    model_->AddRequestType("Алфа");
    Show(kGenerator);
    // Four types exist and the generator already has one of them, which leaves three.
    QCOMPARE(form_->RejectedList->count(), 3);
    // Nothing selected: nothing moves.
    QTest::mouseClick(form_->AcceptButton, Qt::LeftButton);
    QCOMPARE(form_->TypeGrid->rowCount(), 1);
    for (int i = 0; i < form_->RejectedList->count(); ++i) {
        const QString name = form_->RejectedList->item(i)->text();
        // Rows are chosen by name, so this step does not depend on the order of the list. The
        // others are explicitly deselected.
        form_->RejectedList->item(i)->setSelected(name == QStringLiteral("Алфа") ||
                                                  name == QStringLiteral("Тип_заявки3"));
    }
    QTest::mouseClick(form_->AcceptButton, Qt::LeftButton);
    // Sorted by the names' CP1251 codes: А (0xC0) before Т (0xD2).
    QStringList rows;
    for (int row = 0; row < form_->TypeGrid->rowCount(); ++row) {
        rows.append(form_->TypeGrid->item(row, 0)->text() + QLatin1Char('=') +
                    form_->TypeGrid->item(row, 1)->text());
    }
    // The rows that came in start with 0, while the type that was there keeps its 1 although it
    // moved from row 0 to row 1.
    QCOMPARE(rows, (QStringList{QStringLiteral("Алфа=0"), QStringLiteral("Тип_заявки1=1"),
                                QStringLiteral("Тип_заявки3=0")}));
    QCOMPARE(form_->RejectedList->count(), 1);

    // ">" removes the selected rows with their probabilities.
    form_->TypeGrid->selectRow(1);
    QTest::mouseClick(form_->RejectButton, Qt::LeftButton);
    QCOMPARE(form_->TypeGrid->rowCount(), 2);
    QCOMPARE(form_->TypeGrid->item(1, 0)->text(), QStringLiteral("Тип_заявки3"));
    QCOMPARE(form_->RejectedList->count(), 2);
    form_->reject();

    // A queue accepts in model order.
    Show(kQueue);
    QTest::mouseClick(form_->RejectAllButton, Qt::LeftButton);
    QCOMPARE(form_->RejectedList->count(), 4);
    // With nothing accepted the first row has no item at all, so code that reads the grid must
    // cope with a null here.
    QCOMPARE(form_->TypeGrid->item(0, 0), nullptr);
    form_->RejectedList->item(0)->setSelected(true); // "Алфа" sorts first
    QTest::mouseClick(form_->AcceptButton, Qt::LeftButton);
    ClickOk();
    // The vector holds one flag per request type, indexed as in the model. The chosen type was
    // first in the list but is index 3 in the model, so the last flag is set.
    QCOMPARE(static_cast<CQueue*>(model_->Object(kQueue))->admitted,
             (std::vector<uint8_t>{0, 0, 0, 1}));
}

// A generator without request types is allowed: the sum would be 0, yet OK passes without a
// warning.
void ObjectsFormTest::EmptyGeneratorListPasses() {
    Show(kGenerator);
    QTest::mouseClick(form_->RejectAllButton, Qt::LeftButton);
    // An emptied grid still shows one blank row. It must not be mistaken for a request type, which
    // the empty vectors below confirm.
    QCOMPARE(form_->TypeGrid->rowCount(), 1);
    ClickOk();
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    auto* generator = static_cast<CGenerator*>(model_->Object(kGenerator));
    QCOMPARE(generator->typeCount, uint8_t(0));
    QVERIFY(generator->types.empty());
    QVERIFY(generator->typeProbs.empty());
}

// Walks through the rules that enable and disable the queue's controls, then checks that OK stores
// the final state. The order of clicks matters, since each step starts from the state the previous
// one left.
void ObjectsFormTest::QueueRulesAndWriteBack() {
    Show(kQueue);
    QVERIFY(!form_->LengthSpin->isEnabled());
    QVERIFY(!form_->LeastTimeRadio->isEnabled());
    // Column 1 holds the waiting-time laws per request type and is shown only with the random
    // limit.
    QVERIFY(form_->TypeGrid->isColumnHidden(1));
    Click(form_->LengthCheck);
    QVERIFY(form_->LengthSpin->isEnabled());
    // The spin box starts at 10, so one step gives the 11 expected in the model.
    form_->LengthSpin->stepUp();
    Click(form_->WaitRandomRadio);
    QVERIFY(!form_->TypeGrid->isColumnHidden(1));
    QVERIFY(form_->LeastTimeRadio->isEnabled());
    Click(form_->LeastTimeRadio);
    // Selection by least remaining time and random selection both rule out priorities, so the
    // check box is disabled with either and enabled again with the others.
    QVERIFY(!form_->PriorityCheck->isEnabled());
    // Leaving the random limit takes the fourth discipline away.
    Click(form_->WaitFixedRadio);
    // The discipline chosen before has just become unavailable, so the choice falls back to first
    // in, first out instead of staying on a disabled button.
    QVERIFY(form_->FifoRadio->isChecked());
    QVERIFY(!form_->LeastTimeRadio->isEnabled());
    QVERIFY(form_->PriorityCheck->isEnabled());
    QVERIFY(form_->WaitLimitEdit->isEnabled());
    Click(form_->RandomRadio);
    QVERIFY(!form_->PriorityCheck->isEnabled());
    Click(form_->LifoRadio);
    Click(form_->PriorityCheck);
    form_->WaitLimitEdit->setFocus(Qt::OtherFocusReason);
    form_->WaitLimitEdit->selectAll();
    TypeText(form_->WaitLimitEdit, QStringLiteral("2.5"));
    ClickOk();
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    auto* queue = static_cast<CQueue*>(model_->Object(kQueue));
    QCOMPARE(queue->lengthLimited, uint8_t(1));
    QCOMPARE(queue->lengthLimit, uint32_t(11));
    QCOMPARE(queue->waitLimitRule, uint8_t(wlFixed));
    QCOMPARE(queue->waitLimit, 2.5f);
    QCOMPARE(queue->selectionRule, uint8_t(srLifo));
    QCOMPARE(queue->usePriority, uint8_t(1));
    // The laws are kept, one per request type, even though the fixed limit does not use them and
    // their column is hidden.
    QCOMPARE(queue->waitLimitLaws.size(), size_t(3));
}

// The field shows three significant digits; OK without touching it must not round the limit.
void ObjectsFormTest::UntouchedWaitLimitKeepsItsValue() {
    // The limit is put straight into the model, because typing it into the field would already be
    // an edit.
    auto* queue = static_cast<CQueue*>(model_->Object(kQueue));
    queue->waitLimitRule = wlFixed;
    queue->waitLimit = 12.345f;
    Show(kQueue);
    QCOMPARE(form_->WaitLimitEdit->text(), QStringLiteral("12.3"));
    ClickOk();
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    // An exact comparison: storing the displayed 12.3 would fail it.
    QCOMPARE(queue->waitLimit, 12.345f);
}

void ObjectsFormTest::QueueWaitLimitField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: the field passes, OK stops silently
    QTest::newRow("not a number") << QStringLiteral("x1")
                                  << QStringLiteral("Значение \"x1\" не является вещественным "
                                                    "числом.\nПожалуйста, введите корректное "
                                                    "значение.");
    QTest::newRow("negative") << QStringLiteral("-1")
                              << QStringLiteral("Предельное значение времени ожидания не может "
                                                "быть меньше 0.\nПожалуйста, введите корректное "
                                                "значение.");
    // Zero is not negative and passes when the field is left, but OK does not accept it as a fixed
    // limit and just puts the cursor back, without a box.
    QTest::newRow("zero") << QStringLiteral("0") << QString();
}

void ObjectsFormTest::QueueWaitLimitField() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    Show(kQueue);
    Click(form_->WaitFixedRadio);
    form_->WaitLimitEdit->setFocus(Qt::OtherFocusReason);
    form_->WaitLimitEdit->selectAll();
    TypeText(form_->WaitLimitEdit, text);
    if (!message.isEmpty()) {
        prompts_.ExpectMessage(mbOk);
    }
    // Tab leaves the field and triggers its check; OK is pressed only in the row where that check
    // passes.
    QTest::keyClick(form_->WaitLimitEdit, Qt::Key_Tab);
    QCOMPARE(prompts_.MessageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (message.isEmpty()) {
        ClickOk();
        QVERIFY(prompts_.Calls().empty());
    }
    QVERIFY(form_->isVisible());
    QCOMPARE(QApplication::focusWidget(), form_->WaitLimitEdit);
    // The fixed limit was chosen in the dialog, but as OK did not go through, the model still has
    // no limit.
    QCOMPARE(static_cast<CQueue*>(model_->Object(kQueue))->waitLimitRule, uint8_t(wlNone));
}

// Shows the channel three times: alone, with a reserve set in the model, and with no reserve
// again. The failure rules that need a reserve must follow the reserve check box, and what OK
// stored is read back by the next Show.
void ObjectsFormTest::ChannelReserveAndFailures() {
    auto* channel = static_cast<CChannel*>(model_->Object(kChannel));
    channel->failuresOn = 1;
    channel->failureRule = frWaitForRepair;
    Show(kChannel);
    // No other channel: no reserve, and only the refusal dispose or waiting remain.
    QVERIFY(!form_->ReserveCheck->isEnabled());
    QVERIFY(!form_->ReserveCheck->isChecked());
    QVERIFY(!form_->ReserveCombo->isEnabled());
    QVERIFY(!form_->ContinueRadio->isEnabled());
    QVERIFY(!form_->RestartRadio->isEnabled());
    QVERIFY(form_->FailureRuleGroup->isVisible());
    // The failure rules need more room than the 540 a plain channel gets.
    QVERIFY(form_->width() >= 623);
    Click(form_->FailureCheck);
    QVERIFY(!form_->FailureRuleGroup->isVisible());
    // Without failures the working time has no use and disappears, while the repair time stays
    // visible.
    QVERIFY(!form_->WorkEdit->isVisible());
    QVERIFY(form_->RepairEdit->isVisible());
    form_->reject();

    // These become objects 4 and 5, so the reserve 5 set below is the second of them.
    model_->AddChannel("Канал0");
    model_->AddChannel("Канал9");
    channel->failureRule = frRestartInReserve;
    channel->reserve = 5;
    Show(kChannel);
    // The channel being edited is not offered as its own reserve; of the three channels two
    // remain.
    QCOMPARE(form_->ReserveCombo->count(), 2);
    QCOMPARE(form_->ReserveCombo->itemText(0), QStringLiteral("Канал0"));
    QVERIFY(form_->ReserveCheck->isChecked());
    QCOMPARE(form_->ReserveCombo->currentText(), QStringLiteral("Канал9"));
    QVERIFY(form_->RestartRadio->isChecked());
    Click(form_->ReserveCheck);
    // Restarting in the reserve is impossible once there is none, so the rule falls back to
    // sending requests to the refusal dispose.
    QVERIFY(form_->ToRefusalRadio->isChecked());
    QVERIFY(!form_->RestartRadio->isEnabled());
    ClickOk();
    QCOMPARE(channel->reserve, kNone);
    QCOMPARE(channel->failureRule, uint8_t(frToRefusal));
    QCOMPARE(channel->failuresOn, uint8_t(1));

    Show(kChannel);
    Click(form_->ReserveCheck);
    // Ticking the box without a previous reserve picks the first channel in the list.
    QCOMPARE(form_->ReserveCombo->currentText(), QStringLiteral("Канал0"));
    Click(form_->ContinueRadio);
    form_->DeviceSpin->stepUp();
    ClickOk();
    // The combo position has to be translated into an object index: entry 0 is stored as 4.
    QCOMPARE(channel->reserve, uint8_t(4));
    QCOMPARE(channel->failureRule, uint8_t(frContinueInReserve));
    QCOMPARE(channel->deviceCount, uint8_t(2));
}

void ObjectsFormTest::LawDialogModes() {
    // A channel's service law may be a deterministic 0.
    Show(kChannel);
    // The handler runs while the law dialog is open. It must be queued before the double click,
    // which returns only after that dialog has closed.
    prompts_.ExpectDialog([this](QDialog&) {
        QCOMPARE(lawForm_->zeroAllowed, uint8_t(1));
        lawForm_->Edit1->setFocus(Qt::OtherFocusReason);
        lawForm_->Edit1->selectAll();
        TypeText(lawForm_->Edit1, QStringLiteral("0"));
        QTest::keyClick(lawForm_->Edit1, Qt::Key_Return);
    });
    // Row 1, column 1 is the service law of the second request type, so only serviceLaws[1] may
    // change.
    DoubleClickCell(form_->TypeGrid, 1, 1);
    QCOMPARE(form_->TypeGrid->item(1, 1)->text(),
             QString::fromStdString(LawCaption(DLaw{lkDeterministic, 0.0f, 0.0f})));
    // The law dialog's Cancel keeps the working law.
    prompts_.ExpectDialog([](QDialog&) {});
    // Opens the same law dialog for the channel's working time, this time from a button.
    form_->WorkButton->click();
    ClickOk();
    auto* channel = static_cast<CChannel*>(model_->Object(kChannel));
    QCOMPARE(channel->serviceLaws[1].p1, 0.0f);
    QCOMPARE(channel->serviceLaws[0].p1, 1.0f);

    // A queue's waiting-time limit may not, and its laws open only with the random limit.
    Show(kQueue);
    // No dialog is queued here, so a law dialog opening before the random limit is chosen would
    // count as unexpected and fail the test.
    DoubleClickCell(form_->TypeGrid, 0, 0);
    Click(form_->WaitRandomRadio);
    prompts_.ExpectDialog([this](QDialog&) {
        QCOMPARE(lawForm_->zeroAllowed, uint8_t(0));
        // Two steps down the list lead from the deterministic law to the exponential one.
        QTest::keyClick(lawForm_->ComboBox1, Qt::Key_Down);
        QTest::keyClick(lawForm_->ComboBox1, Qt::Key_Down);
        QTest::mouseClick(lawForm_->BitBtn1, Qt::LeftButton);
    });
    DoubleClickCell(form_->TypeGrid, 2, 1);
    ClickOk();
    auto* queue = static_cast<CQueue*>(model_->Object(kQueue));
    QCOMPARE(queue->waitLimitRule, uint8_t(wlRandom));
    QCOMPARE(queue->waitLimitLaws[2].kind, uint8_t(lkExponential));
    QCOMPARE(queue->waitLimitLaws[0].kind, uint8_t(lkDeterministic));
    // Two dialogs for the channel and one for the queue; the early double click added none.
    QCOMPARE(prompts_.CallsOf(RecordingPrompts::Kind::Dialog).size(), size_t(3));
}

// Checks the column in which a channel can turn one request type into another: how its list opens
// in a cell, when the choice is taken over and when the table is stored.
void ObjectsFormTest::ChannelTransformation() {
    Show(kChannel);
    QVERIFY(form_->TypeGrid->isColumnHidden(2));
    Click(form_->TransformCheck);
    QVERIFY(!form_->TypeGrid->isColumnHidden(2));
    QVERIFY(form_->width() >= 663);
    ClickCell(form_->TypeGrid, 0, 2);
    QVERIFY(form_->TransformCombo->isVisible());
    QCOMPARE(QApplication::focusWidget(), form_->TransformCombo);
    // A type without a transformation maps to itself, so the list in row 0 starts at entry 0.
    QCOMPARE(form_->TransformCombo->currentIndex(), 0);
    // Two steps go from entry 0 to entry 2, the third request type.
    QTest::keyClick(form_->TransformCombo, Qt::Key_Down);
    QTest::keyClick(form_->TransformCombo, Qt::Key_Down);
    // Clicking another cell closes the list and writes the choice into the cell.
    ClickCell(form_->TypeGrid, 1, 0);
    QVERIFY(!form_->TransformCombo->isVisible());
    QCOMPARE(form_->TypeGrid->item(0, 2)->text(), QStringLiteral("Тип_заявки3"));
    // Switched off again, the changed target still keeps the table.
    Click(form_->TransformCheck);
    ClickOk();
    auto* channel = static_cast<CChannel*>(model_->Object(kChannel));
    QCOMPARE(channel->transformOn, uint8_t(0));
    // The table gives the target for each type index: type 0 becomes 2, types 1 and 2 stay as they
    // are.
    QCOMPARE(channel->transform, (std::vector<uint8_t>{2, 1, 2}));

    // A table that maps every type to itself carries no information, and OK stores it as an empty
    // one.
    channel->transform = {0, 1, 2};
    Show(kChannel);
    ClickOk();
    QVERIFY(channel->transform.empty());
}

void ObjectsFormTest::EnterInTransformationList() {
    Show(kChannel);
    Click(form_->TransformCheck);
    ClickCell(form_->TypeGrid, 0, 2);
    QCOMPARE(QApplication::focusWidget(), form_->TransformCombo);
    QTest::keyClick(form_->TransformCombo, Qt::Key_Down);
    // Enter ends the dialog with the choice, though the list was never left.
    QTest::keyClick(form_->TransformCombo, Qt::Key_Return);
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    auto* channel = static_cast<CChannel*>(model_->Object(kChannel));
    // One step down selects type 1 for row 0; the other entries map to themselves.
    QCOMPARE(channel->transform, (std::vector<uint8_t>{1, 1, 2}));
}

void ObjectsFormTest::NameCheck_data() {
    QTest::addColumn<int>("object");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Names must be unique within their own kind: objects against objects, request types against
    // request types. An object may therefore share a name with a request type, and its own name is
    // no duplicate. A name of blanks alone is refused, but blanks around other text are stored
    // unchanged.
    QTest::newRow("another object's name")
        << int(kQueue) << QStringLiteral("Канал1")
        << QStringLiteral("Объект с именем \"Канал1\" уже существует.");
    QTest::newRow("own name back") << int(kQueue) << QStringLiteral("Накопитель1") << QString();
    QTest::newRow("blanks") << int(kDispose) << QStringLiteral("  ")
                            << QStringLiteral("Имя объекта не должно быть пустой строкой."
                                              "                 \nПожалуйста, введите другое "
                                              "значение.");
    QTest::newRow("request type's name for an object")
        << int(kChannel) << QStringLiteral("Тип_заявки1") << QString();
    QTest::newRow("another request type")
        << 255 << QStringLiteral("Тип_заявки3")
        << QStringLiteral("Тип заявки с именем \"Тип_заявки3\" уже существует.");
    QTest::newRow("blanks kept") << int(kChannel) << QStringLiteral(" Канал 2 ") << QString();
}

void ObjectsFormTest::NameCheck() {
    QFETCH(int, object);
    QFETCH(QString, name);
    QFETCH(QString, message);
    // The 0 counts only in the row where the object is 255; otherwise the object index decides
    // what is shown.
    Show(uint8_t(object), 0);
    const std::string before =
        object != 255 ? model_->Object(object)->name : model_->RequestType(0)->name;
    form_->NameEdit->setFocus(Qt::OtherFocusReason);
    form_->NameEdit->selectAll();
    QTest::keyClick(form_->NameEdit, Qt::Key_Delete);
    TypeText(form_->NameEdit, name);
    // A wrong name is refused three times below: by OK, by the click on the tab bar and by the Tab
    // key. The answers are queued in that order.
    if (!message.isEmpty()) {
        prompts_.ExpectMessage(mbNo);
        prompts_.ExpectMessage(mbYes);
        prompts_.ExpectMessage(mbYes);
    }
    ClickOk();
    if (message.isEmpty()) {
        QCOMPARE(form_->result(), int(QDialog::Accepted));
        const std::string after =
            object != 255 ? model_->Object(object)->name : model_->RequestType(0)->name;
        QCOMPARE(QString::fromStdString(after), name);
        return;
    }
    QCOMPARE(prompts_.MessageTexts().front(), message);
    QCOMPARE(prompts_.Calls().front().buttons, int(mbYes | mbNo));
    // After the refusal the cursor is back in the name, whichever control was clicked.
    QCOMPARE(QApplication::focusWidget(), form_->NameEdit);
    // Leaving for another control is refused the same way; Cancel then changes nothing.
    QTest::mouseClick(form_->PageControl->tabBar(), Qt::LeftButton);
    QTest::keyClick(form_->NameEdit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->NameEdit);
    QCOMPARE(prompts_.MessageTexts().size(), 3);
    // Cancel must work with the wrong name still in the field. No fourth answer is queued, so a
    // warning at this point would fail the test.
    QTest::mouseClick(form_->CancelButton, Qt::LeftButton);
    QCOMPARE(form_->result(), int(QDialog::Rejected));
    const std::string after =
        object != 255 ? model_->Object(object)->name : model_->RequestType(0)->name;
    QCOMPARE(after, before);
}

// A click on a cell while the name is wrong must be swallowed as a whole, press and release.
// Otherwise the release would open the cell editor and take the focus from the name.
void ObjectsFormTest::RefusedNameDropsTheClickOnACell() {
    Show(kGenerator);
    // Opening the cell once and leaving it makes it the current cell, the state in which a later
    // release could open it again.
    ClickCell(form_->TypeGrid, 0, ProbabilityGrid::kProbabilityColumn);
    QTest::mouseClick(form_->NameEdit, Qt::LeftButton);
    QVERIFY(!form_->TypeGrid->Editor()->isVisible());
    form_->NameEdit->selectAll();
    TypeText(form_->NameEdit, QStringLiteral("Канал1"));
    // The same cell again: one warning, and the dropped press opens nothing on its release.
    prompts_.ExpectMessage(mbYes);
    ClickCell(form_->TypeGrid, 0, ProbabilityGrid::kProbabilityColumn);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("Объект с именем \"Канал1\" уже существует.")});
    QVERIFY(!form_->TypeGrid->Editor()->isVisible());
    QCOMPARE(QApplication::focusWidget(), form_->NameEdit);
    form_->reject();
}

// With real boxes the release of a refused click is lost while the box is up; the next click must
// act whole: a check box ticks, and a probability cell opens its editor for the typed value.
void ObjectsFormTest::ClickAfterARealWarning() {
    auto* generator = static_cast<CGenerator*>(model_->Object(kGenerator));
    // Three types give three probability rows: one to edit, one whose click is refused and one
    // whose click must work.
    generator->AddType(1);
    generator->AddType(2);
    // This test has its own pair of dialogs on real boxes; form_ and prompts_ are not used.
    QtPrompts real;
    TDLawForm lawForm(real);
    TAccumulatorForm form(real, lawForm);
    const auto show = [&](uint8_t object) {
        form.Prepare(*model_, object, kNone);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    };

    show(kChannel);
    form.NameEdit->setFocus(Qt::OtherFocusReason);
    form.NameEdit->selectAll();
    TypeText(form.NameEdit, QStringLiteral("Накопитель1"));
    const QPoint onBox(6, form.FailureCheck->height() / 2);
    // RealClick returns the texts of the boxes that appeared during the click, so an empty list
    // means the click went through without a warning.
    QCOMPARE(RealClick(form.FailureCheck, onBox),
             QStringList{QStringLiteral("Объект с именем \"Накопитель1\" уже существует.")});
    QVERIFY(!form.FailureCheck->isChecked());
    form.NameEdit->selectAll();
    TypeText(form.NameEdit, QStringLiteral("Канал7"));
    QCOMPARE(RealClick(form.FailureCheck, onBox), QStringList());
    QVERIFY(form.FailureCheck->isChecked());
    // A press whose release was lost could leave the box looking pressed; after a complete click
    // it must be up again.
    QVERIFY(!form.FailureCheck->isDown());
    form.reject();

    show(kGenerator);
    ProbabilityGrid* grid = form.TypeGrid;
    const auto cell = [grid](int row) {
        return grid->visualItemRect(grid->item(row, ProbabilityGrid::kProbabilityColumn)).center();
    };
    QCOMPARE(RealClick(grid->viewport(), cell(0)), QStringList());
    QVERIFY(grid->Editor()->isVisible());
    TypeText(grid->Editor(), QStringLiteral("x"));
    QCOMPARE(RealClick(grid->viewport(), cell(1)).size(), 1);
    // The refused click on row 1 leaves the editor on row 0 with the wrong text.
    QCOMPARE(grid->EditedRow(), 0);
    grid->Editor()->selectAll();
    TypeText(grid->Editor(), QStringLiteral("0.3"));
    QCOMPARE(RealClick(grid->viewport(), cell(2)), QStringList());
    // A single click both takes the 0.3 typed for row 0 and opens the editor on row 2.
    QCOMPARE(grid->EditedRow(), 2);
    QCOMPARE(QApplication::focusWidget(), grid->Editor());
    // Typed into whatever has the focus, as a real keyboard would do. The result "0.7" shows that
    // the old value was selected and replaced.
    TypeText(QApplication::focusWidget(), QStringLiteral("0.7"));
    QCOMPARE(grid->Editor()->text(), QStringLiteral("0.7"));
    QCOMPARE(grid->currentRow(), 2);
    form.reject();
}

// "1.5" refused: typing the right value replaces it rather than making "1.50.3333".
void ObjectsFormTest::RefusedProbabilityIsSelectedForRetyping() {
    Show(kGenerator);
    ProbabilityGrid* grid = form_->TypeGrid;
    prompts_.ExpectMessage(mbOk);
    TypeProbability(grid, 0, QStringLiteral("1.5"));
    QCOMPARE(prompts_.MessageTexts(), QStringList{ProbabilityRangeText()});
    // Lets queued events run before the focus is checked and typing starts. The text is
    // deliberately not selected by the test, since that selection is what is being checked.
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), grid->Editor());
    TypeText(grid->Editor(), QStringLiteral("0.3333"));
    QCOMPARE(grid->Editor()->text(), QStringLiteral("0.3333"));
    form_->reject();
}

void ObjectsFormTest::LookOfThePages_data() {
    QTest::addColumn<int>("object");
    QTest::newRow("generator") << int(kGenerator);
    QTest::newRow("channel") << int(kChannel);
}

// The parameters page has no blank band below its last control, and the channel's failure rules
// read top to bottom in their order.
void ObjectsFormTest::LookOfThePages() {
    QFETCH(int, object);
    if (object == kChannel) {
        // A second channel makes a reserve possible, and failures switched on bring up the failure
        // rules, so the channel page is shown with those sections.
        model_->AddChannel("Канал2");
        static_cast<CChannel*>(model_->Object(kChannel))->failuresOn = 1;
    }
    Show(uint8_t(object));
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("SMO_SHOT_DIR");
    // Saves a picture of the dialog only when the environment variable names a directory; an
    // ordinary run writes no files.
    if (!dir.isEmpty()) {
        form_->grab().save(dir + QStringLiteral("/objects_%1.png").arg(object));
    }
    QWidget* page = form_->PageControl->widget(0);
    int bottom = 0;
    // Only direct children have coordinates relative to the page. Deeper widgets are placed
    // relative to their own parents and would distort the maximum.
    for (const QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) {
            bottom = std::max(bottom, child->geometry().bottom());
        }
    }
    // Up to 29 pixels of space below the lowest visible control are tolerated; a failure prints
    // the measured gap.
    QVERIFY2(page->height() - bottom < 30, qPrintable(QString::number(page->height() - bottom)));
    if (object == kChannel) {
        QList<int> tops;
        for (const char* name :
             {"ToRefusalRadio", "ContinueRadio", "RestartRadio", "WaitRepairRadio"}) {
            tops << form_->findChild<QRadioButton*>(QString::fromLatin1(name))->y();
        }
        for (int i = 1; i < tops.size(); ++i) {
            // Each button must be strictly lower than the one before, so two of them side by side
            // would fail too.
            QVERIFY(tops[i - 1] < tops[i]);
        }
    }
    form_->reject();
}

void ObjectsFormTest::ReceiversSum_data() {
    QTest::addColumn<bool>("random");
    QTest::addColumn<bool>("passes");
    // The same two numbers are used in both rows. Their sum 0.9 matters only when receivers are
    // chosen at random.
    QTest::newRow("random, 0.5 + 0.4") << true << false;
    QTest::newRow("in list order, 0.5 + 0.4") << false << true;
}

void ObjectsFormTest::ReceiversSum() {
    QFETCH(bool, random);
    QFETCH(bool, passes);
    Show(kGenerator);
    form_->PageControl->setCurrentWidget(form_->ReceiversPage);
    TRoutingPage* page = form_->ReceiversPage;
    // Chosen in both rows, because the probability column can be filled in only under the random
    // rule.
    Click(page->RandomRadio);
    QVERIFY(!page->Grid->isColumnHidden(1));
    QVERIFY(page->EqualButton->isVisible());
    TypeProbability(page->Grid, 0, QStringLiteral("0.5"));
    TypeProbability(page->Grid, 1, QStringLiteral("0.4"));
    if (!random) {
        // Going back to list order hides the column but does not clear it; the hidden numbers are
        // expected in the model after OK.
        Click(page->InOrderRadio);
        QVERIFY(page->Grid->isColumnHidden(1));
        QVERIFY(!page->EqualButton->isVisible());
    }
    // Moves away from the receivers page so that a refused OK has to bring it back to the front by
    // itself.
    form_->PageControl->setCurrentWidget(form_->ParamsPage);
    if (!passes) {
        prompts_.ExpectMessage(mbOk);
    }
    ClickOk();
    CQSObject* generator = model_->Object(kGenerator);
    if (passes) {
        QCOMPARE(form_->result(), int(QDialog::Accepted));
        QCOMPARE(generator->routing, uint8_t(crInOrder));
        QCOMPARE(generator->receiverProbs, (std::vector<float>{0.5f, 0.4f}));
        return;
    }
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->PageControl->currentWidget(), form_->ReceiversPage);
    QCOMPARE(QApplication::focusWidget(), page->Grid);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{SumText(QStringLiteral("выбора приемников"), QStringLiteral("0.9"))});
    QCOMPARE(generator->routing, uint8_t(crInOrder));
    // The zeros are the values the links started with, so the refused OK stored neither the rule
    // nor the probabilities.
    QCOMPARE(generator->receiverProbs, (std::vector<float>{0.0f, 0.0f}));
}

void ObjectsFormTest::ReorderThenCancelChangesNothing() {
    Show(kGenerator);
    TRoutingPage* page = form_->ReceiversPage;
    form_->PageControl->setCurrentWidget(page);
    // The first entry up and the last one down change nothing.
    ClickCell(page->Grid, 0, 0);
    QTest::mouseClick(page->UpButton, Qt::LeftButton);
    ClickCell(page->Grid, 1, 0);
    QTest::mouseClick(page->DownButton, Qt::LeftButton);
    QCOMPARE(page->Grid->item(0, 0)->text(), QStringLiteral("Накопитель1"));
    // Row 1 is still current after the useless move down, so this swaps the two receivers, and the
    // current row follows the moved entry.
    QTest::mouseClick(page->UpButton, Qt::LeftButton);
    QCOMPARE(page->Grid->item(0, 0)->text(), QStringLiteral("Канал1"));
    QCOMPARE(page->Grid->currentRow(), 0);
    QTest::mouseClick(form_->CancelButton, Qt::LeftButton);
    QCOMPARE(model_->Object(kGenerator)->receivers, (std::vector<uint8_t>{kQueue, kChannel}));

    // Reordered with OK, and the sources page of the channel the same way.
    model_->Object(kGenerator)->receiverProbs = {0.25f, 0.75f};
    Show(kGenerator);
    form_->PageControl->setCurrentWidget(page);
    ClickCell(page->Grid, 1, 0);
    QTest::mouseClick(page->UpButton, Qt::LeftButton);
    ClickOk();
    QCOMPARE(model_->Object(kGenerator)->receivers, (std::vector<uint8_t>{kChannel, kQueue}));
    QCOMPARE(model_->Object(kGenerator)->receiverProbs, (std::vector<float>{0.75f, 0.25f}));
    QCOMPARE(model_->Object(kGenerator)->receiverCount, uint8_t(2));

    Show(kChannel);
    form_->PageControl->setCurrentWidget(form_->SourcesPage);
    // The channel's sources start as generator, queue; moving the first one down gives queue,
    // generator.
    ClickCell(form_->SourcesPage->Grid, 0, 0);
    QTest::mouseClick(form_->SourcesPage->DownButton, Qt::LeftButton);
    Click(form_->SourcesPage->ByCountRadio);
    ClickOk();
    auto* channel = static_cast<CChannel*>(model_->Object(kChannel));
    QCOMPARE(channel->sources, (std::vector<uint8_t>{kQueue, kGenerator}));
    QCOMPARE(channel->sourceRule, uint8_t(crByCount));
}

void ObjectsFormTest::MoveRightAfterTypingAProbability_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::newRow("down from the first entry") << 0 << false;
    QTest::newRow("up from the last entry") << 1 << true;
}

// Presses a move button while the cell editor is still open. The value has to be taken before the
// rows are swapped, or it would end up on the wrong receiver.
void ObjectsFormTest::MoveRightAfterTypingAProbability() {
    QFETCH(int, row);
    QFETCH(bool, up);
    Show(kGenerator);
    TRoutingPage* page = form_->ReceiversPage;
    form_->PageControl->setCurrentWidget(page);
    Click(page->RandomRadio);
    ClickCell(page->Grid, row, ProbabilityGrid::kProbabilityColumn);
    TypeText(page->Grid->Editor(), QStringLiteral("1"));
    // The button takes the typed value and moves the entry it was typed for.
    QTest::mouseClick(up ? page->UpButton : page->DownButton, Qt::LeftButton);
    // With two entries, 1 - row is the other row, where the moved entry must now be.
    QCOMPARE(page->Grid->currentRow(), 1 - row);
    QCOMPARE(page->Grid->item(1 - row, 1)->text(), QStringLiteral("1"));
    ClickOk();
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    CQSObject* generator = model_->Object(kGenerator);
    QCOMPARE(generator->receivers, (std::vector<uint8_t>{kChannel, kQueue}));
    // Both data rows end in the order channel, queue, but the 1 belongs to the entry that was
    // moved. From row 0 that is the queue, giving 0 and 1; from row 1 it is the channel, giving 1
    // and 0.
    QCOMPARE(generator->receiverProbs,
             (row == 0 ? std::vector<float>{0.0f, 1.0f} : std::vector<float>{1.0f, 0.0f}));
}

void ObjectsFormTest::EqualProbabilitiesPass() {
    model_->AddDispose("Сток2");
    // Index 4 is the dispose just added. The channel and the queue now have two receivers each.
    QCOMPARE(model_->AddLink(kChannel, 4), uint8_t(0));
    QCOMPARE(model_->AddLink(kQueue, 4), uint8_t(0));
    // A channel's sources with the random rule are checked after the receivers.
    Show(kChannel);
    TRoutingPage* page = form_->ReceiversPage;
    form_->PageControl->setCurrentWidget(form_->SourcesPage);
    Click(form_->SourcesPage->RandomRadio);
    form_->PageControl->setCurrentWidget(page);
    Click(page->RandomRadio);
    // Only the receivers are evened out. The sources also use the random rule but still hold
    // zeros, so the single warning must name the sources with a sum of 0.
    QTest::mouseClick(page->EqualButton, Qt::LeftButton);
    QCOMPARE(page->Grid->item(1, 1)->text(), QStringLiteral("0.5"));
    prompts_.ExpectMessage(mbOk);
    ClickOk();
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{SumText(QStringLiteral("выбора источников"), QStringLiteral("0"))});
    // The refusal switches to the page where the wrong sum is.
    QCOMPARE(form_->PageControl->currentWidget(), form_->SourcesPage);
    QTest::mouseClick(form_->SourcesPage->EqualButton, Qt::LeftButton);
    QCOMPARE(form_->SourcesPage->Grid->item(0, 1)->text(), QStringLiteral("0.5"));
    ClickOk();
    QCOMPARE(form_->result(), int(QDialog::Accepted));

    // Three receivers of 1/3 pass; an object without receivers shows one empty row.
    model_->AddLink(kQueue, kDispose);
    Show(kQueue);
    form_->PageControl->setCurrentWidget(page);
    Click(page->RandomRadio);
    QTest::mouseClick(page->EqualButton, Qt::LeftButton);
    ClickOk();
    // An exact float comparison, so a value cut to a few decimals such as 0.333 would not do.
    QCOMPARE(model_->Object(kQueue)->receiverProbs[2], 1.0f / 3.0f);
    QCOMPARE(model_->Object(kQueue)->routing, uint8_t(crRandom));

    // The count is stored apart from the vectors, so all three have to be cleared together.
    model_->Object(kChannel)->receivers.clear();
    model_->Object(kChannel)->receiverProbs.clear();
    model_->Object(kChannel)->receiverCount = 0;
    Show(kChannel);
    QCOMPARE(page->Grid->rowCount(), 1);
    form_->PageControl->setCurrentWidget(page);
    Click(page->RandomRadio);
    // With no receivers there is nothing to divide 1 among. The button and the OK that follows
    // must both pass and must not turn the blank row into a receiver.
    QTest::mouseClick(page->EqualButton, Qt::LeftButton);
    ClickOk();
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    QVERIFY(model_->Object(kChannel)->receivers.empty());
}

void ObjectsFormTest::RequestTypePriority() {
    model_->RequestType(2)->priority = 7;
    // EditRequestType shows the dialog itself and returns only when it closes, so the checks and
    // clicks have to run in this handler.
    prompts_.ExpectDialog([this](QDialog&) {
        QCOMPARE(form_->PrioritySpin->value(), 7);
        form_->PrioritySpin->stepUp();
        QTest::mouseClick(form_->OKButton, Qt::LeftButton);
    });
    QVERIFY(form_->EditRequestType(*model_, 2));
    QCOMPARE(model_->RequestType(2)->priority, uint8_t(8));
    prompts_.ExpectDialog([this](QDialog&) {
        // The spin box goes from 8 to 9 before Cancel; the call then returns false and the model
        // keeps 8.
        form_->PrioritySpin->stepUp();
        QTest::mouseClick(form_->CancelButton, Qt::LeftButton);
    });
    QVERIFY(!form_->EditRequestType(*model_, 2));
    QCOMPARE(model_->RequestType(2)->priority, uint8_t(8));
}

// Supplies main with a QApplication. The moc file is included after it because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(ObjectsFormTest)
#include "objects_form_test.moc"
