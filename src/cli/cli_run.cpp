#include "cli/cli_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "cli/batch_output.h"
#include "cli/cli_output.h"
#include "cli/fit_output.h"
#include "cli/replications.h"
#include "cli/run_options.h"
#include "cli/run_watch.h"
#include "cli/theory_output.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "report/report_document.h"
#include "stream/text_codec.h"
#include "study/model_runs.h"
#include "study/warmup_search.h"

namespace {

const char* const kNoRefusalDisposeMessage =
    "В модели не выбран сток отказов.\nМодель не может быть запущена.";

} // namespace

std::string ReportDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    }
    return text;
}

ReportSubject ReportSubjectOf(const RunOptions& options, const CQueuingSystem& model,
                              const std::string& date) {
    ReportSubject subject;
    subject.model = &model;
    // After a one-factor experiment the model holds its last level's run, which is no result of
    // the model as it stands (the window, too, keeps its results apart from the experiment's).
    subject.results = !options.factor && model.resultsPresent != 0 ? &model : nullptr;
    subject.stream = options.stream;
    subject.streamLength = options.streamLength;
    subject.generator = options.generator;
    subject.warmup = options.warmup;
    subject.runs = options.runs;
    subject.doubleTime = options.doubleTime;
    subject.date = date;
    return subject;
}

int WriteRequestedReport(const RunOptions& options, const ReportWriter& report,
                         const ReportSubject& subject, std::ostream& err) {
    if (options.reportPath.empty()) {
        return kExitOk;
    }
    if (!report) {
        err << "smo-run: отчёт пишет программа smo-report, а её нет.\n";
        return kExitFile;
    }
    if (!report(options.reportPath, subject)) {
        err << CannotOpenForWritingMessage(options.reportPath) << '\n';
        return kExitFile;
    }
    return kExitOk;
}

RunSettings RunSettingsOf(const RunOptions& options) {
    RunSettings settings;
    settings.timeLimit = options.timeLimit;
    settings.arrivalLimit = options.arrivalLimit;
    settings.warmup = options.warmup;
    settings.runs = options.runs;
    settings.maxRequests = options.maxRequests;
    settings.doubleTime = options.doubleTime;
    return settings;
}

void WarnOfShortWarmup(const RunOptions& options, bool reached, std::ostream& err) {
    if (options.warmup && !reached) {
        err << "smo-run: прогон закончился раньше конца разгона "
            << FormatGeneral(*options.warmup, 7) << "; показатели собраны за весь прогон.\n";
    }
}

void WarnOfStreamOverlap(const RunOptions& options, uint64_t draws, std::ostream& err) {
    if (options.generator == RandomGenerator::Lcg && draws > options.streamLength) {
        err << "smo-run: прогон взял из датчика " << draws
            << " случайных чисел, больше длины потока " << options.streamLength
            << "; потоки перекрываются, увеличьте --stream-length.\n";
    }
}

