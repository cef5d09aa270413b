/*
 * Reruns each stretch of one long run as a run of its own, to get a sample of values for every
 * report line. RunBatches reads the model once for the report layout and fixes the bounds, then
 * threads take batch numbers from a shared counter. RunBatch reads its own model from the same
 * bytes, so threads share no model object. After the join, one unfinished batch is enough to
 * return without series; otherwise the values are regrouped from per batch to per line and
 * summarised.
 */
#include "study/batch_means.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <thread>

#include "analysis/output_analysis.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"

namespace {

class StopObserver final : public CRunObserver {
public:
    explicit StopObserver(const StopToken* stop) : stop_(stop) {}
    bool RunProgress(const CQueuingSystem& /*model*/) override {
        return stop_ != nullptr && stop_->StopRequested();
    }

private:
    const StopToken* stop_;
};

// Both flags false mean that no thread ran the batch, because a stop was asked for first.
struct Batch {
    bool done = false;
    bool endedEarly = false;
    std::string message;
    std::vector<double> values;
};

Batch RunBatch(const BatchPlan& plan, const std::vector<ReportSection>& layout,
               const RunSettings& settings) {
    Batch batch;
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(plan.modelBytes.data(), plan.modelBytes.size(), model, copy) !=
        LoadResult::Ok) {
        batch.endedEarly = true;
        return batch;
    }
    // The stream must be set before PlaceUnplacedObjects, which already draws from it.
    SetRunStream(plan.generator, plan.stream, plan.streamLength);
    StopObserver observer(plan.stop);
    model->runObserver = &observer;
    PlaceUnplacedObjects(*model);
    ApplyRunSettings(settings, *model);
    RunInARow(settings, *model);
    model->runObserver = nullptr;
    if (model->LastRunEnd() != rnCriterion) {
        batch.endedEarly = true;
        batch.message = RunEndMessage(*model);
        return batch;
    }
    batch.done = true;
    batch.values = ReportValues(*model, layout);
    return batch;
}

} // namespace

std::vector<float> BatchBounds(float start, float end, uint32_t batches) {
    std::vector<float> bounds;
    // The negated comparison also turns away a NaN bound.
    if (batches == 0 || !(end > start)) {
        return bounds;
    }
    for (uint32_t k = 0; k <= batches; ++k) {
        // Interpolated in double, then rounded to float: 10 to 110 in 4 batches gives 10, 35, 60,
        // 85, 110. The last bound is end itself, so rounding cannot move it.
        const float t =
            k == batches ? end : float(double(start) + (double(end) - double(start)) * k / batches);
        // Close bounds can round to one float: from 16777216 to 16777218 in 2 batches, the middle
        // 16777217 becomes 16777216 again, and the result is empty.
        if (!bounds.empty() && !(t > bounds.back())) {
            return {};
        }
        bounds.push_back(t);
    }
    return bounds;
}

BatchResult RunBatches(const BatchPlan& plan) {
    BatchResult result;
    result.confidence = plan.confidence;
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(plan.modelBytes.data(), plan.modelBytes.size(), model, copy) !=
        LoadResult::Ok) {
        result.end = ReplicationEnd::Unreadable;
        return result;
    }
    result.model = ReportModelOf(*model);
    result.layout = ReportLayout(result.model);

    const float start = plan.settings.warmup.value_or(0.0f);
    // A run by time did every event up to its limit and one after it; a run by arrivals ended
    // with the event at endTime, which a run by time to just below it does last.
    const float end = plan.stoppedByTime ? plan.timeLimit : std::nextafter(plan.endTime, 0.0f);
    result.bounds = BatchBounds(start, end, plan.batches);
    if (result.bounds.empty()) {
        result.end = ReplicationEnd::Refused;
        result.message = "Прогон слишком короток для " + std::to_string(plan.batches) +
                         " пакетов: после разгона модельное время дошло только до " +
                         FormatGeneral(plan.endTime, 7) + ".";
        return result;
    }

    // Sized before the threads start and not resized after; each thread writes only the slot whose
    // number it took, so no lock is needed.
    std::vector<Batch> batches(plan.batches);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k = next++; k < batches.size(); k = next++) {
            if (plan.stop != nullptr && plan.stop->StopRequested()) {
                return;
            }
            RunSettings settings = plan.settings;
            settings.runs = 1;
            settings.arrivalLimit.reset();
            settings.timeLimit = result.bounds[k + 1];
            // Batch 0 keeps the plan's warm-up, from which bounds[0] was taken. With bounds 10,
            // 35, 60, batch 1 starts its statistics at 35 and stops at 60.
            if (k > 0) {
                settings.warmup = result.bounds[k];
            }
            // An exception leaving a thread's function would terminate the program, so lack of
            // memory becomes the batch's message.
            try {
                batches[k] = RunBatch(plan, result.layout, settings);
            } catch (const std::bad_alloc&) {
                batches[k].endedEarly = true;
                batches[k].message = "Не хватило памяти для прогона.";
            }
        }
    };
    unsigned jobs = plan.jobs != 0 ? plan.jobs : std::max(std::thread::hardware_concurrency(), 1u);
    jobs = std::min<unsigned>(jobs, plan.batches);
    std::vector<std::thread> threads;
    for (unsigned j = 1; j < jobs; ++j) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Checked in time order, so the earliest unfinished batch decides the end and the message.
    for (const Batch& batch : batches) {
        if (!batch.done) {
            result.end = batch.endedEarly && !batch.message.empty() ? ReplicationEnd::RunEndedEarly
                                                                    : ReplicationEnd::Stopped;
            result.message = batch.message;
            return result;
        }
    }

    const std::vector<ReportLine> watched = DefaultPrecisionTargets(result.model, result.layout);
    // Position of the line across all sections, matching the order in which ReportValues filled
    // each batch's values; it must advance for every line.
    size_t k = 0;
    for (const ReportSection& section : result.layout) {
        for (const ReportLine& line : section.lines) {
            BatchSeries series;
            series.line = line;
            for (const Batch& batch : batches) {
                series.values.push_back(batch.values[k]);
            }
            series.summary = Summarize(series.values, plan.confidence);
            series.lag1 = Lag1Correlation(series.values);
            // Lines outside the watched set keep their lag1 in the series but are not listed as
            // correlated.
            if (series.lag1 && Lag1TooLarge(*series.lag1, plan.batches) &&
                std::find(watched.begin(), watched.end(), line) != watched.end()) {
                result.correlated.push_back(line);
            }
            result.series.push_back(std::move(series));
            ++k;
        }
    }
    return result;
}
