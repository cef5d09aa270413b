#include "study/warmup_search.h"

#include <algorithm>
#include <memory>

#include "analysis/output_analysis.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"

namespace {

// The most values a series keeps: past it, neighbours are merged and the looks come half as
// often, so a run of any length is watched in bounded memory at a bounded cost.
constexpr size_t kMostValues = 4096;

struct Value {
    double sum = 0.0;   // the waits, or the lengths seen
    double count = 0.0; // the requests taken in, or the looks
    float end = 0.0f;   // the model time of the value's last look
};

void Merge(std::vector<Value>& values) {
    size_t kept = 0;
    for (size_t i = 0; i + 1 < values.size(); i += 2, ++kept) {
        values[kept] = {values[i].sum + values[i + 1].sum, values[i].count + values[i + 1].count,
                        values[i + 1].end};
    }
    if (values.size() % 2 == 1) {
        values[kept++] = values.back();
    }
    values.resize(kept);
}

// Both series of one run, one value per look (merged pairwise as they grow), so that the runs on
// several streams, looked at after the same events, line up value by value.
struct RunSeries {
    std::vector<Value> lengths;
    std::vector<Value> waits;
    int merges = 0;
};

class SeriesObserver final : public CRunObserver {
public:
    SeriesObserver(CQueuingSystem& model, const StopToken* stop, RunSeries& series)
        : model_(model), stop_(stop), series_(series) {
        for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
            if (model.Object(i)->kind == okQueue) {
                queues_.push_back(static_cast<const CQueue*>(model.Object(i)));
            }
        }
        series_.lengths.reserve(kMostValues + 1);
        series_.waits.reserve(kMostValues + 1);
    }

    bool RunProgress(const CQueuingSystem& model) override {
        if (!started_) {
            // The look at the run's start: nothing has happened yet.
            started_ = true;
            model_.SetCheckInterval(interval_);
            return stop_ != nullptr && stop_->StopRequested();
        }
        double waiting = 0.0;
        double waited = 0.0;
        double taken = 0.0;
        for (const CQueue* queue : queues_) {
            waiting += queue->Waiting(0);
            waited += queue->WaitedSoFar();
            taken += double(queue->TakenIn());
        }
        if (queues_.empty()) {
            waiting = model.RequestsInModel();
        }
        series_.lengths.push_back({waiting, 1.0, model.now});
        series_.waits.push_back({waited - waited_, taken - taken_, model.now});
        waited_ = waited;
        taken_ = taken;
        if (series_.lengths.size() > kMostValues) {
            Merge(series_.lengths);
            Merge(series_.waits);
            ++series_.merges;
            if (interval_ < kCheckInterval) {
                interval_ *= 2;
                model_.SetCheckInterval(interval_);
            }
        }
        return stop_ != nullptr && stop_->StopRequested();
    }

    bool HasQueues() const { return !queues_.empty(); }

private:
    CQueuingSystem& model_;
    const StopToken* stop_;
    RunSeries& series_;
    std::vector<const CQueue*> queues_;
    uint32_t interval_ = 1;
    bool started_ = false;
    double waited_ = 0.0;
    double taken_ = 0.0;
};

// The series of the runs value by value, as far as the shortest goes: each value pools the runs'
// sums and counts, so a mean wait is the waits over the requests taken in of all of them; a value
// with nothing counted goes into the next one.
struct Pooled {
    std::vector<double> values;
    std::vector<float> ends;
};

Pooled Pool(std::vector<std::vector<Value>*> runs) {
    Pooled pooled;
    size_t shortest = runs.front()->size();
    for (const std::vector<Value>* run : runs) {
        shortest = std::min(shortest, run->size());
    }
    double sum = 0.0;
    double count = 0.0;
    for (size_t i = 0; i < shortest; ++i) {
        double end = 0.0;
        for (const std::vector<Value>* run : runs) {
            sum += (*run)[i].sum;
            count += (*run)[i].count;
            end += double((*run)[i].end);
        }
        if (count > 0.0) {
            pooled.values.push_back(sum / count);
            pooled.ends.push_back(float(end / double(runs.size())));
            sum = 0.0;
            count = 0.0;
        }
    }
    return pooled;
}

WarmupSeriesCut Cut(const std::string& name, const Pooled& pooled) {
    WarmupSeriesCut cut;
    cut.name = name;
    cut.observations = pooled.values.size();
    cut.dropped = Mser5Truncation(pooled.values).value_or(0);
    cut.time = cut.dropped > 0 ? pooled.ends[cut.dropped - 1] : 0.0f;
    return cut;
}

} // namespace

WarmupSearch FindWarmup(const std::vector<uint8_t>& modelBytes, uint64_t firstStream,
                        uint32_t streams, uint64_t streamLength, const RunSettings& settings,
                        const StopToken* stop, RandomGenerator generator) {
    WarmupSearch search;
    search.streams = streams;
    std::vector<RunSeries> runs(streams);
    bool queues = false;
    for (uint32_t r = 0; r < streams; ++r) {
        std::unique_ptr<CQueuingSystem> model;
        std::unique_ptr<CQueuingSystem> copy;
        if (ReadModelBytes(modelBytes.data(), modelBytes.size(), model, copy) != LoadResult::Ok) {
            search.message = "Файл модели не удалось прочитать.";
            return search;
        }
        SetRunStream(generator, firstStream + r, streamLength);
        PlaceUnplacedObjects(*model);
        RunSettings first = settings;
        first.warmup.reset();
        first.runs = 1;
        ApplyRunSettings(first, *model);
        SeriesObserver observer(*model, stop, runs[r]);
        model->runObserver = &observer;
        RunInARow(first, *model);
        model->runObserver = nullptr;
        if (model->LastRunEnd() != rnCriterion) {
            search.message = RunEndMessage(*model);
            return search;
        }
        queues = observer.HasQueues();
    }
    // The runs at the coarsest looks of any of them.
    int merges = 0;
    for (const RunSeries& run : runs) {
        merges = std::max(merges, run.merges);
    }
    std::vector<std::vector<Value>*> lengths;
    std::vector<std::vector<Value>*> waits;
    for (RunSeries& run : runs) {
        for (; run.merges < merges; ++run.merges) {
            Merge(run.lengths);
            Merge(run.waits);
        }
        lengths.push_back(&run.lengths);
        waits.push_back(&run.waits);
    }
    if (queues) {
        search.series.push_back(Cut("число заявок в очередях", Pool(lengths)));
        search.series.push_back(Cut("среднее время ожидания", Pool(waits)));
    } else {
        search.series.push_back(Cut("число заявок в модели", Pool(lengths)));
    }
    for (size_t k = 0; k < search.series.size(); ++k) {
        if (search.series[k].time > search.warmup) {
            search.warmup = search.series[k].time;
            search.decidedBy = k;
        }
    }
    if (search.series[0].observations < 10) {
        search.message = "Первый прогон слишком короток для поиска разгона: значений ряда в нём " +
                         std::to_string(search.series[0].observations) + ", а нужно не меньше 10.";
        return search;
    }
    search.found = true;
    return search;
}
