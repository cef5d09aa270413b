#include "cli/replications.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>

#include <nettle/sha2.h>

#include "cli/cli_output.h"
#include "cli/cli_run.h"
#include "cli/run_options.h"
#include "cli/run_watch.h"
#include "cli/summary_output.h"
#include "cli/theory_output.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "report/report_document.h"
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
    // The clock starts at construction, so the time limit covers all replications together and not
    // each run.
    Clock::time_point start_ = Clock::now();
    // Set by whichever thread notices the timeout first and not cleared again, so the others stop
    // too; atomic because they share it.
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
        // One cause: a signal or the wall time only when they are what stopped the run.
        const std::string cause = outcome.interrupted ? StopCause(watch.TimedOut()) : "";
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
    plan.generator = options.generator;
    plan.jobs = options.jobs;
    plan.confidence = options.confidence;
    plan.precision = options.precision;
    plan.defaultPrecisionTargets = true;
    plan.settings = RunSettingsOf(options);
    plan.stop = &stop;
    return plan;
}

const char* GeneratorName(RandomGenerator generator) {
    return generator == RandomGenerator::Philox ? "philox" : "lcg";
}

// --- merge: the JSON of single runs read back into the study layer's values ---

// A document that is JSON but not what smo-run --json writes of one run.
struct NotARunDocument : std::runtime_error {
    NotARunDocument() : std::runtime_error("not a run document") {}
};

// A member of a run document that smo-run --json would not have written: its path in the
// document ("run.stream", "objects[2].name") and what is wrong with it.
struct BadMember {
    std::string member;
    std::string why;
};

// A name of a model file is at most 255 CP1251 characters, each at most 3 bytes in UTF-8.
constexpr size_t kMaxNameBytes = 255 * 3;

// A value as a message shows it: short texts whole, long strings and containers by their size.
std::string Shown(const Json& value) {
    constexpr size_t kMaxShown = 80;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        return text.size() <= kMaxShown ? Json(text).dump()
                                        : "строка из " + std::to_string(text.size()) + " байт";
    }
    if (value.is_object()) {
        return "объект";
    }
    if (value.is_array()) {
        return "массив из " + std::to_string(value.size()) + " элементов";
    }
    if (value.is_number_float()) {
        // The shortest text that reads back as the double, as smo-run writes numbers.
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value.get<double>()).ptr;
        return std::string(text, end);
    }
    return value.dump();
}

[[noreturn]] void Refuse(const std::string& member, const Json& value, const std::string& need) {
    throw BadMember{member, "значение " + Shown(value) + ", а нужно " + need};
}

const Json& At(const Json& object, const std::string& key, const std::string& path) {
    if (!object.is_object()) {
        Refuse(path, object, "объект");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw BadMember{path.empty() ? key : path + "." + key, "такого члена нет"};
    }
    return *found;
}

// A whole number from least to most, as smo-run writes counts and streams.
uint64_t Whole(const Json& value, const std::string& member, uint64_t least, uint64_t most) {
    const bool whole =
        value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0);
    if (!whole || value.get<uint64_t>() < least || value.get<uint64_t>() > most) {
        Refuse(member, value,
               "целое число от " + std::to_string(least) + " до " + std::to_string(most));
    }
    return value.get<uint64_t>();
}

// A number that is finite as the float the run kept.
float FiniteFloat(const Json& value, const std::string& member) {
    if (!value.is_number() || !std::isfinite(float(value.get<double>()))) {
        Refuse(member, value, "конечное число в пределах чисел с плавающей точкой");
    }
    return float(value.get<double>());
}

float PositiveFloat(const Json& value, const std::string& member) {
    const float x = FiniteFloat(value, member);
    if (!(x > 0.0f)) {
        Refuse(member, value, "положительное число");
    }
    return x;
}

const std::string& Name(const Json& value, const std::string& member) {
    if (!value.is_string()) {
        Refuse(member, value, "строка");
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() > kMaxNameBytes) {
        Refuse(member, value, "имя не длиннее " + std::to_string(kMaxNameBytes) + " байт");
    }
    return text;
}

const Json& Array(const Json& value, const std::string& member, size_t most) {
    if (!value.is_array() || value.size() > most) {
        Refuse(member, value, "массив не больше чем из " + std::to_string(most) + " элементов");
    }
    return value;
}

