/*
 * Runs the current model under the control of a toolbar. Run makes the bar the model's observer
 * and calls model.Run(), which returns when the run is over. During it the model calls
 * RunProgress, which takes a snapshot, decides on pausing, pacing and drawing, and returns true to
 * stop the run. Its waits use a nested event loop, so button clicks arrive inside that call; their
 * handlers change mode_ or abort_ and call Wake, and RunProgress acts on the change. RunEnding
 * takes the last snapshot, after which Run gives the session a copy with the results.
 */
#include "gui/editor/run_watch.h"

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"
#include "gui/common/input_block.h"
#include "gui/common/model_session.h"
#include "gui/common/prompts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

// Model time per second at the slider's paced positions; the last position is as fast as
// possible.
constexpr double kSpeeds[TRunWatchBar::kSpeedSteps - 1] = {0.1, 0.2, 0.5, 1,   2,    5,    10,   20,
                                                           50,  100, 200, 500, 1000, 5000, 10000};
// An index into kSpeeds: position 6 is 10 units of model time per second.
constexpr int kDefaultSpeed = 6;
// Paced, the scheme is drawn at most this often (ms), and waits shorter than this are made
// without drawing first.
constexpr qint64 kPacedFrame = 40;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString Number(double x) {
    return Text(FormatValue(float(x)));
}

QToolButton* Button(QToolBar* bar, const char* name, const QString& text,
                    QStyle::StandardPixmap icon, const QString& hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAccessibleName(text);
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

} // namespace

