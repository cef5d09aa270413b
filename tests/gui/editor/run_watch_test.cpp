#include "gui/editor/run_watch.h"

#include "analysis/application_data.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "gui/editor/main_form.h"
#include "gui/editor/qsview.h"
#include "recording_prompts.h"
#include "stat/random_stat.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBusyDevice(52, 120, 210);
const QColor kQueueBar(236, 162, 32);
const QColor kActed(255, 140, 0);

QString Number(float x) {
    return QString::fromStdString(FormatValue(x));
}

} // namespace

class RunWatchTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void AStepShowsEachEventOnTheScheme();
    void ABreakpointStopsWhereAsked_data();
    void ABreakpointStopsWhereAsked();
    void AbortKeepsWhatWasGathered();
    void WatchedAndUnwatchedResultsAreEqual_data();
    void WatchedAndUnwatchedResultsAreEqual();

private:
    CQueuingSystem& M() { return main_->Model(); }
    // Генератор1 (an arrival at 0, 1, 2 ...) -> Накопитель1 -> Канал1 (2.5 on one device) ->
    // Сток1, in a row at y = 20; a run of 20 model time units.
    void BuildLine();
    // Calls act at every round of events while a run goes, until it returns true.
    void During(std::function<bool()> act);
    void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QColor PixelAt(int x, int y) const;

    RecordingPrompts prompts_;
    std::unique_ptr<TMainForm> main_;
    TRunWatchBar* bar_ = nullptr;
    QTimer* timer_ = nullptr;
    CQueue* queue_ = nullptr;
    CChannel* channel_ = nullptr;
    CDispose* dispose_ = nullptr;
};

void RunWatchTest::init() {
    ResetRandomSource();
    prompts_.Clear();
    main_ = std::make_unique<TMainForm>(prompts_);
    main_->resize(1300, 700);
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    bar_ = &main_->RunWatch();
    QVERIFY(!bar_->isVisible());
    main_->findChild<QAction*>(QStringLiteral("WatchAction"))->trigger();
    QVERIFY(bar_->isVisible());
    // The test acts on the state of the run, never on the clock.
    bar_->pumpSeconds = 0.0;
    timer_ = new QTimer(main_.get());
    timer_->setInterval(0);
}

void RunWatchTest::cleanup() {
    timer_->stop();
    QVERIFY(!bar_->Running());
    QVERIFY2(!prompts_.Unexpected(), qPrintable(prompts_.UnexpectedText()));
    main_.reset();
}

void RunWatchTest::BuildLine() {
    CQueuingSystem& m = M();
    auto* generator = static_cast<CGenerator*>(m.Object(0));
    generator->intervalLaw = DLaw{lkDeterministic, 1.0f, 0.0f};
    queue_ = m.AddQueue("Накопитель1");
    channel_ = m.AddChannel("Канал1");
    for (DLaw& law : channel_->serviceLaws) {
        law = DLaw{lkDeterministic, 2.5f, 0.0f};
    }
    dispose_ = m.AddDispose("Сток1");
    m.AddLink(generator->index, queue_->index);
    m.AddLink(queue_->index, channel_->index);
    m.AddLink(channel_->index, dispose_->index);
    int x = 20;
    for (CQSObject* object :
         {static_cast<CQSObject*>(generator), static_cast<CQSObject*>(queue_),
          static_cast<CQSObject*>(channel_), static_cast<CQSObject*>(dispose_)}) {
        object->x = x;
        object->y = 20;
        x += 120;
    }
    m.stopByTime = 1;
    m.timeLimit = 20.0f;
}

void RunWatchTest::During(std::function<bool()> act) {
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    connect(timer_, &QTimer::timeout, timer_, [this, act] {
        if (act()) {
            timer_->stop();
        }
    });
    timer_->start();
}

QColor RunWatchTest::PixelAt(int x, int y) const {
    const auto* image = main_->findChild<SchemeImage*>(QStringLiteral("Image1"));
    const QImage& picture = image->Picture();
    const qreal ratio = picture.devicePixelRatio();
    return picture.pixelColor(qRound(x * ratio), qRound(y * ratio));
}