// The indicators of the model or of an object: each an object, its types those of the model.
void CheckIndicators(const Json& indicators, const std::string& path, const Json& types) {
    if (!indicators.is_object()) {
        Refuse(path, indicators, "объект");
    }
    for (const auto& [code, indicator] : indicators.items()) {
        const std::string at = path + "." + code;
        if (!indicator.is_object()) {
            Refuse(at, indicator, "объект");
        }
        if (!indicator.contains("byType")) {
            continue;
        }
        const Json& byType = indicator.at("byType");
        if (!byType.is_object()) {
            Refuse(at + ".byType", byType, "объект");
        }
        for (const auto& [type, value] : byType.items()) {
            if (std::find(types.begin(), types.end(), type) == types.end()) {
                throw BadMember{at + ".byType." + type,
                                "такого типа заявок нет в model.requestTypes"};
            }
        }
    }
}

// The generator a run document names: "philox", or none for the program's own.
RandomGenerator GeneratorOfDocument(const Json& run) {
    const auto found = run.find("generator");
    if (found == run.end()) {
        return RandomGenerator::Lcg;
    }
    if (*found != "philox") {
        Refuse("run.generator", *found, "\"philox\" или отсутствие члена");
    }
    return RandomGenerator::Philox;
}

// Every member of a run document the merge reads but the indicators' values, which are read
// with the layout.
void CheckRunDocument(const Json& document) {
    const Json& head = At(document, "model", "");
    Name(At(head, "name", "model"), "model.name");
    const Json& types = Array(At(head, "requestTypes", "model"), "model.requestTypes", kNone - 1);
    for (size_t t = 0; t < types.size(); ++t) {
        Name(types[t], "model.requestTypes[" + std::to_string(t) + "]");
    }
    const Json& refusal = At(head, "refusalDispose", "model");
    if (!refusal.is_null()) {
        Name(refusal, "model.refusalDispose");
    }
    CheckIndicators(At(head, "indicators", "model"), "model.indicators", types);
    const Json& objects = Array(At(document, "objects", ""), "objects", kNone - 1);
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string path = "objects[" + std::to_string(i) + "]";
        Name(At(objects[i], "name", path), path + ".name");
        const Json& kind = At(objects[i], "kind", path);
        if (kind != "generator" && kind != "channel" && kind != "queue" && kind != "dispose") {
            Refuse(path + ".kind", kind, "\"generator\", \"channel\", \"queue\" или \"dispose\"");
        }
        CheckIndicators(At(objects[i], "indicators", path), path + ".indicators", types);
    }

    const Json& run = At(document, "run", "");
    const Json& hash = At(run, "modelSha256", "run");
    if (!hash.is_string() || hash.get_ref<const std::string&>().size() != 64 ||
        hash.get_ref<const std::string&>().find_first_not_of("0123456789abcdef") !=
            std::string::npos) {
        Refuse("run.modelSha256", hash, "64 шестнадцатеричные цифры");
    }
    Whole(At(run, "stream", "run"), "run.stream", 0, std::numeric_limits<uint64_t>::max());
    // A run of the program's own generator names none; the counter-based one has no length.
    if (GeneratorOfDocument(run) == RandomGenerator::Lcg) {
        const Json& length = At(run, "streamLength", "run");
        const uint64_t l = Whole(length, "run.streamLength", 1, kRandomValuePeriod);
        if ((l & (l - 1)) != 0) {
            Refuse("run.streamLength", length,
                   "степень двойки от 1 до " + std::to_string(kRandomValuePeriod));
        }
    }
    const Json& stop = At(run, "stop", "run");
    const Json& limit = At(run, "limit", "run");
    if (stop == "time") {
        PositiveFloat(limit, "run.limit");
    } else if (stop == "arrivals") {
        Whole(limit, "run.limit", 1, uint64_t(std::numeric_limits<int32_t>::max()));
    } else {
        Refuse("run.stop", stop, "\"time\" или \"arrivals\"");
    }
    Whole(At(run, "runs", "run"), "run.runs", 1, uint64_t(std::numeric_limits<int32_t>::max()));
    if (run.contains("warmup")) {
        PositiveFloat(run.at("warmup"), "run.warmup");
    }
    if (run.contains("time") && run.at("time") != "float" && run.at("time") != "double") {
        Refuse("run.time", run.at("time"), "\"float\" или \"double\"");
    }
}

// The first member in which the document's model differs from the first document's: its name,
// request types, refusal dispose and objects (name and kind).
std::optional<std::string> OtherModelMember(const Json& document, const Json& first) {
    for (const char* key : {"name", "requestTypes", "refusalDispose"}) {
        if (document.at("model").at(key) != first.at("model").at(key)) {
            return std::string("model.") + key;
        }
    }
    const Json& objects = document.at("objects");
    const Json& firstObjects = first.at("objects");
    if (objects.size() != firstObjects.size()) {
        return std::string("objects");
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        for (const char* key : {"name", "kind"}) {
            if (objects[i].at(key) != firstObjects[i].at(key)) {
                return "objects[" + std::to_string(i) + "]." + key;
            }
        }
    }
    return std::nullopt;
}

