/*
 * Runs independent replications of one model in parallel threads and reduces them to means with
 * confidence half-widths, or does the same for run documents read from files. RunReplications gets
 * one Outcome per replication from RunRange; MergeRuns parses its documents from text. Both hand
 * the documents to SummarizeRuns, whose result SummaryText or SummaryDocument prints, while factor
 * experiments go through FactorSummaryCsv instead. Replication r uses random stream r, and
 * outcomes are read in that order after the threads have joined, so which thread ran what does not
 * matter to the summary.
 */
#include "cli/replications.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include <openssl/evp.h>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "cli/cli_output.h"
#include "cli/cli_run.h"
#include "cli/run_options.h"
#include "cli/run_watch.h"
#include "cli/theory_output.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

// --precision looks at no fewer replications than this: two or three values can agree by chance.
constexpr size_t kMinPrecisionReplications = 5;

// object is an index into the document's objects array, or kNone for the model as a whole. at
// throws a Json::exception on a missing member, which MergeRuns turns into a message about input
// that is not a run document.
const Json& IndicatorsOf(const Json& run, uint8_t object) {
    return object == kNone ? run.at("model").at("indicators")
                           : run.at("objects").at(object).at("indicators");
}

// Indicators are looked up by their code written as text. The text 0.1 parses to the double 0.1,
// while the float behind it widens to about 0.10000000149; going through float gives the second
// number, so a document read from a file summarizes like one still in memory. Integers skip that
// step, since a float would round counts above 16777216.
double ValueOf(const Json& run, const SummaryEntry& entry) {
    const Json& indicator = IndicatorsOf(run, entry.object).at(std::to_string(entry.code));
    const Json& value = entry.requestType.empty() ? indicator.at("all")
                                                  : indicator.at("byType").at(entry.requestType);
    // A value that was not finite is written as null. A real indicator is a float: its text
    // read as a double is the nearest double, not the float itself.
    if (value.is_null()) {
        return std::nan("");
    }
    return value.is_number_float() ? double(value.get<float>()) : value.get<double>();
}

// The report's sections for the model of a run document, without values.
std::vector<SummarySection> ReportSections(const Json& run) {
    std::vector<std::string> types;
    for (const Json& type : run.at("model").at("requestTypes")) {
        types.push_back(type.get<std::string>());
    }
    std::vector<SummarySection> sections;
    auto add = [&](std::string title, uint8_t object, const std::string& objectName,
                   std::initializer_list<uint8_t> codes, const std::vector<std::string>& byType) {
        SummarySection section;
        section.title = std::move(title);
        // With a single type the lines per type would repeat the total, so the breakdown starts at
        // two types.
        section.byType = byType.size() > 1;
        const Json& indicators = IndicatorsOf(run, object);
        // The order of the codes is the order of print. The first entry pushed for a code has an
        // empty requestType and stands for all types; SummaryText relies on it coming before the
        // typed ones to open a new block. at throws when the document lacks one of the codes.
        for (const uint8_t code : codes) {
            SummaryEntry entry;
            entry.object = object;
            entry.objectName = objectName;
            entry.code = code;
            entry.indicatorName = indicators.at(std::to_string(code)).at("name").get<std::string>();
            section.entries.push_back(entry);
            if (section.byType) {
                for (const std::string& type : byType) {
                    entry.requestType = type;
                    section.entries.push_back(entry);
                }
            }
        }
        sections.push_back(std::move(section));
    };
    add("Общесистемные показатели.", kNone, "", {0, 23, 26, 27}, types);
    const Json& objects = run.at("objects");
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& object = objects.at(i);
        const std::string name = object.at("name").get<std::string>();
        const std::string kind = object.at("kind").get<std::string>();
        // The position in the objects array serves as the object's number in IndicatorsOf. Kinds
        // other than the three below get no section.
        const auto index = uint8_t(i);
        if (kind == "channel") {
            add(name + " (канал)", index, name, {0, 1, 2, 5, 9}, {});
        } else if (kind == "queue") {
            // The types a queue admits are the ones its arrivals are kept for.
            std::vector<std::string> admitted;
            const Json& arrivals = object.at("indicators").at("0");
            if (arrivals.contains("byType")) {
                for (const auto& [type, value] : arrivals.at("byType").items()) {
                    admitted.push_back(type);
                }
            }
            add(name + " (накопитель)", index, name, {0, 17, 10, 13, 11, 14, 18}, admitted);
        } else if (kind == "dispose") {
            add(name + " (сток)", index, name, {0, 19, 20, 21}, types);
        }
    }
    return sections;
}

