#include "gui/experiment/run_progress_form.h"

#include "analysis/application_data.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "gui/common/dlaw_form.h"
#include "gui/editor/main_form.h"
#include "gui/experiment/dependencies_page.h"
#include "gui/experiment/experiments_form.h"
#include "gui/experiment/indicators_page.h"
#include "recording_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {

// Exact text of the completion notice; comparing it as a list of one also rules out a second
// notice.
const QString kDone = QStringLiteral("Эксперимент успешно завершен.");

// A click on the widget's centre as the window system queues it: press and release, not yet
// delivered.
void QueueClick(QWidget* widget) {
    // For a button 80 by 24 this is the point (40, 12), well inside the widget.
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The events are made with new because postEvent takes ownership and deletes them after
        // delivery. The buttons argument is the state after the event: left held for the press,
        // none for the release.
        QCoreApplication::postEvent(
            widget,
            new QMouseEvent(type, at, global, Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
    }
}

} // namespace

class RunProgressFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void AbortKeepsTheStatisticsAndSaysWhere_data();
    void AbortKeepsTheStatisticsAndSaysWhere();
    void ClicksDuringAndRightAfterARunAreNotReplayed();
    void AnInterruptedExperimentKeepsItsLevelsAndRestoresTheFactor();
    void RunsThatCannotEndWellAreTold();
    void SilentOutcomesAreTold();

private:
    CQueuingSystem& M() { return main_->Model(); }
    void Open(int page);
    // Generator -> queue -> channel -> dispose: arrivals every 1, service `service`.
    void BuildLine(float service);
    // Calls act at every round of events while a run goes, until it returns true.
    void During(std::function<bool()> act);

    RecordingPrompts prompts_;
    // Owns the timer as its QObject parent. The raw pointers below are set again by init and must
    // not be used once cleanup has reset main_.
    std::unique_ptr<TMainForm> main_;
    TResultsForm* form_ = nullptr;
    TRunProgressForm* progress_ = nullptr;
    QTimer* timer_ = nullptr;
};

void RunProgressFormTest::init() {
    // Comes before anything is built, so each test and data row starts from the same random state.
    ResetRandomSource();
    prompts_.Clear();
    main_ = std::make_unique<TMainForm>(prompts_);
    auto* law = new TDLawForm(prompts_, main_.get());
    form_ = new TResultsForm(prompts_, *main_, law, main_.get());
    form_->SetDependenciesPage(new TDependenciesPage(*form_));
    progress_ = form_->Progress;
    // Every look of the run is a round of events, and the window shows at once: the test acts
    // on the state of the run, never on the clock.
    progress_->pumpSeconds = 0.0;
    progress_->showSeconds = 0.0;
    timer_ = new QTimer(main_.get());
    // With a zero interval the timer fires whenever events are processed, so it gets its turn
    // inside a run without any waiting.
    timer_->setInterval(0);
}

void RunProgressFormTest::cleanup() {
    // Goes first: if a failed check left the test early, the action given to During still refers
    // to local variables of that test, which no longer exist. No event may run it now.
    timer_->stop();
    if (form_->isVisible()) {
        form_->reject();
    }
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    main_.reset();
}

void RunProgressFormTest::Open(int page) {
    form_->show();
    QApplication::setActiveWindow(form_);
    // A failed check in a helper marks the test as failed but returns only from the helper, so the
    // caller goes on.
    QVERIFY(QTest::qWaitForWindowActive(form_));
    form_->PageControl->setCurrentIndex(page);
}

void RunProgressFormTest::BuildLine(float service) {
    CQueuingSystem& m = M();
    // The generator is not added here: the new model already has it as object 0.
    auto* generator = static_cast<CGenerator*>(m.Object(0));
    generator->intervalLaw = DLaw{lkDeterministic, 1.0f, 0.0f};
    CQueue* queue = m.AddQueue("Накопитель1");
    CChannel* channel = m.AddChannel("Канал1");
    // Each entry gets the same law, so the service time does not depend on the request type. The
    // parameter is a rate: service 0.5 gives 2 and a channel busy about half the time; service 2
    // gives 0.5, and the queue grows without end.
    for (DLaw& law : channel->serviceLaws) {
        law = DLaw{lkExponential, 1.0f / service, 0.0f};
    }
    CDispose* dispose = m.AddDispose("Сток1");
    m.AddLink(generator->index, queue->index);
    m.AddLink(queue->index, channel->index);
    m.AddLink(channel->index, dispose->index);
}

