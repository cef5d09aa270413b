// Independent replications of one model: runs on distinct random streams, in threads, and the
// summary of the report's indicators over them (mean, confidence half-width by Student's t,
// standard deviation, extremes), for single runs and for one-factor experiments. The command line
// and the windows share it: it reads no options, prints nothing, and leaves to its caller how a
// stop is asked for and what an ending means to the user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/replication_stats.h"
#include "analysis/report_layout.h"
#include "stat/random_stat.h"
#include "study/model_runs.h"
#include "study/stop_token.h"

class CQueuingSystem;

// The most threads replications run in, per core.
constexpr unsigned kJobsPerCore = 4;

// Draws per stream unless a plan says otherwise: 32 distinct streams (DistinctRandomStreams).
constexpr uint64_t kDefaultStreamLength = uint64_t(1) << 26;

// How far the replications got, for a progress display.
struct ReplicationProgress {
    size_t finished = 0; // replications that ran to their criterion so far
    size_t planned = 0;  // the most there will be
    uint64_t stream = 0; // the stream of the one that has just finished
    size_t index = 0;    // its place in the plan: stream - firstStream
    // What it left, valid during the call: single runs' values of the report's lines (as
    // ReportValues gives them), or a factor experiment's values of each response per level.
    const std::vector<double>* values = nullptr;
    const std::vector<std::vector<float>>* responses = nullptr;
};

struct ReplicationPlan {
    // A model file's bytes; every replication reads its own model from them.
    std::vector<uint8_t> modelBytes;
    // Replication r runs on stream firstStream + r of streamLength draws; count of them at most.
    // Streams past DistinctRandomStreams(streamLength) would repeat earlier ones: such a plan is
    // refused.
    uint64_t firstStream = 0;
    uint32_t count = 1;
    uint64_t streamLength = kDefaultStreamLength;
    // The counter-based generator has 2^64 streams and no stream length.
    RandomGenerator generator = RandomGenerator::Lcg;
    // Threads; 0: one per core, and never more than kJobsPerCore per core (nor than the
    // replications left). The results do not depend on it.
    unsigned jobs = 0;
    double confidence = 0.95;
    // With a precision, count is the most: rounds of jobs replications are added until the
    // half-width of every target is at most precision * |mean| (a mean of 0 excepted), and the
    // count taken is the smallest that meets it, whatever the rounds.
    std::optional<double> precision;
    // The lines of the report the precision looks at; empty: the default set when
    // defaultPrecisionTargets, otherwise all of them. A factor experiment's precision looks at
    // every response at every level.
    std::vector<ReportLine> precisionTargets;
    bool defaultPrecisionTargets = false;
    RunSettings settings;
    // Asked at the runs' checks and between replications; none: they cannot be stopped.
    const StopToken* stop = nullptr;
    // Called from the threads that run replications each time one has finished; may be empty.
    std::function<void(const ReplicationProgress&)> progress;
    // Called from the worker threads at every check of a replication's runs with its place in
    // the plan and its model as the run left it so far (model time, arrivals, level); may be
    // empty. It must not change anything the runs use.
    std::function<void(size_t index, const CQueuingSystem& model)> running;
    // Lines besides the report's that single runs' replications are to summarize as well (an
    // indicator the report does not show); their series come in extraSeries.
    std::vector<ReportLine> extraLines;
    // Keep the model of the first replication in the tables (its histograms, its responses'
    // values), as its run left it.
    bool keepFirstModel = false;
};

// How the replications ended.
enum class ReplicationEnd {
    Completed,     // all count replications ran, or as many as the precision needed
    Unreadable,    // the model's bytes cannot be read
    Refused,       // the model cannot be run as asked (message: the window's message)
    RunEndedEarly, // a replication ended before its criterion: stopped, the request bound, out
                   // of memory, the model time stalled (message, failedStream)
    Stopped,       // the stop token kept replications from starting
};

struct PrecisionOutcome {
    double target = 0.0;
    bool reached = false;
    // The series whose half-width is the largest part of its mean; a factor experiment's
    // outcome names none.
    std::optional<size_t> decidedBy;
    // The lines the precision looked at (empty: all of them), and whether they are the default
    // set; a factor experiment's outcome has none.
    std::vector<ReportLine> targets;
    bool defaultTargets = false;
};

// The lines a precision looks at unless told otherwise: each queue's mean wait and each
// channel's utilisation, over all request types. They say how long requests wait and how busy
// the devices are; extremes and rare counts (the shortest life, say) would otherwise decide.
std::vector<ReportLine> DefaultPrecisionTargets(const ReportModel& model,
                                                const std::vector<ReportSection>& layout);

