/*
 * Drives the theory comparison window through the main window's menu action and checks its grid,
 * state text, notes and clipboard output. Each test starts with a new main window and a recorder
 * of prompts, and those that need theory values turn the fresh model into an M/M/1 node whose
 * results are known in closed form. A handler is queued before the action is triggered; it copies
 * what the window shows into members or locals and clicks Close, and the checks on those copies
 * follow. Tests that expect simulated values run the model and hand its results to the main window
 * before opening.
 */
#include "gui/experiment/theory_form.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/result_export.h"
#include "recording_prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include <memory>

namespace {

// The rows the grid shows, the column captions first.
std::vector<QStringList> GridRows(const TTheoryForm& form) {
    // The captions take index 0, so the grid's own row r is found at r + 1. The result has the
    // same shape as the form's Rows(), which lets the copy test compare the two directly.
    std::vector<QStringList> rows;
    QStringList head;
    for (int c = 0; c < form.ResultsSG->columnCount(); ++c) {
        head << form.ResultsSG->horizontalHeaderItem(c)->text();
    }
    rows.push_back(head);
    for (int r = 0; r < form.ResultsSG->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < form.ResultsSG->columnCount(); ++c) {
            // A cell that was never filled has no item and yields a null pointer. An empty string
            // in its place keeps each row as wide as the grid.
            const QTableWidgetItem* item = form.ResultsSG->item(r, c);
            row << (item != nullptr ? item->text() : QString());
        }
        rows.push_back(row);
    }
    return rows;
}

// The row of an object's indicator, or an empty list.
QStringList Row(const std::vector<QStringList>& rows, const QString& object,
                const QString& indicator) {
    // The first match wins. The size check guards row[1], and the empty list returned for a
    // missing row still works with value(n), which gives an empty string, so the comparison fails
    // instead of reading out of range.
    for (const QStringList& row : rows) {
        if (row.size() > 1 && row[0] == object && row[1] == indicator) {
            return row;
        }
    }
    return {};
}

// Expected values are computed in double and narrowed to float before formatting, so their text
// rests on the same single precision as the engine's float results.
QString Formatted(double value) {
    return QString::fromStdString(FormatValue(float(value)));
}

} // namespace

class TheoryFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void MenuItemComesLastInTheModelMenu();
    void TheoryAloneBeforeARun();
    void RunBesideTheory();
    void ChangedModelShowsTheoryAlone();
    void TellsWhichResultsItCompares_data();
    void TellsWhichResultsItCompares();
    void ModelWithoutAFittingPartNamesTheObjects();
    void CopiesTheTable();
    void NoteUnderTheTableTellsDashesAndTheNoise();
    void CopiedNamesAreLeftAligned();

private:
    // The fresh model turned into M/M/1 at load 0.8: Генератор1 → Очередь → Прибор → Выход.
    void MakeMM1();
    // Opens the window through the menu and keeps what it showed.
    void OpenWindow();

    // Declared before main_, so it is destroyed after it: both the main window and the theory
    // window are built on *prompts_.
    std::unique_ptr<RecordingPrompts> prompts_;
    std::unique_ptr<TMainForm> main_;
    // Not owned here. It is created with main_ as its parent and goes away with it, so it must not
    // be used after main_ is reset.
    TTheoryForm* form_ = nullptr;
    // This and the members below are a snapshot of the last opening. Qt Test uses one object for
    // all test functions, so the values of an earlier test stay until the next opening overwrites
    // them.
    std::vector<QStringList> shown_;
    QString state_;
    QStringList notes_;
    bool notesVisible_ = false;
    bool copyEnabled_ = false;
};

void TheoryFormTest::init() {
    prompts_ = std::make_unique<RecordingPrompts>();
    main_ = std::make_unique<TMainForm>(*prompts_);
    form_ = new TTheoryForm(*prompts_, *main_, main_.get());
    MainFormWindows windows;
    // The local copy lets the callback capture the form's pointer by value instead of the whole
    // test object.
    TTheoryForm* form = form_;
    windows.theory = [form] { form->Execute(); };
    main_->SetWindows(std::move(windows));
}

void TheoryFormTest::cleanup() {
    QVERIFY2(!prompts_->Unexpected(), qPrintable(prompts_->UnexpectedText()));
    // The windows go first, while the prompts they were built on still exist.
    main_.reset();
    prompts_.reset();
}