namespace {

// The batches of the single run just made on the model: the same stream, its settings, its end.
BatchResult RunBatchMeans(const RunOptions& options, const std::vector<uint8_t>& bytes,
                          const CQueuingSystem& model) {
    // Ctrl-C and --max-seconds stop the batches as they stop a run (the seconds counted from here).
    const auto start = std::chrono::steady_clock::now();
    const std::optional<double> seconds = options.maxSeconds;
    const StopToken stop([start, seconds] {
        return StopSignal() != 0 ||
               (seconds &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                    *seconds);
    });
    BatchPlan plan;
    plan.modelBytes = bytes;
    plan.stream = options.stream;
    plan.streamLength = options.streamLength;
    plan.generator = options.generator;
    plan.settings = RunSettingsOf(options);
    plan.endTime = model.now;
    plan.stoppedByTime = model.stopByTime != 0;
    plan.timeLimit = model.timeLimit;
    plan.batches = *options.batches;
    plan.confidence = options.confidence;
    plan.jobs = options.jobs;
    plan.stop = &stop;
    return RunBatches(plan);
}

// --warmup auto: the first run on the (first) stream tells the warm-up, which the runs then
// take as --warmup T; what was found goes to err.
int FindAutomaticWarmup(RunOptions& options, const std::vector<uint8_t>& bytes, std::ostream& err) {
    const StopToken stop([] { return StopSignal() != 0; });
    const uint64_t stream = options.replications > 0 ? options.firstStream : options.stream;
    // Replications pool the first runs of as many of their streams as this.
    constexpr uint32_t kWatchedStreams = 10;
    const uint32_t streams =
        options.replications > 0 ? std::min(options.replications, kWatchedStreams) : 1;
    const WarmupSearch search = FindWarmup(bytes, stream, streams, options.streamLength,
                                           RunSettingsOf(options), &stop, options.generator);
    if (!search.found) {
        err << "smo-run: --warmup auto: " << LowerFirst(search.message) << '\n';
        return search.message.find("слишком короток") != std::string::npos ? kExitModel
                                                                           : kExitStopped;
    }
    const auto told = [](const WarmupSeriesCut& cut) {
        return "отброшено " + std::to_string(cut.dropped) + " из " +
               std::to_string(cut.observations) + " значений";
    };
    const WarmupSeriesCut& decided = search.series[search.decidedBy];
    err << "smo-run: разгон по MSER-5 ("
        << (streams == 1 ? "прогон на потоке " + std::to_string(stream)
                         : "прогоны на потоках " + std::to_string(stream) + "-" +
                               std::to_string(stream + streams - 1))
        << "): ";
    if (search.warmup > 0.0f) {
        // As the float it is, so that --warmup with this text makes the same runs.
        err << ExactNumber(search.warmup) << " (по ряду «" << decided.name << "», "
            << told(decided);
    } else {
        err << "не нужен (по ряду «" << decided.name << "» " << told(decided);
    }
    for (size_t k = 0; k < search.series.size(); ++k) {
        if (k != search.decidedBy) {
            const WarmupSeriesCut& other = search.series[k];
            err << "; по ряду «" << other.name << "»: " << ExactNumber(other.time) << ", "
                << told(other);
        }
    }
    err << ").\n";
    if (search.warmup > 0.0f) {
        options.warmup = search.warmup;
    }
    return kExitOk;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal, const ReportWriter& report) {
    const ParsedCommandLine parsed = ParseRunOptions(args);
    if (parsed.action == ParsedCommandLine::Action::Help) {
        out << UsageText();
        return kExitOk;
    }
    if (parsed.action == ParsedCommandLine::Action::UsageError) {
        err << "smo-run: " << parsed.error << "\nСправка: smo-run --help\n";
        return kExitUsage;
    }
    RunOptions options = parsed.options; // --warmup auto sets the warm-up it finds

    if (options.merge) {
        return MergeRuns(options, out, err);
    }
    if (!options.fit.path.empty()) {
        return FitSample(options, out, err);
    }
    std::vector<uint8_t> bytes;
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> storedCopy; // the file's experiment copy; the runs replace it
    LoadResult loaded = ReadModelFileBytes(options.modelPath, bytes);
    if (loaded == LoadResult::Ok) {
        loaded = ReadModelBytes(bytes.data(), bytes.size(), model, storedCopy);
    }
    switch (loaded) {
    case LoadResult::Ok:
        break;
    case LoadResult::CannotOpen:
        err << "Невозможно открыть файл \"" << options.modelPath << "\" для чтения.\n";
        return kExitFile;
    case LoadResult::ReadError:
        err << "Ошибка при чтении файла \"" << options.modelPath << "\".\n";
        return kExitFile;
    }
    // Every refused request goes to the refusal dispose; without one its statistics are lost.
    if (model->RefusalDispose() == nullptr) {
        err << kNoRefusalDisposeMessage << '\n';
        return kExitModel;
    }

    // Theory is decided on the model as it stands, before spending a run on it.
    TheoryResult theory;
    if (options.theory) {
        theory = SolveTheory(*model);
        if (!theory.HasValues()) {
            err << NoTheoryMessage(theory);
            return kExitModel;
        }
    }

    if (options.warmupAuto) {
        if (const int status = FindAutomaticWarmup(options, bytes, err); status != kExitOk) {
            return status;
        }
    }
    SetRunStream(options.generator, options.stream, options.streamLength);
    // Opening a model in the program draws it before any run can start.
    PlaceUnplacedObjects(*model);
    const RunSettings settings = RunSettingsOf(options);
    ApplyRunSettings(settings, *model);
    if (const std::string refusal = TimeLimitRefusal(*model); !refusal.empty()) {
        err << refusal << '\n';
        return kExitModel;
    }
    const std::string barren = NoArrivalsMessage(*model);
    if (!barren.empty()) {
        err << barren << '\n';
        return kExitStopped;
    }
    if (options.replications > 0) {
        return RunReplications(options, bytes, out, err, *model, report);
    }
    CliRunWatch watch(err, errIsTerminal && !options.quiet, options.maxSeconds);
    model->runObserver = &watch;
    try {
        if (options.factor) {
            if (const std::string refusal = RunFactorExperiments(settings, *model);
                !refusal.empty()) {
                err << refusal << '\n';
                return kExitModel;
            }
        } else {
            RunInARow(settings, *model);
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the run loop (which ends its run itself); the model is not fit
        // to report on.
        watch.ClearLine();
        err << "smo-run: не хватило памяти для прогона.\n";
        return kExitStopped;
    }
    watch.ClearLine();
    model->runObserver = nullptr;
    const bool stopped = model->LastRunEnd() != rnCriterion;
    if (stopped) {
        err << "smo-run: " << StopLine(*model, watch.TimedOut()) << '\n';
    }
    for (const std::string& warning :
         {options.doubleTime ? std::string() : PrecisionWarning(*model), NonFiniteWarning(*model),
          CycleCutWarning(*model),
          options.factor ? FactorOverflowWarning(*model) : std::string()}) {
        if (!warning.empty()) {
            err << "smo-run: " << warning << '\n';
        }
    }
    WarnOfStreamOverlap(options, RandomDrawCount(), err);
    WarnOfShortWarmup(options, model->WarmupReached(), err);

    // The report is written before the results, as after replications: a report that cannot be
    // written leaves standard output empty.
    if (const int status = WriteRequestedReport(
            options, report, ReportSubjectOf(options, *model, ReportDate()), err);
        status != kExitOk) {
        return status;
    }

    std::string text;
    if (options.batches && !stopped) {
        const BatchResult batches = RunBatchMeans(options, bytes, *model);
        if (batches.end != ReplicationEnd::Completed) {
            // A summary of some batches would depend on which ended first: none is printed.
            err << "smo-run: --batches: "
                << (batches.message.empty() ? std::string("пакеты остановлены.")
                                            : LowerFirst(batches.message))
                << (batches.end == ReplicationEnd::Refused ? "" : " Показатели не выведены.")
                << '\n';
            if (batches.end == ReplicationEnd::Refused) {
                return kExitModel;
            }
            return StopSignal() == SIGINT ? kExitInterrupted : kExitStopped;
        }
        if (const std::string warning = BatchCorrelationWarning(batches); !warning.empty()) {
            err << "smo-run: " << warning << '\n';
        }
        text = options.json
                   ? JsonText(BatchDocument(batches,
                                            RunConditionsOf(*model, settings, options.streamLength),
                                            Sha256Hex(bytes), options.stream))
                   : BatchText(batches, options.stream);
    } else if (options.factor) {
        text = FactorCsv(*model);
    } else if (options.json) {
        Json document = RunDocument(*model, options, Sha256Hex(bytes), options.stream);
        if (options.theory) {
            document["theory"] =
                TheoryDocument(theory, CompareWithRun(theory, *model, model.get()));
        }
        text = JsonText(document);
    } else if (options.theory) {
        text = TheoryTable(theory, CompareWithRun(theory, *model, model.get()));
    } else {
        // Right after a run the experiment window reports on the run model itself.
        text = IndicatorReport(model.get());
    }
    // The results go out first: a save that fails loses nothing of them.
    const int written = WriteOutput(std::move(text), options, out, err);
    int saveError = 0;
    if (!options.savePath.empty() &&
        !SaveModelFile(options.savePath, *model, nullptr, &saveError)) {
        err << SaveFailedMessage(options.savePath, saveError) << '\n';
        return kExitFile;
    }
    if (written != kExitOk) {
        return written;
    }
    if (stopped) {
        return StopSignal() == SIGINT ? kExitInterrupted : kExitStopped;
    }
    return kExitOk;
}

// Line ends are widened before the conversion to Cp1251; UTF-8 output keeps LF. The stream is
// flushed before it is tested because a buffered write may fail as late as the flush, and that
// failure would otherwise go unreported.
int WriteOutput(std::string text, const RunOptions& options, std::ostream& out, std::ostream& err) {
    if (options.encoding == OutputEncoding::Cp1251) {
        text = Utf8ToCp1251(ToCrLf(text));
    }
    out.write(text.data(), std::streamsize(text.size()));
    out.flush();
    if (!out) {
        err << "smo-run: не удалось вывести результат.\n";
        return kExitFile;
    }
    return kExitOk;
}