std::string ObjectPath(uint8_t object) {
    return object == kNone ? "model" : "objects[" + std::to_string(object) + "]";
}

const Json& IndicatorsOf(const Json& run, uint8_t object) {
    return object == kNone ? At(run.at("model"), "indicators", "model")
                           : At(run.at("objects").at(object), "indicators", ObjectPath(object));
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

// The model of a checked run document, as the report's layout is made of it.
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
    const Json& objects = run.at("objects");
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& object = objects[i];
        ReportModel::Object entry;
        entry.name = object.at("name").get<std::string>();
        entry.kind = KindOf(object.at("kind").get<std::string>());
        if (entry.kind == okQueue) {
            // The types a queue admits are the ones its arrivals are kept for.
            const std::string path = ObjectPath(uint8_t(i)) + ".indicators";
            const Json& arrivals = At(At(object, "indicators", ObjectPath(uint8_t(i))),
                                      std::to_string(icArrivals), path);
            if (arrivals.contains("byType")) {
                const Json& byType = arrivals.at("byType");
                if (!byType.is_object()) {
                    Refuse(path + "." + std::to_string(icArrivals) + ".byType", byType, "объект");
                }
                for (const auto& [type, value] : byType.items()) {
                    const auto found =
                        std::find(model.requestTypes.begin(), model.requestTypes.end(), type);
                    if (found == model.requestTypes.end()) {
                        throw BadMember{path + "." + std::to_string(icArrivals) + ".byType." + type,
                                        "такого типа заявок нет в model.requestTypes"};
                    }
                    entry.admitted.push_back(uint8_t(found - model.requestTypes.begin()));
                }
            }
        }
        model.objects.push_back(std::move(entry));
    }
    return model;
}

// A value as ReportValues gives it: a count whole, any other value as the float it was (its
// text is the shortest that reads back as that float, whether or not it looks whole); null
// stands for a value that was not finite, which a count never is.
double ValueOf(const Json& run, const ReportModel& model, const ReportLine& line) {
    const std::string code = std::to_string(line.code);
    std::string path = ObjectPath(line.object) + ".indicators";
    const Json& indicator = At(IndicatorsOf(run, line.object), code, path);
    path += "." + code;
    const Json* value = nullptr;
    if (line.requestType == kNone) {
        value = &At(indicator, "all", path);
        path += ".all";
    } else {
        const std::string& type = model.requestTypes[line.requestType];
        value = &At(At(indicator, "byType", path), type, path + ".byType");
        path += ".byType." + type;
    }
    if (IsCountIndicator(line.code)) {
        return double(Whole(*value, path, 0, std::numeric_limits<uint32_t>::max()));
    }
    if (value->is_null()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return double(FiniteFloat(*value, path));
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
    conditions.generator = GeneratorOfDocument(run);
    if (conditions.generator == RandomGenerator::Lcg) {
        conditions.streamLength = run.at("streamLength").get<uint64_t>();
    }
    const std::string stop = run.at("stop").get<std::string>();
    if (stop == "time") {
        conditions.stopByTime = true;
        conditions.timeLimit = float(run.at("limit").get<double>());
    } else if (stop == "arrivals") {
        conditions.arrivalLimit = run.at("limit").get<uint32_t>();
    } else {
        throw NotARunDocument();
    }
    conditions.runs = run.at("runs").get<uint32_t>();
    if (run.contains("warmup")) {
        conditions.warmup = float(run.at("warmup").get<double>());
    }
    conditions.doubleTime = run.contains("time") && run.at("time") == "double";
    return conditions;
}

// The documents of a merge input: one or more JSON texts one after another. Each is named in
// messages by its file, and by its place when the file holds more than one.
bool ReadDocuments(std::istream& in, const std::string& name, std::vector<Json>& documents,
                   std::vector<std::string>& names, std::ostream& err) {
    const size_t before = documents.size();
    while (in >> std::ws, in.peek() != std::char_traits<char>::eof()) {
        Json document;
        try {
            in >> document;
        } catch (const Json::exception&) {
            err << "smo-run: \"" << name << "\" не является выводом smo-run --json: ошибка в "
                << "записи JSON.\n";
            return false;
        }
        documents.push_back(std::move(document));
        names.push_back("\"" + name + "\"");
    }
    const size_t count = documents.size() - before;
    if (count == 0) {
        err << "smo-run: в \"" << name << "\" нет ни одного прогона.\n";
        return false;
    }
    if (count > 1) {
        for (size_t k = 0; k < count; ++k) {
            names[before + k] += " (документ " + std::to_string(k + 1) + ")";
        }
    }
    return true;
}

} // namespace

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < SHA256_DIGEST_SIZE; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

