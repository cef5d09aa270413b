/*
 * Fits the laws to a sample of measured values and prints the outcome as a text table or as JSON.
 * FitSample drives it: it reads the sample, sorts it, hands it to FitLaws, and has FitTable or
 * FitDocument render the same SampleFit. The whole text is built before WriteOutput sees it, so a
 * read error or lack of memory leaves standard output empty. The small helpers turn single values
 * into table cells or JSON keys.
 */
#include "cli/fit_output.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "analysis/application_data.h"
#include "cli/cli_run.h"
#include "cli/run_options.h"
#include "cli/run_watch.h"

namespace {

// Characters, not bytes: the texts are Cyrillic UTF-8.
size_t Width(const std::string& text) {
    // A UTF-8 continuation byte has the form 10xxxxxx, so counting the other bytes counts code
    // points: "Закон" is 10 bytes but 5 characters.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(const std::string& text, size_t width) {
    // The comparison comes before the subtraction because size_t would wrap round for text wider
    // than width; such text is returned uncut.
    return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

std::string Number(double x) {
    return std::isfinite(x) ? FormatValue(float(x)) : "—";
}

std::string Source(const FitOptions& options) {
    return options.path == "-" ? "стандартный ввод" : "\"" + options.path + "\"";
}

std::string MarkName(DecimalMark mark) {
    // Auto would be named as a point too, so callers pass the mark the reader reports in
    // SampleData, not the one in the options.
    return mark == DecimalMark::Comma ? "запятая" : "точка";
}

std::string IntervalRule(const FitOptions& options, const SampleFit& fit) {
    // The count is taken from the histogram itself, and the options tell only where it came from.
    // The printed rule gives 8 intervals for 100 values: log2 100 is about 6.64, rounded up to 7,
    // plus 1.
    return "Интервалов: " + std::to_string(fit.histogram.counts.size()) +
           (options.intervals ? " (задано)" : " (правило Стёрджеса: 1 + ⌈log2 n⌉)");
}

// Stable JSON keys, apart from the display name of LawKindName. Any kind without a case comes out
// as "normal", so a new law needs a case both here and in Parameters.
const char* KindKey(uint8_t kind) {
    switch (kind) {
    case lkDeterministic:
        return "deterministic";
    case lkUniform:
        return "uniform";
    case lkExponential:
        return "exponential";
    default:
        return "normal";
    }
}

// The meaning of p1 and p2 depends on the kind, so each law gets its own keys; p2 is left out for
// the laws with one parameter.
Json Parameters(const DLaw& law) {
    Json j = Json::object();
    switch (law.kind) {
    case lkDeterministic:
        j["c"] = law.p1;
        break;
    case lkUniform:
        j["a"] = law.p1;
        j["b"] = law.p2;
        break;
    case lkExponential:
        j["lambda"] = law.p1;
        break;
    default:
        j["a"] = law.p1;
        j["sigma"] = law.p2;
        break;
    }
    return j;
}

} // namespace

int FitSample(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const FitOptions& fitOptions = options.fit;
    SampleReadOptions reading;
    reading.column = fitOptions.column;
    reading.decimal = fitOptions.decimal;
    std::string text;
    // Covers reading, fitting and rendering, since each of them allocates in proportion to the
    // data or builds text.
    try {
        SampleReadResult read = ReadSampleFile(fitOptions.path, reading);
        if (read.error != SampleReadError::None) {
            err << SampleReadMessage(read, fitOptions.path) << '\n';
            return kExitFile;
        }
        std::vector<double>& values = read.data.values;
        // Sorts in place through the reference, so FitLaws gets ascending values and the file's
        // order is gone from read.data as well. FitDocument takes only their count.
        std::sort(values.begin(), values.end());
        const SampleFit fit =
            FitLaws(values, fitOptions.intervals.value_or(SturgesIntervals(values.size())));
        text = options.json ? JsonText(FitDocument(fitOptions, read.data, fit))
                            : FitTable(fitOptions, read.data, fit);
    } catch (const std::bad_alloc&) {
        err << "smo-run: не хватило памяти для данных.\n";
        return kExitStopped;
    }
    return WriteOutput(std::move(text), options, out, err);
}

std::string FitTable(const FitOptions& options, const SampleData& data, const SampleFit& fit) {
    const SampleSummary& s = fit.summary;
    std::string text = "Данные: " + Source(options) + ", столбец " +
                       std::to_string(options.column) + ", дробная часть — " +
                       MarkName(data.decimal) + "\n";
    text += SampleReadSummary(data) + "\n";
    text += "Среднее: " + Number(s.mean) + "; среднекв. отклонение: " + Number(s.sd) +
            "; коэффициент вариации: " + Number(fit.variation) + "; минимум: " + Number(s.min) +
            "; максимум: " + Number(s.max) + "\n";
    text += IntervalRule(options, fit) + "\n\n";

    // The header fixes the number of columns. Every row pushed below must have the same 8 cells,
    // because widths is sized from this row and indexed by the cells of the others.
    std::vector<std::vector<std::string>> rows = {{"Закон", "Параметры", "Оценка", "Хи-квадрат",
                                                   "Ст. св.", "p (хи-кв.)", "D (К-С)", "p (К-С)"}};
    // Explanations too long for a cell gather here in the order of the laws and are printed under
    // the table.
    std::vector<std::string> notes;
    for (const LawFitResult& r : fit.laws) {
        const std::string name = LawKindName(r.kind);
        if (!r.fitted) {
            rows.push_back({name, "не подобран", "—", "—", "—", "—", "—", "—"});
            notes.push_back(name + " закон не подобран: " + r.reason + ".");
            continue;
        }
        std::vector<std::string> row = {name, LawParametersText(r.law),
                                        r.method == FitMethod::Moments ? "ММ" : "МП"};
        // Chi-square can be missing for a law that was fitted; three dashes then hold its columns
        // so that the Kolmogorov-Smirnov figures stay under their headings.
        if (r.hasChiSquare) {
            row.insert(row.end(), {Number(r.chiSquare), std::to_string(r.degreesOfFreedom),
                                   Number(r.chiSquarePValue)});
        } else {
            row.insert(row.end(), {"—", "—", "—"});
            notes.push_back(name + " закон: хи-квадрат не вычислен: " + r.chiSquareReason + ".");
        }
        row.push_back(Number(r.kolmogorovSmirnov.statistic));
        row.push_back(Number(r.kolmogorovSmirnov.pValue));
        rows.push_back(std::move(row));
        if (!r.note.empty()) {
            notes.push_back(name + " закон: " + LowerFirst(r.note));
        }
    }
    // Widths need all the rows first, hence one pass to measure and another to print.
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            // Two blanks part the columns, and the last cell is not padded, so lines have no
            // trailing blanks. If "не подобран" (11) is the widest in its column, "Параметры" (9)
            // gets four blanks.
            line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        }
        text += line + "\n";
    }
    text += "\nОценка: МП — метод максимального правдоподобия, ММ — метод моментов.\n";
    for (const std::string& note : notes) {
        text += note + "\n";
    }
    text += FitPValueNote() + "\n";
    return text;
}