void TheoryFormTest::MakeMM1() {
    // For exponential laws the first parameter is the rate. Arrivals at 0.8 and service at 1.0
    // give a load of 0.8 / 1.0 = 0.8, below 1, so the queue has a steady state and the theory has
    // finite values.
    CQueuingSystem& m = main_->Model();
    auto* g = static_cast<CGenerator*>(m.Object(m.ObjectIndex("Генератор1")));
    g->intervalLaw = DLaw{lkExponential, 0.8f, 0.0f};
    CQueue* q = m.AddQueue("Очередь");
    CChannel* c = m.AddChannel("Прибор");
    c->serviceLaws[0] = DLaw{lkExponential, 1.0f, 0.0f};
    CDispose* out = m.AddDispose("Выход");
    m.AddLink(g->index, q->index);
    m.AddLink(q->index, c->index);
    m.AddLink(c->index, out->index);
    // Selects model time as the stop criterion, which is what makes timeLimit count.
    m.stopByTime = 1;
    // Model time stays fine enough: its step passes 1/1000 of the mean service only past 16384.
    m.timeLimit = 10000;
}

void TheoryFormTest::OpenWindow() {
    // The handler has to be queued before the action is triggered below, because the window opens
    // and closes within that call. A failed check in here leaves the handler, not the calling
    // test.
    prompts_->ExpectDialog([this](QDialog& dialog) {
        QCOMPARE(&dialog, static_cast<QDialog*>(form_));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Сравнение с теорией"));
        shown_ = GridRows(*form_);
        state_ = form_->LabelName->text();
        // A test may open the window twice, and without this the notes of the first opening would
        // be joined to those of the second.
        notes_.clear();
        for (int i = 0; i < form_->NotesList->count(); ++i) {
            notes_ << form_->NotesList->item(i)->text();
        }
        // isVisibleTo asks whether the list would show along with its form, so the answer depends
        // on the list being hidden on purpose and not on the form being on screen.
        notesVisible_ = form_->NotesList->isVisibleTo(form_);
        copyEnabled_ = form_->CopyButton->isEnabled();
        QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
    });
    main_->findChild<QAction*>(QStringLiteral("TheoryAction"))->trigger();
    // The click on Close must have ended the dialog by the time the trigger returns.
    QVERIFY(!form_->isVisible());
}

void TheoryFormTest::MenuItemComesLastInTheModelMenu() {
    QMenu* model = nullptr;
    for (QAction* a : main_->menuBar()->actions()) {
        if (a->text() == QStringLiteral("Модель")) {
            model = a->menu();
        }
    }
    QVERIFY(model != nullptr);
    QStringList texts;
    for (QAction* a : model->actions()) {
        texts << a->text();
    }
    QCOMPARE(
        texts,
        (QStringList{QStringLiteral("Дерево объектов"), QStringLiteral("Управление экспериментом"),
                     QStringLiteral("Показ прогона"), QStringLiteral("Копировать схему"),
                     QStringLiteral("Сравнить с теорией…")}));
    // The other tests find the item by this object name, so renaming it breaks them too.
    QCOMPARE(model->actions().last()->objectName(), QStringLiteral("TheoryAction"));
}

void TheoryFormTest::TheoryAloneBeforeARun() {
    MakeMM1();
    OpenWindow();
    QCOMPARE(state_, QStringLiteral("Прогона ещё не было: показаны только значения теории."));
    QCOMPARE(shown_[0], (QStringList{QStringLiteral("Объект"), QStringLiteral("Показатель"),
                                     QStringLiteral("Моделирование"), QStringLiteral("Теория"),
                                     QStringLiteral("Отклонение, %")}));
    // Index 1 is the first row under the captions, the title of the solved part. Its load is λ / μ
    // = 0.8 / 1.0.
    QCOMPARE(shown_[1][0], QStringLiteral("Очередь → Прибор (M/M/1, λ = 0.8, ρ = 0.8)"));
    // Wq = rho / (mu - lambda) = 4, shown as the program writes numbers.
    QCOMPARE(Row(shown_, QStringLiteral("Очередь"), QStringLiteral("Среднее время ожидания")),
             (QStringList{QStringLiteral("Очередь"), QStringLiteral("Среднее время ожидания"),
                          QStringLiteral("—"), Formatted(4.0), QStringLiteral("—")}));
    // L = ρ / (1 - ρ) = 0.8 / 0.2 = 4. It equals the waiting time above only because the service
    // rate is 1.
    QCOMPARE(Row(shown_, QStringLiteral("СМО"), QStringLiteral("Среднее число заявок в системе"))
                 .value(3),
             Formatted(4.0));
    // Theory covers the whole of this model, so there is nothing to note, and the filled table can
    // be copied.
    QVERIFY(!notesVisible_);
    QVERIFY(copyEnabled_);
}

