/*
 * Builds a report as a list of blocks (headings, paragraphs, tables, picture references) together
 * with the data of its histogram and factor charts. Builder goes through the parts in index order,
 * and ReportPartApplies decides whether a chosen part has the data its method will dereference.
 * The part methods append to one shared ReportDocument, so the order of calls is the order of the
 * report. Pictures are not drawn here: a block carries a kind and an index, and a chart has to be
 * pushed into the document before its index is taken.
 */
#include "report/report_document.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/application_data.h"
#include "analysis/factor_plan.h"
#include "analysis/hypothesis.h"
#include "analysis/queueing_theory.h"
#include "analysis/report_layout.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"
#include "report/object_settings.h"
#include "study/theory_replications.h"

namespace {

// A factor table gets at most this many responses beside the factor, so that it fits a page.
constexpr size_t kResponsesPerTable = 4;

// Narrows to float first, so statistics computed in double are written in the same form as the
// float indicators.
std::string Value(double x) {
    return FormatValue(float(x));
}

std::string Count(uint64_t n) {
    return std::to_string(n);
}

// Finds the smallest power with 2^power >= n and names it only on an exact match: 1024 gives "1024
// = 2^10", while 1000 also stops at power 10 but stays "1000". The bound of 63 keeps the shift
// within 64 bits, where a shift by 64 would be undefined. Zero stops at power 0, does not match 1
// and is written plainly.
std::string PowerOfTwo(uint64_t n) {
    int power = 0;
    while (power < 63 && (uint64_t(1) << power) < n) {
        ++power;
    }
    return (uint64_t(1) << power) == n ? std::to_string(n) + " = 2^" + std::to_string(power)
                                       : std::to_string(n);
}

// "mean ± half-width" as the summary of replications writes it.
std::string Interval(const SampleSummary& s) {
    return Value(s.mean) + " ± " + Value(s.halfWidth);
}

// Serves one report: the part methods fill doc_ in turn and Build moves it out at the end, so a
// second Build on the same object would not start from a clean document.
class Builder {
public:
    Builder(const ReportSubject& subject, ReportParts parts) : s_(subject), parts_(parts) {}

    // Needs a non-null model, which is dereferenced for the opening paragraphs before the parts
    // are checked.
    ReportDocument Build() {
        const CQueuingSystem& model = *s_.model;
        doc_.title = "Отчёт о моделировании";
        Paragraph("Модель: " + (model.name.empty() ? std::string("без названия") : model.name),
                  "model");
        if (!model.description.empty()) {
            Paragraph(model.description, "description");
        }
        if (!s_.date.empty()) {
            Paragraph("Отчёт составлен " + s_.date + ".", "date");
        }
        // The index is at once the bit in parts_ and the value of the enum, so the order of the
        // enum's values fixes the order of the report, whatever order the parts were chosen in.
        for (size_t p = 0; p < kReportPartCount; ++p) {
            const auto part = ReportPart(p);
            // This check is what lets the part methods dereference results without testing it.
            // Calling one of them past this check could meet a null pointer.
            if (!parts_.test(p) || !ReportPartApplies(s_, part)) {
                continue;
            }
            // Only these level 1 headings carry the part; the level 2 headings inside a part leave
            // it empty.
            Heading(ReportPartTitle(part), 1, part);
            switch (part) {
            case ReportPart::Conditions:
                Conditions();
                break;
            case ReportPart::Scheme:
                Picture(ReportPicture::Kind::Scheme, 0);
                break;
            case ReportPart::Objects:
                Objects();
                break;
            case ReportPart::Indicators:
                Indicators();
                break;
            case ReportPart::Histograms:
                Histograms();
                break;
            case ReportPart::Factor:
                Factor();
                break;
            case ReportPart::Theory:
                Theory();
                break;
            }
        }
        // doc_ is a member, so a plain return would copy it; the move hands over the tables and
        // charts and leaves doc_ spent.
        return std::move(doc_);
    }

private:
    void Heading(const std::string& text, int level, std::optional<ReportPart> part = {}) {
        ReportBlock& block = doc_.blocks.emplace_back();
        block.kind = ReportBlock::Kind::Heading;
        block.level = level;
        block.part = part;
        block.text = text;
    }
    void Paragraph(const std::string& text, const std::string& role = {}) {
        ReportBlock& block = doc_.blocks.emplace_back();
        block.kind = ReportBlock::Kind::Paragraph;
        block.text = text;
        block.role = role;
    }
    void Table(ReportTable table) {
        ReportBlock& block = doc_.blocks.emplace_back();
        block.kind = ReportBlock::Kind::Table;
        block.table = std::move(table);
    }
    // The index points into doc_.histograms or doc_.factorCharts according to kind. The scheme is
    // a single picture and takes 0.
    void Picture(ReportPicture::Kind kind, size_t index) {
        ReportBlock& block = doc_.blocks.emplace_back();
        block.kind = ReportBlock::Kind::Picture;
        block.picture = {kind, index};
    }