Json FitDocument(const FitOptions& options, const SampleData& data, const SampleFit& fit) {
    Json doc;
    doc["source"] = options.path;
    doc["column"] = options.column;
    // The mark the reader reports, which is of use when the option was left at auto.
    doc["decimal"] = data.decimal == DecimalMark::Comma ? "comma" : "point";
    doc["values"] = data.values.size();
    doc["lines"] = data.lines;
    doc["refusedLines"] = data.refusedLines;
    if (data.refusedLines > 0) {
        doc["firstRefused"] = {{"line", data.firstRefusedLine}, {"text", data.firstRefusedText}};
    } else {
        // The key stays with null when no line was refused, so readers of the JSON need not test
        // for its presence.
        doc["firstRefused"] = nullptr;
    }
    // Both arms are made Json to give them one type; a missing header then becomes null and not a
    // string.
    doc["header"] = data.headerSkipped ? Json(data.header) : Json(nullptr);
    const SampleSummary& s = fit.summary;
    doc["summary"] = {{"mean", s.mean},
                      {"sd", s.sd},
                      {"variation", fit.variation},
                      {"min", s.min},
                      {"max", s.max}};
    doc["intervals"] = fit.histogram.counts.size();
    doc["intervalRule"] = options.intervals ? "given" : "sturges";
    // One lower bound and one width serve all the counts: with lower 2 and width 0.5 the fourth
    // count belongs to 3.5 to 4.
    doc["histogram"] = {{"lower", fit.histogram.lower},
                        {"width", fit.histogram.width},
                        {"counts", fit.histogram.counts}};
    Json laws = Json::array();
    for (const LawFitResult& r : fit.laws) {
        Json j;
        j["kind"] = KindKey(r.kind);
        j["name"] = LawKindName(r.kind);
        j["fitted"] = r.fitted;
        // A law that was not fitted carries only its kind, name, the flag and the reason, so
        // "fitted" must be read before the other keys.
        if (!r.fitted) {
            j["reason"] = r.reason;
            laws.push_back(j);
            continue;
        }
        j["method"] = r.method == FitMethod::Moments ? "moments" : "maximumLikelihood";
        j["parameters"] = Parameters(r.law);
        if (r.hasChiSquare) {
            j["chiSquare"] = {{"statistic", r.chiSquare},
                              {"degreesOfFreedom", r.degreesOfFreedom},
                              {"groups", r.groups},
                              {"pValue", r.chiSquarePValue}};
        } else {
            // The reason key exists only beside a null chiSquare.
            j["chiSquare"] = nullptr;
            j["chiSquareReason"] = r.chiSquareReason;
        }
        j["kolmogorovSmirnov"] = {{"statistic", r.kolmogorovSmirnov.statistic},
                                  {"pValue", r.kolmogorovSmirnov.pValue}};
        j["note"] = r.note.empty() ? Json(nullptr) : Json(r.note);
        laws.push_back(j);
    }
    doc["laws"] = laws;
    return doc;
}
