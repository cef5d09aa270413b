#include "study/replications.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"

namespace {

// A precision looks at no fewer replications than this: two or three values can agree by chance.
constexpr size_t kMinPrecisionReplications = 5;

// What one replication leaves.
struct Replication {
    enum class State { NotRun, Completed, Unreadable, Refused, EndedEarly };
    State state = State::NotRun;
    uint64_t stream = 0;
    std::string message;      // Refused, EndedEarly: why
    bool interrupted = false; // EndedEarly: by a stop asked for, not by one of the run's bounds
    std::string nonFinite;    // NonFiniteWarning, or empty
    std::string coarseTime;   // PrecisionWarning, or empty; it names the end time
    std::string cycleCuts;    // CycleCutWarning, or empty
    float endTime = 0.0f;
    bool warmupReached = false;
    uint64_t draws = 0;
    std::vector<double> values; // single runs: the report's lines
    std::vector<double> extra;  // single runs: the plan's extra lines
    // A factor experiment: the factor's caption, then each response's; the factor's value at
    // each level; each response's values, at most one per level.
    std::vector<std::string> captions;
    std::vector<float> levels;
    std::vector<std::vector<float>> responses;
    // Each response's object, request type and indicator code.
    std::vector<std::array<uint8_t, 3>> responseKeys;
    // The model as its runs left it; kept only until the replication's place is settled.
    std::unique_ptr<CQueuingSystem> model;
};

// The values of the lines after a run: counts whole, the other values as the floats the run
// keeps, NaN for one that is not finite.
void LineValues(const CQueuingSystem& model, const std::vector<ReportLine>& lines,
                std::vector<double>& values) {
    for (const ReportLine& line : lines) {
        double value = IsCountIndicator(line.code)
                           ? double(model.IntIndicator(line.code, line.object, line.requestType))
                           : double(model.FloatIndicator(line.code, line.object, line.requestType));
        // Infinities are NaN too, as in the documents of single runs, which have no
        // infinities: merged runs give the same summary as replications.
        if (!std::isfinite(value)) {
            value = std::numeric_limits<double>::quiet_NaN();
        }
        values.push_back(value);
    }
}

// Tells the plan how a replication's runs go and stops them at their checks when the plan's
// token asks.
class StopObserver final : public CRunObserver {
public:
    StopObserver(const ReplicationPlan& plan, size_t index) : plan_(plan), index_(index) {}
    bool RunProgress(const CQueuingSystem& model) override {
        if (plan_.running) {
            plan_.running(index_, model);
        }
        return plan_.stop != nullptr && plan_.stop->StopRequested();
    }

private:
    const ReplicationPlan& plan_;
    size_t index_;
};

bool Stopping(const ReplicationPlan& plan) {
    return plan.stop != nullptr && plan.stop->StopRequested();
}

Replication RunOne(const ReplicationPlan& plan, bool factor,
                   const std::vector<ReportSection>& layout, uint64_t stream) {
    Replication one;
    one.stream = stream;
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(plan.modelBytes.data(), plan.modelBytes.size(), model, copy) !=
        LoadResult::Ok) {
        one.state = Replication::State::Unreadable;
        return one;
    }
    SetRunStream(plan.generator, stream, plan.streamLength);
    StopObserver observer(plan, size_t(stream - plan.firstStream));
    model->runObserver = &observer;
    // Opening a model places its unplaced objects before any run, from the run's stream.
    PlaceUnplacedObjects(*model);
    ApplyRunSettings(plan.settings, *model);
    if (factor) {
        one.message = RunFactorExperiments(plan.settings, *model);
        if (!one.message.empty()) {
            one.state = Replication::State::Refused;
            return one;
        }
    } else {
        RunInARow(plan.settings, *model);
    }
    model->runObserver = nullptr;
    // A run that ended before its criterion has no place among the others.
    if (model->LastRunEnd() != rnCriterion) {
        one.state = Replication::State::EndedEarly;
        one.message = RunEndMessage(*model);
        one.interrupted = model->LastRunEnd() == rnInterrupted;
        return one;
    }
    one.state = Replication::State::Completed;
    // Time in double precision has no float step to warn of.
    one.coarseTime = plan.settings.doubleTime ? std::string() : PrecisionWarning(*model);
    one.endTime = model->now;
    one.nonFinite = NonFiniteWarning(*model);
    one.cycleCuts = CycleCutWarning(*model);
    one.draws = RandomDrawCount();
    one.warmupReached = model->WarmupReached();
    if (!factor) {
        one.values = ReportValues(*model, layout);
        LineValues(*model, plan.extraLines, one.extra);
        if (plan.keepFirstModel) {
            one.model = std::move(model);
        }
        return one;
    }
    const FactorPlan used = model->GetUsedFactor();
    one.captions.push_back(FactorCaption(used.object, used.requestType, used.parameter, *model));
    for (uint32_t j = 0; j < model->ResponseCount(); ++j) {
        const CDependInfo* response = model->Response(j);
        one.captions.push_back(
            ResponseCaption(response->object, response->requestType, response->indicator, *model));
        one.responses.emplace_back(
            response->values.begin(),
            response->values.begin() +
                ptrdiff_t(std::min<size_t>(response->values.size(), used.levels)));
        one.responseKeys.push_back({response->object, response->requestType, response->indicator});
    }
    for (uint8_t i = 0; i < used.levels; ++i) {
        one.levels.push_back(float(double(i) * double(used.step) + double(used.start)));
    }
    if (plan.keepFirstModel) {
        one.model = std::move(model);
    }
    return one;
}