TRunWatchBar::TRunWatchBar(Prompts& prompts, ModelSession& session, QWidget* parent)
    : QToolBar(QStringLiteral("Показ прогона"), parent), prompts_(prompts), session_(session) {
    setObjectName(QStringLiteral("RunWatchBar"));
    setAccessibleName(QStringLiteral("Показ прогона"));
    setMovable(false);
    setIconSize(QSize(16, 16));

    StartButton = Button(this, "WatchStartButton", QStringLiteral("Пуск"), QStyle::SP_MediaPlay,
                         QStringLiteral("Выполнить прогон модели на схеме"));
    PauseButton = Button(this, "WatchPauseButton", QStringLiteral("Пауза"), QStyle::SP_MediaPause,
                         QStringLiteral("Приостановить прогон"));
    StepButton = Button(this, "WatchStepButton", QStringLiteral("Шаг"), QStyle::SP_MediaSkipForward,
                        QStringLiteral("Выполнить одно событие и показать, что изменилось"));
    ContinueButton =
        Button(this, "WatchContinueButton", QStringLiteral("Продолжить"), QStyle::SP_MediaPlay,
               QStringLiteral("Продолжить прогон с выбранной скоростью"));
    AbortButton = Button(this, "WatchAbortButton", QStringLiteral("Прервать"), QStyle::SP_MediaStop,
                         QStringLiteral("Остановить прогон; показатели будут получены на момент "
                                        "остановки"));
    addSeparator();

    addWidget(new QLabel(QStringLiteral(" Скорость: "), this));
    SpeedSlider = new QSlider(Qt::Horizontal, this);
    SpeedSlider->setObjectName(QStringLiteral("WatchSpeedSlider"));
    SpeedSlider->setAccessibleName(QStringLiteral("Скорость показа"));
    SpeedSlider->setRange(0, kSpeedSteps - 1);
    SpeedSlider->setPageStep(1);
    // Set before the connections are made: SpeedChanged writes to SpeedLabel, which doesn't exist
    // yet.
    SpeedSlider->setValue(kDefaultSpeed);
    SpeedSlider->setFixedWidth(120);
    SpeedSlider->setToolTip(
        QStringLiteral("Модельное время за секунду показа; справа: как можно быстрее"));
    addWidget(SpeedSlider);
    SpeedLabel = new QLabel(this);
    SpeedLabel->setObjectName(QStringLiteral("WatchSpeedLabel"));
    SpeedLabel->setMinimumWidth(100);
    addWidget(SpeedLabel);
    addSeparator();

    addWidget(new QLabel(QStringLiteral(" Остановка: "), this));
    BreakKindBox = new QComboBox(this);
    BreakKindBox->setObjectName(QStringLiteral("WatchBreakKindBox"));
    BreakKindBox->setAccessibleName(QStringLiteral("Условие остановки"));
    // The order has to match bkNone, bkQueueLength and bkModelTime, as the current index is
    // compared with them.
    BreakKindBox->addItems({QStringLiteral("нет"), QStringLiteral("при длине очереди"),
                            QStringLiteral("в момент времени")});
    BreakKindBox->setToolTip(QStringLiteral(
        "Приостановить прогон, когда длина накопителя достигнет заданной или модельное время "
        "дойдет до заданного"));
    addWidget(BreakKindBox);
    BreakQueueBox = new QComboBox(this);
    BreakQueueBox->setObjectName(QStringLiteral("WatchBreakQueueBox"));
    BreakQueueBox->setAccessibleName(QStringLiteral("Накопитель условия остановки"));
    BreakQueueBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    BreakQueueBox->setMinimumContentsLength(8);
    // The name goes to the action addWidget returns: a widget in a toolbar is shown and hidden
    // through its action, and BreakKindChanged finds it by this name.
    addWidget(BreakQueueBox)->setObjectName(QStringLiteral("WatchBreakQueueAction"));
    BreakLengthBox = new QSpinBox(this);
    BreakLengthBox->setObjectName(QStringLiteral("WatchBreakLengthBox"));
    BreakLengthBox->setAccessibleName(QStringLiteral("Длина очереди для остановки"));
    BreakLengthBox->setRange(1, 1000000000);
    BreakLengthBox->setValue(10);
    addWidget(BreakLengthBox)->setObjectName(QStringLiteral("WatchBreakLengthAction"));
    BreakTimeEdit = new QLineEdit(QStringLiteral("100"), this);
    BreakTimeEdit->setObjectName(QStringLiteral("WatchBreakTimeEdit"));
    BreakTimeEdit->setAccessibleName(QStringLiteral("Модельное время для остановки"));
    BreakTimeEdit->setFixedWidth(70);
    BreakTimeEdit->setToolTip(QStringLiteral("Модельное время, к которому прогон приостановится"));
    addWidget(BreakTimeEdit)->setObjectName(QStringLiteral("WatchBreakTimeAction"));

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("WatchStatusLabel"));
    StatusLabel->hide();

    connect(StartButton, &QToolButton::clicked, this, &TRunWatchBar::StartClick);
    connect(PauseButton, &QToolButton::clicked, this, &TRunWatchBar::PauseClick);
    connect(StepButton, &QToolButton::clicked, this, &TRunWatchBar::StepClick);
    connect(ContinueButton, &QToolButton::clicked, this, &TRunWatchBar::ContinueClick);
    connect(AbortButton, &QToolButton::clicked, this, &TRunWatchBar::AbortClick);
    connect(SpeedSlider, &QSlider::valueChanged, this, &TRunWatchBar::SpeedChanged);
    connect(BreakKindBox, &QComboBox::currentIndexChanged, this, &TRunWatchBar::BreakKindChanged);
    connect(BreakQueueBox, &QComboBox::currentIndexChanged, this, &TRunWatchBar::RestartBreak);
    connect(BreakLengthBox, &QSpinBox::valueChanged, this, &TRunWatchBar::RestartBreak);
    connect(BreakTimeEdit, &QLineEdit::textChanged, this, &TRunWatchBar::RestartBreak);
    // The starting values were set before the slots were connected, so the label, the condition's
    // fields and the buttons are brought into line here.
    SpeedChanged();
    BreakKindChanged();
    UpdateButtons();
}

TRunWatchBar::~TRunWatchBar() = default;

void TRunWatchBar::showEvent(QShowEvent* event) {
    QToolBar::showEvent(event);
    if (!running_) {
        RefillQueues();
    }
}

// 0 stands for as fast as possible, so speed_ has to be tested before anything is divided by it.
double TRunWatchBar::SpeedAt(int position) {
    return position >= 0 && position < kSpeedSteps - 1 ? kSpeeds[position] : 0.0;
}

// Stores each queue's object index as item data, which BreakReached reads. The choice is kept by
// name, or falls back to the first queue. Signals are blocked so that the rebuild doesn't reach
// RestartBreak.
void TRunWatchBar::RefillQueues() {
    const QString chosen = BreakQueueBox->currentText();
    BreakQueueBox->blockSignals(true);
    BreakQueueBox->clear();
    const CQueuingSystem& model = session_.Model();
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        if (model.Object(i)->kind == okQueue) {
            BreakQueueBox->addItem(Text(model.Object(i)->name), int(i));
        }
    }
    const int found = BreakQueueBox->findText(chosen);
    BreakQueueBox->setCurrentIndex(found >= 0 ? found : 0);
    BreakQueueBox->blockSignals(false);
}