void RunProgressFormTest::During(std::function<bool()> act) {
    // The timer is reused, so an action left from an earlier call must be cut off, or both would
    // run at each tick.
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // act is copied into the connection, but what it captured by reference is not, so the
    // variables it uses must outlive the run. Call During before the click that starts the run.
    connect(timer_, &QTimer::timeout, timer_, [this, act] {
        if (act()) {
            timer_->stop();
        }
    });
    timer_->start();
}

void RunProgressFormTest::AbortKeepsTheStatisticsAndSaysWhere_data() {
    QTest::addColumn<int>("way");
    // The number picks the branch inside the action of the test: 0 the button, 1 the key, any
    // other value the window's own close.
    QTest::newRow("Прервать") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("closing the window") << 2;
}

void RunProgressFormTest::AbortKeepsTheStatisticsAndSaysWhere() {
    QFETCH(int, way);
    BuildLine(0.5f);
    M().stopByTime = 1;
    // Close to the largest float, so the run cannot reach its criterion in practice and ends only
    // when it is aborted.
    M().timeLimit = 3.4e38f;
    Open(TResultsForm::pgIndicators);
    bool sawWindow = false;
    During([&] {
        if (!progress_->isVisible()) {
            return false;
        }
        sawWindow = true;
        // The window says what runs and how far; the other windows keep painting meanwhile.
        if (progress_->CriterionLabel->text() !=
                QStringLiteral("Критерий остановки: время моделирования 3.4E38") ||
            !progress_->ValueLabel->text().startsWith(QStringLiteral("Модельное время: ")) ||
            progress_->LevelLabel->isVisible() || M().entered < 4000) {
            return false;
        }
        if (way == 0) {
            QTest::mouseClick(progress_->AbortButton, Qt::LeftButton);
        } else if (way == 1) {
            QTest::keyClick(progress_, Qt::Key_Escape);
        } else {
            progress_->close();
        }
        return true;
    });
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Without this the checks below could pass for a run that never showed its window.
    QVERIFY(sawWindow);
    QVERIFY(!progress_->isVisible());
    QVERIFY(progress_->Interrupted());
    QCOMPARE(M().LastRunEnd(), rnInterrupted);
    QCOMPARE(M().resultsPresent, uint8_t(1));
    // The pages show what was gathered up to the stop, and the line says where it stopped.
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit3")->text(), QString::number(M().entered));
    QVERIFY(form_->RunEndLabel->isVisible());
    QCOMPARE(form_->RunEndLabel->text(),
             QStringLiteral("Прогон прерван на модельном времени ") +
                 QString::fromStdString(FormatValue(M().now)) + QStringLiteral(" после ") +
                 QString::number(M().entered) + QStringLiteral(" поступивших заявок."));
    // An abort asked for by the user is told by the line alone, with no message box.
    QVERIFY(prompts_.Calls().empty());

    // A run that meets its criterion clears the line.
    M().timeLimit = 100.0f;
    // The action has returned true and stopped the timer, so nothing interrupts this run and it
    // reaches time 100.
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(M().LastRunEnd(), rnCriterion);
    QVERIFY(!form_->RunEndLabel->isVisible());
}