// The model of the completed replication with the smallest place so far, for keepFirstModel.
struct KeptModel {
    std::mutex mutex;
    size_t index = std::numeric_limits<size_t>::max();
    std::unique_ptr<CQueuingSystem> model;

    void Offer(size_t r, std::unique_ptr<CQueuingSystem>& offered) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (offered && r < index) {
            index = r;
            model = std::move(offered);
        }
        offered.reset();
    }
};

// More threads than a few per core only cost memory and starts; the results do not depend on them.
unsigned MostJobs() {
    return kJobsPerCore * std::max(std::thread::hardware_concurrency(), 1u);
}

// Runs the replications first .. last - 1 in at most jobs threads; none starts once a stop is
// asked for.
void RunRange(const ReplicationPlan& plan, bool factor, const std::vector<ReportSection>& layout,
              std::vector<Replication>& replications, size_t first, size_t last, unsigned jobs,
              std::atomic<size_t>& finished, KeptModel& kept) {
    std::atomic<size_t> next{first};
    auto work = [&] {
        for (size_t r = next++; r < last && !Stopping(plan); r = next++) {
            const uint64_t stream = plan.firstStream + r;
            Replication& one = replications[r];
            try {
                one = RunOne(plan, factor, layout, stream);
            } catch (const std::bad_alloc&) {
                one = Replication();
                one.state = Replication::State::EndedEarly;
                one.stream = stream;
                one.message = "не хватило памяти для прогона.";
            }
            if (one.state != Replication::State::Completed) {
                continue;
            }
            if (plan.progress) {
                plan.progress({++finished, replications.size(), stream, r,
                               factor ? nullptr : &one.values, factor ? &one.responses : nullptr});
            }
            kept.Offer(r, one.model);
        }
    };
    // This thread runs replications too; a thread the system refuses to create leaves the work
    // to the ones there are, which share it from one counter.
    const size_t threads = std::min<size_t>(jobs, last - first);
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::exception&) {
            // std::system_error from the thread, or no memory for its place in the pool.
            break;
        }
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

double RelativeHalfWidth(const SampleSummary& s) {
    return s.halfWidth / std::fabs(s.mean);
}

// Whether every series' first n values are within the precision.
bool WithinPrecision(const std::vector<std::vector<double>>& series, size_t n, double precision,
                     double confidence) {
    bool all = true;
    for (const std::vector<double>& values : series) {
        const std::vector<double> first(values.begin(), values.begin() + ptrdiff_t(n));
        all = all && PreciseEnough(Summarize(first, confidence), precision);
    }
    return all;
}

// The smallest count, from the least a precision looks at up to all values there are, at which
// every series is precise enough; 0 when none is.
size_t PreciseCount(const std::vector<std::vector<double>>& series, size_t from, size_t available,
                    double precision, double confidence) {
    for (size_t n = std::max(from, kMinPrecisionReplications); n <= available; ++n) {
        if (WithinPrecision(series, n, precision, confidence)) {
            return n;
        }
    }
    return 0;
}

