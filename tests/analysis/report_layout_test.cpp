/*
 * Checks how a queuing model becomes a report: which headings and lines it gets, what text they
 * produce, and how a line is found again by names. ThreeTypes builds an engine model and reduces
 * it to a ReportModel, ReportLayout turns that into sections of lines, and ReportText,
 * ReportLineLabel, StudyIndicatorOf and FindReportLine work on the result. Lines refer to objects
 * and request types by index, with kNone standing for the whole system or for all types together.
 * The expected numbers therefore depend on the order in which the fixture adds types and objects.
 */
#include "analysis/report_layout.h"

#include <gtest/gtest.h>

#include "engine/queuing_system.h"

namespace {

// Three request types; Q admits A and C, Q1 only B. Objects: G 0, Q 1, K 2, Q1 3, Сток 4.
ReportModel ThreeTypes() {
    CQueuingSystem model;
    model.name = "Модель";
    // The order fixes the type indices used throughout the tests: A is 0, B is 1, C is 2.
    for (const char* type : {"A", "B", "C"}) {
        model.AddRequestType(type);
    }
    model.AddGenerator("G");
    // A new queue admits every type, so the fixture only clears flags: Q keeps {0, 2} and Q1 keeps
    // {1}.
    model.AddQueue("Q")->admitted[1] = 0;
    model.AddChannel("K");
    CQueue* single = model.AddQueue("Q1");
    single->admitted[0] = 0;
    single->admitted[2] = 0;
    model.AddDispose("Сток");
    model.SetRefusalDispose("Сток");
    // The engine model is destroyed on return, so the tests work from the ReportModel alone.
    return ReportModelOf(model);
}

// Keeps the section's order, so the line for all types stays ahead of those for single types.
std::vector<ReportLine> LinesOf(const ReportSection& section, IndicatorCode code) {
    std::vector<ReportLine> lines;
    for (const ReportLine& line : section.lines) {
        if (line.code == code) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(ReportLayout, ModelOfAModelKeepsNamesKindsAndTheTypesAQueueAdmits) {
    const ReportModel model = ThreeTypes();
    EXPECT_EQ(model.name, "Модель");
    EXPECT_EQ(model.requestTypes, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(model.refusalDispose, "Сток");
    ASSERT_EQ(model.objects.size(), 5u);
    EXPECT_EQ(model.objects[1].kind, okQueue);
    EXPECT_EQ(model.objects[1].admitted, (std::vector<uint8_t>{0, 2}));
    EXPECT_EQ(model.objects[3].admitted, (std::vector<uint8_t>{1}));
    // The list of admitted types is filled for queues; for a channel it stays empty.
    EXPECT_TRUE(model.objects[2].admitted.empty());
}

TEST(ReportLayout, HeadingsFollowTheObjectsAndShowTypesWhereMoreThanOneApplies) {
    const ReportModel model = ThreeTypes();
    const std::vector<ReportSection> sections = ReportLayout(model);
    // The generator has no heading.
    ASSERT_EQ(sections.size(), 5u);
    const struct {
        const char* title;
        uint8_t object;
        bool byType;
        std::vector<uint8_t> arrivalTypes; // the lines of icArrivals after the one of all types
        size_t lines;
    } expected[] = {
        {"Общесистемные показатели.", kNone, true, {0, 1, 2}, 4 * 4},
        {"Q (накопитель)", 1, true, {0, 2}, 7 * 3},
        {"K (канал)", 2, false, {}, 5},
        {"Q1 (накопитель)", 3, false, {}, 7},
        {"Сток (сток)", 4, true, {0, 1, 2}, 4 * 4},
    };
    // A section has codes times (1 + types shown) lines: Q has 7 codes and two types, so 7 * 3 =
    // 21. Q1 admits a single type, which would only repeat the total, so it has 7.
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        const ReportSection& section = sections[i];
        EXPECT_EQ(section.title, expected[i].title);
        EXPECT_EQ(section.object, expected[i].object);
        EXPECT_EQ(section.byType, expected[i].byType);
        EXPECT_EQ(section.lines.size(), expected[i].lines);
        const std::vector<ReportLine> arrivals = LinesOf(section, icArrivals);
        // Must stop the test on a mismatch, because the checks below index arrivals by the
        // expected count.
        ASSERT_EQ(arrivals.size(), 1 + expected[i].arrivalTypes.size());
        EXPECT_EQ(arrivals[0], (ReportLine{expected[i].object, icArrivals, kNone}));
        for (size_t t = 0; t < expected[i].arrivalTypes.size(); ++t) {
            EXPECT_EQ(arrivals[t + 1].requestType, expected[i].arrivalTypes[t]);
        }
    }
    // Within a heading the codes keep the report's order, each type right after its code.
    EXPECT_EQ(sections[2].lines[3].code, icMeanServiceTime);
    EXPECT_EQ(sections[3].lines[1].code, icZeroWaitCount);
    // Q takes three lines per code (all types, A, C), so its second code starts at index 3,
    // whereas in Q1 it is at index 1.
    EXPECT_EQ(sections[1].lines[3], (ReportLine{1, icZeroWaitCount, kNone}));
}

TEST(ReportLayout, TextWritesEveryLineWithItsIndexAndLabelsNameObjectAndType) {
    ReportModel model;
    model.requestTypes = {"A", "B"};
    model.objects.push_back({"K", okChannel, {}});
    const std::vector<ReportSection> sections = ReportLayout(model);
    size_t calls = 0;
    // The index runs on across sections; comparing it with the call counter proves that lines are
    // visited once each, in order, from 0.
    const std::string text = ReportText(model, sections, [&calls](size_t index, const ReportLine&) {
        EXPECT_EQ(index, calls++);
        return "v" + std::to_string(index);
    });
    // Four system codes with three lines each (all types, A, B), then five channel lines: 17
    // calls.
    EXPECT_EQ(calls, 4 * 3 + 5u);
    EXPECT_EQ(text.substr(0, text.find("\tПропускная")),
              "Общесистемные показатели.\n\n"
              "\tЧисло поступивших заявок, по типам заявок:\n"
              "\t\tвсе типы заявок:\tv0\n"
              "\t\tA:\tv1\n"
              "\t\tB:\tv2\n"
              "\n");
    // The system section used v0 to v11, so the channel starts at v12.
    EXPECT_NE(text.find("K (канал)\n\n\tЧисло поступивших заявок:\tv12\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    EXPECT_EQ(ReportLineLabel(model, {kNone, icThroughput, 1}), "Пропускная способность (СМО, B)");
    EXPECT_EQ(ReportLineLabel(model, {0, icUtilisation, kNone}), "Коэффициент загрузки (K)");
}

} // namespace

// The study settings keep lines by names: every line of the layout comes back from its names,
// and names of no line (a type the queue does not admit, a code the kind does not show, an
// object gone) give none.
TEST(ReportLayout, LinesByNamesComeBackAndNamesOfNoLineGiveNone) {
    const ReportModel model = ThreeTypes();
    const std::vector<ReportSection> layout = ReportLayout(model);
    for (const ReportSection& section : layout) {
        for (const ReportLine& line : section.lines) {
            const StudyIndicator names = StudyIndicatorOf(model, line);
            EXPECT_EQ(FindReportLine(model, layout, names), line) << ReportLineLabel(model, line);
        }
    }
    EXPECT_EQ(StudyIndicatorOf(model, {1, icMeanWaitTime, 2}),
              (StudyIndicator{"Q", icMeanWaitTime, "C"}));
    // Both kNone values turn into empty names, which is how the whole system and all types are
    // written.
    EXPECT_EQ(StudyIndicatorOf(model, {kNone, icThroughput, kNone}),
              (StudyIndicator{"", icThroughput, ""}));
    // The last case names a type that Q1 does admit; it still finds nothing, because a queue with
    // one type has no lines by type.
    for (const StudyIndicator& none :
         {StudyIndicator{"Q", icMeanWaitTime, "B"}, StudyIndicator{"K", icMeanWaitTime, ""},
          StudyIndicator{"Нет", icArrivals, ""}, StudyIndicator{"", icArrivals, "D"},
          StudyIndicator{"Q1", icMeanWaitTime, "B"}}) {
        EXPECT_FALSE(FindReportLine(model, layout, none)) << none.object << " " << none.requestType;
    }
}
