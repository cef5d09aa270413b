/*
 * Shows the progress of a run in a modal window and lets the user stop it. Execute runs the model
 * on the calling thread with the form as its observer, and RunProgress, called from inside the
 * run, repaints the window and handles events. ExecuteStudy puts the work on a worker thread
 * instead: the callbacks of the plan write into a StudyState, and a timer on this thread reads it
 * to update the labels and the chart. Either way a stop is only a request, which the run picks up
 * at its next check, and the window hides once the work has ended.
 */
#include "gui/experiment/run_progress_form.h"

#include "analysis/application_data.h"
#include "analysis/replication_stats.h"
#include "engine/double_time_run.h"
#include "engine/queuing_system.h"
#include "gui/common/input_block.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QEventLoop>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QValueAxis>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Minutes and two-digit seconds, with the fraction of a second dropped: 65400 ms gives 1:05.
// Minutes are not carried into hours, so 3725000 ms gives 62:05.
QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString Elapsed(qint64 ms) {
    return QStringLiteral("Прошло: ") + Clock(ms);
}

// The window's sizes: a single run's, and with the chart of replications.
constexpr int kWidth = 400;
constexpr int kHeight = 170;
constexpr int kStudyHeight = 392;

// How far a run is towards its criterion, 0 to 1.
double RunShare(const CQueuingSystem& model) {
    const uint64_t entered = std::min<uint64_t>(model.entered, model.arrivalLimit);
    const double share = model.stopByTime ? double(model.now) / double(model.timeLimit)
                                          : double(entered) / double(model.arrivalLimit);
    // A limit of zero makes the quotient infinite or not a number; clamp cannot handle the latter,
    // so both count as no progress.
    return std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
}

} // namespace

