#include "cli/cli_output.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "json_value.h"

namespace {

TEST(ExactNumber, ReadsBackAsTheSameFloat) {
    // The values include the largest float, the smallest normal one and the smallest subnormal
    // one, where a fixed number of decimals would lose the value.
    for (const float value :
         {0.0f, 0.1f, 1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f, 12345.0f, -2.5f, 1e-45f}) {
        const std::string text = ExactNumber(value);
        float back = 0.0f;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        // The whole text must be consumed; otherwise a number followed by stray characters would
        // still pass the value check.
        EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
        EXPECT_EQ(back, value) << text;
    }
    EXPECT_EQ(ExactNumber(0.1f), "0.1");
    EXPECT_EQ(ExactNumber(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(ExactNumber(std::nanf("")), "nan");
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsUtf8) {
    EXPECT_EQ(JsonString("Канал \"А\"\\1"), "\"Канал \\\"А\\\"\\\\1\"");
    // The explicit length 8 counts the bytes of the literal. 0x7f is expected in escaped form too,
    // although JSON would allow it raw.
    EXPECT_EQ(JsonString(std::string("a\nb\tc\x01\x1f\x7f", 8)),
              "\"a\\nb\\tc\\u0001\\u001f\\u007f\"");
    // Every byte below 0x20 reads back as itself.
    std::string controls;
    for (char c = 1; c < 0x20; ++c) {
        controls += c;
    }
    // ParseJson rejects raw control characters inside a string, so this passes only if each of
    // them was written as an escape.
    const auto parsed = ParseJson(JsonString(controls));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->text, controls);
}

TEST(CsvField, QuotesOnlyWhenNeeded) {
    EXPECT_EQ(CsvField("Коэффициент загрузки (Кассы)"), "Коэффициент загрузки (Кассы)");
    // The comma forces quotes here, while the blanks and parentheses of the line above do not.
    EXPECT_EQ(CsvField("Доля заявок, получивших отказ"), "\"Доля заявок, получивших отказ\"");
    EXPECT_EQ(CsvField("Канал \"А\""), "\"Канал \"\"А\"\"\"");
    EXPECT_EQ(CsvField("две\nстроки"), "\"две\nстроки\"");
    // A leading blank is quoted as well, so that a reader that trims fields keeps it.
    EXPECT_EQ(CsvField(" с пробелом"), "\" с пробелом\"");
    EXPECT_EQ(CsvField(""), "");
}

// A generator feeding a dispose whose name needs escaping, with two request types.
void BuildTwoTypeModel(CQueuingSystem& model) {
    model.AddRequestType("A");
    model.AddRequestType("B \"2\"");
    CGenerator* generator = model.AddGenerator("Генератор1");
    generator->AddType(1);
    // typeProbs is indexed by position in the generator's mix, not by the model's type number, so
    // type 1 has its probability at 0.
    generator->typeProbs[0] = 1.0f;
    model.AddDispose("Сток, \"главный\"\n");
    model.AddDispose("Сток отказов");
    model.SetRefusalDispose("Сток отказов");
    model.AddLink(0, 1);
    model.stopByTime = 0;
    model.arrivalLimit = 5;
}

TEST(IndicatorsJson, IsValidJsonWithNamesKindsAndTypesThatApply) {
    CQueuingSystem model;
    BuildTwoTypeModel(model);
    model.Run();
    const auto json = ParseJson(IndicatorsJson(model));
    ASSERT_TRUE(json.has_value());

    EXPECT_EQ((*json)["model"]["refusalDispose"].text, "Сток отказов");
    const JsonValue& system = (*json)["model"]["indicators"];
    // The run stops once the count exceeds arrivalLimit, so a limit of 5 gives 6 arrivals.
    EXPECT_EQ(system["0"]["all"].text, "6");
    EXPECT_EQ(system["0"]["byType"]["B \"2\""].text, "6");
    EXPECT_EQ(system["0"]["name"].text, "Число поступивших заявок");
    EXPECT_EQ(system["25"].Find("byType"), nullptr); // the model time has no per-type value

    const JsonValue& objects = (*json)["objects"];
    ASSERT_EQ(objects.items.size(), 3u);
    EXPECT_EQ(objects.items[0]["kind"].text, "generator");
    // The generator's mix holds only type B.
    EXPECT_EQ(objects.items[0]["indicators"]["0"]["byType"].members.size(), 1u);
    EXPECT_EQ(objects.items[1]["name"].text, "Сток, \"главный\"\n");
    EXPECT_EQ(objects.items[1]["kind"].text, "dispose");
    EXPECT_EQ(objects.items[1]["indicators"]["0"]["byType"]["B \"2\""].text, "6");
    // Unlike the generator, a dispose lists every request type, even one that never arrived.
    EXPECT_EQ(objects.items[1]["indicators"]["0"]["byType"]["A"].text, "0");
    // Lifetimes in a dispose straight after the generator are 0.
    EXPECT_EQ(objects.items[1]["indicators"]["19"]["all"].text, "0");
}

TEST(IndicatorsJson, AMixListingTypesOutOfOrderGivesThemInTheModelsOrder) {
    CQueuingSystem model;
    for (const char* name : {"A", "B", "C"}) {
        model.AddRequestType(name);
    }
    CGenerator* generator = model.AddGenerator("Г");
    generator->AddType(2);
    generator->AddType(0);
    generator->typeProbs = {0.5f, 0.5f};
    model.AddDispose("Сток");
    model.AddLink(0, 1);
    model.arrivalLimit = 20;
    ResetRandomSource();
    model.Run();
    const auto json = ParseJson(IndicatorsJson(model));
    ASSERT_TRUE(json.has_value());
    const JsonValue& byType = (*json)["objects"].items[0]["indicators"]["0"]["byType"];
    ASSERT_EQ(byType.members.size(), 2u);
    EXPECT_EQ(byType.members[0].first, "A");
    EXPECT_EQ(byType.members[1].first, "C");
    // The counters are shifted by one from the type numbers: type 0 (A) is at index 1 and type 2
    // (C) at index 3.
    EXPECT_EQ(byType.members[0].second.text, std::to_string(generator->inputCounts[1]));
    EXPECT_EQ(byType.members[1].second.text, std::to_string(generator->inputCounts[3]));
    // Both counts must be positive, or the comparisons above could hold without showing which type
    // got which number.
    EXPECT_GT(generator->inputCounts[1], 0u);
    EXPECT_GT(generator->inputCounts[3], 0u);
}

// M/M/1 at load 0.5 (arrivals 0.5, service 1) with its waits, lives and requests in the model
// kept. The wait is 0 with probability 0.5 and P(W > t) = 0.5 exp(-0.5 t) beyond; the time in the
// system is exponential with rate 0.5. The quantiles in the JSON must be those of the theory,
// which they are only when the requests that never waited count at 0.
TEST(HistogramsJson, EveryKeptHistogramWithTheQuantilesOfWaitAndLife) {
    CQueuingSystem model;
    model.AddRequestType("A");
    CGenerator* generator = model.AddGenerator("Г");
    generator->AddType(0);
    generator->typeProbs[0] = 1.0f;
    generator->intervalLaw = DLaw{lkExponential, 0.5f, 0.0f};
    CQueue* queue = model.AddQueue("Очередь");
    CChannel* channel = model.AddChannel("Канал");
    channel->serviceLaws[0] = DLaw{lkExponential, 1.0f, 0.0f};
    CDispose* out = model.AddDispose("Выход");
    model.AddDispose("Сток отказов");
    model.SetRefusalDispose("Сток отказов");
    model.AddLink(0, 1);
    model.AddLink(1, 2);
    model.AddLink(2, 3);
    queue->waitHistOn[0] = 1;
    queue->waitHist[0] = std::make_unique<CFDistribution>();
    queue->waitHist[0]->upper = 40.0f;
    queue->waitHist[0]->intervals = 80;
    out->lifeHistOn[0] = 1;
    out->lifeHist[0]->upper = 40.0f;
    out->lifeHist[0]->intervals = 80;
    model.collectCountHistogram = 1;
    model.stopByTime = 0;
    model.arrivalLimit = 200000;
    ResetRandomSource();
    model.Run();

    const Json histograms = HistogramsDocument(model);
    ASSERT_EQ(histograms.size(), 3u);
    EXPECT_EQ(histograms[0]["code"], icInSystemHistogram);
    EXPECT_TRUE(histograms[0]["object"].is_null());
    EXPECT_FALSE(histograms[0].contains("quantiles"));
    EXPECT_TRUE(histograms[0]["intervals"][0].contains("weight"));
    EXPECT_EQ(histograms[1]["object"], "Очередь");
    EXPECT_EQ(histograms[1]["zeroWaits"], model.IntIndicator(icZeroWaitCount, 1, kNone));
    EXPECT_EQ(histograms[2]["object"], "Выход");
    EXPECT_FALSE(histograms[2].contains("zeroWaits"));
    for (const Json& histogram : {histograms[1], histograms[2]}) {
        uint64_t counted = 0;
        for (const Json& interval : histogram["intervals"]) {
            counted += interval["count"].get<uint64_t>();
        }
        EXPECT_EQ(counted, histogram["values"].get<uint64_t>());
    }
    struct Case {
        size_t histogram;
        const char* p;
        double theory;
    };
    for (const Case& c :
         {Case{1, "0.9", 2 * std::log(5.0)}, Case{1, "0.95", 2 * std::log(10.0)},
          Case{1, "0.99", 2 * std::log(50.0)}, Case{2, "0.5", 2 * std::log(2.0)},
          Case{2, "0.9", 2 * std::log(10.0)}, Case{2, "0.99", 2 * std::log(100.0)}}) {
        const double q = histograms[c.histogram]["quantiles"][c.p].get<double>();
        EXPECT_NEAR(q, c.theory, 0.05 * c.theory) << c.histogram << " " << c.p;
    }
    // Half of the requests never wait: the median wait is at 0 or just above it.
    EXPECT_NEAR(histograms[1]["quantiles"]["0.5"].get<double>(), 0.0, 0.2);
}

TEST(FactorCsv, WritesLevelsAndQuotedCaptions) {
    CQueuingSystem model;
    BuildTwoTypeModel(model);
    // The parameter kind sits from bit 16 of the code up. Start 0.5, step 0.25 and 3 levels give
    // 0.5, 0.75 and 1.
    model.SetFactor(0 | 0u << 8 | uint32_t(fpIntervalMean) << 16, 0.5f, 0.25f, 3, 63);
    model.AddResponse(1, 1, 0);      // requests arrived at the dispose, type B
    model.AddResponse(255, 255, 25); // model time
    model.factorRun = 1;
    ASSERT_EQ(model.Run(), 0);
    // Two request types: the captions name the type, and the dispose codes name no object. The
    // line break inside the quoted name stays inside its field.
    const std::string header =
        "Мат. ожидание интервала между событиями (Генератор1),"
        "\"Число поступивших заявок (Сток, \"\"главный\"\"\n, B \"\"2\"\")\","
        "Время моделирования (Все типы заявок)\n";
    // Deterministic intervals v: the sixth request arrives at 5v and ends the run.
    EXPECT_EQ(FactorCsv(model), header + "0.5,6,2.5\n0.75,6,3.75\n1,6,5\n");
}

} // namespace