void TheoryFormTest::RunBesideTheory() {
    MakeMM1();
    CQueuingSystem& m = main_->Model();
    m.factorRun = 0;
    m.Run();
    // As the experiment window leaves it right after a run.
    main_->ShareExperimentCopy();
    OpenWindow();
    QCOMPARE(state_, QStringLiteral("Результаты последнего прогона рядом со значениями теории."));
    const auto* c = static_cast<const CChannel*>(m.Object(m.ObjectIndex("Прибор")));
    const QStringList load =
        Row(shown_, QStringLiteral("Прибор"), QStringLiteral("Коэффициент загрузки"));
    QCOMPARE(load.value(2), Formatted(c->utilisation));
    QCOMPARE(load.value(3), Formatted(0.8f));
    // The deviation is relative to theory: a simulated load of 0.82 against 0.8 would give 2.5.
    // The expectation uses 0.8f, the very float stored in the arrival law, so that rounding does
    // not change the last digits.
    QCOMPARE(load.value(4),
             Formatted(100.0 * (double(c->utilisation) - double(0.8f)) / double(0.8f)));
    // A value the run does not keep has no simulated value.
    QCOMPARE(Row(shown_, QStringLiteral("Прибор"), QStringLiteral("Среднее число заявок в узле"))
                 .value(2),
             QStringLiteral("—"));

    // The experiment copy made when the experiment window closes serves as well.
    auto copy = std::make_unique<CQueuingSystem>();
    copy->Copy(m, true);
    main_->SetExperimentCopy(std::move(copy));
    // Cleared on the model after the copy was made, so the equal table below has to come from the
    // copy's results.
    m.resultsPresent = 0;
    // OpenWindow overwrites shown_, so the first table is set aside for the comparison.
    const std::vector<QStringList> before = shown_;
    OpenWindow();
    QCOMPARE(shown_, before);
}

void TheoryFormTest::ChangedModelShowsTheoryAlone() {
    MakeMM1();
    CQueuingSystem& m = main_->Model();
    m.Run();
    // The copy is taken while the service rate is still 1.0; the change below then makes it differ
    // from the model.
    auto copy = std::make_unique<CQueuingSystem>();
    copy->Copy(m, true);
    main_->SetExperimentCopy(std::move(copy));
    // A faster device after the run: the copy's results are not this model's.
    static_cast<CChannel*>(m.Object(m.ObjectIndex("Прибор")))->serviceLaws[0].p1 = 2.0f;
    OpenWindow();
    QCOMPARE(state_, QStringLiteral("Модель изменена после последнего прогона: показаны только "
                                    "значения теории."));
    const QStringList load =
        Row(shown_, QStringLiteral("Прибор"), QStringLiteral("Коэффициент загрузки"));
    QCOMPARE(load.value(2), QStringLiteral("—"));
    // Theory follows the model as it is now: 0.8 / 2.0 = 0.4, not the 0.8 of the run.
    QCOMPARE(load.value(3), Formatted(0.4f));
}

void TheoryFormTest::TellsWhichResultsItCompares_data() {
    // The way selects the setup in the test body: 0 for a factor experiment, 1 for a single run
    // cut short by the request limit, 2 for a single run that goes on too long for its time step.
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("state");
    const QString beside =
        QStringLiteral("Результаты последнего прогона рядом со значениями теории.");
    QTest::newRow("factor experiment only")
        << 0
        << QStringLiteral("Последние результаты получены в однофакторном эксперименте и с "
                          "теорией не сравниваются: показаны только значения теории.");
    QTest::newRow("run stopped short")
        << 1
        << beside + QStringLiteral("\nПрогон прерван до критерия остановки: отклонения могут "
                                   "быть велики.");
    QTest::newRow("run past the precise time")
        << 2
        << beside + QStringLiteral("\nК концу прогона шаг модельного времени стал слишком "
                                   "крупным: результаты прогона неточны.");
}