// The values the precision looks at, over the first n replications.
std::vector<std::vector<double>> PrecisionSeries(const ReplicationPlan& plan, bool factor,
                                                 const std::vector<ReportSection>& layout,
                                                 const std::vector<Replication>& replications,
                                                 size_t n) {
    std::vector<std::vector<double>> series;
    if (factor) {
        const Replication& first = replications.front();
        for (size_t j = 0; j < first.responses.size(); ++j) {
            for (size_t i = 0; i < first.responses[j].size(); ++i) {
                std::vector<double> values;
                for (size_t r = 0; r < n; ++r) {
                    values.push_back(replications[r].responses[j][i]);
                }
                series.push_back(std::move(values));
            }
        }
        return series;
    }
    size_t k = 0;
    for (const ReportSection& section : layout) {
        for (const ReportLine& line : section.lines) {
            if (plan.precisionTargets.empty() ||
                std::find(plan.precisionTargets.begin(), plan.precisionTargets.end(), line) !=
                    plan.precisionTargets.end()) {
                std::vector<double> values;
                for (size_t r = 0; r < n; ++r) {
                    values.push_back(replications[r].values[k]);
                }
                series.push_back(std::move(values));
            }
            ++k;
        }
    }
    return series;
}

// "в 1 прогоне", "в 5 прогонах".
std::string InReplications(size_t n) {
    return "в " + std::to_string(n) + (n % 10 == 1 && n % 100 != 11 ? " прогоне" : " прогонах");
}

// The replications of the plan, run as the precision asks; the outcome without its tables, and
// the replications in the tables in stream order.
struct Course {
    ReplicationOutcome outcome;
    std::vector<const Replication*> taken;
};

Course RunAll(const ReplicationPlan& plan, bool factor, const std::vector<ReportSection>& layout,
              std::vector<Replication>& replications, KeptModel& kept) {
    Course course;
    ReplicationOutcome& outcome = course.outcome;
    outcome.planned = plan.count;
    outcome.confidence = plan.confidence;
    const size_t most = plan.count;
    replications.clear();
    replications.resize(most);
    unsigned jobs = plan.jobs != 0 ? plan.jobs : std::thread::hardware_concurrency();
    jobs = std::clamp(jobs, 1u, MostJobs());
    std::atomic<size_t> finished{0};

    // Without a precision every replication runs at once; with one, rounds of jobs replications
    // are added, and the count taken is the smallest that is precise enough whatever the rounds.
    size_t done = 0;
    size_t taken = most;
    bool reached = false;
    const auto ranToCriterion = [&] {
        for (const Replication& one : replications) {
            if (one.state == Replication::State::Completed) {
                course.taken.push_back(&one);
            }
        }
    };
    while (done < most) {
        const size_t target = plan.precision
                                  ? std::min(most, std::max(done + jobs, kMinPrecisionReplications))
                                  : most;
        RunRange(plan, factor, layout, replications, done, target, jobs, finished, kept);
        for (size_t r = done; r < target; ++r) {
            const Replication& one = replications[r];
            switch (one.state) {
            case Replication::State::NotRun:
            case Replication::State::Completed:
                continue;
            case Replication::State::Unreadable:
                outcome.end = ReplicationEnd::Unreadable;
                break;
            case Replication::State::Refused:
                outcome.end = ReplicationEnd::Refused;
                break;
            case Replication::State::EndedEarly:
                outcome.end = ReplicationEnd::RunEndedEarly;
                outcome.failedStream = one.stream;
                outcome.interrupted = one.interrupted;
                break;
            }
            outcome.message = one.message;
            ranToCriterion();
            return course;
        }
        // A stop asked for between two replications leaves the rest undone.
        for (size_t r = done; r < target; ++r) {
            if (replications[r].state == Replication::State::NotRun) {
                outcome.end = ReplicationEnd::Stopped;
                ranToCriterion();
                return course;
            }
        }
        const size_t checkedUpTo = done;
        done = target;
        if (plan.precision) {
            const size_t n = PreciseCount(PrecisionSeries(plan, factor, layout, replications, done),
                                          checkedUpTo + 1, done, *plan.precision, plan.confidence);
            if (n != 0) {
                taken = n;
                reached = true;
                break;
            }
        }
    }
    if (!reached) {
        taken = most;
    }
    if (plan.precision) {
        outcome.precision = PrecisionOutcome{*plan.precision, reached, std::nullopt, {}, false};
    }
    for (size_t r = 0; r < taken; ++r) {
        course.taken.push_back(&replications[r]);
    }
    return course;
}