    // ---- conditions ----

    void Conditions() {
        ReportTable table;
        table.head = {"Условие", "Значение"};
        table.textColumns = 2;
        // Holds the table by reference, so it must not be used after the table has been moved out
        // at the end of this method.
        const auto row = [&table](std::string name, std::string value) {
            table.rows.push_back({{std::move(name), std::move(value)}, false});
        };
        const CQueuingSystem* results = s_.results;
        // The cast gives both arms of the conditional a common base pointer, as the two studies
        // are different types. When both are present the study of the whole model wins over the
        // factor study.
        const ReplicationOutcome* study =
            s_.study != nullptr ? static_cast<const ReplicationOutcome*>(s_.study) : s_.factorStudy;
        // The order of these cases matters: replications are named first even if a last run is
        // also at hand, and a factor experiment is named only when there is neither.
        if (study != nullptr) {
            row("Результаты", "независимые прогоны: " + ReplicationsText(study->streams.size()) +
                                  " (потоки " + StreamRangesText(study->streams, "–") + ")");
        } else if (results != nullptr) {
            row("Результаты", "последний прогон модели");
        } else if (FactorWasRun()) {
            row("Результаты", "однофакторный эксперимент");
        } else {
            row("Результаты", "прогона не было, в отчёте только модель");
        }
        // The criterion the results were made under; before any run, the model's own.
        const CQueuingSystem& stopOf = results != nullptr ? *results : *s_.model;
        bool byTime = stopOf.stopByTime != 0;
        float timeLimit = stopOf.timeLimit;
        uint32_t arrivalLimit = stopOf.arrivalLimit;
        // A study keeps the conditions it was run under, and these replace the ones just read from
        // the results or the model.
        if (s_.study != nullptr) {
            byTime = s_.study->conditions.stopByTime;
            timeLimit = s_.study->conditions.timeLimit;
            arrivalLimit = s_.study->conditions.arrivalLimit;
        }
        row("Критерий остановки", byTime ? "время моделирования " + FormatValue(timeLimit)
                                         : "число поступивших заявок " + Count(arrivalLimit));
        row("Разгон", s_.warmup ? "статистика собрана с момента времени моделирования " +
                                      FormatValue(*s_.warmup)
                                : std::string("нет, статистика собрана за весь прогон"));
        if (s_.runs > 1) {
            row("Прогонов подряд", Count(s_.runs) + ", показаны результаты последнего");
        }
        if (study != nullptr) {
            // The level is found by subtraction, and in double 1.0 - 0.95 is 0.050000000000000044.
            // Formatting it with 6 digits rather than 15 drops that tail and leaves 0.05.
            row("Доверительная вероятность",
                FormatGeneral(study->confidence, 15) + " (уровень значимости α = " +
                    FormatGeneral(1.0 - study->confidence, 6) + "), t-распределение Стьюдента");
            if (study->precision) {
                const std::string e = FormatGeneral(study->precision->target, 15);
                row("Точность",
                    "ε = " + e + " (полуширина не больше ε·|среднего|) " +
                        (study->precision->reached ? "достигнута за " : "не достигнута за ") +
                        ReplicationsText(study->streams.size()));
            }
        }
        // The wording depends on the generator first and then on how the run was seeded: by
        // replications, by one chosen stream, or by simply going on from the program's start.
        std::string source = "32-разрядный линейный конгруэнтный датчик, период 2^32; ";
        if (s_.generator == RandomGenerator::Philox) {
            // Its streams are keys and have no length.
            source = "Philox4x32-10 (Random123), равномерные числа из 53 бит; ";
            source += study != nullptr ? std::string("прогон r идёт на потоке r")
                                       : "поток " + Count(s_.stream.value_or(0));
            source += ", у каждого объекта модели свой подпоток";
        } else if (study != nullptr) {
            source +=
                "прогон r начинается с потока r длиной " + PowerOfTwo(s_.streamLength) + " чисел";
        } else if (s_.stream) {
            source +=
                "поток " + Count(*s_.stream) + " длиной " + PowerOfTwo(s_.streamLength) + " чисел";
        } else {
            source += "от начального состояния при запуске программы, последовательность "
                      "продолжается от прогона к прогону";
        }
        row("Датчик случайных чисел", source);
        std::string time = "32-разрядное число с плавающей точкой";
        if (s_.doubleTime) {
            // Its float step is no longer the run's: the time went on in double.
            time = "64-разрядное число с плавающей точкой (двойная точность) во время прогона, "
                   "в результатах - 32-разрядные";
        } else if (results != nullptr) {
            // The step is the gap between the final time and the next float above it. At t = 1000
            // it is 2^-14, about 0.000061; at t = 16777216 it is 2, so adding an interval of 0.5
            // to the clock there would not move it.
            const float end = results->now;
            const float step = std::nextafter(end, std::numeric_limits<float>::infinity()) - end;
            time += "; к концу прогона (t = " + FormatValue(end) + ") его шаг " + FormatValue(step);
            // An empty warning means there is nothing to add, and then the sentence ends with the
            // step.
            const std::string warning = PrecisionWarning(*results);
            if (!warning.empty()) {
                time += ". " + warning;
            }
        }
        row("Модельное время", time);
        // Known only for a run whose results are at hand; an empty message adds no row.
        if (results != nullptr) {
            const std::string end = RunEndMessage(*results);
            if (!end.empty()) {
                row("Окончание прогона", end);
            }
        }
        Table(std::move(table));
    }