void TRunWatchBar::SpeedChanged() {
    // The paced clock goes on from where it stands at the speed it had.
    if (running_) {
        // Has to come before speed_ changes, because PacedTime applies speed_ to the whole time
        // since the anchor. Anchored at 10, two seconds later at speed 5 the clock stands at 20
        // and goes on from there; with a new speed of 100 applied first it would jump to 210.
        pacedNow_ = std::clamp(PacedTime(), double(shown_.now), double(shown_.nextTime));
    }
    speed_ = SpeedAt(SpeedSlider->value());
    Anchor();
    const double speed = speed_;
    SpeedLabel->setText(speed > 0.0 ? Number(speed) + QStringLiteral(" ед. времени/с")
                                    : QStringLiteral("как можно быстрее"));
    SpeedSlider->setAccessibleDescription(SpeedLabel->text());
}

void TRunWatchBar::BreakKindChanged() {
    const int kind = BreakKindBox->currentIndex();
    if (kind == bkQueueLength && !running_) {
        RefillQueues();
    }
    for (QAction* a : actions()) {
        if (a->objectName() == QLatin1String("WatchBreakQueueAction") ||
            a->objectName() == QLatin1String("WatchBreakLengthAction")) {
            a->setVisible(kind == bkQueueLength);
        } else if (a->objectName() == QLatin1String("WatchBreakTimeAction")) {
            a->setVisible(kind == bkModelTime);
        }
    }
    RestartBreak();
}

// Presets what BreakReached remembers of its last look. No wanted length lies above UINT32_MAX, so
// the next look just records the length. For the time condition the next event's time is kept, so
// a limit already passed doesn't stop the run, while one further ahead still can.
void TRunWatchBar::RestartBreak() {
    // A condition set or changed during a run is met when reached from here on, not at once
    // because it holds already.
    lastBreakLength_ = UINT32_MAX;
    lastNextTime_ = running_ ? shown_.nextTime : std::numeric_limits<float>::infinity();
}

// Run copies this list when it starts, so a widget added during a run counts from the next one.
void TRunWatchBar::AllowDuringRun(QWidget* widget) {
    alsoAllowed_.push_back(widget);
}

void TRunWatchBar::UpdateButtons() {
    StartButton->setEnabled(!running_);
    // With no run under way Step begins one; within a run it works from a pause only.
    StepButton->setEnabled(!running_ || mode_ == Mode::Paused);
    PauseButton->setEnabled(running_ && mode_ == Mode::Running);
    ContinueButton->setEnabled(running_ && mode_ == Mode::Paused);
    AbortButton->setEnabled(running_);
}

// Returns only when the run is over; clicks on the other buttons are handled meanwhile, inside
// this call.
void TRunWatchBar::StartClick() {
    Run(false);
}

void TRunWatchBar::StepClick() {
    if (!running_) {
        Run(true);
        return;
    }
    if (mode_ == Mode::Paused) {
        mode_ = Mode::Stepping;
        Wake();
    }
}

void TRunWatchBar::PauseClick() {
    if (running_ && mode_ == Mode::Running) {
        // Wake ends a paced wait at once. At full speed the click comes in through processEvents,
        // and RunProgress checks the mode right after it.
        mode_ = Mode::Paused;
        Wake();
    }
}

void TRunWatchBar::ContinueClick() {
    if (running_ && mode_ == Mode::Paused) {
        mode_ = Mode::Running;
        breakText_.clear();
        Wake();
    }
}

void TRunWatchBar::AbortClick() {
    if (running_) {
        abort_ = true;
        Wake();
    }
}

void TRunWatchBar::Wake() {
    if (waitLoop_ != nullptr) {
        waitLoop_->quit();
    }
}