void RunProgressFormTest::ClicksDuringAndRightAfterARunAreNotReplayed() {
    BuildLine(0.5f);
    M().stopByTime = 1;
    M().timeLimit = 100.0f;
    Open(TResultsForm::pgIndicators);
    // With this box checked a finished run gives the kDone notice, so the notices count the
    // finished runs.
    form_->CheckBox1->setChecked(true);

    // A double click: the second click waits in the queue while the first one's run goes.
    prompts_.ExpectMessage(mbOk);
    // Posted before the direct click, so it is already waiting when that click starts the run.
    QueueClick(form_->RunButton);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Gives a click that survived the run its chance to start another one, which would add a
    // second notice.
    QCoreApplication::processEvents();
    QCOMPARE(prompts_.MessageTexts(), QStringList{kDone});

    // Clicks, keys and a close that come while a long run goes reach nothing, then or later.
    prompts_.Clear();
    M().timeLimit = 3.4e38f;
    int rounds = 0;
    During([&] {
        if (!progress_->isVisible()) {
            return false;
        }
        // The first round only tries the inputs, some posted and some delivered directly. The
        // abort waits for the next round, so the posted ones come up while the run is still going.
        if (++rounds == 1) {
            QueueClick(form_->RunButton);
            QTest::mouseClick(form_->RunButton, Qt::LeftButton);
            QTest::keyClick(form_->RunButton, Qt::Key_Space);
            QCoreApplication::postEvent(
                form_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            form_->close();
            main_->close();
            return false;
        }
        QTest::mouseClick(progress_->AbortButton, Qt::LeftButton);
        // Posted after the abort, this click is still waiting as the run winds up: the "right
        // after" case.
        QueueClick(form_->RunButton);
        return true;
    });
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    // Anything still queued is delivered here. The timer has stopped, so a run started now would
    // have nobody to abort it.
    QCoreApplication::processEvents();
    QCOMPARE(M().LastRunEnd(), rnInterrupted);
    // Still open, so neither the posted Escape nor the direct close took effect.
    QVERIFY(form_->isVisible());
    QVERIFY(prompts_.Calls().empty()); // no second run, so no completion notice either
    QVERIFY(form_->RunEndLabel->text().startsWith(QStringLiteral("Прогон прерван")));
}

void RunProgressFormTest::AnInterruptedExperimentKeepsItsLevelsAndRestoresTheFactor() {
    BuildLine(0.5f);
    CQueuingSystem& m = M();
    const uint8_t channel = m.ObjectIndex("Канал1");
    // Zero selects the arrival count as the criterion, so arrivalLimit decides and not timeLimit.
    m.stopByTime = 0;
    m.arrivalLimit = 30000;
    m.factor.object = channel;
    m.factor.parameter = fpDeviceCount;
    // The levels give the channel 1, 2, 3, 4 and 5 devices in turn.
    m.factor.start = 1.0f;
    m.factor.step = 1.0f;
    m.factor.levels = 5;
    m.AddResponse(channel, kNone, 9);
    Open(TResultsForm::pgDependencies);
    form_->CheckBox1->setChecked(true);
    QCOMPARE(static_cast<CChannel*>(m.Object(channel))->deviceCount, uint8_t(1));
    // The abort comes at the third level, where the factor sets 1 + 2 * 1 = 3 devices. A value of
    // 4 differs from that and from the initial 1, so finding 4 afterwards shows that it was
    // restored.
    static_cast<CChannel*>(m.Object(channel))->deviceCount = 4;

    QString level;
    QString criterion;
    QString count;
    During([&] {
        // RunLevel counts from zero, so 2 is the level the window calls 3.
        if (!progress_->isVisible() || m.RunLevel() != 2) {
            return false;
        }
        // The texts are only copied here and compared after the run: QCOMPARE returns without a
        // value on failure, which a lambda returning bool cannot do.
        level = progress_->LevelLabel->text();
        criterion = progress_->CriterionLabel->text();
        count = progress_->ValueLabel->text();
        QTest::mouseClick(progress_->AbortButton, Qt::LeftButton);
        return true;
    });
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(level, QStringLiteral("Уровень 3 из 5"));
    // The count is told against the criterion's own number.
    QCOMPARE(criterion, QStringLiteral("Критерий остановки: число поступивших заявок 30000"));
    QVERIFY2(count.startsWith(QStringLiteral("Поступило заявок: ")) &&
                 count.endsWith(QStringLiteral(" из 30000")),
             qPrintable(count));
    QCOMPARE(m.LastRunEnd(), rnInterrupted);
    // Levels 0 and 1 were finished and level 2 was cut off. The used factor and the response
    // values are held to the same two, so no partial level is counted as a result.
    QCOMPARE(m.LevelsDone(), uint8_t(2));
    QCOMPARE(m.GetUsedFactor().levels, uint8_t(2));
    QCOMPARE(m.Response(0)->values.size(), size_t(2));
    QCOMPARE(static_cast<CChannel*>(m.Object(channel))->deviceCount, uint8_t(4));
    QVERIFY(form_->RunEndLabel->text().startsWith(
        QStringLiteral("Эксперимент прерван на уровне 3 из 5, прогон прерван на модельном ")));
    QVERIFY(prompts_.Calls().empty()); // not "successfully finished"

    // The line belongs to those results: a new model opens the window without it.
    QTest::mouseClick(form_->CloseButton, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    // From here on the checks read the form and not m, which was taken before this call.
    main_->NewModel(false);
    Open(TResultsForm::pgDependencies);
    QVERIFY(!form_->RunEndLabel->isVisible());
}

void RunProgressFormTest::RunsThatCannotEndWellAreTold() {
    BuildLine(2.0f);
    CQueuingSystem& m = M();
    auto* generator = static_cast<CGenerator*>(m.Object(0));
    Open(TResultsForm::pgIndicators);

    // No request can ever arrive: nothing runs.
    generator->batchLaw = DLaw{lkUniform, 0.0f, 0.5f};
    m.stopByTime = 0;
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral(
                 "Генератор \"Генератор1\" не может создать ни одной заявки:\nчисло заявок за "
                 "событие всегда меньше 0.5 или не задан состав заявок.\nПрогон до заданного "
                 "числа поступивших заявок никогда не закончится.")});
    QCOMPARE(prompts_.Calls().back().caption, QStringLiteral("Предупреждение"));
    QCOMPARE(m.resultsPresent, uint8_t(0));

    // Too many requests at once: the run stops as an interruption does, with a message.
    prompts_.Clear();
    generator->batchLaw = DLaw{lkDeterministic, 1.0f, 0.0f};
    m.stopByTime = 1;
    m.timeLimit = 10000.0f;
    m.requestLimit = 100;
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(m.LastRunEnd(), rnMemoryLimit);
    QCOMPARE(prompts_.MessageTexts().size(), 1);
    QVERIFY(prompts_.MessageTexts().front().startsWith(QStringLiteral(
        "В модели одновременно больше 100 заявок. Больше всего их в объекте \"Накопитель1\".\n")));
    QCOMPARE(form_->IndicatorsPage->ValueBox("Edit3")->text(), QString::number(m.entered));
    QVERIFY(form_->RunEndLabel->isVisible());

    // A run too long for its model time: the results stay, with a warning.
    prompts_.Clear();
    m.requestLimit = kDefaultRequestLimit;
    for (DLaw& law : static_cast<CChannel*>(m.FindObject("Канал1"))->serviceLaws) {
        law = DLaw{lkExponential, 2.0f, 0.0f};
    }
    // Past 2^21 the step 0.25 is more than a quarter of the service mean 0.5.
    m.timeLimit = 2.2e6f;
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(m.LastRunEnd(), rnCriterion);
    QCOMPARE(prompts_.MessageTexts().size(), 1);
    QVERIFY(prompts_.MessageTexts().front().startsWith(
        QStringLiteral("С модельного времени 2097152 ")));
    QVERIFY(!form_->RunEndLabel->isVisible());
}

