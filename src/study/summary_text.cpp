#include "study/summary_text.h"

#include <cmath>

#include "analysis/application_data.h"
#include "stat/random_stat.h"

namespace {

// The streams as ascending ranges: "0-7", "0-3, 5, 9".
std::string StreamRanges(const std::vector<uint64_t>& streams) {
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

std::string ConfidenceText(double confidence) {
    return FormatGeneral(confidence, 15);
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
            const IndicatorSeries& decider = result.series[*precision.decidedBy];
            text += "; решил показатель «" + ReportLineLabel(result.model, decider.line) + "»";
        }
    } else {
        text =
            "Точность " + p + " не достигнута за " + ReplicationsText(n) + " (" + mostCount + ")";
        if (precision.decidedBy) {
            const IndicatorSeries& decider = result.series[*precision.decidedBy];
            const SampleSummary& s = decider.summary;
            text += "; дальше всех от неё показатель «" +
                    ReportLineLabel(result.model, decider.line) + "»: полуширина " +
                    Value(s.halfWidth / std::fabs(s.mean)) + " среднего";
        }
    }
    return text + ".\n";
}

} // namespace

std::string ReplicationsText(size_t n) {
    const size_t tens = n % 100;
    const size_t ones = n % 10;
    const char* word = (tens >= 11 && tens <= 14) ? "прогонов"
                       : ones == 1                ? "прогон"
                       : (ones >= 2 && ones <= 4) ? "прогона"
                                                  : "прогонов";
    return std::to_string(n) + " " + word;
}

std::string SummaryLine(const SampleSummary& s) {
    return Value(s.mean) + " ± " + Value(s.halfWidth) + "\t(ст. откл. " + Value(s.sd) + "; мин. " +
           Value(s.min) + "; макс. " + Value(s.max) + ")";
}

std::string SummaryText(const ReplicationResult& result, const std::string& mostCount) {
    const size_t n = result.streams.size();
    std::string text = "Независимые прогоны: " + std::to_string(n) + " (потоки " +
                       StreamRanges(result.streams) + ").\n";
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
    return text + ReportText(result.model, result.layout, [&result](size_t k, const ReportLine&) {
               return SummaryLine(result.series[k].summary);
           });
}