// Handles events until Wake is called or ms have passed; a negative ms waits for Wake alone. The
// outer loop is put back at the end, so waitLoop_ isn't left pointing at the local one.
void TRunWatchBar::Wait(int ms) {
    QEventLoop loop;
    QEventLoop* const outer = waitLoop_;
    waitLoop_ = &loop;
    if (ms >= 0) {
        // The loop is the timer's context object, so a shot still pending when Wake ends the wait
        // early is dropped with it.
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    }
    loop.exec();
    waitLoop_ = outer;
}

// Starts a new stretch of the paced clock at pacedNow_, which therefore has to be up to date
// first.
void TRunWatchBar::Anchor() {
    anchorWall_ = clock_.isValid() ? clock_.elapsed() : 0;
    anchorModel_ = pacedNow_;
}

// Anchored at 10 with speed 5, the clock stands at 10 + 5 * 0.4 = 12 after 400 ms. It can run past
// the next event, so callers cap it where that matters.
double TRunWatchBar::PacedTime() const {
    if (!clock_.isValid()) {
        return pacedNow_;
    }
    return anchorModel_ + speed_ * double(clock_.elapsed() - anchorWall_) / 1000.0;
}

void TRunWatchBar::Run(bool stepping) {
    if (running_) {
        return;
    }
    CQueuingSystem& model = session_.Model();
    const std::string refusal = NoArrivalsMessage(model);
    if (!refusal.empty()) {
        prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"),
                         Text(refusal), mbOk);
        return;
    }
    RefillQueues();
    model_ = &model;
    running_ = true;
    abort_ = false;
    // A first step stops after the first event; the look before it only shows the start.
    mode_ = stepping ? Mode::Stepping : Mode::Running;
    breakText_.clear();
    shown_ = RunSnapshot{};
    acted_ = lastNext_ = kNone;
    lastEvents_ = 0;
    // Unlike after RestartBreak, a fresh run counts as coming from below either condition: a time
    // limit that lies before the first event stops it at the first look.
    lastBreakLength_ = 0;
    lastNextTime_ = -std::numeric_limits<float>::infinity();
    clock_.start();
    pacedNow_ = 0.0;
    Anchor();
    lastDraw_ = lastPump_ = rateWall_ = 0;
    rateEvents_ = 0;
    eventRate_ = 0.0;
    StatusLabel->show();
    UpdateButtons();
    emit RunStarted();

    bool outOfMemory = false;
    {
        std::vector<QWidget*> allowed = alsoAllowed_;
        // The bar itself has to stay usable, or the run could not be paused or aborted from it.
        allowed.push_back(this);
        InputBlock block(allowed);
        CRunObserver* previous = model.runObserver;
        model.runObserver = this;
        model.factorRun = 0;
        try {
            model.Run();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        model.runObserver = previous;
        // RunProgress may have left the interval at 1.
        model.SetCheckInterval(kCheckInterval);
        running_ = false;
        mode_ = Mode::Running;
    }
    model_ = nullptr;
    UpdateButtons();
    if (outOfMemory) {
        prompts_.Message(
            this, MessageIcon::Warning, QStringLiteral("Предупреждение"),
            QStringLiteral("Не хватило памяти для прогона модели.\nПрогон не выполнен."), mbOk);
        // The session's experiment copy is left as it was, but listeners still get the RunEnded
        // that matches RunStarted.
        emit RunEnded();
        return;
    }
    // The results are the experiment's, as after a run in the experiment window once it is
    // closed: a separate copy, the current model without them.
    auto copy = std::make_unique<CQueuingSystem>();
    // The copy, the end message and the reason are taken before resultsPresent is cleared on the
    // model.
    copy->Copy(model, true);
    const std::string line = RunEndMessage(model);
    const RunEnd end = model.LastRunEnd();
    session_.SetExperimentCopy(std::move(copy));
    model.resultsPresent = 0;
    breakText_ = line.empty() ? QStringLiteral("Прогон завершен")
                              : Text(line).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // running_ is false by now, so the status shows breakText_ and no event rate, with the figures
    // RunEnding took.
    Show();
    emit RunEnded();
    if (end != rnCriterion && end != rnInterrupted) {
        prompts_.Message(this, MessageIcon::Warning, QStringLiteral("Предупреждение"), Text(line),
                         mbOk);
    }
}

void TRunWatchBar::Show(bool status) {
    // Taken before the drawing, so the time drawing takes counts towards the gap to the next one.
    lastDraw_ = clock_.elapsed();
    emit SnapshotShown();
    if (status) {
        UpdateStatus();
    }
}