// The streams, draws, warm-up and warnings of the replications taken.
void Describe(const ReplicationPlan& plan, const std::vector<const Replication*>& taken,
              ReplicationOutcome& outcome) {
    bool warmupReached = true;
    std::vector<std::string> nonFinite; // each once, in the order of the first replication with it
    for (const Replication* one : taken) {
        outcome.streams.push_back(one->stream);
        warmupReached = warmupReached && one->warmupReached;
        outcome.mostDraws = std::max(outcome.mostDraws, one->draws);
        if (!one->nonFinite.empty() &&
            std::find(nonFinite.begin(), nonFinite.end(), one->nonFinite) == nonFinite.end()) {
            nonFinite.push_back(one->nonFinite);
        }
    }
    outcome.endedBeforeWarmup = plan.settings.warmup.has_value() && !warmupReached;
    // The coarse time is told once: by the replication that reached it soonest (the first of
    // equals in stream order), with how many more did.
    const Replication* soonest = nullptr;
    size_t coarse = 0;
    for (const Replication* one : taken) {
        if (one->coarseTime.empty()) {
            continue;
        }
        ++coarse;
        if (soonest == nullptr || one->endTime < soonest->endTime) {
            soonest = one;
        }
    }
    if (soonest != nullptr) {
        std::string text = soonest->coarseTime;
        if (taken.size() > 1) {
            text += "\nЭто случилось " + InReplications(coarse) + " из " +
                    std::to_string(taken.size()) +
                    (coarse > 1 ? "; здесь назван тот, что кончился раньше других." : ".");
        }
        outcome.warnings.push_back(std::move(text));
    }
    outcome.warnings.insert(outcome.warnings.end(), nonFinite.begin(), nonFinite.end());
    // Requests cut in a cycle of zero-time services: as the first replication in stream order
    // tells it, with how many did.
    const Replication* firstCut = nullptr;
    size_t cuts = 0;
    for (const Replication* one : taken) {
        if (!one->cycleCuts.empty()) {
            firstCut = firstCut != nullptr ? firstCut : one;
            ++cuts;
        }
    }
    if (firstCut != nullptr) {
        std::string text = firstCut->cycleCuts;
        if (taken.size() > 1) {
            text += "\nЭто случилось " + InReplications(cuts) + " из " +
                    std::to_string(taken.size()) +
                    (cuts > 1 ? "; здесь названо число первого из них." : ".");
        }
        outcome.warnings.push_back(std::move(text));
    }
}

// The series of the lines of the layout over the runs, with their summaries.
std::vector<IndicatorSeries> Tabulate(const std::vector<ReportSection>& layout,
                                      const std::vector<const std::vector<double>*>& runs,
                                      double confidence) {
    std::vector<IndicatorSeries> series;
    size_t k = 0;
    for (const ReportSection& section : layout) {
        for (const ReportLine& line : section.lines) {
            IndicatorSeries one;
            one.line = line;
            for (const std::vector<double>* values : runs) {
                one.values.push_back((*values)[k]);
            }
            one.summary = Summarize(one.values, confidence);
            series.push_back(std::move(one));
            ++k;
        }
    }
    return series;
}

// The model read from the plan's bytes, with the plan's settings, for what every replication
// shares; null when the bytes cannot be read.
std::unique_ptr<CQueuingSystem> PlannedModel(const ReplicationPlan& plan) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(plan.modelBytes.data(), plan.modelBytes.size(), model, copy) !=
        LoadResult::Ok) {
        return nullptr;
    }
    ApplyRunSettings(plan.settings, *model);
    return model;
}

} // namespace

RunConditions RunConditionsOf(const CQueuingSystem& model, const RunSettings& settings,
                              uint64_t streamLength) {
    RunConditions conditions{streamLength,       model.stopByTime != 0, model.timeLimit,
                             model.arrivalLimit, settings.runs,         settings.warmup};
    conditions.doubleTime = settings.doubleTime;
    return conditions;
}