namespace {

// The time precision a run document records; one without the member is of float time.
std::string TimePrecisionOf(const Json& run) {
    return run.contains("time") ? run.at("time").get<std::string>() : "float";
}
std::string TimePrecisionName(const Json& run) {
    return TimePrecisionOf(run) == "double" ? "двойной точности" : "одинарной точности";
}

} // namespace

Json RunDocument(const CQueuingSystem& model, const RunOptions& options,
                 const std::string& modelHash, uint64_t stream) {
    Json document = IndicatorsDocument(model);
    RunConditions conditions = RunConditionsOf(model, RunSettingsOf(options), options.streamLength);
    conditions.generator = options.generator;
    document["run"] = ConditionsDocument(conditions, modelHash, stream);
    document["histograms"] = HistogramsDocument(model);
    return document;
}

// The lines --target names, as the report labels them; false, with the message on err, when the
// report of the model has no line of one of the names.
bool FindTargets(const RunOptions& options, const std::vector<uint8_t>& modelBytes,
                 std::vector<ReportLine>& lines, std::ostream& err) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(modelBytes.data(), modelBytes.size(), model, copy) != LoadResult::Ok) {
        return true; // the replications tell it
    }
    const ReportModel report = ReportModelOf(*model);
    const std::vector<ReportSection> layout = ReportLayout(report);
    for (const std::string& name : options.targets) {
        bool found = false;
        for (const ReportSection& section : layout) {
            for (const ReportLine& line : section.lines) {
                if (!found && ReportLineLabel(report, line) == name) {
                    if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
                        lines.push_back(line);
                    }
                    found = true;
                }
            }
        }
        if (!found) {
            err << "smo-run: --target: в отчёте модели нет показателя «" << name
                << "»; показатель называется, как в отчёте, с объектом в скобках, например «"
                << ReportLineLabel(report, layout.front().lines.front()) << "».\n";
            return false;
        }
    }
    return true;
}