TRunProgressForm::TRunProgressForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RunProgressForm"));
    setWindowTitle(QStringLiteral("Выполнение эксперимента"));
    setWindowModality(Qt::ApplicationModal);
    // CustomizeWindowHint with only the title asks for a window without a close button, which
    // leaves the stop button and Esc as the plain ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kWidth, kHeight);
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);

    WhatLabel = new QLabel(this);
    WhatLabel->setObjectName(QStringLiteral("WhatLabel"));
    WhatLabel->setGeometry(16, 12, 368, 16);
    QFont bold = small;
    bold.setBold(true);
    WhatLabel->setFont(bold);
    CriterionLabel = new QLabel(this);
    CriterionLabel->setObjectName(QStringLiteral("CriterionLabel"));
    CriterionLabel->setGeometry(16, 32, 368, 16);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(QStringLiteral("Ход прогона"));
    ProgressBar->setGeometry(16, 56, 368, 20);
    // The bar counts in thousandths, so a share of 0.5 is set as 500.
    ProgressBar->setRange(0, 1000);
    ProgressBar->setTextVisible(false);
    ValueLabel = new QLabel(this);
    ValueLabel->setObjectName(QStringLiteral("ValueLabel"));
    ValueLabel->setGeometry(16, 80, 368, 16);
    LevelLabel = new QLabel(this);
    LevelLabel->setObjectName(QStringLiteral("LevelLabel"));
    LevelLabel->setGeometry(16, 100, 200, 16);
    TimeLabel = new QLabel(this);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    TimeLabel->setGeometry(224, 100, 160, 16);
    TimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AbortButton = new QPushButton(QStringLiteral("Прервать"), this);
    AbortButton->setObjectName(QStringLiteral("AbortButton"));
    AbortButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    AbortButton->setGeometry(288, 132, 97, 25);
    AbortButton->setToolTip(
        QStringLiteral("Остановить прогон; показатели будут получены на момент остановки"));
    connect(AbortButton, &QPushButton::clicked, this, &TRunProgressForm::AbortButtonClick);

    LeftLabel = new QLabel(this);
    LeftLabel->setObjectName(QStringLiteral("LeftLabel"));
    LeftLabel->setGeometry(224, 100, 160, 16);
    LeftLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ChartLabel = new QLabel(this);
    ChartLabel->setObjectName(QStringLiteral("ChartLabel"));
    ChartLabel->setGeometry(16, 124, 368, 16);
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    MeanSeries = new QLineSeries;
    MeanSeries->setName(QStringLiteral("Среднее"));
    UpperSeries = new QLineSeries;
    LowerSeries = new QLineSeries;
    auto* band = new QAreaSeries(UpperSeries, LowerSeries);
    band->setName(QStringLiteral("Доверительный интервал"));
    band->setColor(QColor(70, 130, 220, 70));
    band->setBorderColor(QColor(70, 130, 220, 140));
    // The band goes in before the mean line so that the line is drawn on top of it. The upper and
    // lower series are not added to the chart themselves; they only give the band its edges.
    chart->addSeries(band);
    MeanSeries->setColor(QColor(20, 60, 160));
    MeanSeries->setPointsVisible(true);
    chart->addSeries(MeanSeries);
    chartX_ = new QValueAxis;
    chartY_ = new QValueAxis;
    QFont axisFont = small;
    axisFont.setPointSizeF(7.0);
    for (QValueAxis* axis : {chartX_, chartY_}) {
        axis->setLabelsFont(axisFont);
        axis->setLabelFormat(QStringLiteral("%g"));
    }
    chartX_->setTitleText(QStringLiteral("законченные прогоны"));
    chartX_->setTitleFont(axisFont);
    chart->addAxis(chartX_, Qt::AlignBottom);
    chart->addAxis(chartY_, Qt::AlignLeft);
    // A series can be attached only to axes its chart already has, so this follows both addAxis
    // and addSeries.
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{band, MeanSeries}) {
        series->attachAxis(chartX_);
        series->attachAxis(chartY_);
    }
    ChartView = new QChartView(chart, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setAccessibleName(QStringLiteral("Сходимость среднего"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setGeometry(8, 142, 384, 200);
    ShowStudyParts(false);
}

TRunProgressForm::~TRunProgressForm() = default;

// Runs the model on the calling thread and blocks until it ends. The flags of the previous run are
// cleared first, and stay readable afterwards through Interrupted and OutOfMemory. When memory
// runs out the returned code is still 0, so a caller has to look at OutOfMemory to tell the two
// cases apart.
uint8_t TRunProgressForm::Execute(CQueuingSystem& model, bool doubleTime) {
    interrupted_ = false;
    outOfMemory_ = false;
    running_ = true;
    Describe(model);
    clock_.start();
    lastPump_ = 0;
    uint8_t code = 0;
    {
        InputBlock block({this});
        // The observer that was set before is put back after the run, also when memory ran out, so
        // the model does not keep pointing at this form.
        CRunObserver* previous = model.runObserver;
        model.runObserver = this;
        try {
            code = doubleTime ? RunInDoubleTime(model, 1) : model.Run();
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
        }
        model.runObserver = previous;
        // Cleared before the window hides, so that a late click no longer counts as a stop of this
        // run.
        running_ = false;
        hide();
    }
    return code;
}

bool TRunProgressForm::RunProgress(const CQueuingSystem& model) {
    const qint64 now = clock_.elapsed();
    if (interrupted_ || double(now - lastPump_) < pumpSeconds * 1000.0)
        return interrupted_;
    lastPump_ = now;
    if (!isVisible() && double(now) >= showSeconds * 1000.0) {
        if (parentWidget() != nullptr) {
            const QRect area = parentWidget()->window()->frameGeometry();
            move(area.center() - rect().center());
        }
        show();
        activateWindow();
    }
    if (isVisible())
        Update(model);
    // The click on the stop button is delivered inside this call, so interrupted_ may change here
    // and must be read after it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return interrupted_;
}

// Sets the texts that hold for the whole run and resets the changing ones, so nothing of the
// previous run shows when the window appears. ExecuteStudy calls it too and then replaces what
// differs for replications.
void TRunProgressForm::Describe(const CQueuingSystem& model) {
    if (model.factorRun) {
        const FactorPlan f = model.GetFactor();
        WhatLabel->setText(QStringLiteral("Однофакторный эксперимент: ") +
                           Text(FactorCaption(f.object, f.requestType, f.parameter, model)));
    } else {
        WhatLabel->setText(QStringLiteral("Прогон модели ") +
                           (model.name.empty() ? QString() : Text("\"" + model.name + "\"")));
    }
    CriterionLabel->setText(model.stopByTime
                                ? QStringLiteral("Критерий остановки: время моделирования ") +
                                      Text(FormatValue(model.timeLimit))
                                : QStringLiteral("Критерий остановки: число поступивших заявок ") +
                                      QString::number(model.arrivalLimit));
    LevelLabel->setVisible(model.factorRun != 0);
    LevelLabel->clear();
    ValueLabel->clear();
    TimeLabel->setText(Elapsed(0));
    ProgressBar->setValue(0);
}

void TRunProgressForm::Update(const CQueuingSystem& model) {
    // A run by arrivals ends as the one past the criterion arrives; that one is not counted here,
    // so the count never goes past the criterion it is shown against.
    const uint64_t entered = std::min<uint64_t>(model.entered, model.arrivalLimit);
    double share = model.stopByTime ? double(model.now) / double(model.timeLimit)
                                    : double(entered) / double(model.arrivalLimit);
    share = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
    ProgressBar->setValue(int(share * 1000.0));
    ValueLabel->setText(model.stopByTime
                            ? QStringLiteral("Модельное время: ") + Text(FormatValue(model.now)) +
                                  QStringLiteral(" из ") + Text(FormatValue(model.timeLimit))
                            : QStringLiteral("Поступило заявок: ") + QString::number(entered) +
                                  QStringLiteral(" из ") + QString::number(model.arrivalLimit));
    // Levels are counted from 0 in the model and from 1 on the screen.
    if (model.factorRun)
        LevelLabel->setText(QStringLiteral("Уровень %1 из %2")
                                .arg(int(model.RunLevel()) + 1)
                                .arg(int(model.GetFactor().levels)));
    TimeLabel->setText(Elapsed(clock_.elapsed()));
}

// Only leaves a request: a single run sees interrupted_ as the result of RunProgress, while
// replications are told through the stop token, which exists only during ExecuteStudy. Outside a
// run the click changes nothing, so Interrupted keeps the answer for the last one.
void TRunProgressForm::AbortButtonClick() {
    if (running_)
        interrupted_ = true;
    if (running_ && studyStop_ != nullptr)
        studyStop_->RequestStop();
}

// Switches the layout between a single run and replications. For replications the time passed
// moves up to the line of ValueLabel, because LeftLabel takes its old place; ValueLabel shrinks to
// 200 so that it ends at 216, short of the time at 224. The button follows the lower edge of the
// taller window.
void TRunProgressForm::ShowStudyParts(bool study) {
    for (QWidget* w : std::initializer_list<QWidget*>{LeftLabel, ChartLabel, ChartView}) {
        w->setVisible(study);
    }
    TimeLabel->move(224, study ? 80 : 100);
    ValueLabel->resize(study ? 200 : 368, 16);
    AbortButton->move(288, study ? kStudyHeight - 38 : 132);
    setFixedSize(kWidth, study ? kStudyHeight : kHeight);
}

void TRunProgressForm::ExecuteStudy(const CQueuingSystem& model, bool factor, ReplicationPlan& plan,
                                    const StudyChart& chart,
                                    const std::function<void(const ReplicationPlan&)>& study) {
    interrupted_ = false;
    outOfMemory_ = false;
    studyShown_ = false;
    running_ = true;
    Describe(model);
    // Describe goes by the model's own factorRun, whereas here the factor argument decides, so the
    // caption and the level line are set again.
    if (!factor) {
        WhatLabel->setText(QStringLiteral("Независимые прогоны модели ") +
                           (model.name.empty() ? QString() : Text("\"" + model.name + "\"")));
    }
    LevelLabel->setVisible(factor);
    ShowStudyParts(true);
    // The indicator's name, cut short when it is long; the whole of it in the tooltip.
    ChartLabel->setText(
        ChartLabel->fontMetrics().elidedText(chart.caption, Qt::ElideRight, ChartLabel->width()));
    ChartLabel->setToolTip(chart.caption + QStringLiteral(": среднее законченных прогонов и "
                                                          "его доверительный интервал"));
    MeanSeries->clear();
    UpperSeries->clear();
    LowerSeries->clear();
    charted_ = 0;
    // Whole replications on the axis, at most about eight ticks.
    const double last = std::max<double>(2.0, plan.count);
    // Takes the first step that leaves no more than eight intervals, or 50 when none does. For 30
    // replications, 30 / 1 and 30 / 2 are too many and 30 / 5 = 6 fits, so the ticks stand at
    // multiples of 5.
    double step = 1.0;
    for (const double next : {2.0, 5.0, 10.0, 20.0, 50.0}) {
        if (last / step <= 8.0) {
            break;
        }
        step = next;
    }
    chartX_->setRange(1, last);
    chartX_->setTickType(QValueAxis::TicksDynamic);
    chartX_->setTickAnchor(0.0);
    chartX_->setTickInterval(step);
    chartX_->setLabelFormat(QStringLiteral("%.0f"));
    chartY_->setRange(0, 1);
    LeftLabel->setText(QStringLiteral("Осталось: —"));

    // State and stop token live on this stack frame, and the callbacks hold references to them.
    // They stay valid because the worker is joined before the function returns and the plan's
    // pointers and callbacks are cleared after that.
    StudyState state(plan.count);
    state.factorLevels = factor ? model.GetFactor().levels : 0;
    StopToken stop;
    studyStop_ = &stop;
    plan.stop = &stop;
    // Called as a replication completes, off this thread. The value is picked by the chart's line,
    // or by response and level in a factor experiment; where the report has no such value it stays
    // NaN, so the replication still counts as finished although it has nothing to draw.
    plan.progress = [&state, factor, chart](const ReplicationProgress& done) {
        double value = std::numeric_limits<double>::quiet_NaN();
        if (!factor && done.values != nullptr && chart.line < done.values->size()) {
            value = (*done.values)[chart.line];
        } else if (factor && done.responses != nullptr && chart.response < done.responses->size() &&
                   chart.level < (*done.responses)[chart.response].size()) {
            value = (*done.responses)[chart.response][chart.level];
        }
        if (done.index < state.planned) {
            state.shares[done.index] = 1.0f;
        }
        // The vector is shared by the workers and the drawing, so it changes only under the lock;
        // shares, levels and finished are atomic and are read without it.
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.values.emplace_back(done.index, value);
        state.finished = state.values.size();
    };
    // Called during a replication with its model. In a factor experiment the levels already run
    // count as whole parts: at level index 2 of 5, half done, the share is (2 + 0.5) / 5 = 0.5.
    plan.running = [&state](size_t index, const CQueuingSystem& running) {
        if (index >= state.planned) {
            return;
        }
        double share = RunShare(running);
        if (running.factorRun) {
            const int levels = std::max(1, int(running.GetFactor().levels));
            const int level = int(running.RunLevel());
            share = (double(level) + share) / double(levels);
            state.levels[index] = level;
        }
        // Held below 1 because exactly 1 is the mark of a completed replication, set only by the
        // progress callback; UpdateStudy relies on it to find those still running.
        state.shares[index] = float(std::clamp(share, 0.0, 0.999));
    };

    clock_.start();
    {
        InputBlock block({this});
        QEventLoop loop;
        QTimer look;
        look.setInterval(int(pumpSeconds * 1000.0));
        // Runs on this thread from the event loop below, so it may touch the widgets, which the
        // worker must not do.
        connect(&look, &QTimer::timeout, this, [&] {
            if (!isVisible() && double(clock_.elapsed()) >= showSeconds * 1000.0) {
                if (parentWidget() != nullptr) {
                    const QRect area = parentWidget()->window()->frameGeometry();
                    move(area.center() - rect().center());
                }
                show();
                activateWindow();
                studyShown_ = true;
            }
            if (isVisible()) {
                UpdateStudy(state, plan.confidence);
            }
        });
        look.start();
        std::thread worker([&] {
            // An exception leaving a thread's function would end the program, so running out of
            // memory is caught here and passed on as a flag, which is read after the join.
            try {
                study(plan);
            } catch (const std::bad_alloc&) {
                outOfMemory_ = true;
            }
            // The quit is queued to the loop's own thread. Should the study end before exec has
            // started, the queued call waits and ends the loop then, whereas a direct quit would
            // be lost and the loop would never return.
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        // Joined before loop, state and stop go out of scope, as the worker uses all three. After
        // this line no callback can run any more.
        worker.join();
        look.stop();
        running_ = false;
        hide();
    }
    // These point into this call's locals, so the caller's plan must not keep them.
    plan.stop = nullptr;
    plan.progress = nullptr;
    plan.running = nullptr;
    studyStop_ = nullptr;
    ShowStudyParts(false);
}

// One look at the state, on this thread. The total share is the mean over the planned
// replications, so with four planned, one complete and one half done, the bar stands at 1.5 / 4 =
// 0.375.
void TRunProgressForm::UpdateStudy(StudyState& state, double confidence) {
    double done = 0.0;
    for (size_t r = 0; r < state.planned; ++r) {
        done += double(state.shares[r]);
    }
    const double share = state.planned == 0 ? 0.0 : done / double(state.planned);
    ProgressBar->setValue(int(std::clamp(share, 0.0, 1.0) * 1000.0));
    const size_t finished = state.finished;
    // Shows the replication being worked on, so 3 finished of 10 reads as 4 of 10; the cap keeps
    // it at 10 of 10 once all have finished.
    ValueLabel->setText(QStringLiteral("Прогон %1 из %2")
                            .arg(std::min(finished + 1, state.planned))
                            .arg(state.planned));
    if (state.factorLevels > 0) {
        // The level of the first replication still running.
        for (size_t r = 0; r < state.planned; ++r) {
            const int level = state.levels[r];
            // Skips replications that have completed and those that have not reported a level yet,
            // which still hold -1. If none fits, the label keeps its last text.
            if (state.shares[r] < 1.0f && level >= 0) {
                LevelLabel->setText(
                    QStringLiteral("Уровень %1 из %2").arg(level + 1).arg(int(state.factorLevels)));
                break;
            }
        }
    }
    // The time left assumes the same pace as so far: 10 s for a share of 0.25 gives 10 * 0.75 /
    // 0.25 = 30 s. Below 0.02 a dash stands instead, which also avoids dividing by zero.
    const qint64 elapsed = clock_.elapsed();
    TimeLabel->setText(Elapsed(elapsed));
    // A guess from the part done so far, once there is enough of it to go by.
    LeftLabel->setText(share >= 0.02 ? QStringLiteral("Осталось: около ") +
                                           Clock(qint64(double(elapsed) * (1.0 - share) / share))
                                     : QStringLiteral("Осталось: —"));
    DrawConvergence(state, confidence);
}

// Redraws the chart when more replications have completed since the last drawing. The values are
// copied under the lock and summarized outside it, so the workers wait only for the copy. Each
// redraw computes every prefix anew, with a sort for each, because a late replication with a low
// index changes the order of summing.
void TRunProgressForm::DrawConvergence(StudyState& state, double confidence) {
    std::vector<std::pair<size_t, double>> values;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (state.values.size() == charted_) {
            return;
        }
        values = state.values;
    }
    // Taken from the copy, not from the shared vector, which may have grown since the lock was
    // released; a newer value then still triggers the next redraw.
    charted_ = values.size();
    // The point after k replications is the summary of the first k that completed, summed in
    // the order of their streams as the result is, so the last point is the result's own.
    QList<QPointF> means;
    QList<QPointF> upper;
    QList<QPointF> lower;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (size_t k = 1; k <= values.size(); ++k) {
        std::vector<std::pair<size_t, double>> first(values.begin(), values.begin() + ptrdiff_t(k));
        std::sort(first.begin(), first.end());
        std::vector<double> sample;
        for (const auto& [index, value] : first) {
            sample.push_back(value);
        }
        const SampleSummary s = Summarize(sample, confidence);
        // A prefix without a finite mean gets no point in any of the three series, so the band's
        // edges and the line keep the same x values.
        if (!std::isfinite(s.mean)) {
            continue;
        }
        // Without a usable half-width the band shrinks to the mean itself at this point.
        const double halfWidth = std::isfinite(s.halfWidth) ? s.halfWidth : 0.0;
        means.append(QPointF(double(k), s.mean));
        upper.append(QPointF(double(k), s.mean + halfWidth));
        lower.append(QPointF(double(k), s.mean - halfWidth));
        low = std::min(low, s.mean - halfWidth);
        high = std::max(high, s.mean + halfWidth);
    }
    MeanSeries->replace(means);
    UpperSeries->replace(upper);
    LowerSeries->replace(lower);
    // low and high start out reversed, so this holds only if at least one point was drawn;
    // otherwise the axis keeps its range.
    if (low <= high) {
        // The margin is 8 % of the spread: bounds 2 and 4.5 give 0.2, so 1.8 to 4.7 before
        // rounding. A flat chart has no spread and takes a tenth of its value, at least 1: 50
        // gives 45 to 55, and 0 gives -1 to 1, so the range is never empty.
        const double room = high > low ? (high - low) * 0.08 : std::max(std::fabs(low) * 0.1, 1.0);
        chartY_->setRange(low - room, high + room);
        chartY_->applyNiceNumbers();
    }
}

// The base class is deliberately not called, since QDialog::reject would hide the window while the
// run is still going on; Execute and ExecuteStudy hide it themselves at the end.
void TRunProgressForm::reject() {
    // Esc or the window's close: the run is interrupted, the window stays until it has ended.
    AbortButtonClick();
}