    // ---- objects ----

    void Objects() {
        const CQueuingSystem& model = *s_.model;
        ReportTable types;
        types.head = {"Тип заявок", "Приоритет"};
        for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
            types.rows.push_back(
                {{model.RequestType(t)->name, Count(model.RequestType(t)->priority)}, false});
        }
        Heading("Типы заявок", 2);
        Table(std::move(types));
        Heading("Объекты", 2);
        Table(ObjectSettingsTable(model));
    }

    // ---- indicators ----

    void Indicators() {
        // A study takes precedence over the results of a single run. Its own model and layout are
        // used with it, because its series are numbered by that layout; a layout made afresh from
        // the current model might not match.
        const bool summary = s_.study != nullptr;
        ReportModel reportModel;
        std::vector<ReportSection> layout;
        if (summary) {
            reportModel = s_.study->model;
            layout = s_.study->layout;
        } else {
            reportModel = ReportModelOf(*s_.results);
            layout = ReportLayout(reportModel);
        }
        if (summary) {
            Paragraph("Среднее " + ReplicationsText(s_.study->streams.size()) +
                          " ± полуширина доверительного интервала, стандартное отклонение, "
                          "наименьшее и наибольшее значение.",
                      "note");
        }
        // The first line of each section among all the layout's lines.
        std::vector<size_t> first;
        // Running offsets turn a section and a line into one index over the whole layout. Sections
        // of 3, 5 and 2 lines get offsets 0, 3 and 8, so the second line of the third section is
        // series[8 + 1].
        size_t count = 0;
        for (const ReportSection& section : layout) {
            first.push_back(count);
            count += section.lines.size();
        }
        struct Group {
            const char* title;
            int kind; // -1: the whole model
        };
        // The order here is the order of the tables. A section whose object is of a kind not
        // listed falls into no table.
        const Group groups[] = {{"Показатели СМО", -1},
                                {"Показатели каналов", okChannel},
                                {"Показатели накопителей", okQueue},
                                {"Показатели стоков", okDispose}};
        for (const Group& group : groups) {
            std::vector<size_t> sections;
            for (size_t i = 0; i < layout.size(); ++i) {
                const uint8_t object = layout[i].object;
                // kNone marks a section about the whole model and has to be tested before the
                // value is used as an index into objects.
                const int kind = object == kNone ? -1 : int(reportModel.objects[object].kind);
                if (kind == group.kind) {
                    sections.push_back(i);
                }
            }
            // Skipped before the heading is added, so a model without queues, say, does not get an
            // empty heading.
            if (sections.empty()) {
                continue;
            }
            // The sections of a group share one table, so a single section split by type is enough
            // to add the type column for them all; sections without the split leave that cell
            // empty.
            const bool byType = std::any_of(sections.begin(), sections.end(),
                                            [&](size_t i) { return layout[i].byType; });
            ReportTable table;
            table.head = {"Показатель"};
            if (byType) {
                table.head.push_back("Тип заявок");
            }
            // Must be taken before the value columns are added: at this point head holds just the
            // one or two columns of names.
            table.textColumns = table.head.size();
            if (summary) {
                for (const char* column : {"Среднее ± полуширина", "Ст. откл.", "Мин.", "Макс."}) {
                    table.head.push_back(column);
                }
            } else {
                table.head.push_back("Значение");
            }
            for (const size_t i : sections) {
                const ReportSection& section = layout[i];
                // A row of a single cell with the flag set names the object whose lines follow.
                // The whole-model group has one subject, so its heading is enough.
                if (group.kind >= 0) {
                    table.rows.push_back({{section.title}, true});
                }
                for (size_t k = 0; k < section.lines.size(); ++k) {
                    const ReportLine& line = section.lines[k];
                    ReportTable::Row row;
                    // The indicator's name is written only on the line for all types. The lines of
                    // separate types leave it blank and are read as belonging to the name above,
                    // so they depend on the layout's order.
                    const bool allTypes = line.requestType == kNone;
                    row.cells.push_back(allTypes ? IndicatorName(line.code) : std::string());
                    if (byType) {
                        row.cells.push_back(!section.byType ? std::string()
                                            : allTypes
                                                ? std::string("все типы заявок")
                                                : reportModel.requestTypes[line.requestType]);
                    }
                    if (summary) {
                        // Relies on the study keeping one series per layout line, in the same
                        // order.
                        const SampleSummary& s = s_.study->series[first[i] + k].summary;
                        row.cells.push_back(Interval(s));
                        row.cells.push_back(Value(s.sd));
                        row.cells.push_back(Value(s.min));
                        row.cells.push_back(Value(s.max));
                    } else {
                        // As the indicator report writes it.
                        row.cells.push_back(FormatValue(
                            s_.results->FloatIndicator(line.code, line.object, line.requestType)));
                    }
                    table.rows.push_back(std::move(row));
                }
            }
            Heading(group.title, 2);
            Table(std::move(table));
        }
    }