int RunReplications(const RunOptions& options, const std::vector<uint8_t>& modelBytes,
                    std::ostream& out, std::ostream& err, const CQueuingSystem& model,
                    const ReportWriter& report) {
    // The study's report has no single run: its model is the one read, its values the study's.
    ReportSubject subject = ReportSubjectOf(options, model, ReportDate());
    subject.results = nullptr;
    subject.stream.reset();
    ReplicationWatch watch(options.maxSeconds);
    const StopToken stop([&watch] { return watch.Stopping(); });
    ReplicationPlan plan = PlanOf(options, modelBytes, stop);
    if (!FindTargets(options, modelBytes, plan.precisionTargets, err)) {
        return kExitUsage;
    }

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
                << ReplicationsText(result.streams.size()) << ".\n";
        }
        subject.factorStudy = &result;
        if (const int status = WriteRequestedReport(options, report, subject, err);
            status != kExitOk) {
            return status;
        }
        return WriteOutput(FactorSummaryCsv(result), options, out, err);
    }
    const ReplicationResult result = RunReplications(plan);
    if (const std::optional<int> status = TellEnd(result, watch, err)) {
        return *status;
    }
    TellWarnings(options, result, err);
    subject.study = &result;
    if (const int status = WriteRequestedReport(options, report, subject, err); status != kExitOk) {
        return status;
    }
    const std::string hash = Sha256Hex(modelBytes);
    if (options.theory) {
        return WriteOutput(TheoryReplicationsText(options, modelBytes, result, hash), options, out,
                           err);
    }
    return WriteOutput(options.json ? JsonText(SummaryDocument(result, hash))
                                    : SummaryText(result, kMostReplications),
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
    size_t reading = 0; // the document whose member is read
    try {
        for (; reading < documents.size(); ++reading) {
            CheckRunDocument(documents[reading]);
        }
        const Json& first = documents.front().at("run");
        Json firstConditions = first;
        firstConditions.erase("stream");
        firstConditions.erase("time");
        std::vector<std::pair<uint64_t, size_t>> streams;
        for (size_t i = 0; i < documents.size(); ++i) {
            const Json& run = documents[i].at("run");
            if (run.at("modelSha256") != first.at("modelSha256")) {
                err << "smo-run: прогоны " << names.front() << " и " << names[i]
                    << " сделаны на разных моделях (контрольные суммы файлов моделей не "
                       "совпадают).\n";
                return kExitFile;
            }
            if (GeneratorOfDocument(run) != GeneratorOfDocument(first)) {
                err << "smo-run: " << names[i] << ": прогон сделан на датчике случайных чисел "
                    << GeneratorName(GeneratorOfDocument(run)) << ", а прогон " << names.front()
                    << " - на датчике " << GeneratorName(GeneratorOfDocument(first))
                    << "; объединять можно только прогоны на одном датчике.\n";
                return kExitFile;
            }
            // Float time biases long runs: their values are not one sample with exact ones.
            if (TimePrecisionOf(run) != TimePrecisionOf(first)) {
                err << "smo-run: прогоны " << names.front() << " (время "
                    << TimePrecisionName(first) << ") и " << names[i] << " (время "
                    << TimePrecisionName(run)
                    << ") сделаны с разной точностью времени; объединять можно только прогоны "
                       "с одинаковой (--double-time у всех или ни у одного).\n";
                return kExitFile;
            }
            Json conditions = run;
            conditions.erase("stream");
            conditions.erase("time");
            if (conditions != firstConditions) {
                err << "smo-run: прогоны " << names.front() << " и " << names[i]
                    << " сделаны при разных условиях (длина потока, критерий остановки, "
                       "число прогонов подряд или разгон).\n";
                return kExitFile;
            }
            // The same model file cannot have written other names: the document was changed.
            if (const std::optional<std::string> member =
                    OtherModelMember(documents[i], documents.front())) {
                err << "smo-run: " << names[i] << ", член " << *member << ": не такой, как в "
                    << names.front() << ", хотя модель та же (документ изменён).\n";
                return kExitFile;
            }
            streams.emplace_back(run.at("stream").get<uint64_t>(), i);
        }
        // Streams that are equal modulo the count of distinct streams give the same values; every
        // stream of the counter-based generator is distinct.
        const bool philox = GeneratorOfDocument(first) == RandomGenerator::Philox;
        const uint64_t length = philox ? 0 : first.at("streamLength").get<uint64_t>();
        const uint64_t distinct = philox ? 0 : DistinctRandomStreams(length);
        const auto residue = [philox, distinct](uint64_t s) { return philox ? s : s % distinct; };
        std::sort(streams.begin(), streams.end(), [&residue](const auto& a, const auto& b) {
            return std::pair(residue(a.first), a.first) < std::pair(residue(b.first), b.first);
        });
        for (size_t k = 1; k < streams.size(); ++k) {
            const auto& [stream, at] = streams[k];
            const auto& [before, beforeAt] = streams[k - 1];
            if (stream == before) {
                err << "smo-run: прогоны " << names[beforeAt] << " и " << names[at]
                    << " сделаны на одном потоке " << stream
                    << "; объединять можно только прогоны на разных потоках.\n";
                return kExitFile;
            }
            if (residue(stream) == residue(before)) {
                err << "smo-run: прогоны " << names[beforeAt] << " и " << names[at]
                    << " сделаны на потоках " << before << " и " << stream
                    << ", которые дают одни и те же числа: при длине потока " << length
                    << " потоки не повторяются только с 0 по " << distinct - 1 << ".\n";
                return kExitFile;
            }
        }
        for (const auto& [stream, at] : streams) {
            if (!philox && stream >= distinct) {
                err << "smo-run: " << names[at] << ", член run.stream: поток " << stream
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
        reading = 0;
        ReportModel model = ReportModelOfDocument(documents.front());
        const std::vector<ReportSection> layout = ReportLayout(model);
        std::vector<ReplicationValues> runs;
        for (; reading < documents.size(); ++reading) {
            runs.push_back(ValuesOfDocument(documents[reading], model, layout));
        }
        const ReplicationResult result = SummarizeReplications(
            std::move(model), ConditionsOfDocument(first), std::move(runs), options.confidence);
        const std::string hash = first.at("modelSha256").get<std::string>();
        return WriteOutput(options.json ? JsonText(SummaryDocument(result, hash))
                                        : SummaryText(result, kMostReplications),
                           options, out, err);
    } catch (const BadMember& bad) {
        err << "smo-run: " << names[reading] << (bad.member.empty() ? "" : ", член " + bad.member)
            << ": " << bad.why << ".\n";
        return kExitFile;
    } catch (const Json::exception&) {
    } catch (const NotARunDocument&) {
    }
    err << "smo-run: прочитанное не является выводом smo-run --json одного прогона.\n";
    return kExitFile;
}