std::string EntryLabel(const SummaryEntry& entry) {
    std::string label = entry.indicatorName + " (" +
                        (entry.object == kNone ? std::string("СМО") : entry.objectName);
    if (!entry.requestType.empty()) {
        label += ", " + entry.requestType;
    }
    return label + ")";
}

// The streams as ascending ranges: "0-7", "0-3, 5, 9".
std::string StreamRanges(const std::vector<uint64_t>& streams) {
    // i is the start of a range and j runs to its last consecutive member. For 0, 1, 2, 3, 5, 9
    // the first pass reaches j = 3 and writes 0-3, then 5 and 9 stand alone. The input has to be
    // ascending without repeats: SummarizeRuns sorts it and MergeRuns refuses repeats.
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
            text += "-" + std::to_string(streams[j]);
        }
        i = j + 1;
    }
    return text;
}

std::string Value(double x) {
    return FormatValue(static_cast<float>(x));
}

std::string SummaryLine(const SampleSummary& s) {
    return Value(s.mean) + " ± " + Value(s.halfWidth) + "\t(ст. откл. " + Value(s.sd) + "; мин. " +
           Value(s.min) + "; макс. " + Value(s.max) + ")";
}

// The summaries of the first n values of every entry; whether all are within the precision,
// and the entry whose half-width is the largest part of its mean.
bool WithinPrecision(const std::vector<const std::vector<double>*>& values, size_t n,
                     double precision, double confidence, size_t& worst, double& worstRatio) {
    // Each entry needs at least n values. With no entries at all the answer stays true. An entry
    // whose mean is zero or not finite has no ratio to compare, though PreciseEnough still judges
    // it.
    bool all = true;
    worstRatio = -1.0;
    for (size_t e = 0; e < values.size(); ++e) {
        const std::vector<double> first(values[e]->begin(), values[e]->begin() + ptrdiff_t(n));
        const SampleSummary s = Summarize(first, confidence);
        all = all && PreciseEnough(s, precision);
        if (s.mean != 0.0 && std::isfinite(s.mean)) {
            const double ratio = s.halfWidth / std::fabs(s.mean);
            if (ratio > worstRatio) {
                worstRatio = ratio;
                worst = e;
            }
        }
    }
    return all;
}

// The smallest count, from the least the precision looks at up to all values there are, at
// which every entry is precise enough; 0 when none is.
size_t PreciseCount(const std::vector<const std::vector<double>*>& values, size_t from,
                    size_t available, double precision, double confidence) {
    size_t worst = 0;
    double ratio = 0.0;
    // Counts are tried one by one, not just the full number available, so that the answer does not
    // depend on how many replications a round added. from lets a later round skip the counts
    // already rejected. With fewer than five available the loop does not run and 0 comes back.
    for (size_t n = std::max(from, kMinPrecisionReplications); n <= available; ++n) {
        if (WithinPrecision(values, n, precision, confidence, worst, ratio)) {
            return n;
        }
    }
    return 0;
}

// "n прогон", "n прогона" or "n прогонов", as Russian counts want it.
std::string Replications(size_t n) {
    // The last two digits are looked at before the last one: 21 gives прогон and 22 прогона, but
    // 11, 12 and 111 give прогонов.
    const size_t tens = n % 100;
    const size_t ones = n % 10;
    const char* word = (tens >= 11 && tens <= 14) ? "прогонов"
                       : ones == 1                ? "прогон"
                       : (ones >= 2 && ones <= 4) ? "прогона"
                                                  : "прогонов";
    return std::to_string(n) + " " + word;
}

std::string ConfidenceText(double confidence) {
    return FormatGeneral(confidence, 15);
}

// What one replication leaves: its document, or for a factor experiment its table.
struct Outcome {
    bool done = false;    // run at all (a stop request leaves the later ones undone)
    // Starts as kExitOk even for a replication that was not run, so done has to be tested along
    // with it when finished replications are counted.
    int status = kExitOk; // kExitOk, or what smo-run ends with for this replication
    std::string message;  // why it failed or stopped early
    std::vector<std::string> warnings;
    std::string precisionWarning; // the model time grew too coarse; it names the end time
    float endTime = 0.0f;
    bool warmupReached = false;
    uint64_t draws = 0;
    Json document;
    // Holds one more than responses: captions[j + 1] belongs to responses[j].
    std::vector<std::string> captions; // the factor's, then each response's
    std::vector<float> levels;         // the factor value of each level
    std::vector<std::vector<float>> responses;
};