    // ---- histograms ----

    void Histograms() {
        const CQueuingSystem& results = *s_.results;
        // The same list ReportPartApplies tests for being non-empty, so this part always has at
        // least one histogram to show.
        for (const HistogramRef& ref : KeptHistograms(results)) {
            const CDistribution& histogram =
                *results.HistogramIndicator(ref.code, ref.object, ref.requestType);
            const HistogramBars bars = BarsOf(histogram, ref.code);
            HistogramChartData chart;
            chart.title =
                HistogramCaption(ref.code, ref.object, ref.requestType, results, *s_.model);
            chart.heights = bars.heights;
            chart.labels = bars.labels;
            std::string text = bars.sampleCaption + ": " + bars.sampleValue + ".";
            // A fit belongs to a histogram when the whole reference matches: the user may have
            // tested some histograms and not others, and the rest are shown without a law.
            const auto fit =
                std::find_if(s_.fits.begin(), s_.fits.end(),
                             [&ref](const HistogramFit& f) { return f.histogram == ref; });
            if (fit != s_.fits.end()) {
                // A fit whose test yields no result adds neither the expected values nor the text
                // about the law; the histogram itself is still reported.
                if (const std::optional<HypothesisTest> test =
                        TestHypothesis(histogram, fit->law)) {
                    chart.expected.assign(test->expected.begin(), test->expected.end());
                    text += "\nПроверенный закон распределения: " + LawText(fit->law) + ".";
                    // The significance level is fixed text here, not read from the test's result,
                    // so it has to be kept in step with the level the test uses.
                    text += "\nКритерий хи-квадрат, уровень значимости α = 0,05, число степеней "
                            "свободы " +
                            std::to_string(test->degreesOfFreedom) + ":\n" +
                            VerdictMessage(test->verdict);
                }
            }
            // The heading reads the title before the chart is moved into the document on the next
            // line; in the other order the title would be gone.
            Heading(chart.title, 2);
            doc_.histograms.push_back(std::move(chart));
            // The chart has just been pushed, so size() - 1 is its own index.
            Picture(ReportPicture::Kind::Histogram, doc_.histograms.size() - 1);
            Paragraph(text);
        }
    }