std::vector<double> ReportValues(const CQueuingSystem& model,
                                 const std::vector<ReportSection>& layout) {
    std::vector<double> values;
    for (const ReportSection& section : layout) {
        LineValues(model, section.lines, values);
    }
    return values;
}

std::vector<ReportLine> DefaultPrecisionTargets(const ReportModel& model,
                                                const std::vector<ReportSection>& layout) {
    std::vector<ReportLine> targets;
    for (const ReportSection& section : layout) {
        for (const ReportLine& line : section.lines) {
            if (line.object == kNone || line.requestType != kNone) {
                continue;
            }
            const ObjectKind kind = model.objects[line.object].kind;
            if ((kind == okQueue && line.code == icMeanWaitTime) ||
                (kind == okChannel && line.code == icUtilisation)) {
                targets.push_back(line);
            }
        }
    }
    return targets;
}

std::string StreamPlanError(uint64_t firstStream, uint64_t count, uint64_t streamLength) {
    if (streamLength == 0 || (streamLength & (streamLength - 1)) != 0 ||
        streamLength > kRandomValuePeriod) {
        return "Длина потока " + std::to_string(streamLength) +
               " не является степенью двойки от 1 до " + std::to_string(kRandomValuePeriod) + ".";
    }
    const uint64_t streams = DistinctRandomStreams(streamLength);
    if (firstStream < streams && count <= streams - firstStream) {
        return "";
    }
    const uint64_t last = firstStream + std::max<uint64_t>(count, 1) - 1;
    return "При длине потока " + std::to_string(streamLength) + " различных потоков " +
           std::to_string(streams) + " (с 0 по " + std::to_string(streams - 1) +
           "), а прогонам нужны потоки с " + std::to_string(firstStream) + " по " +
           std::to_string(last) + ": поток " + std::to_string(std::max(firstStream, streams)) +
           " повторил бы поток " + std::to_string(std::max(firstStream, streams) % streams) + ".";
}

std::string StreamPlanError(const ReplicationPlan& plan) {
    if (plan.generator != RandomGenerator::Philox) {
        return StreamPlanError(plan.firstStream, plan.count, plan.streamLength);
    }
    if (plan.count > 0 &&
        plan.count - 1 > std::numeric_limits<uint64_t>::max() - plan.firstStream) {
        return "Прогонам нужны потоки с " + std::to_string(plan.firstStream) +
               ", а последний поток датчика Philox - " +
               std::to_string(std::numeric_limits<uint64_t>::max()) + ".";
    }
    return "";
}

ReplicationResult RunReplications(const ReplicationPlan& plan) {
    ReplicationResult result;
    result.planned = plan.count;
    result.confidence = plan.confidence;
    if (std::string error = StreamPlanError(plan); !error.empty()) {
        result.end = ReplicationEnd::Refused;
        result.message = std::move(error);
        return result;
    }
    const std::unique_ptr<CQueuingSystem> model = PlannedModel(plan);
    if (model == nullptr) {
        result.end = ReplicationEnd::Unreadable;
        return result;
    }
    result.model = ReportModelOf(*model);
    result.layout = ReportLayout(result.model);
    result.conditions = RunConditionsOf(*model, plan.settings, plan.streamLength);
    result.conditions.generator = plan.generator;

    // The default set is the plan's targets from here on; a model with neither queues nor
    // channels has none, and its precision looks at every line.
    ReplicationPlan targeted;
    const bool defaultTargets = plan.precisionTargets.empty() && plan.defaultPrecisionTargets;
    if (defaultTargets) {
        targeted = plan;
        targeted.precisionTargets = DefaultPrecisionTargets(result.model, result.layout);
    }
    const ReplicationPlan& used = defaultTargets ? targeted : plan;
    std::vector<Replication> replications;
    KeptModel kept;
    Course course = RunAll(used, false, result.layout, replications, kept);
    static_cast<ReplicationOutcome&>(result) = std::move(course.outcome);
    Describe(plan, course.taken, result);
    std::vector<const std::vector<double>*> runs;
    std::vector<const std::vector<double>*> extra;
    for (const Replication* one : course.taken) {
        runs.push_back(&one->values);
        extra.push_back(&one->extra);
    }
    result.series = Tabulate(result.layout, runs, plan.confidence);
    ReportSection extraLines;
    extraLines.lines = plan.extraLines;
    result.extraSeries = Tabulate({extraLines}, extra, plan.confidence);
    if (!course.taken.empty()) {
        result.firstModel = std::move(kept.model);
    }

    if (result.precision) {
        result.precision->targets = used.precisionTargets;
        result.precision->defaultTargets = defaultTargets && !used.precisionTargets.empty();
        // The series the precision looked at whose half-width is the largest part of its mean.
        double worstRatio = -1.0;
        for (size_t k = 0; k < result.series.size(); ++k) {
            const IndicatorSeries& one = result.series[k];
            const bool target =
                used.precisionTargets.empty() ||
                std::find(used.precisionTargets.begin(), used.precisionTargets.end(), one.line) !=
                    used.precisionTargets.end();
            const SampleSummary& s = one.summary;
            if (target && s.mean != 0.0 && std::isfinite(s.mean) &&
                RelativeHalfWidth(s) > worstRatio) {
                worstRatio = RelativeHalfWidth(s);
                result.precision->decidedBy = k;
            }
        }
    }
    return result;
}