// Stops the replications on Ctrl-C or SIGTERM and when --max-seconds is over; one for all
// threads.
class ReplicationWatch final : public CRunObserver {
public:
    explicit ReplicationWatch(std::optional<double> maxSeconds) : maxSeconds_(maxSeconds) {}

    bool RunProgress(const CQueuingSystem& /*model*/) override { return Stopping(); }
    bool Stopping() {
        // A signal is tested first and leaves timedOut_ as it was, so a stop by signal is not
        // reported as a timeout.
        if (StopSignal() != 0) {
            return true;
        }
        if (maxSeconds_ &&
            std::chrono::duration<double>(Clock::now() - start_).count() >= *maxSeconds_) {
            timedOut_ = true;
        }
        return timedOut_;
    }
    bool TimedOut() const { return timedOut_; }

private:
    using Clock = std::chrono::steady_clock;
    std::optional<double> maxSeconds_;
    // The clock starts at construction, so the time limit covers all replications together and not
    // each run.
    Clock::time_point start_ = Clock::now();
    // Set by whichever thread notices the timeout first and not cleared again, so the others stop
    // too; atomic because they share it.
    std::atomic<bool> timedOut_{false};
};

// "в 1 прогоне", "в 5 прогонах".
std::string InReplications(size_t n) {
    return "в " + std::to_string(n) + (n % 10 == 1 && n % 100 != 11 ? " прогоне" : " прогонах");
}

// Why standard output stays empty after a stop: which replications end first depends on the
// threads, so a summary of a part would depend on --jobs.
void TellNoSummary(const std::vector<Outcome>& outcomes, size_t most, std::ostream& err) {
    const size_t finished =
        size_t(std::count_if(outcomes.begin(), outcomes.end(),
                             [](const Outcome& o) { return o.done && o.status == kExitOk; }));
    err << "smo-run: закончено прогонов " << finished << " из " << most
        << "; сводка выводится только по всем прогонам (по части она зависела бы от --jobs), "
           "поэтому показатели не выведены.\n";
}

// Builds its own model from the shared bytes, so no replication sees what another left in a model.
// Messages are collected in a local stream instead of going to err, and RunReplications prints
// them once the threads have joined.
Outcome RunReplication(const RunOptions& options, const std::vector<uint8_t>& bytes,
                       const std::string& hash, uint64_t stream, ReplicationWatch& watch) {
    Outcome outcome;
    outcome.done = true;
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(bytes.data(), bytes.size(), model, copy) != LoadResult::Ok) {
        outcome.status = kExitFile; // the caller read these bytes already
        return outcome;
    }
    // Comes before RunPreparedModel, which takes the random state as it finds it. The stream
    // number is what sets this replication apart from the others.
    SetRandomStream(stream, options.streamLength);
    model->runObserver = &watch;
    std::ostringstream err;
    if (!RunPreparedModel(options, *model, err)) {
        outcome.status = kExitModel;
        outcome.message = err.str();
        return outcome;
    }
    model->runObserver = nullptr;
    // A run that ended before its criterion has no place among the others.
    if (model->LastRunEnd() != rnCriterion) {
        outcome.status = StopSignal() == SIGINT ? kExitInterrupted : kExitStopped;
        outcome.message = RunEndMessage(*model);
        return outcome;
    }
    // Kept apart from warnings: its text names the end time, so those of different replications
    // can differ and the search for equal texts would not merge them. endTime lets RunReplications
    // choose the one to show.
    outcome.precisionWarning = PrecisionWarning(*model);
    outcome.endTime = model->now;
    const std::string nonFinite = NonFiniteWarning(*model);
    if (!nonFinite.empty()) {
        outcome.warnings.push_back(nonFinite);
    }
    outcome.draws = RandomDrawCount();
    outcome.warmupReached = model->WarmupReached();
    if (!options.factor) {
        outcome.document = RunDocument(*model, RunConditions(options, *model, hash, stream));
        return outcome;
    }
    const FactorPlan used = model->GetUsedFactor();
    outcome.captions.push_back(
        FactorCaption(used.object, used.requestType, used.parameter, *model));
    for (uint32_t j = 0; j < model->ResponseCount(); ++j) {
        const CDependInfo* response = model->Response(j);
        outcome.captions.push_back(
            ResponseCaption(response->object, response->requestType, response->indicator, *model));
        // min covers a response with fewer values than levels: it is copied short, down to empty,
        // and FactorSummaryCsv leaves its cells blank. Values past the used levels are dropped.
        outcome.responses.emplace_back(
            response->values.begin(),
            response->values.begin() +
                ptrdiff_t(std::min<size_t>(response->values.size(), used.levels)));
    }
    for (uint8_t i = 0; i < used.levels; ++i) {
        // Computed from the level number in double and rounded once, not by repeated adding, so
        // rounding errors do not pile up. Start 1 and step 0.5 give 2.5 at i = 3.
        outcome.levels.push_back(float(double(i) * double(used.step) + double(used.start)));
    }
    return outcome;
}

