/*
 * Turns the result of replications into report text, changing nothing in it. The head gives the
 * run count, streams, confidence and degrees of freedom; a precision verdict follows when the
 * result carries one, and then the indicator report. ReportText walks the layout and calls back
 * for each line's values, which are taken from the result's series by position.
 */
#include "study/summary_text.h"

#include <cmath>

#include "analysis/application_data.h"
#include "stat/random_stat.h"

namespace {

std::string Value(double x) {
    return FormatValue(static_cast<float>(x));
}

// Fifteen significant digits are as many as a double holds for any decimal, so 0.95 reads as 0.95,
// without a binary tail.
std::string ConfidenceText(double confidence) {
    return FormatGeneral(confidence, 15);
}

// Which lines the precision looked at, as a line of its own.
std::string TargetsText(const ReplicationResult& result) {
    // The result must carry a precision here; SummaryText checks that before PrecisionText and
    // this function dereference it.
    const PrecisionOutcome& precision = *result.precision;
    // Tested before the list, so that the default set is described by its rule instead of line by
    // line.
    if (precision.defaultTargets) {
        return "Точность проверялась по показателям по умолчанию: среднее время ожидания каждой "
               "очереди и коэффициент загрузки каждого канала.\n";
    }
    if (precision.targets.empty()) {
        return "Точность проверялась по всем показателям отчёта.\n";
    }
    // The ending follows the Russian dative: one target gives "показателю", several "показателям".
    std::string text = "Точность проверялась по показател" +
                       std::string(precision.targets.size() == 1 ? "ю" : "ям") + " из --target: ";
    for (size_t i = 0; i < precision.targets.size(); ++i) {
        text += (i == 0 ? "«" : ", «") + ReportLineLabel(result.model, precision.targets[i]) + "»";
    }
    return text + ".\n";
}

std::string PrecisionText(const ReplicationResult& result, const std::string& mostCount) {
    const PrecisionOutcome& precision = *result.precision;
    const size_t n = result.streams.size();
    const std::string p = FormatGeneral(precision.target, 15);
    std::string text;
    if (precision.reached) {
        text = "Точность " + p + " (полуширина не больше " + p +
               " среднего по модулю) достигнута за " + ReplicationsText(n);
        if (precision.decidedBy) {
            // The index is used unchecked, so decidedBy must point into this result's series.
            const IndicatorSeries& decider = result.series[*precision.decidedBy];
            text += "; решил показатель «" + ReportLineLabel(result.model, decider.line) + "»";
        }
    } else {
        text =
            "Точность " + p + " не достигнута за " + ReplicationsText(n) + " (" + mostCount + ")";
        if (precision.decidedBy) {
            const IndicatorSeries& decider = result.series[*precision.decidedBy];
            const SampleSummary& s = decider.summary;
            // The half-width is shown as a part of |mean|, comparable with the target: 0.6 around
            // a mean of -4 gives 0.15, short of a target of 0.1.
            text += "; дальше всех от неё показатель «" +
                    ReportLineLabel(result.model, decider.line) + "»: полуширина " +
                    Value(s.halfWidth / std::fabs(s.mean)) + " среднего";
        }
    }
    return text + ".\n" + TargetsText(result);
}

} // namespace

std::string SummaryLine(const SampleSummary& s) {
    return Value(s.mean) + " ± " + Value(s.halfWidth) + "\t(ст. откл. " + Value(s.sd) + "; мин. " +
           Value(s.min) + "; макс. " + Value(s.max) + ")";
}

std::string SummaryText(const ReplicationResult& result, const std::string& mostCount) {
    const size_t n = result.streams.size();
    const bool philox = result.conditions.generator == RandomGenerator::Philox;
    std::string text = "Независимые прогоны: " + std::to_string(n) + " (потоки " +
                       StreamRangesText(result.streams) + (philox ? " датчика Philox" : "") +
                       ").\n";
    // Degrees of freedom are n - 1, so 8 runs give 7. The count is unsigned, and without the test
    // zero runs would wrap to a huge number.
    text += "Показатель: среднее ± полуширина доверительного интервала с доверительной\n"
            "вероятностью " +
            ConfidenceText(result.confidence) +
            " (t-распределение Стьюдента, число степеней свободы " +
            std::to_string(n > 0 ? n - 1 : 0) +
            "),\nв скобках стандартное отклонение, наименьшее и наибольшее значение.\n";
    if (result.precision) {
        text += PrecisionText(result, mostCount);
    }
    text += "\n";
    // Position k picks the series, so the series must stay one per layout line and in the same
    // order.
    return text + ReportText(result.model, result.layout, [&result](size_t k, const ReportLine&) {
               return SummaryLine(result.series[k].summary);
           });
}