    // ---- the one-factor experiment ----

    bool FactorWasRun() const { return FactorRan(*s_.model); }

    // Two sources, the replications at each level or the plain runs kept in the model, are first
    // brought to the same form (a caption, the levels, a list of responses). The tables and charts
    // after that no longer depend on which source it was, except for the half-widths.
    void Factor() {
        const CQueuingSystem& model = *s_.model;
        const FactorPlan plan = model.GetUsedFactor();
        std::string caption;
        std::vector<float> levels;
        // cells holds text for the tables and values the numbers for the charts; both are filled
        // together, one entry for each level done.
        struct Response {
            std::string caption;
            std::vector<std::string> cells; // per level; empty past the levels done
            std::vector<double> values;     // per level done (means after a study)
            std::vector<double> halfWidths; // per level after a study
        };
        std::vector<Response> responses;
        // The replications run the model's own plan.
        const uint8_t parameter =
            s_.factorStudy != nullptr ? model.GetFactor().parameter : plan.parameter;
        if (s_.factorStudy != nullptr) {
            const FactorReplicationResult& study = *s_.factorStudy;
            caption = study.factorCaption;
            levels = study.levels;
            for (const FactorResponseSeries& series : study.responses) {
                Response& r = responses.emplace_back();
                r.caption = series.caption;
                for (const SampleSummary& s : series.summaries) {
                    r.cells.push_back(Interval(s));
                    r.values.push_back(s.mean);
                    r.halfWidths.push_back(s.halfWidth);
                }
            }
            Paragraph("На каждом уровне: среднее " + ReplicationsText(study.streams.size()) +
                          " ± полуширина доверительного интервала.",
                      "note");
        } else {
            caption = FactorCaption(plan.object, plan.requestType, plan.parameter, model);
            // The levels come from the plan in full, even if the experiment stopped early; the
            // responses may then be shorter than this list.
            for (int level = 0; level < plan.levels; ++level) {
                levels.push_back(FactorLevelValue(plan, level));
            }
            for (uint32_t i = 0; i < model.ResponseCount(); ++i) {
                const CDependInfo& info = *model.Response(i);
                // A response for which no level was recorded would make an empty column and an
                // empty curve, so it is left out.
                if (info.values.empty()) {
                    continue;
                }
                Response& r = responses.emplace_back();
                r.caption = ResponseCaption(info.object, info.requestType, info.indicator, model);
                // Values from a file may disagree with the recorded plan; only levels with both.
                for (size_t level = 0; level < info.values.size() && level < levels.size();
                     ++level) {
                    r.cells.push_back(FormatValue(info.values[level]));
                    r.values.push_back(info.values[level]);
                }
            }
        }
        // The dashes stand in when there are no levels, since front() and back() on an empty
        // vector are undefined.
        Paragraph("Фактор: " + caption + "; уровней " + Count(levels.size()) + ", от " +
                  (levels.empty() ? std::string("—") : FormatValue(levels.front())) + " до " +
                  (levels.empty() ? std::string("—") : FormatValue(levels.back())) + ".");
        // Ten responses make tables of 4, 4 and 2 columns; each repeats the factor column, so it
        // can be read without the others.
        for (size_t from = 0; from < responses.size(); from += kResponsesPerTable) {
            const size_t to = std::min(responses.size(), from + kResponsesPerTable);
            ReportTable table;
            table.head = {caption};
            table.textColumns = 0;
            for (size_t r = from; r < to; ++r) {
                table.head.push_back(responses[r].caption);
            }
            for (size_t level = 0; level < levels.size(); ++level) {
                ReportTable::Row row;
                row.cells.push_back(FormatValue(levels[level]));
                for (size_t r = from; r < to; ++r) {
                    // Levels not reached get empty cells, which keeps each row as long as the
                    // head.
                    row.cells.push_back(level < responses[r].cells.size()
                                            ? responses[r].cells[level]
                                            : std::string());
                }
                table.rows.push_back(std::move(row));
            }
            Table(std::move(table));
        }
        // The window's chart holds three responses; so does each chart here.
        constexpr size_t kPerChart = 3;
        // Grouped separately from the tables: the same ten responses make charts of 3, 3, 3 and 1
        // curves.
        for (size_t from = 0; from < responses.size(); from += kPerChart) {
            FactorChartData chart;
            chart.factorCaption = caption;
            // A positive limit marks a parameter that takes whole numbers, and the chart is told
            // so.
            chart.wholeFactor = IntegerFactorLimit(parameter) > 0;
            for (size_t r = from; r < std::min(responses.size(), from + kPerChart); ++r) {
                FactorChartData::Curve& curve = chart.curves.emplace_back();
                curve.name = responses[r].caption;
                // Runs over the values, not the levels, so a curve ends at the last level done. It
                // needs no more values than levels: the plain runs were cut to that above, and a
                // study has to satisfy it itself.
                for (size_t level = 0; level < responses[r].values.size(); ++level) {
                    curve.points.emplace_back(levels[level], responses[r].values[level]);
                }
                // Empty after plain runs, where a level has one value and no interval.
                curve.halfWidths = responses[r].halfWidths;
            }
            doc_.factorCharts.push_back(std::move(chart));
            Picture(ReportPicture::Kind::Factor, doc_.factorCharts.size() - 1);
        }
    }