// Runs the replications first .. last - 1 in at most jobs threads; none starts once a stop is
// asked for.
void RunRange(const RunOptions& options, const std::vector<uint8_t>& bytes, const std::string& hash,
              std::vector<Outcome>& outcomes, size_t first, size_t last, unsigned jobs,
              ReplicationWatch& watch) {
    // Each thread takes the next free number with next++, so no two write the same element of
    // outcomes and no lock is needed. outcomes has to be at full size beforehand, as growing it
    // would move its elements. The number is also passed on as the stream, which ties a result to
    // its place and not to a thread.
    std::atomic<size_t> next{first};
    auto work = [&] {
        // A number taken just as a stop is noticed is given up: its outcome keeps done == false,
        // and RunReplications finds it by that.
        for (size_t r = next++; r < last && !watch.Stopping(); r = next++) {
            try {
                outcomes[r] = RunReplication(options, bytes, hash, r, watch);
            } catch (const std::bad_alloc&) {
                // An exception leaving a thread's function would end the process, so it becomes an
                // outcome instead. RunReplication returned nothing to assign, hence done is set
                // here; otherwise the replication would look as if a stop had skipped it.
                outcomes[r].done = true;
                outcomes[r].status = kExitStopped;
                outcomes[r].message = "не хватило памяти для прогона.";
            }
        }
    };
    const size_t threads = std::min<size_t>(jobs, last - first);
    if (threads <= 1) {
        work();
        return;
    }
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    // Joining makes the workers' writes visible to the caller, which then reads outcomes without a
    // lock.
    for (std::thread& thread : pool) {
        thread.join();
    }
}

// The factor table over the replications: per level and response the mean and the half-width.
std::string FactorSummaryCsv(const std::vector<Outcome>& outcomes, size_t n, double confidence) {
    const Outcome& first = outcomes.front();
    std::string text = CsvField(first.captions.front());
    for (size_t j = 1; j < first.captions.size(); ++j) {
        text += ',' + CsvField(first.captions[j] + ": среднее") + ',' +
                CsvField(first.captions[j] + ": полуширина");
    }
    text += '\n';
    for (size_t i = 0; i < first.levels.size(); ++i) {
        text += ExactNumber(first.levels[i]);
        for (size_t j = 0; j < first.responses.size(); ++j) {
            text += ',';
            if (i >= first.responses[j].size()) {
                // Together with the comma above this leaves both cells of the response empty, so
                // the columns after it stay in place.
                text += ',';
                continue;
            }
            std::vector<double> values;
            for (size_t r = 0; r < n; ++r) {
                values.push_back(outcomes[r].responses[j][i]);
            }
            const SampleSummary s = Summarize(values, confidence);
            text += ExactNumber(float(s.mean)) + ',' + ExactNumber(float(s.halfWidth));
        }
        text += '\n';
    }
    return text;
}

std::string PrecisionText(const ReplicationSummary& summary, size_t n) {
    const std::string p = FormatGeneral(summary.precision, 15);
    std::string text;
    if (summary.precisionReached) {
        text = "Точность " + p + " (полуширина не больше " + p +
               " среднего по модулю) достигнута за " + Replications(n);
        if (summary.decidingEntry != nullptr) {
            text += "; решил показатель «" + EntryLabel(*summary.decidingEntry) + "»";
        }
    } else {
        text = "Точность " + p + " не достигнута за " + Replications(n) +
               " (наибольшее число из --replications)";
        if (summary.decidingEntry != nullptr) {
            // The division below is defined because MarkPrecision picks an entry whose mean is
            // finite and not zero.
            const SampleSummary& s = summary.decidingEntry->summary;
            text += "; дальше всех от неё показатель «" + EntryLabel(*summary.decidingEntry) +
                    "»: полуширина " + Value(s.halfWidth / std::fabs(s.mean)) + " среднего";
        }
    }
    return text + ".\n";
}