// "Шаг" from the start: one event at a time, the scheme shows the queue's length, the busy
// device and the object that acted; nothing else of the program takes input meanwhile.
void RunWatchTest::AStepShowsEachEventOnTheScheme() {
    BuildLine();
    struct Expected {
        float now;
        uint32_t waiting, busy, left;
        bool channelActed;
    };
    // The channel's end at 5 was listed before the arrival at 5, so it comes first.
    const Expected expected[] = {
        {0.0f, 0, 1, 0, false}, {1.0f, 1, 1, 0, false}, {2.0f, 2, 1, 0, false},
        {2.5f, 1, 1, 1, true},  {3.0f, 2, 1, 1, false}, {4.0f, 3, 1, 1, false},
        {5.0f, 2, 1, 2, true},  {5.0f, 3, 1, 2, false},
    };
    const CQSView& view = main_->View();
    size_t step = 0;
    bool lockedOut = true;
    QString failure;
    During([&] {
        if (!bar_->Paused()) {
            return false;
        }
        const Expected& e = expected[step];
        const RunSnapshot& s = bar_->Shown();
        const uint8_t acted = e.channelActed ? channel_->index : 0;
        const auto check = [&](bool ok, const char* what) {
            if (!ok && failure.isEmpty()) {
                failure = QStringLiteral("step %1: %2").arg(step + 1).arg(QLatin1String(what));
            }
        };
        check(s.events == step + 1, "events");
        check(s.now == e.now, "model time");
        check(s.objects[queue_->index].count == e.waiting, "queue length");
        check(s.objects[channel_->index].count == e.busy && s.DeviceBusy(channel_->index, 0),
              "busy device");
        check(s.objects[dispose_->index].count == e.left, "served");
        check(bar_->Acted() == acted, "acted");
        // The scheme draws this snapshot: the device's cell filled, the queue's bar as long as
        // it is, a bar over the object that acted.
        check(view.RunState == &s && view.RunActed == acted, "view");
        const CQSObject* other = M().Object(e.channelActed ? 0 : channel_->index);
        check(PixelAt(M().Object(acted)->x + 24, M().Object(acted)->y - 4) == kActed &&
                  PixelAt(other->x + 24, other->y - 4) == kWhite,
              "acting object");
        check(PixelAt(channel_->x + 24, channel_->y + 48 + 6) == kBusyDevice, "device cell");
        check(PixelAt(queue_->x + 2, queue_->y + 48 + 5) == (e.waiting > 0 ? kQueueBar : kWhite),
              "queue bar");
        check(bar_->StatusLabel->text().startsWith(QStringLiteral("Модельное время: ") +
                                                   Number(e.now)) &&
                  bar_->StatusLabel->text().endsWith(
                      QStringLiteral("Шаг: событие %1, ").arg(step + 1) +
                      QString::fromStdString(M().Object(acted)->name)),
              "status line");
        check(bar_->StepButton->isEnabled() && bar_->ContinueButton->isEnabled() &&
                  !bar_->PauseButton->isEnabled() && !bar_->StartButton->isEnabled(),
              "buttons");
        // Editing stays locked while the run is shown.
        Click(main_->findChild<QToolButton*>(QStringLiteral("GenToolButton")));
        lockedOut = lockedOut && main_->Mode() == tmPointer;
        if (++step < std::size(expected)) {
            Click(bar_->StepButton);
            return false;
        }
        bar_->SpeedSlider->setValue(TRunWatchBar::kSpeedSteps - 1);
        Click(bar_->ContinueButton);
        return true;
    });
    Click(bar_->StepButton);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(step, std::size(expected));
    QVERIFY(lockedOut);

    // The run went on to its end; its results are the experiment's, its last state stays shown.
    QVERIFY(!bar_->Running());
    QCOMPARE(M().LastRunEnd(), rnCriterion);
    QCOMPARE(M().resultsPresent, uint8_t(0));
    QVERIFY(!main_->ExperimentCopyShared());
    CQueuingSystem* copy = main_->ExperimentCopy();
    QVERIFY(copy != nullptr);
    QCOMPARE(copy->IntIndicator(icArrivals, dispose_->index, 255),
             bar_->Shown().objects[dispose_->index].count);
    // The run by time ends with the first event past its limit.
    QCOMPARE(bar_->Shown().now, 21.0f);
    QCOMPARE(bar_->Shown().events, M().EventsDone());
    QVERIFY(bar_->StatusLabel->text().endsWith(QStringLiteral("Прогон завершен")));
    QVERIFY(bar_->StatusLabel->isVisible());
    QCOMPARE(view.RunState, &bar_->Shown());
    QVERIFY(bar_->StartButton->isEnabled() && !bar_->AbortButton->isEnabled());

    // Until the next edit.
    prompts_.ExpectMessage(mbYes);
    main_->ConfirmDeleteObject(dispose_->index);
    QVERIFY(view.RunState == nullptr);
    QVERIFY(!bar_->StatusLabel->isVisible());
}

