/*
 * Turns the outcome of a run cut into batches into what is shown to the user: a text, a JSON
 * document and a warning. The text and the JSON are built from the same BatchResult and differ in
 * form: the text hands a callback to ReportText, which places the values in the report's layout,
 * while the JSON walks the series itself and adds the mean of each batch. The warning depends only
 * on the list of correlated lines that the result already carries, so no correlation is judged
 * here.
 */
#include "cli/batch_output.h"

#include <cmath>

#include "analysis/application_data.h"
#include "cli/summary_output.h"
#include "stat/random_stat.h"

namespace {

// The double is narrowed to float before formatting, so the text shows no more than float
// precision.
std::string Value(double x) {
    return FormatValue(static_cast<float>(x));
}

// A missing correlation shows as a dash, since a printed 0 would read as batches found
// uncorrelated. The JSON has null in its place.
std::string Correlation(const std::optional<double>& r) {
    return r ? FormatGeneral(*r, 3) : std::string("—");
}

} // namespace

std::string BatchText(const BatchResult& result, uint64_t stream) {
    // Bounds are the edges of the batches, one more than the batches themselves: 11 bounds enclose
    // 10 batches, and the t distribution named below then has 9 degrees of freedom.
    const size_t n = result.bounds.empty() ? 0 : result.bounds.size() - 1;
    std::string text = "Средние по пакетам одного прогона на потоке " + std::to_string(stream) +
                       ": пакетов " + std::to_string(n) + ", равной длины модельного времени, с " +
                       FormatGeneral(result.bounds.front(), 7) + " по " +
                       FormatGeneral(result.bounds.back(), 7) + ".\n";
    text += "Показатель: среднее по пакетам ± полуширина доверительного интервала с доверительной\n"
            "вероятностью " +
            FormatGeneral(result.confidence, 15) +
            " (t-распределение Стьюдента, число степеней свободы " + std::to_string(n - 1) +
            "),\nв скобках корреляция средних соседних пакетов r1.\n\n";
    // The callback ignores the line it is given and picks the series by position, so result.series
    // must stand in the order in which ReportText numbers the lines of this layout. A reordering
    // on one side alone would put values beside the wrong captions.
    return text + ReportText(result.model, result.layout, [&result](size_t k, const ReportLine&) {
               const BatchSeries& series = result.series[k];
               return Value(series.summary.mean) + " ± " + Value(series.summary.halfWidth) +
                      "\t(r1 = " + Correlation(series.lag1) + ")";
           });
}

Json BatchDocument(const BatchResult& result, const RunConditions& conditions,
                   const std::string& modelHash, uint64_t stream) {
    const ReportModel& model = result.model;
    Json document;
    Json& head = document["model"];
    head["name"] = model.name;
    head["requestTypes"] = Json::array();
    for (const std::string& type : model.requestTypes) {
        head["requestTypes"].push_back(type);
    }
    head["refusalDispose"] = model.refusalDispose ? Json(*model.refusalDispose) : Json(nullptr);
    document["run"] = ConditionsDocument(conditions, modelHash, stream);
    Json& batches = document["batches"];
    batches["count"] = result.bounds.size() - 1;
    batches["bounds"] = Json::array();
    for (const float t : result.bounds) {
        batches["bounds"].push_back(double(t));
    }
    // Passing through float stores the nearest float widened back to double, so 0.95 becomes about
    // 0.949999988.
    batches["confidence"] = double(float(result.confidence));
    batches["correlated"] = Json::array();
    for (const ReportLine& line : result.correlated) {
        batches["correlated"].push_back(ReportLineLabel(model, line));
    }
    Json& indicators = document["indicators"];
    indicators = Json::array();
    for (const BatchSeries& series : result.series) {
        Json item = SeriesItem(model, series.line, series.summary);
        item["lag1"] = series.lag1 ? Json(*series.lag1) : Json(nullptr);
        item["values"] = series.values;
        indicators.push_back(std::move(item));
    }
    return document;
}

std::string BatchCorrelationWarning(const BatchResult& result) {
    if (result.correlated.empty()) {
        return {};
    }
    const size_t n = result.bounds.size() - 1;
    // The threshold shrinks as batches are added: 16 batches give 2/4 = 0.5, 100 give 0.2. The
    // Russian noun is left without its ending, which the next lines choose: "я" for one line, "ей"
    // for several.
    std::string text = "средние соседних пакетов связаны (r1 больше 2/√" + std::to_string(n) +
                       " = " + FormatGeneral(2.0 / std::sqrt(double(n)), 3) + ") у показател" +
                       (result.correlated.size() == 1 ? "я " : "ей ");
    for (size_t i = 0; i < result.correlated.size(); ++i) {
        text += (i == 0 ? "«" : ", «") + ReportLineLabel(result.model, result.correlated[i]) + "»";
    }
    return text + ": пакеты слишком коротки, и полуширина интервала занижена; удлините прогон "
                  "или уменьшите --batches.";
}