// The pointers lead into the summary's own entries, so they hold only while it exists and its
// sections are left unchanged.
std::vector<const std::vector<double>*> AllValues(const ReplicationSummary& summary) {
    std::vector<const std::vector<double>*> values;
    for (const SummarySection& section : summary.sections) {
        for (const SummaryEntry& entry : section.entries) {
            values.push_back(&entry.values);
        }
    }
    return values;
}

// Sets the precision fields of a summary of n replications.
void MarkPrecision(ReplicationSummary& summary, double precision, bool reached) {
    summary.precisionAsked = true;
    summary.precision = precision;
    summary.precisionReached = reached;
    double worstRatio = -1.0;
    for (const SummarySection& section : summary.sections) {
        for (const SummaryEntry& entry : section.entries) {
            const SampleSummary& s = entry.summary;
            if (s.mean != 0.0 && std::isfinite(s.mean) &&
                s.halfWidth / std::fabs(s.mean) > worstRatio) {
                worstRatio = s.halfWidth / std::fabs(s.mean);
                // Points into summary.sections, so a copy of the summary would still point into
                // the original. It stays null when no mean is finite and nonzero, and the strict
                // comparison keeps the first of equal ratios.
                summary.decidingEntry = &entry;
            }
        }
    }
}

// The documents of a merge input: one or more JSON texts one after another.
bool ReadDocuments(std::istream& in, const std::string& name, std::vector<Json>& documents,
                   std::vector<std::string>& names, std::ostream& err) {
    size_t count = 0;
    // Blanks are skipped first so that a line feed after the last document is not taken for the
    // start of another. One document is parsed per pass, which lets outputs appended to the same
    // file be read together.
    while (in >> std::ws, in.peek() != std::char_traits<char>::eof()) {
        Json document;
        try {
            in >> document;
        } catch (const Json::exception&) {
            err << "smo-run: \"" << name << "\" не является выводом smo-run --json: ошибка в "
                << "записи JSON.\n";
            return false;
        }
        ++count;
        documents.push_back(std::move(document));
        names.push_back(name);
    }
    if (count == 0) {
        err << "smo-run: в \"" << name << "\" нет ни одного прогона.\n";
        return false;
    }
    return true;
}

} // namespace

// Writes a byte as two lower-case digits, high half first: 175 gives af. The 32 bytes of a SHA-256
// digest become 64 characters.
std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// The stop criterion is read from the model and not from the options, since the model's own stays
// in force when no limit was given. MergeRuns demands that everything here except the stream be
// equal, so a member added here also becomes a condition of merging.
Json RunConditions(const RunOptions& options, const CQueuingSystem& model,
                   const std::string& modelHash, uint64_t stream) {
    Json conditions;
    conditions["modelSha256"] = modelHash;
    conditions["stream"] = stream;
    conditions["streamLength"] = options.streamLength;
    if (model.stopByTime) {
        conditions["stop"] = "time";
        conditions["limit"] = double(model.timeLimit);
    } else {
        conditions["stop"] = "arrivals";
        conditions["limit"] = model.arrivalLimit;
    }
    conditions["runs"] = options.runs;
    if (options.warmup) {
        conditions["warmup"] = double(*options.warmup);
    }
    return conditions;
}

Json RunDocument(const CQueuingSystem& model, Json conditions) {
    Json document = IndicatorsDocument(model);
    document["run"] = std::move(conditions);
    return document;
}

// Sorting by stream makes the result the same for any order of input: streams 2, 0, 1 are
// summarized as 0, 1, 2. n counts from the lowest stream up; 0, or more than there are, means all
// runs.
ReplicationSummary SummarizeRuns(std::vector<Json> runs, double confidence, size_t n) {
    std::stable_sort(runs.begin(), runs.end(), [](const Json& a, const Json& b) {
        return a.at("run").at("stream").get<uint64_t>() < b.at("run").at("stream").get<uint64_t>();
    });
    if (n == 0 || n > runs.size()) {
        n = runs.size();
    }
    ReplicationSummary summary;
    summary.confidence = confidence;
    if (runs.empty()) {
        return summary;
    }
    // The runs are taken to share model and conditions, so the first speaks for them. Indicators
    // and stream belong to one run and are taken out.
    summary.model = runs.front().at("model");
    summary.model.erase("indicators");
    summary.conditions = runs.front().at("run");
    summary.conditions.erase("stream");
    for (size_t r = 0; r < n; ++r) {
        summary.streams.push_back(runs[r].at("run").at("stream").get<uint64_t>());
    }
    // The first document sets the names and the layout. The others are read by the same codes and
    // type names, and ValueOf throws where one of them lacks a member.
    summary.sections = ReportSections(runs.front());
    for (SummarySection& section : summary.sections) {
        for (SummaryEntry& entry : section.entries) {
            for (size_t r = 0; r < n; ++r) {
                entry.values.push_back(ValueOf(runs[r], entry));
            }
            entry.summary = Summarize(entry.values, confidence);
        }
    }
    return summary;
}