void RunWatchTest::ABreakpointStopsWhereAsked_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("events");
    QTest::addColumn<float>("now");
    QTest::addColumn<int>("stops");
    // The queue grows by one each unit of time and loses one each 2.5: 0 1 2 1 2 3 2 3 4 5 4 ...
    // It reaches 3 a second time at the eighth event, after it fell to 2; never 4 again.
    QTest::newRow("length 3") << 1 << QStringLiteral("3") << 6 << 4.0f << 2;
    QTest::newRow("length 4") << 1 << QStringLiteral("4") << 9 << 6.0f << 1;
    // Every event up to the time asked done, none after it.
    QTest::newRow("time 4.5") << 2 << QStringLiteral("4.5") << 6 << 4.0f << 1;
    QTest::newRow("time 5") << 2 << QStringLiteral("5") << 8 << 5.0f << 1;
}

void RunWatchTest::ABreakpointStopsWhereAsked() {
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(int, events);
    QFETCH(float, now);
    QFETCH(int, stops);
    BuildLine();
    bar_->SpeedSlider->setValue(TRunWatchBar::kSpeedSteps - 1);
    bar_->BreakKindBox->setCurrentIndex(kind);
    // The bar lays out its fields as it is shown next.
    QCoreApplication::processEvents();
    if (kind == 1) {
        QVERIFY(bar_->BreakQueueBox->isVisible() && !bar_->BreakTimeEdit->isVisible());
        QCOMPARE(bar_->BreakQueueBox->currentText(), QStringLiteral("Накопитель1"));
        bar_->BreakLengthBox->setValue(value.toInt());
    } else {
        QVERIFY(!bar_->BreakQueueBox->isVisible() && bar_->BreakTimeEdit->isVisible());
        bar_->BreakTimeEdit->setText(value);
    }
    int stopped = 0;
    RunSnapshot atStop;
    QString status;
    During([&] {
        if (!bar_->Paused()) {
            return false;
        }
        if (++stopped == 1) {
            atStop = bar_->Shown();
            status = bar_->StatusLabel->text();
        }
        // The condition stops the run when reached, not again while it holds.
        Click(bar_->ContinueButton);
        return false;
    });
    Click(bar_->StartButton);
    QCOMPARE(stopped, stops);
    QCOMPARE(atStop.events, uint64_t(events));
    QCOMPARE(atStop.now, now);
    if (kind == 1) {
        QCOMPARE(atStop.objects[queue_->index].count, uint32_t(value.toInt()));
        QVERIFY(status.endsWith(
            QStringLiteral("Остановка: длина очереди \"Накопитель1\" достигла %1").arg(value)));
    } else {
        QVERIFY(atStop.nextTime > value.toFloat());
        QVERIFY(status.endsWith(QStringLiteral("Остановка: модельное время %1").arg(value)));
    }
    QCOMPARE(M().LastRunEnd(), rnCriterion);
    QCOMPARE(bar_->Shown().now, 21.0f);
}

// "Прервать" in the middle of a paced run: the statistics up to that moment are the
// experiment's, the scheme keeps the state it stopped in, the status line says where.
void RunWatchTest::AbortKeepsWhatWasGathered() {
    BuildLine();
    M().timeLimit = 1e6f;
    bar_->SpeedSlider->setValue(TRunWatchBar::kSpeedSteps - 2);
    QVERIFY(bar_->Speed() > 0.0);
    bool paced = false;
    During([&] {
        // Once the status line has been written.
        if (!bar_->Running() || bar_->Shown().events < 30 ||
            !bar_->StatusLabel->text().contains(QStringLiteral("Событий в секунду: "))) {
            return false;
        }
        paced = bar_->PauseButton->isEnabled() && bar_->AbortButton->isEnabled() &&
                !bar_->StartButton->isEnabled() && !bar_->ContinueButton->isEnabled();
        Click(bar_->AbortButton);
        return true;
    });
    Click(bar_->StartButton);
    QVERIFY(paced);
    QCOMPARE(M().LastRunEnd(), rnInterrupted);
    const RunSnapshot& last = bar_->Shown();
    QVERIFY(last.events >= 30 && last.now < M().timeLimit);
    const CQueuingSystem* copy = main_->ExperimentCopy();
    QVERIFY(copy != nullptr);
    QCOMPARE(copy->IntIndicator(icArrivals, dispose_->index, 255),
             last.objects[dispose_->index].count);
    QCOMPARE(copy->IntIndicator(icArrivals, 0, 255), last.objects[0].count);
    QVERIFY(bar_->StatusLabel->text().contains(QStringLiteral("Прогон прерван")));
    QCOMPARE(main_->View().RunState, &last);
    QVERIFY(prompts_.Calls().empty());
}