// What would otherwise pass without a word: a time limit the planning page's field would not
// take, requests cut in a cycle of zero-time services, factor levels beyond a float.
void RunProgressFormTest::SilentOutcomesAreTold() {
    BuildLine(0.5f);
    CQueuingSystem& m = M();
    Open(TResultsForm::pgIndicators);

    m.stopByTime = 1;
    m.timeLimit = -5.0f;
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(
        prompts_.MessageTexts(),
        QStringList{QStringLiteral("Время моделирования -5: введено некорректное значение.\n"
                                   "Правильным значением является любое положительное число.")});
    QCOMPARE(prompts_.Calls().back().caption, QStringLiteral("Предупреждение"));
    QCOMPARE(m.resultsPresent, uint8_t(0));

    // The queue hands every request first to a channel of zero service that hands it back.
    prompts_.Clear();
    const uint8_t queue = m.ObjectIndex("Накопитель1");
    const uint8_t channel = m.ObjectIndex("Канал1");
    CChannel* loop = m.AddChannel("Петля");
    for (DLaw& law : loop->serviceLaws) {
        law = DLaw{lkDeterministic, 0.0f, 0.0f};
    }
    m.RemoveLink(queue, channel);
    m.AddLink(queue, loop->index);
    m.AddLink(loop->index, queue);
    m.AddLink(queue, channel);
    m.timeLimit = 50.0f;
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(m.LastRunEnd(), rnCriterion);
    QVERIFY(m.CycleCuts() > 0);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("В сток отказов отправлено заявок, ходивших по кругу через "
                                        "каналы с нулевым временем обслуживания: %1 (после 1000 "
                                        "таких переходов за одно событие; первая — в канале "
                                        "\"Петля\").")
                             .arg(m.CycleCuts())});

    // Levels 3 and 4 of the queue's waiting limit are beyond a float.
    prompts_.Clear();
    m.RemoveLink(queue, loop->index);
    QCOMPARE(m.SetFactor(uint32_t(queue) | uint32_t(kNone) << 8 | uint32_t(fpWaitLimit) << 16,
                         1e38f, 2e38f, 4, 63),
             uint8_t(0));
    QVERIFY(m.AddResponse(queue, kNone, icMeanWaitTime) != nullptr);
    form_->PageControl->setCurrentIndex(TResultsForm::pgDependencies);
    prompts_.ExpectMessage(mbOk);
    QTest::mouseClick(form_->RunButton, Qt::LeftButton);
    QCOMPARE(m.LastRunEnd(), rnCriterion);
    QCOMPARE(prompts_.MessageTexts(),
             QStringList{QStringLiteral("На уровнях с 3 по 4 значение фактора вышло за пределы "
                                        "чисел одинарной точности и не является конечным числом: "
                                        "уменьшите начальное значение или шаг.")});
}

QTEST_MAIN(RunProgressFormTest)
#include "run_progress_form_test.moc"