void TheoryFormTest::TellsWhichResultsItCompares() {
    QFETCH(int, way);
    QFETCH(QString, state);
    MakeMM1();
    CQueuingSystem& m = main_->Model();
    const uint8_t device = m.ObjectIndex("Прибор");
    if (way == 0) {
        // Two levels from 1 in steps of 1 try the device with one and then two channels. The time
        // limit is cut to 1000 for these runs.
        m.factor.object = device;
        m.factor.parameter = fpDeviceCount;
        m.factor.start = 1.0f;
        m.factor.step = 1.0f;
        m.factor.levels = 2;
        m.AddResponse(device, kNone, 9);
        m.timeLimit = 1000;
        m.factorRun = 1;
    } else {
        // Too many requests at once stops the run early; a long run loses model time precision.
        m.requestLimit = way == 1 ? 3 : m.requestLimit;
        // At load 0.8 an M/M/1 node holds three or more requests with probability 0.8³ = 0.512, so
        // a limit of 3 is met long before time 10000. In single precision, numbers between 4194304
        // and 8388608 lie 0.5 apart, half the mean service time, so time 4.5e6 is far too coarse.
        m.timeLimit = way == 1 ? 10000 : 4.5e6f;
        m.factorRun = 0;
    }
    // Run returns 0 even when the request limit ends it, so the reason has to be read from
    // LastRunEnd. The imprecise run still ends by its criterion.
    QCOMPARE(m.Run(), uint8_t(0));
    QCOMPARE(m.LastRunEnd(), way == 1 ? rnMemoryLimit : rnCriterion);
    // Only the single runs are shared; for the factor experiment the window has to find out from
    // the model itself what kind of results it has.
    if (way != 0) {
        main_->ShareExperimentCopy();
    }
    OpenWindow();
    QCOMPARE(state_, state);
}

void TheoryFormTest::ModelWithoutAFittingPartNamesTheObjects() {
    MakeMM1();
    CQueuingSystem& m = main_->Model();
    auto* c = static_cast<CChannel*>(m.Object(m.ObjectIndex("Прибор")));
    // Failures on the only device take the node out of what theory solves, which leaves the table
    // without a data row and the copy button disabled.
    c->failuresOn = 1;
    OpenWindow();
    QCOMPARE(state_, QStringLiteral("В модели нет частей, которые теория массового обслуживания "
                                    "решает точно."));
    QCOMPARE(int(shown_.size()), 1); // the captions only
    QCOMPARE(notes_, QStringList{QStringLiteral("Прибор: отказы каналов не учитываются теорией")});
    QVERIFY(notesVisible_);
    QVERIFY(!copyEnabled_);
}

void TheoryFormTest::CopiesTheTable() {
    MakeMM1();
    prompts_->ExpectDialog([this](QDialog&) {
        // Emptied first so that the checks below cannot pass on what an earlier test left on the
        // clipboard.
        QApplication::clipboard()->clear();
        QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
        shown_ = GridRows(*form_);
        QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
    });
    main_->findChild<QAction*>(QStringLiteral("TheoryAction"))->trigger();
    // The title rows span the grid; copied, they keep their text in the first cell.
    QCOMPARE(form_->Rows(), shown_);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    QCOMPARE(data->text(), TableText(form_->Rows()));
    QVERIFY(data->html().contains(QStringLiteral("Очередь → Прибор (M/M/1, λ = 0.8, ρ = 0.8)")));
    // The plain text separates cells with tabs. Without a run the simulated column holds a dash
    // between the indicator and its theory value 4.
    QVERIFY(data->text().contains(QStringLiteral("Очередь\tСреднее время ожидания\t—\t") +
                                  Formatted(4.0)));
}