std::string SummaryText(const ReplicationSummary& summary) {
    const size_t n = summary.streams.size();
    std::string text = "Независимые прогоны: " + std::to_string(n) + " (потоки " +
                       StreamRanges(summary.streams) + ").\n";
    text += "Показатель: среднее ± полуширина доверительного интервала с доверительной\n"
            "вероятностью " +
            ConfidenceText(summary.confidence) +
            " (t-распределение Стьюдента, число степеней свободы " +
            std::to_string(n > 0 ? n - 1 : 0) +
            "),\nв скобках стандартное отклонение, наименьшее и наибольшее значение.\n";
    if (summary.precisionAsked) {
        text += PrecisionText(summary, n);
    }
    text += "\n";
    for (const SummarySection& section : summary.sections) {
        text += section.title + "\n\n";
        if (!section.byType) {
            for (const SummaryEntry& entry : section.entries) {
                text += "\t" + entry.indicatorName + ":\t" + SummaryLine(entry.summary) + "\n";
            }
            text += "\n";
            continue;
        }
        for (size_t i = 0; i < section.entries.size(); ++i) {
            const SummaryEntry& entry = section.entries[i];
            // An empty type starts the block of an indicator: it brings the heading and the line
            // for all types, with a blank line before it from the second block on.
            if (entry.requestType.empty()) {
                if (i > 0) {
                    text += "\n";
                }
                text += "\t" + entry.indicatorName + ", по типам заявок:\n";
                text += "\t\tвсе типы заявок:\t" + SummaryLine(entry.summary) + "\n";
            } else {
                text += "\t\t" + entry.requestType + ":\t" + SummaryLine(entry.summary) + "\n";
            }
        }
        text += "\n";
    }
    return text;
}

Json SummaryDocument(const ReplicationSummary& summary) {
    Json document;
    document["model"] = summary.model;
    document["run"] = summary.conditions;
    document["streams"] = summary.streams;
    // Narrowed to float and widened back, like the statistics below, so that JsonText prints the
    // short float text: 1/3 kept as a double would take 16 digits, as a float it reads 0.33333334.
    document["confidence"] = double(float(summary.confidence));
    if (summary.precisionAsked) {
        Json& precision = document["precision"];
        precision["target"] = double(float(summary.precision));
        precision["reached"] = summary.precisionReached;
        precision["replications"] = summary.streams.size();
        precision["decidedBy"] = summary.decidingEntry != nullptr
                                     ? Json(EntryLabel(*summary.decidingEntry))
                                     : Json(nullptr);
    }
    Json& indicators = document["indicators"];
    indicators = Json::array();
    for (const SummarySection& section : summary.sections) {
        for (const SummaryEntry& entry : section.entries) {
            Json item;
            item["object"] = entry.object == kNone ? Json(nullptr) : Json(entry.objectName);
            item["code"] = entry.code;
            item["name"] = entry.indicatorName;
            item["requestType"] =
                entry.requestType.empty() ? Json(nullptr) : Json(entry.requestType);
            // The indicators are floats, so are their statistics in print.
            item["mean"] = double(float(entry.summary.mean));
            item["sd"] = double(float(entry.summary.sd));
            item["halfWidth"] = double(float(entry.summary.halfWidth));
            item["min"] = entry.summary.min;
            item["max"] = entry.summary.max;
            item["values"] = entry.values;
            indicators.push_back(std::move(item));
        }
    }
    return document;
}