FactorReplicationResult RunFactorReplications(const ReplicationPlan& plan) {
    FactorReplicationResult result;
    result.planned = plan.count;
    result.confidence = plan.confidence;
    if (std::string error = StreamPlanError(plan); !error.empty()) {
        result.end = ReplicationEnd::Refused;
        result.message = std::move(error);
        return result;
    }
    if (PlannedModel(plan) == nullptr) {
        result.end = ReplicationEnd::Unreadable;
        return result;
    }
    std::vector<Replication> replications;
    KeptModel kept;
    Course course = RunAll(plan, true, {}, replications, kept);
    static_cast<ReplicationOutcome&>(result) = std::move(course.outcome);
    Describe(plan, course.taken, result);
    if (course.taken.empty()) {
        return result;
    }
    result.firstModel = std::move(kept.model);
    // Every replication runs the same plan; the first tells the captions and levels.
    const Replication& first = *course.taken.front();
    result.factorCaption = first.captions.front();
    result.levels = first.levels;
    for (size_t j = 0; j < first.responses.size(); ++j) {
        FactorResponseSeries response;
        response.caption = first.captions[j + 1];
        response.object = first.responseKeys[j][0];
        response.requestType = first.responseKeys[j][1];
        response.indicator = first.responseKeys[j][2];
        for (size_t i = 0; i < first.responses[j].size(); ++i) {
            std::vector<double> values;
            for (const Replication* one : course.taken) {
                values.push_back(one->responses[j][i]);
            }
            response.summaries.push_back(Summarize(values, plan.confidence));
            response.values.push_back(std::move(values));
        }
        result.responses.push_back(std::move(response));
    }
    return result;
}

ReplicationResult SummarizeReplications(ReportModel model, const RunConditions& conditions,
                                        std::vector<ReplicationValues> runs, double confidence) {
    std::stable_sort(
        runs.begin(), runs.end(),
        [](const ReplicationValues& a, const ReplicationValues& b) { return a.stream < b.stream; });
    ReplicationResult result;
    result.planned = runs.size();
    result.confidence = confidence;
    result.model = std::move(model);
    result.conditions = conditions;
    result.layout = ReportLayout(result.model);
    std::vector<const std::vector<double>*> values;
    for (const ReplicationValues& run : runs) {
        result.streams.push_back(run.stream);
        values.push_back(&run.values);
    }
    result.series = Tabulate(result.layout, values, confidence);
    return result;
}

std::string ReplicationsText(size_t n) {
    const size_t tens = n % 100;
    const size_t ones = n % 10;
    const char* word = (tens >= 11 && tens <= 14) ? "прогонов"
                       : ones == 1                ? "прогон"
                       : (ones >= 2 && ones <= 4) ? "прогона"
                                                  : "прогонов";
    return std::to_string(n) + " " + word;
}

std::string StreamRangesText(const std::vector<uint64_t>& streams, const std::string& dash) {
    std::string text;
    for (size_t i = 0; i < streams.size();) {
        size_t j = i;
        while (j + 1 < streams.size() && streams[j + 1] == streams[j] + 1) {
            ++j;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(streams[i]);
        if (j > i) {
            text += dash + std::to_string(streams[j]);
        }
        i = j + 1;
    }
    return text;
}