// Under the table a note says what a dash stands for; beside a run it says that one run has no
// confidence interval, so its deviations cannot be told from noise, and points to replications.
void TheoryFormTest::NoteUnderTheTableTellsDashesAndTheNoise() {
    MakeMM1();
    QString note;
    bool noteShown = false;
    // Used twice, before and after a run. Its handler refers to the locals of this test, which is
    // valid because the handler runs within the trigger call.
    const auto open = [&] {
        prompts_->ExpectDialog([&](QDialog&) {
            note = form_->TableNote->text();
            noteShown = form_->TableNote->isVisibleTo(form_);
            shown_ = GridRows(*form_);
            QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
        });
        main_->findChild<QAction*>(QStringLiteral("TheoryAction"))->trigger();
    };
    const QString dash = QStringLiteral("Прочерк «—»: для этого значения теории нет значения "
                                        "моделирования (прогон такой показатель не собирает или "
                                        "результатов прогона нет), поэтому нет и отклонения.");
    const QString oneRun =
        QStringLiteral("Отклонение одного прогона содержит его случайную ошибку: у одного прогона "
                       "нет доверительного интервала, и по нему не видно, лежит ли отклонение в "
                       "пределах шума моделирования. Повторные прогоны дают интервал и "
                       "показывают, попадает ли в него значение теории: smo-run ФАЙЛ.qsf "
                       "--theory --replications 30.");
    open();
    QVERIFY(noteShown);
    QCOMPARE(note, dash);

    CQueuingSystem& m = main_->Model();
    m.factorRun = 0;
    m.Run();
    main_->ShareExperimentCopy();
    open();
    QVERIFY(noteShown);
    // The node's mean number is theory's alone: its row keeps dashes.
    QCOMPARE(Row(shown_, QStringLiteral("Прибор"), QStringLiteral("Среднее число заявок в узле"))
                 .value(2),
             QStringLiteral("—"));
    // The dash line stays first and the text on a single run follows on a new line, so the second
    // note extends the first.
    QCOMPARE(note, dash + QLatin1Char('\n') + oneRun);
}

// In the formatted copy the object and indicator columns are names, aligned left like the
// window's; the numbers stay right-aligned.
void TheoryFormTest::CopiedNamesAreLeftAligned() {
    MakeMM1();
    prompts_->ExpectDialog([this](QDialog&) {
        QApplication::clipboard()->clear();
        QTest::mouseClick(form_->CopyButton, Qt::LeftButton);
        QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
    });
    main_->findChild<QAction*>(QStringLiteral("TheoryAction"))->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    const QString html = data->html();
    // Builds the exact cell markup, with the text escaped as HTML, so a changed font size or
    // attribute order fails the test as well as a wrong alignment.
    const auto cell = [](const char* align, const QString& text) {
        return QStringLiteral("<td align=\"%1\" style=\"font-size:12pt\">%2</td>")
            .arg(QLatin1String(align), text.toHtmlEscaped());
    };
    // One caption and one body cell of the indicator column. Checking that the right-aligned form
    // is absent catches a name written both ways.
    for (const QString& name :
         {QStringLiteral("Показатель"), QStringLiteral("Среднее время ожидания")}) {
        QVERIFY2(html.contains(cell("left", name)), qPrintable(name));
        QVERIFY2(!html.contains(cell("right", name)), qPrintable(name));
    }
    QVERIFY(html.contains(cell("left", QStringLiteral("Очередь"))));
    QVERIFY(html.contains(cell("right", Formatted(4.0))));
    QVERIFY(html.contains(cell("right", QStringLiteral("Теория"))));
    // The RTF form aligns its cells the same way.
    const QString rtf = QString::fromLatin1(data->data(QStringLiteral("text/rtf")));
    const qsizetype row = rtf.indexOf(QStringLiteral("\\trowd"));
    QVERIFY(row >= 0);
    // Cuts out the first table row, from its \trowd up to the next \row. The search may start at
    // \trowd itself, since there the backslash is followed by t and does not match.
    const QString firstRow = rtf.mid(row, rtf.indexOf(QStringLiteral("\\row"), row) - row);
    // Two left-aligned name columns and three right-aligned number columns make up the five
    // columns of the grid. The trailing space ends the RTF control word, so a longer word that
    // begins the same way is not counted.
    QCOMPARE(firstRow.count(QStringLiteral("\\ql ")), 2);
    QCOMPARE(firstRow.count(QStringLiteral("\\qr ")), 3);
}

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TheoryFormTest)
#include "theory_form_test.moc"