int RunReplications(const RunOptions& options, const std::vector<uint8_t>& modelBytes,
                    std::ostream& out, std::ostream& err) {
    const std::string hash = Sha256Hex(modelBytes);
    // hardware_concurrency may return 0 when the number is not known; the max below turns that
    // into one thread.
    unsigned jobs = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
    jobs = std::max(jobs, 1u);
    const size_t most = options.replications;
    std::vector<Outcome> outcomes(most);
    ReplicationWatch watch(options.maxSeconds);

    // Without a precision every replication runs at once; with one, rounds of jobs replications
    // are added, and the count taken is the smallest that is precise enough whatever the rounds.
    size_t done = 0;
    size_t taken = most;
    bool reached = false;
    while (done < most) {
        // The first round aims at five or more, since fewer are not judged. With 3 jobs and up to
        // 20 replications the rounds end at 5, 8, 11, 14, 17 and 20; with 8 jobs at 8, 16 and 20.
        const size_t target = options.precision
                                  ? std::min(most, std::max(done + jobs, kMinPrecisionReplications))
                                  : most;
        RunRange(options, modelBytes, hash, outcomes, done, target, jobs, watch);
        // Failures are looked for before skipped replications because a failed one carries its
        // reason; those left undone still have kExitOk and pass through here. The failure on the
        // lowest stream of the round is the one reported.
        for (size_t r = done; r < target; ++r) {
            const Outcome& outcome = outcomes[r];
            if (outcome.status == kExitModel || outcome.status == kExitFile) {
                err << outcome.message;
                return outcome.status;
            }
            if (outcome.status != kExitOk) {
                const std::string cause = StopCause(watch.TimedOut());
                err << "smo-run: " << cause << (cause.empty() ? "" : " ") << "на потоке " << r
                    << " " << LowerFirst(outcome.message) << '\n';
                TellNoSummary(outcomes, most, err);
                return outcome.status;
            }
        }
        // A stop asked for between two replications leaves the rest undone.
        for (size_t r = done; r < target; ++r) {
            if (!outcomes[r].done) {
                err << "smo-run: " << StopCause(watch.TimedOut()) << " прогоны остановлены.\n";
                TellNoSummary(outcomes, most, err);
                return StopSignal() == SIGINT ? kExitInterrupted : kExitStopped;
            }
        }
        // Saved before done moves on: counts up to this one were dealt with in earlier rounds, so
        // the search below starts one higher.
        const size_t checkedUpTo = done;
        done = target;
        if (options.precision) {
            std::vector<const std::vector<double>*> values;
            std::vector<std::vector<double>> storage;
            ReplicationSummary partial;
            if (options.factor) {
                const Outcome& first = outcomes.front();
                for (size_t j = 0; j < first.responses.size(); ++j) {
                    for (size_t i = 0; i < first.responses[j].size(); ++i) {
                        std::vector<double> v;
                        for (size_t r = 0; r < done; ++r) {
                            v.push_back(outcomes[r].responses[j][i]);
                        }
                        storage.push_back(std::move(v));
                    }
                }
                // The pointers are taken once storage is full, as a push_back may move its
                // elements. storage and partial are declared outside the branches because values
                // points into them until PreciseCount returns.
                for (const auto& v : storage) {
                    values.push_back(&v);
                }
            } else {
                std::vector<Json> documents;
                for (size_t r = 0; r < done; ++r) {
                    // Copied, not moved: later rounds and the final summary need the documents
                    // again.
                    documents.push_back(outcomes[r].document);
                }
                partial = SummarizeRuns(std::move(documents), options.confidence);
                values = AllValues(partial);
            }
            const size_t n =
                PreciseCount(values, checkedUpTo + 1, done, *options.precision, options.confidence);
            if (n != 0) {
                // Replications past n have run but are dropped: with eight done and six enough,
                // streams 6 and 7 enter neither the warnings nor the summary. The output thus does
                // not depend on the size of the round.
                taken = n;
                reached = true;
                break;
            }
        }
    }
    if (!reached) {
        taken = most;
    }

    bool warmupReached = true;
    uint64_t draws = 0;
    std::vector<std::string> warnings; // each once, in the order of the first replication with it
    for (size_t r = 0; r < taken; ++r) {
        // One replication that missed its warm-up is enough for the warning. draws takes the
        // largest count and not the sum, because each replication has a stream of its own.
        warmupReached = warmupReached && outcomes[r].warmupReached;
        draws = std::max(draws, outcomes[r].draws);
        for (const std::string& warning : outcomes[r].warnings) {
            if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) {
                warnings.push_back(warning);
            }
        }
    }
    // The coarse time is told once: by the replication that reached it soonest (the first of
    // equals in stream order), with how many more did.
    const Outcome* soonest = nullptr;
    size_t coarse = 0;
    for (size_t r = 0; r < taken; ++r) {
        if (outcomes[r].precisionWarning.empty()) {
            continue;
        }
        ++coarse;
        if (soonest == nullptr || outcomes[r].endTime < soonest->endTime) {
            soonest = &outcomes[r];
        }
    }
    if (soonest != nullptr) {
        std::string text = soonest->precisionWarning;
        if (taken > 1) {
            text += "\nЭто случилось " + InReplications(coarse) + " из " + std::to_string(taken) +
                    (coarse > 1 ? "; здесь назван тот, что кончился раньше других." : ".");
        }
        warnings.insert(warnings.begin(), std::move(text));
    }
    for (const std::string& warning : warnings) {
        err << "smo-run: " << warning << '\n';
    }
    WarnOfStreamOverlap(options, draws, err);
    WarnOfShortWarmup(options, warmupReached, err);

    if (options.factor) {
        std::string text = FactorSummaryCsv(outcomes, taken, options.confidence);
        if (options.precision) {
            // The table has no room for it; the message goes beside it.
            err << "smo-run: "
                << "точность " << FormatGeneral(*options.precision, 15)
                << (reached ? " достигнута за " : " не достигнута за ") << Replications(taken)
                << ".\n";
        }
        return WriteOutput(std::move(text), options, out, err);
    }
    std::vector<Json> documents;
    for (size_t r = 0; r < taken; ++r) {
        documents.push_back(std::move(outcomes[r].document));
    }
    ReplicationSummary summary = SummarizeRuns(std::move(documents), options.confidence);
    if (options.precision) {
        MarkPrecision(summary, *options.precision, reached);
    }
    if (options.theory) {
        return WriteOutput(TheoryReplicationsText(options, modelBytes, summary), options, out, err);
    }
    return WriteOutput(options.json ? JsonText(SummaryDocument(summary)) : SummaryText(summary),
                       options, out, err);
}