// What replications of either kind leave besides their tables.
struct ReplicationOutcome {
    ReplicationEnd end = ReplicationEnd::Completed;
    std::string message;       // Refused, RunEndedEarly: why, as a sentence of its own
    uint64_t failedStream = 0; // RunEndedEarly: the stream of the first one that did, by stream
    bool interrupted = false;  // RunEndedEarly: that one was stopped as asked, by no bound
    size_t planned = 0;        // the plan's count
    // The replications in the tables, by ascending stream: after Completed those taken (all of
    // them, or as many as the precision needed); otherwise the ones that ran to their criterion.
    std::vector<uint64_t> streams;
    double confidence = 0.95;
    std::optional<PrecisionOutcome> precision; // with a precision asked
    // What the replications in the tables warn of, each once: a model time grown too coarse (told
    // by the replication that reached it soonest, with how many did), then indicators that are
    // not finite numbers.
    std::vector<std::string> warnings;
    uint64_t mostDraws = 0;         // the most draws one replication took from its stream
    bool endedBeforeWarmup = false; // a warm-up was set and some replication ended before it
    // With keepFirstModel: the model of the first replication in the tables; null without one.
    std::shared_ptr<CQueuingSystem> firstModel;
};

// What makes runs comparable besides their model: the stream length, the stop criterion the runs
// used (limit: timeLimit or arrivalLimit), the runs in a row, the warm-up and the time's
// precision.
struct RunConditions {
    uint64_t streamLength = kDefaultStreamLength;
    bool stopByTime = false;
    float timeLimit = 0.0f;
    uint32_t arrivalLimit = 0;
    uint32_t runs = 1;
    std::optional<float> warmup;
    RandomGenerator generator = RandomGenerator::Lcg;
    bool doubleTime = false;
};

// The conditions of the model's runs (its stop criterion, after ApplyRunSettings) with the
// settings on streams of streamLength draws.
RunConditions RunConditionsOf(const CQueuingSystem& model, const RunSettings& settings,
                              uint64_t streamLength);

// Why the plan's streams are not all distinct, as a sentence of its own; empty when they are. A
// stream length that is not a power of two from 1 to kRandomValuePeriod is refused too.
std::string StreamPlanError(uint64_t firstStream, uint64_t count, uint64_t streamLength);
// The same for either generator: the counter-based one only refuses streams past 2^64 - 1.
std::string StreamPlanError(const ReplicationPlan& plan);

// One line of the report over the replications.
struct IndicatorSeries {
    ReportLine line;
    std::vector<double> values; // one per replication, in stream order; NaN where not finite
    SampleSummary summary;
};

struct ReplicationResult : ReplicationOutcome {
    ReportModel model;
    RunConditions conditions;
    std::vector<ReportSection> layout;
    std::vector<IndicatorSeries> series;      // one per line of the layout, in its order
    std::vector<IndicatorSeries> extraSeries; // one per line of the plan's extraLines
};

// One response of a factor experiment over the replications.
struct FactorResponseSeries {
    std::string caption;
    // The response in the model's list: its object (kNone: the model), request type and code.
    uint8_t object = kNone;
    uint8_t requestType = kNone;
    uint8_t indicator = 0;
    // Per level the first replication has a value for (the first levels): every replication's
    // value in stream order, and their summary.
    std::vector<std::vector<double>> values;
    std::vector<SampleSummary> summaries;
};

struct FactorReplicationResult : ReplicationOutcome {
    std::string factorCaption;
    std::vector<float> levels; // the factor's value at each level
    std::vector<FactorResponseSeries> responses;
};

// Replications of single runs (settings.runs in a row each) and their summary.
ReplicationResult RunReplications(const ReplicationPlan& plan);
// Replications of the model's one-factor experiment and the summary per level and response.
FactorReplicationResult RunFactorReplications(const ReplicationPlan& plan);

// The values of the layout's lines after a run, as a summary takes them: counts whole, the other
// values as the floats the run keeps, NaN for one that is not finite.
std::vector<double> ReportValues(const CQueuingSystem& model,
                                 const std::vector<ReportSection>& layout);

// A single run made elsewhere: its stream and ReportValues over the layout of its model.
struct ReplicationValues {
    uint64_t stream = 0;
    std::vector<double> values;
};

// "n прогон", "n прогона" or "n прогонов", as Russian counts want it.
std::string ReplicationsText(size_t n);
// The streams as ascending ranges: "0-7", "0-3, 5, 9"; dash is what joins a range's ends.
std::string StreamRangesText(const std::vector<uint64_t>& streams, const std::string& dash = "-");

// The summary of single runs of one model under the same conditions, ordered by stream (runs
// of equal streams keep their order), as RunReplications gives it for those streams.
ReplicationResult SummarizeReplications(ReportModel model, const RunConditions& conditions,
                                        std::vector<ReplicationValues> runs, double confidence);