void TRunWatchBar::UpdateStatus() {
    const qint64 now = clock_.elapsed();
    // The rate covers stretches of at least 500 ms: 600 events in 500 ms give 1200 per second. The
    // first stretch of a run, with both marks at 0, sets the marks and gives no figure.
    if (running_ && mode_ == Mode::Running && now - rateWall_ >= 500) {
        if (rateWall_ > 0 || rateEvents_ > 0) {
            eventRate_ = double(shown_.events - rateEvents_) * 1000.0 / double(now - rateWall_);
        }
        rateWall_ = now;
        rateEvents_ = shown_.events;
    }
    QString state;
    if (!breakText_.isEmpty()) {
        state = breakText_;
    } else if (running_) {
        state = mode_ == Mode::Running ? QStringLiteral("Выполняется") : QStringLiteral("Пауза");
    }
    QString text = QStringLiteral("Модельное время: %1    Событий: %2    Заявок в системе: %3")
                       .arg(Number(shown_.now))
                       .arg(shown_.events)
                       .arg(shown_.inSystem);
    if (running_ && mode_ == Mode::Running) {
        text += QStringLiteral("    Событий в секунду: %1").arg(qRound64(eventRate_));
    }
    if (!state.isEmpty()) {
        text += QStringLiteral("    ") + state;
    }
    StatusLabel->setText(text);
}

// Answers true only at the look where the condition becomes met, by comparing it with what the
// previous look stored.
bool TRunWatchBar::BreakReached(QString& reason) {
    switch (BreakKindBox->currentIndex()) {
    case bkQueueLength: {
        const int object = BreakQueueBox->currentData().toInt();
        // An empty box gives 0 from toInt, which could be a real object's index, so the count is
        // tested too.
        if (BreakQueueBox->count() == 0 || object < 0 || size_t(object) >= shown_.objects.size()) {
            return false;
        }
        const uint32_t length = shown_.objects[size_t(object)].count;
        const auto wanted = uint32_t(BreakLengthBox->value());
        // With 10 wanted, a length of 8 and then 11 stops the run; 12 after that doesn't, until a
        // look has found it below 10 again.
        const bool reached = length >= wanted && lastBreakLength_ < wanted;
        lastBreakLength_ = length;
        if (reached) {
            reason = QStringLiteral("Остановка: длина очереди \"%1\" достигла %2")
                         .arg(BreakQueueBox->currentText())
                         .arg(length);
        }
        return reached;
    }
    // With a limit of 100 and next event times of 98, 100 and 103, the stop comes when 103 is
    // next, so an event at exactly 100 is still done.
    case bkModelTime: {
        float limit = 0.0f;
        // Text that can't be read as a number, as may happen while it is typed, sets no limit.
        if (!ParseTypedNumber(BreakTimeEdit->text().toStdString(), limit)) {
            return false;
        }
        // The state at the time asked: every event up to it done, none after it.
        const bool reached = shown_.nextTime > limit && !(lastNextTime_ > limit);
        lastNextTime_ = shown_.nextTime;
        if (reached) {
            reason = QStringLiteral("Остановка: модельное время %1").arg(Number(limit));
        }
        return reached;
    }
    default:
        return false;
    }
}