// Accepts runs that could have come from one set of replications: the same model hash, the same
// conditions, different streams, at least two of them. Each check has its own message, and nothing
// is written to out until all have passed.
int MergeRuns(const RunOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<Json> documents;
    std::vector<std::string> names;
    for (const std::string& file : options.mergeFiles) {
        if (file == "-") {
            if (!ReadDocuments(std::cin, "стандартный ввод", documents, names, err)) {
                return kExitFile;
            }
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            err << "Невозможно открыть файл \"" << file << "\" для чтения.\n";
            return kExitFile;
        }
        if (!ReadDocuments(in, file, documents, names, err)) {
            return kExitFile;
        }
    }
    try {
        // ReadDocuments fails on an input without documents, so front exists once an input has
        // been read.
        const Json& first = documents.front().at("run");
        Json firstConditions = first;
        firstConditions.erase("stream");
        std::vector<std::pair<uint64_t, size_t>> streams;
        for (size_t i = 0; i < documents.size(); ++i) {
            const Json& run = documents[i].at("run");
            // The hash is among the conditions too; tested first, it gives a different model its
            // own message instead of the general one about conditions.
            if (run.at("modelSha256") != first.at("modelSha256")) {
                err << "smo-run: прогоны \"" << names.front() << "\" и \"" << names[i]
                    << "\" сделаны на разных моделях (контрольные суммы файлов моделей не "
                       "совпадают).\n";
                return kExitFile;
            }
            Json conditions = run;
            conditions.erase("stream");
            if (conditions != firstConditions) {
                err << "smo-run: прогоны \"" << names.front() << "\" и \"" << names[i]
                    << "\" сделаны при разных условиях (длина потока, критерий остановки, "
                       "число прогонов подряд или разгон).\n";
                return kExitFile;
            }
            // This at throws for the JSON of a summary, whose run member has had its stream
            // removed; the catch below then reports that the input is not the output of a single
            // run.
            streams.emplace_back(run.at("stream").get<uint64_t>(), i);
        }
        // Sorting brings equal streams together, so comparing neighbours finds a repeat. The
        // second member is the place in documents and names, used for the message. One stream
        // counted twice would pass the same sample off as two and make the interval too narrow.
        std::sort(streams.begin(), streams.end());
        for (size_t k = 1; k < streams.size(); ++k) {
            if (streams[k].first == streams[k - 1].first) {
                err << "smo-run: прогоны \"" << names[streams[k - 1].second] << "\" и \""
                    << names[streams[k].second] << "\" сделаны на одном потоке " << streams[k].first
                    << "; объединять можно только прогоны на разных потоках.\n";
                return kExitFile;
            }
        }
        if (documents.size() < 2) {
            err << "smo-run: для доверительного интервала нужно не меньше 2 прогонов, а "
                   "прочитан 1.\n";
            return kExitFile;
        }
        const ReplicationSummary summary = SummarizeRuns(documents, options.confidence);
        return WriteOutput(options.json ? JsonText(SummaryDocument(summary)) : SummaryText(summary),
                           options, out, err);
    } catch (const Json::exception&) {
        err << "smo-run: прочитанное не является выводом smo-run --json одного прогона.\n";
        return kExitFile;
    }
}