    // ---- theory ----

    void Theory() {
        // The theory is solved from the model as it stands now, then laid out in blocks of rows
        // that receive the simulated figures beside the theoretical ones.
        const CQueuingSystem& model = *s_.model;
        const TheoryResult theory = SolveTheory(model);
        std::vector<TheoryComparisonBlock> blocks;
        if (s_.study != nullptr) {
            // The null pointer means no single run is compared. The blocks are made from the
            // theory first and the study's figures are then attached to them, so the two calls
            // cannot change places.
            blocks = CompareWithRun(theory, model, nullptr);
            AttachReplications(blocks, model, *s_.study);
            Paragraph("Средние " + ReplicationsText(s_.study->streams.size()) +
                      " с доверительными интервалами рядом со значениями теории.");
        } else {
            // Without a study, the choice decides which results may stand beside the theory and
            // supplies the sentence explaining that choice, which is printed whatever the outcome.
            const TheoryResultsChoice choice =
                ChooseTheoryResults(model, theory, s_.results, s_.factorStudy != nullptr);
            blocks = CompareWithRun(theory, model, choice.results);
            Paragraph(choice.state);
        }
        // Asked after the blocks are complete, since the study's figures are what may bring
        // intervals. The head and the cells get the same flag, so their numbers of columns agree.
        const bool intervals = HasIntervals(blocks);
        ReportTable table;
        table.head = TheoryTableHead(intervals);
        table.textColumns = 2;
        for (const TheoryComparisonBlock& block : blocks) {
            table.rows.push_back({{block.title}, true});
            for (const TheoryComparisonRow& row : block.rows) {
                table.rows.push_back({TheoryRowCells(row, intervals), false});
            }
        }
        Table(std::move(table));
        // The assumptions the theory leaves out are put below the table, one to a line; with none
        // the paragraph is dropped, introduction included.
        if (!theory.notes.empty()) {
            std::string notes = "Не учтено теорией:";
            for (const std::string& note : theory.notes) {
                notes += "\n" + note;
            }
            Paragraph(notes, "note");
        }
    }

