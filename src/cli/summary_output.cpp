/*
 * Turns the results of replications into JSON and CSV. SummaryDocument builds the whole JSON: it
 * takes the run's conditions from ConditionsDocument and one item per indicator from SeriesItem,
 * then adds the extremes and the single values to each item. FactorSummaryCsv is independent of
 * these and writes one row per factor level. Statistics are narrowed to float in both formats.
 */
#include "cli/summary_output.h"

#include <cmath>

#include "analysis/application_data.h"
#include "cli/cli_output.h"

Json SeriesItem(const ReportModel& model, const ReportLine& line, const SampleSummary& summary) {
    Json item;
    // The key is present even without an object, with null as its value; the request type below
    // follows the same rule.
    item["object"] = line.object == kNone ? Json(nullptr) : Json(model.objects[line.object].name);
    item["code"] = uint8_t(line.code);
    item["name"] = IndicatorName(line.code);
    item["requestType"] =
        line.requestType == kNone ? Json(nullptr) : Json(model.requestTypes[line.requestType]);
    // The indicators are floats, so are their statistics in print.
    item["mean"] = double(float(summary.mean));
    item["sd"] = double(float(summary.sd));
    item["halfWidth"] = double(float(summary.halfWidth));
    return item;
}

Json ConditionsDocument(const RunConditions& conditions, const std::string& modelHash,
                        std::optional<uint64_t> stream) {
    Json document;
    document["modelSha256"] = modelHash;
    // Without a stream the key is left out rather than set to null; the warm-up below is treated
    // alike.
    if (stream) {
        document["stream"] = *stream;
    }
    // The generator is named only when it is not the program's own, so that documents of the
    // default runs stay as they were; the counter-based one has no stream length.
    if (conditions.generator == RandomGenerator::Philox) {
        document["generator"] = "philox";
    } else {
        document["streamLength"] = conditions.streamLength;
    }
    // The meaning of "limit" depends on "stop": a model time in the first case, a count of
    // arrivals in the second. A reader has to look at "stop" first.
    if (conditions.stopByTime) {
        document["stop"] = "time";
        document["limit"] = double(conditions.timeLimit);
    } else {
        document["stop"] = "arrivals";
        document["limit"] = conditions.arrivalLimit;
    }
    document["runs"] = conditions.runs;
    if (conditions.warmup) {
        document["warmup"] = double(*conditions.warmup);
    }
    // Only runs in double time say so: the documents of float runs stay as they always were.
    if (conditions.doubleTime) {
        document["time"] = "double";
    }
    return document;
}

Json SummaryDocument(const ReplicationResult& result, const std::string& modelHash) {
    const ReportModel& model = result.model;
    Json document;
    // Each reference into document is filled before the next member is added to it, so the code
    // holds even if an insertion moves the members.
    Json& head = document["model"];
    head["name"] = model.name;
    // Set explicitly so that a model without request types gives an empty array instead of null.
    head["requestTypes"] = Json::array();
    for (const std::string& type : model.requestTypes) {
        head["requestTypes"].push_back(type);
    }
    head["refusalDispose"] = model.refusalDispose ? Json(*model.refusalDispose) : Json(nullptr);
    // A summary covers many streams, so none is passed here and the full list goes into "streams".
    document["run"] = ConditionsDocument(result.conditions, modelHash, std::nullopt);
    document["streams"] = result.streams;
    document["confidence"] = double(float(result.confidence));
    if (result.precision) {
        Json& precision = document["precision"];
        precision["target"] = double(float(result.precision->target));
        precision["reached"] = result.precision->reached;
        // This counts the streams in the result, not the number of replications asked for.
        precision["replications"] = result.streams.size();
        // decidedBy is an index into result.series, written as that line's label so that readers
        // need not rely on the order; null means that no line is recorded.
        precision["decidedBy"] =
            result.precision->decidedBy
                ? Json(ReportLineLabel(model, result.series[*result.precision->decidedBy].line))
                : Json(nullptr);
        // The lines looked at (empty: all of them) and whether they are the default set.
        precision["targets"] = Json::array();
        for (const ReportLine& line : result.precision->targets) {
            precision["targets"].push_back(ReportLineLabel(model, line));
        }
        precision["defaultTargets"] = result.precision->defaultTargets;
    }
    Json& indicators = document["indicators"];
    indicators = Json::array();
    for (const IndicatorSeries& series : result.series) {
        // The item starts with what SeriesItem shares with other documents; the fields added here
        // are not narrowed to float at this point.
        Json item = SeriesItem(model, series.line, series.summary);
        item["min"] = series.summary.min;
        item["max"] = series.summary.max;
        item["values"] = series.values;
        indicators.push_back(std::move(item));
    }
    return document;
}

// Each response takes two columns, mean and half-width, after the level: two responses make five
// columns. The header and the rows must go through the responses in the same order.
std::string FactorSummaryCsv(const FactorReplicationResult& result) {
    std::string text = CsvField(result.factorCaption);
    for (const FactorResponseSeries& response : result.responses) {
        text += ',' + CsvField(response.caption + ": среднее") + ',' +
                CsvField(response.caption + ": полуширина");
    }
    text += '\n';
    // The levels decide the number of rows, so summaries beyond the last level are not printed.
    for (size_t i = 0; i < result.levels.size(); ++i) {
        text += ExactNumber(result.levels[i]);
        for (const FactorResponseSeries& response : result.responses) {
            text += ',';
            // A response with no summary for this level still gets its two fields, left empty.
            // With 3 summaries, the row for i = 3 receives ",,", and later responses stay in their
            // own columns.
            if (i >= response.summaries.size()) {
                text += ',';
                continue;
            }
            const SampleSummary& s = response.summaries[i];
            // The same narrowing to float as in SeriesItem.
            text += ExactNumber(float(s.mean)) + ',' + ExactNumber(float(s.halfWidth));
        }
        text += '\n';
    }
    return text;
}
