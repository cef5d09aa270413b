#include "cli/replications.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>

#include <openssl/evp.h>

#include "cli/cli_output.h"
#include "cli/cli_run.h"
#include "cli/run_options.h"
#include "cli/run_watch.h"
#include "cli/summary_output.h"
#include "cli/theory_output.h"
#include "cli/window_setup.h"
#include "engine/queuing_system.h"
#include "stat/random_stat.h"
#include "study/replications.h"

namespace {

// Stops the replications on Ctrl-C or SIGTERM and when --max-seconds is over; one for all
// threads.
class ReplicationWatch {
public:
    explicit ReplicationWatch(std::optional<double> maxSeconds) : maxSeconds_(maxSeconds) {}

    bool Stopping() {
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
    Clock::time_point start_ = Clock::now();
    std::atomic<bool> timedOut_{false};
};

int StopStatus() {
    return StopSignal() == SIGINT ? kExitInterrupted : kExitStopped;
}

// Why standard output stays empty after a stop: which replications end first depends on the
// threads, so a summary of a part would depend on --jobs.
void TellNoSummary(const ReplicationOutcome& outcome, std::ostream& err) {
    err << "smo-run: закончено прогонов " << outcome.streams.size() << " из " << outcome.planned
        << "; сводка выводится только по всем прогонам (по части она зависела бы от --jobs), "
           "поэтому показатели не выведены.\n";
}

// The exit status of replications that did not complete, with the reason on err; none when
// they completed.
std::optional<int> TellEnd(const ReplicationOutcome& outcome, const ReplicationWatch& watch,
                           std::ostream& err) {
    switch (outcome.end) {
    case ReplicationEnd::Completed:
        return std::nullopt;
    case ReplicationEnd::Unreadable:
        return kExitFile; // the caller read these bytes already
    case ReplicationEnd::Refused:
        err << outcome.message << '\n';
        return kExitModel;
    case ReplicationEnd::RunEndedEarly: {
        const std::string cause = StopCause(watch.TimedOut());
        err << "smo-run: " << cause << (cause.empty() ? "" : " ") << "на потоке "
            << outcome.failedStream << " " << LowerFirst(outcome.message) << '\n';
        TellNoSummary(outcome, err);
        return StopStatus();
    }
    case ReplicationEnd::Stopped:
        err << "smo-run: " << StopCause(watch.TimedOut()) << " прогоны остановлены.\n";
        TellNoSummary(outcome, err);
        return StopStatus();
    }
    return kExitStopped;
}

void TellWarnings(const RunOptions& options, const ReplicationOutcome& outcome, std::ostream& err) {
    for (const std::string& warning : outcome.warnings) {
        err << "smo-run: " << warning << '\n';
    }
    WarnOfStreamOverlap(options, outcome.mostDraws, err);
    WarnOfShortWarmup(options, !outcome.endedBeforeWarmup, err);
}

// Replications r = 0 .. R - 1 on streams S .. S + R - 1 (S of --first-stream), each as
// `smo-run --stream S+r`.
ReplicationPlan PlanOf(const RunOptions& options, const std::vector<uint8_t>& modelBytes,
                       const StopToken& stop) {
    ReplicationPlan plan;
    plan.modelBytes = modelBytes;
    plan.firstStream = options.firstStream;
    plan.count = options.replications;
    plan.streamLength = options.streamLength;
    plan.jobs = options.jobs;
    plan.confidence = options.confidence;
    plan.precision = options.precision;
    plan.settings = RunSettingsOf(options);
    plan.stop = &stop;
    return plan;
}

// --- merge: the JSON of single runs read back into the study layer's values ---

// A document that is JSON but not what smo-run --json writes of one run.
struct NotARunDocument : std::runtime_error {
    NotARunDocument() : std::runtime_error("not a run document") {}
};

const Json& IndicatorsOf(const Json& run, uint8_t object) {
    return object == kNone ? run.at("model").at("indicators")
                           : run.at("objects").at(object).at("indicators");
}

ObjectKind KindOf(const std::string& kind) {
    if (kind == "channel") {
        return okChannel;
    }
    if (kind == "queue") {
        return okQueue;
    }
    if (kind == "dispose") {
        return okDispose;
    }
    // A generator, or what the report does not show.
    return okGenerator;
}

// The model of a run document, as the report's layout is made of it.
ReportModel ReportModelOfDocument(const Json& run) {
    const Json& head = run.at("model");
    ReportModel model;
    model.name = head.at("name").get<std::string>();
    for (const Json& type : head.at("requestTypes")) {
        model.requestTypes.push_back(type.get<std::string>());
    }
    const Json& refusal = head.at("refusalDispose");
    if (!refusal.is_null()) {
        model.refusalDispose = refusal.get<std::string>();
    }
    for (const Json& object : run.at("objects")) {
        ReportModel::Object entry;
        entry.name = object.at("name").get<std::string>();
        entry.kind = KindOf(object.at("kind").get<std::string>());
        if (entry.kind == okQueue) {
            // The types a queue admits are the ones its arrivals are kept for.
            const Json& arrivals = object.at("indicators").at(std::to_string(icArrivals));
            if (arrivals.contains("byType")) {
                for (const auto& [type, value] : arrivals.at("byType").items()) {
                    const auto found =
                        std::find(model.requestTypes.begin(), model.requestTypes.end(), type);
                    if (found == model.requestTypes.end()) {
                        throw NotARunDocument();
                    }
                    entry.admitted.push_back(uint8_t(found - model.requestTypes.begin()));
                }
            }
        }
        model.objects.push_back(std::move(entry));
    }
    if (model.objects.size() >= kNone) {
        throw NotARunDocument();
    }
    return model;
}

// A value as ReportValues gives it: a count whole, any other value as the float it was (its
// text is the shortest that reads back as that float, whether or not it looks whole); null
// stands for a value that was not finite.
double ValueOf(const Json& run, const ReportModel& model, const ReportLine& line) {
    const Json& indicator = IndicatorsOf(run, line.object).at(std::to_string(line.code));
    const Json& value = line.requestType == kNone
                            ? indicator.at("all")
                            : indicator.at("byType").at(model.requestTypes[line.requestType]);
    if (value.is_null()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (!value.is_number()) {
        throw NotARunDocument();
    }
    return IsCountIndicator(line.code) ? value.get<double>() : double(value.get<float>());
}

ReplicationValues ValuesOfDocument(const Json& run, const ReportModel& model,
                                   const std::vector<ReportSection>& layout) {
    ReplicationValues values;
    values.stream = run.at("run").at("stream").get<uint64_t>();
    for (const ReportSection& section : layout) {
        for (const ReportLine& line : section.lines) {
            values.values.push_back(ValueOf(run, model, line));
        }
    }
    return values;
}

RunConditions ConditionsOfDocument(const Json& run) {
    RunConditions conditions;
    conditions.streamLength = run.at("streamLength").get<uint64_t>();
    const std::string stop = run.at("stop").get<std::string>();
    if (stop == "time") {
        conditions.stopByTime = true;
        conditions.timeLimit = run.at("limit").get<float>();
    } else if (stop == "arrivals") {
        conditions.arrivalLimit = run.at("limit").get<uint32_t>();
    } else {
        throw NotARunDocument();
    }
    conditions.runs = run.at("runs").get<uint32_t>();
    if (run.contains("warmup")) {
        conditions.warmup = run.at("warmup").get<float>();
    }
    return conditions;
}

// The documents of a merge input: one or more JSON texts one after another.
bool ReadDocuments(std::istream& in, const std::string& name, std::vector<Json>& documents,
                   std::vector<std::string>& names, std::ostream& err) {
    size_t count = 0;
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

Json RunDocument(const CQueuingSystem& model, const RunOptions& options,
                 const std::string& modelHash, uint64_t stream) {
    Json document = IndicatorsDocument(model);
    document["run"] = ConditionsDocument(
        RunConditionsOf(model, RunSettingsOf(options), options.streamLength), modelHash, stream);
    return document;
}

int RunReplications(const RunOptions& options, const std::vector<uint8_t>& modelBytes,
                    std::ostream& out, std::ostream& err) {
    ReplicationWatch watch(options.maxSeconds);
    const StopToken stop([&watch] { return watch.Stopping(); });
    const ReplicationPlan plan = PlanOf(options, modelBytes, stop);

    if (options.factor) {
        const FactorReplicationResult result = RunFactorReplications(plan);
        if (const std::optional<int> status = TellEnd(result, watch, err)) {
            return *status;
        }
        TellWarnings(options, result, err);
        if (result.precision) {
            // The table has no room for it; the message goes beside it.
            err << "smo-run: "
                << "точность " << FormatGeneral(result.precision->target, 15)
                << (result.precision->reached ? " достигнута за " : " не достигнута за ")
                << Replications(result.streams.size()) << ".\n";
        }
        return WriteOutput(FactorSummaryCsv(result), options, out, err);
    }
    const ReplicationResult result = RunReplications(plan);
    if (const std::optional<int> status = TellEnd(result, watch, err)) {
        return *status;
    }
    TellWarnings(options, result, err);
    const std::string hash = Sha256Hex(modelBytes);
    if (options.theory) {
        return WriteOutput(TheoryReplicationsText(options, modelBytes, result, hash), options, out,
                           err);
    }
    return WriteOutput(options.json ? JsonText(SummaryDocument(result, hash)) : SummaryText(result),
                       options, out, err);
}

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
        const Json& first = documents.front().at("run");
        Json firstConditions = first;
        firstConditions.erase("stream");
        std::vector<std::pair<uint64_t, size_t>> streams;
        for (size_t i = 0; i < documents.size(); ++i) {
            const Json& run = documents[i].at("run");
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
            streams.emplace_back(run.at("stream").get<uint64_t>(), i);
        }
        // Streams that are equal modulo the count of distinct streams give the same values.
        const uint64_t length = first.at("streamLength").get<uint64_t>();
        if (!StreamPlanError(0, 1, length).empty()) {
            throw NotARunDocument();
        }
        const uint64_t distinct = DistinctRandomStreams(length);
        std::sort(streams.begin(), streams.end(), [distinct](const auto& a, const auto& b) {
            return std::pair(a.first % distinct, a.first) < std::pair(b.first % distinct, b.first);
        });
        for (size_t k = 1; k < streams.size(); ++k) {
            const auto& [stream, at] = streams[k];
            const auto& [before, beforeAt] = streams[k - 1];
            if (stream == before) {
                err << "smo-run: прогоны \"" << names[beforeAt] << "\" и \"" << names[at]
                    << "\" сделаны на одном потоке " << stream
                    << "; объединять можно только прогоны на разных потоках.\n";
                return kExitFile;
            }
            if (stream % distinct == before % distinct) {
                err << "smo-run: прогоны \"" << names[beforeAt] << "\" и \"" << names[at]
                    << "\" сделаны на потоках " << before << " и " << stream
                    << ", которые дают одни и те же числа: при длине потока " << length
                    << " потоки не повторяются только с 0 по " << distinct - 1 << ".\n";
                return kExitFile;
            }
        }
        for (const auto& [stream, at] : streams) {
            if (stream >= distinct) {
                err << "smo-run: \"" << names[at] << "\", член run.stream: поток " << stream
                    << " совпадает с потоком " << stream % distinct << ": при длине потока "
                    << length << " потоки не повторяются только с 0 по " << distinct - 1 << ".\n";
                return kExitFile;
            }
        }
        if (documents.size() < 2) {
            err << "smo-run: для доверительного интервала нужно не меньше 2 прогонов, а "
                   "прочитан 1.\n";
            return kExitFile;
        }
        // The runs are one model's; the first tells the layout, every run gives its values.
        ReportModel model = ReportModelOfDocument(documents.front());
        const std::vector<ReportSection> layout = ReportLayout(model);
        std::vector<ReplicationValues> runs;
        for (const Json& document : documents) {
            runs.push_back(ValuesOfDocument(document, model, layout));
        }
        const ReplicationResult result = SummarizeReplications(
            std::move(model), ConditionsOfDocument(first), std::move(runs), options.confidence);
        const std::string hash = first.at("modelSha256").get<std::string>();
        return WriteOutput(options.json ? JsonText(SummaryDocument(result, hash))
                                        : SummaryText(result),
                           options, out, err);
    } catch (const Json::exception&) {
    } catch (const NotARunDocument&) {
    }
    err << "smo-run: прочитанное не является выводом smo-run --json одного прогона.\n";
    return kExitFile;
}