    // A reference, not a copy: the subject has to outlive the builder.
    const ReportSubject& s_;
    ReportParts parts_;
    ReportDocument doc_;
};

} // namespace

// The switch has no default, so a compiler can point out a new part without a title; a value
// outside the enum falls through to an empty string.
std::string ReportPartTitle(ReportPart part) {
    switch (part) {
    case ReportPart::Conditions:
        return "Условия эксперимента";
    case ReportPart::Scheme:
        return "Схема модели";
    case ReportPart::Objects:
        return "Параметры объектов";
    case ReportPart::Indicators:
        return "Показатели";
    case ReportPart::Histograms:
        return "Гистограммы";
    case ReportPart::Factor:
        return "Однофакторный эксперимент";
    case ReportPart::Theory:
        return "Сравнение с теорией";
    }
    return {};
}

// A Latin identifier kept apart from the displayed title, so rewording a title does not change it.
// A new part needs an entry in both functions.
std::string ReportPartId(ReportPart part) {
    switch (part) {
    case ReportPart::Conditions:
        return "conditions";
    case ReportPart::Scheme:
        return "scheme";
    case ReportPart::Objects:
        return "objects";
    case ReportPart::Indicators:
        return "indicators";
    case ReportPart::Histograms:
        return "histograms";
    case ReportPart::Factor:
        return "factor";
    case ReportPart::Theory:
        return "theory";
    }
    return {};
}

// Says whether there is anything to report for a part, not whether the user chose it. The
// conditions here have to match what the Builder methods dereference: loosening one without
// changing its method would let a null pointer through.
bool ReportPartApplies(const ReportSubject& subject, ReportPart part) {
    if (subject.model == nullptr) {
        return false;
    }
    switch (part) {
    case ReportPart::Conditions:
        return true;
    case ReportPart::Scheme:
    case ReportPart::Objects:
        return subject.model->ObjectCount() > 0;
    case ReportPart::Indicators:
        // Either source is enough, as Indicators takes the study when there is one and the results
        // otherwise.
        return subject.results != nullptr || subject.study != nullptr;
    case ReportPart::Histograms:
        // Needs the results of a run even when a study exists, because the histograms are read
        // from them. The null test must come first, as KeptHistograms is given the dereferenced
        // pointer.
        return subject.results != nullptr && !KeptHistograms(*subject.results).empty();
    case ReportPart::Factor:
        return subject.factorStudy != nullptr || FactorRan(*subject.model);
    case ReportPart::Theory:
        // Solves the whole model just to learn whether any value comes out; Theory solves it again
        // when the part is written.
        return SolveTheory(*subject.model).HasValues();
    }
    return false;
}

// The builder is a temporary that lives until Build has returned, so its reference to the subject
// is not kept beyond this call.
ReportDocument BuildReport(const ReportSubject& subject, ReportParts parts) {
    return Builder(subject, parts).Build();
}