void RunWatchTest::WatchedAndUnwatchedResultsAreEqual_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("way");
    for (const char* file : {"tandem", "failures_reserve", "mm3_limited_queue", "priorities"}) {
        QTest::addRow("%s as fast as possible", file) << QString::fromLatin1(file) << 0;
        QTest::addRow("%s paced, paused, stepped", file) << QString::fromLatin1(file) << 1;
        QTest::addRow("%s with stops", file) << QString::fromLatin1(file) << 2;
    }
}

// However a run is watched, its results are those of the same run unwatched, to the bit.
void RunWatchTest::WatchedAndUnwatchedResultsAreEqual() {
    QFETCH(QString, file);
    QFETCH(int, way);
    const std::string path = EXAMPLES_DIR "/" + file.toStdString() + ".qsf";

    std::unique_ptr<CQueuingSystem> plain;
    std::unique_ptr<CQueuingSystem> ignored;
    QCOMPARE(LoadModelFile(path, plain, ignored), LoadResult::Ok);
    ResetRandomSource();
    QCOMPARE(plain->Run(), uint8_t(0));
    QCOMPARE(plain->LastRunEnd(), rnCriterion);
    CQueuingSystem expected;
    expected.Copy(*plain, true);

    QVERIFY(main_->OpenFile(QString::fromStdString(path)));
    bar_->BreakKindBox->setCurrentIndex(0);
    if (way == 1) {
        // Fast enough to move, slow enough for the pause to come early.
        bar_->SpeedSlider->setValue(TRunWatchBar::kSpeedSteps - 3);
    } else {
        bar_->SpeedSlider->setValue(TRunWatchBar::kSpeedSteps - 1);
    }
    if (way == 2) {
        bar_->BreakKindBox->setCurrentIndex(1);
        bar_->BreakLengthBox->setValue(3);
    }
    int steps = 0;
    int stops = 0;
    During([&] {
        if (!bar_->Running()) {
            return false;
        }
        if (way == 1) {
            if (!bar_->Paused()) {
                if (bar_->Shown().events > 40) {
                    Click(bar_->PauseButton);
                }
                return false;
            }
            if (++steps <= 3) {
                Click(bar_->StepButton);
                return false;
            }
            bar_->SpeedSlider->setValue(TRunWatchBar::kSpeedSteps - 1);
            Click(bar_->ContinueButton);
            return true;
        }
        if (way == 2 && bar_->Paused()) {
            // The queue reached 3 again after it fell below: the stop comes again; the third
            // time the condition becomes a model time that has passed.
            if (++stops == 3) {
                bar_->BreakKindBox->setCurrentIndex(2);
                bar_->BreakTimeEdit->setText(QStringLiteral("1"));
            }
            Click(bar_->ContinueButton);
        }
        return false;
    });
    ResetRandomSource();
    Click(bar_->StartButton);
    QCOMPARE(M().LastRunEnd(), rnCriterion);
    if (way == 1) {
        QCOMPARE(steps, 4);
    }
    if (way == 2) {
        QCOMPARE(stops, 3);
    }
    const CQueuingSystem* watched = main_->ExperimentCopy();
    QVERIFY(watched != nullptr);
    QCOMPARE(QString::fromStdString(IndicatorReport(watched)),
             QString::fromStdString(IndicatorReport(&expected)));
    QVERIFY(WriteModelBytes(const_cast<CQueuingSystem&>(*watched), nullptr) ==
            WriteModelBytes(expected, nullptr));
}

QTEST_MAIN(RunWatchTest)
#include "run_watch_test.moc"