// Holds the run inside this call while it is paused or waiting for the next event's time; false
// lets it go on, true ends it. Each pass of the loop looks at mode_ again, since clicks handled
// during a wait may have changed it.
bool TRunWatchBar::RunProgress(const CQueuingSystem& model) {
    TakeRunSnapshot(model, shown_);
    // The object that was next at the last look is the one that acted, provided exactly one event
    // has passed since; after a longer stretch it is unknown.
    acted_ = shown_.events == lastEvents_ + 1 ? lastNext_ : kNone;
    lastEvents_ = shown_.events;
    lastNext_ = shown_.next;
    if (abort_) {
        return true;
    }
    pacedNow_ = std::max(pacedNow_, double(shown_.now));
    if (mode_ == Mode::Stepping && shown_.events > 0) {
        mode_ = Mode::Paused;
        breakText_ = QStringLiteral("Шаг: событие %1").arg(shown_.events);
        if (acted_ < model.objectCount) {
            breakText_ += QStringLiteral(", ") + Text(model.objects[acted_]->name);
        }
    }
    QString reached;
    // BreakReached stands first so that its memory is updated at a step too; in the other order a
    // stale length could cause a stop later.
    if (BreakReached(reached) && mode_ == Mode::Running) {
        mode_ = Mode::Paused;
        breakText_ = reached;
    }
    for (;;) {
        if (abort_) {
            return true;
        }
        if (mode_ == Mode::Paused) {
            UpdateButtons();
            Show();
            while (mode_ == Mode::Paused && !abort_) {
                Wait(-1);
            }
            UpdateButtons();
            // A step or a new start goes on from the model time shown.
            pacedNow_ = std::max(double(shown_.now), std::min(pacedNow_, double(shown_.nextTime)));
            // Anchoring anew and resetting the rate marks keeps the time spent paused out of both
            // the paced clock and the events per second.
            Anchor();
            rateWall_ = clock_.elapsed();
            rateEvents_ = shown_.events;
            if (abort_) {
                return true;
            }
            if (mode_ == Mode::Running) {
                breakText_.clear();
            }
        }
        const bool paced = speed_ > 0.0;
        // Stepping, pacing and stop conditions need a look after each event, so any of them sets
        // the interval to 1.
        const bool everyEvent =
            mode_ == Mode::Stepping || paced || BreakKindBox->currentIndex() != bkNone;
        model_->SetCheckInterval(everyEvent ? 1 : kCheckInterval);
        if (mode_ == Mode::Stepping) {
            return false;
        }
        if (!paced) {
            const qint64 now = clock_.elapsed();
            if (double(now - lastDraw_) >= drawSeconds * 1000.0) {
                Show();
            }
            // Events have their own interval, apart from drawing. A click handled here may pause
            // the run, and the loop then goes back to the paused branch.
            if (double(now - lastPump_) >= pumpSeconds * 1000.0) {
                lastPump_ = now;
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            if (mode_ == Mode::Running || abort_) {
                return abort_;
            }
            continue;
        }
        // Paced: the next event comes when the paced clock reaches its time. A clock that ran
        // ahead of a run which could not keep up by more than half a second waits for it.
        const double next = shown_.nextTime;
        // At speed 10 this means more than 5 units of model time late. Without the reset the run
        // would rush through later events until it caught up.
        if (PacedTime() - next > speed_ * 0.5) {
            pacedNow_ = next;
            Anchor();
        }
        // With the next event at 12, the clock at 10 and speed 5 this is 400 ms; it is zero or
        // negative when the event is already due.
        double wait = (next - PacedTime()) / speed_ * 1000.0;
        // Draws when 40 ms have passed since the last drawing or at least 10 ms are free before
        // the next event, so quick bursts of events aren't each drawn.
        if (clock_.elapsed() - lastDraw_ >= kPacedFrame || wait >= double(kPacedFrame) / 4.0) {
            Show();
        }
        while (wait > 0.0 && mode_ == Mode::Running && !abort_ && speed_ > 0.0) {
            // Slices of at most 41 ms keep the status moving. The added 1 makes up for the cut to
            // int: a rest of 0.3 ms waits 1 ms instead of spinning on 0.
            Wait(int(std::min(wait, double(kPacedFrame))) + 1);
            // Kept current so that a pause goes on from here, and capped so that the clock doesn't
            // pass an event not yet done.
            pacedNow_ = std::min(PacedTime(), next);
            // The slider may have moved to full speed during the wait, which makes speed_ 0.
            wait = speed_ > 0.0 ? (next - PacedTime()) / speed_ * 1000.0 : 0.0;
            UpdateStatus();
        }
        // Events already due involve no wait, so without this the window would stop answering when
        // the run can't keep up.
        if (double(clock_.elapsed() - lastPump_) >= pumpSeconds * 1000.0) {
            lastPump_ = clock_.elapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        // After a pause during the wait the loop starts over, and the rest of the wait is worked
        // out again once the run continues.
        if (mode_ == Mode::Running || abort_) {
            return abort_;
        }
    }
}

// Only records the final state; Run shows it after the results have been copied.
void TRunWatchBar::RunEnding(const CQueuingSystem& model) {
    TakeRunSnapshot(model, shown_);
    acted_ = shown_.events == lastEvents_ + 1 ? lastNext_ : kNone;
    lastEvents_ = shown_.events;
}
