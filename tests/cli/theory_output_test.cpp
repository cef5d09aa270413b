// smo-run --theory in-process: the table, the JSON member and the refusals.
#include "cli/theory_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"

namespace {

// Status holds what RunCommandLine returned; -1 means it was never set.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line inside the test process with string streams for its output. Because the
// random source is reset each time, two calls with the same model and run options simulate the
// same run, which lets the tests compare output with and without --theory.
Outcome SmoRun(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    Outcome o;
    // As a fresh process: the random source from its start state.
    ResetRandomSource();
    o.status = RunCommandLine(args, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

std::string Example(const std::string& name) {
    return std::string(EXAMPLES_DIR) + "/" + name + ".qsf";
}

TEST(CliTheory, TableOfTheRunAgainstTheory) {
    const Outcome o = SmoRun({Example("mm3_limited_queue"), "--theory"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Three channels with λ = 2.5 give ρ = 2.5 / 3 = 0.833. The theoretical load below is lower
    // because refused requests never reach a channel: 0.833 × (1 - 0.0615) = 0.782.
    EXPECT_NE(o.out.find("Очередь → Приборы (M/M/3/8, λ = 2.5, ρ = 0.833)\n"), std::string::npos)
        << o.out;
    // Indicator, simulated, theoretical value and the difference in one line.
    EXPECT_NE(o.out.find("  Приборы      Коэффициент загрузки                      0.785         "
                         "0.782  +0.309 %\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Доля заявок в стоке отказов               0.062         0.0615"),
              std::string::npos)
        << o.out;
    // The report itself is not printed.
    EXPECT_EQ(o.out.find("Общесистемные показатели"), std::string::npos);
}

TEST(CliTheory, JsonKeepsEveryIndicatorAndAddsTheory) {
    const Outcome plain = SmoRun({Example("tandem"), "--json"});
    const Outcome with = SmoRun({Example("tandem"), "--json", "--theory"});
    ASSERT_EQ(with.status, 0) << with.err;
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(with.out);
    ASSERT_TRUE(j.contains("theory"));
    const auto& theory = j["theory"];
    ASSERT_EQ(theory["stations"].size(), 2u);
    EXPECT_EQ(theory["stations"][1]["formula"], "M/G/1");
    EXPECT_EQ(theory["stations"][1]["stable"], true);
    // Without this flag the loop would pass silently if the row were missing.
    bool seen = false;
    for (const auto& row : theory["stations"][1]["rows"]) {
        if (row["indicator"] == "Среднее время ожидания") {
            seen = true;
            EXPECT_EQ(row["object"], "Очередь 2");
            EXPECT_EQ(row["code"], 13);
            EXPECT_NEAR(row["theory"].get<double>(), 6.5, 1e-5);
            EXPECT_NEAR(row["simulated"].get<double>(), 7.05, 0.005);
            // Recomputed from the simulated value in the same row, so it holds whatever the run
            // gave: about (7.05 - 6.5) / 6.5 = 0.085.
            EXPECT_NEAR(row["relative"].get<double>(), (row["simulated"].get<double>() - 6.5) / 6.5,
                        1e-5);
        }
        if (row["indicator"] == "Среднее число заявок в узле") {
            // Null marks an indicator that theory gives but the run does not keep, so there is
            // nothing to compare.
            EXPECT_TRUE(row["simulated"].is_null());
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(theory["model"].empty());
    EXPECT_TRUE(theory["notes"].empty());
    // Apart from the new member the JSON is the one without --theory.
    j.erase("theory");
    // ordered_json compares members in order, so --theory may neither change nor move the others.
    EXPECT_EQ(j, nlohmann::ordered_json::parse(plain.out));
}

TEST(CliTheory, JsonWritesTheoryValuesAsTheDoublesTheyAre) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    ASSERT_EQ(LoadModelFile(Example("tandem"), model, copy), LoadResult::Ok);
    // Solved straight from the model file, so these doubles are the reference the JSON must
    // reproduce bit for bit. The equality checks below are exact on purpose: a value cut to float
    // or to a few digits would fail.
    const TheoryResult solved = SolveTheory(*model);
    // Once as a single run and once as replications, where the simulated values are means.
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--replications", "3"}}) {
        SCOPED_TRACE(more.size());
        std::vector<std::string> args{Example("tandem"), "--json", "--theory"};
        args.insert(args.end(), more.begin(), more.end());
        const Outcome run = SmoRun(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Copied by value, since a reference would point into the parsed document, which is gone
        // after this statement.
        const auto stations = nlohmann::json::parse(run.out).at("theory").at("stations");
        // Stops here on a mismatch, because the loop indexes both lists with the same s.
        ASSERT_EQ(stations.size(), solved.stations.size());
        size_t rows = 0;
        for (size_t s = 0; s < stations.size(); ++s) {
            const TheoryStation& station = solved.stations[s];
            EXPECT_EQ(stations[s]["arrivalRate"].get<double>(), station.arrivalRate);
            EXPECT_EQ(stations[s]["offeredLoad"].get<double>(), station.offeredLoad);
            for (const auto& row : stations[s]["rows"]) {
                // The JSON names objects while a theory row holds an object number, so the name is
                // looked up in the model. Caption and object together pick the row, as several
                // objects of a station can have rows.
                const auto same =
                    std::find_if(station.rows.begin(), station.rows.end(), [&](const TheoryRow& t) {
                        return t.caption == row["indicator"].get<std::string>() &&
                               model->Object(t.object)->name == row["object"].get<std::string>();
                    });
                ASSERT_NE(same, station.rows.end()) << row;
                EXPECT_EQ(row["theory"].get<double>(), same->value) << row;
                if (!row["simulated"].is_null()) {
                    // A value that is exactly a float is written as that float, any other as
                    // its double; read so, relative is computed exactly again from simulated.
                    const auto read = [](const nlohmann::json& value, bool asFloat) {
                        return asFloat ? double(value.get<float>()) : value.get<double>();
                    };
                    bool checked = false;
                    // The text does not say which of the two ways a number was written, so all
                    // four combinations are tried and one exact match is enough. The choice
                    // matters: 0.1 read as a float and widened is 0.10000000149, not the double
                    // 0.1.
                    for (const bool simulatedFloat : {false, true}) {
                        const double simulated = read(row["simulated"], simulatedFloat);
                        const double relative = (simulated - same->value) / same->value;
                        for (const bool relativeFloat : {false, true}) {
                            checked = checked || read(row["relative"], relativeFloat) == relative;
                        }
                    }
                    EXPECT_TRUE(checked) << row;
                    ++rows;
                }
            }
        }
        // Counts only rows with a simulated value, so the test cannot pass with the relative check
        // never reached. The count starts anew for each set of options.
        EXPECT_GT(rows, 6u);
    }
}

// When no part of the model can be solved, nothing goes to the output; the error text opens with
// the general refusal and then gives the reason for the object concerned, indented by two spaces.
TEST(CliTheory, ModelsWithoutAFittingPartAreRefused) {
    struct Case {
        const char* example;
        const char* note;
    };
    for (const Case& c :
         {Case{"priorities", "Оператор: преобразование типа заявки не учитывается "
                             "теорией"},
          Case{"failures_reserve", "Основной канал: отказы каналов не учитываются теорией"}}) {
        const Outcome o = SmoRun({Example(c.example), "--theory"});
        EXPECT_EQ(o.status, kExitModel) << c.example;
        EXPECT_EQ(o.out, "") << c.example;
        EXPECT_EQ(o.err.rfind("В модели нет частей, которые теория массового обслуживания решает "
                              "точно.\n",
                              0),
                  0u)
            << o.err;
        EXPECT_NE(o.err.find(std::string("  ") + c.note + "\n"), std::string::npos) << o.err;
    }
    // The two options exclude each other, which is a usage error and not one of the model.
    const Outcome both = SmoRun({Example("factor_devices"), "--theory", "--factor"});
    EXPECT_EQ(both.status, kExitUsage);
}

TEST(CliTheory, PartOfAModelIsComparedAndTheRestNamed) {
    // Two lines from one request type: an M/M/1 and a channel that fails.
    CQueuingSystem m;
    m.AddRequestType("Заявка");
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    CDispose* out = m.AddDispose("Выход");
    // Builds generator, queue and channel in a row, ending in the shared exit, and returns the
    // channel so the caller can change it. Arrivals at rate 0.5 and service at rate 1 give the λ =
    // 0.5 and ρ = 0.5 expected in the title.
    auto line = [&](const std::string& suffix) {
        CGenerator* g = m.AddGenerator("Поток" + suffix);
        g->intervalLaw = DLaw{lkExponential, 0.5f, 0.0f};
        g->AddType(0);
        g->typeProbs[0] = 1.0f;
        CQueue* q = m.AddQueue("Очередь" + suffix);
        CChannel* c = m.AddChannel("Прибор" + suffix);
        c->serviceLaws[0] = DLaw{lkExponential, 1.0f, 0.0f};
        m.AddLink(g->index, q->index);
        m.AddLink(q->index, c->index);
        m.AddLink(c->index, out->index);
        return c;
    };
    line(" 1");
    // Failures take only the second line out of the theory; the first shares nothing with it but
    // the request type and the exits.
    line(" 2")->failuresOn = 1;
    m.stopByTime = 1;
    m.timeLimit = 1000;
    const std::string path =
        (std::filesystem::temp_directory_path() / "smo_cli_theory_part.qsf").string();
    ASSERT_TRUE(SaveModelFile(path, m, nullptr));
    const Outcome o = SmoRun({path, "--theory"});
    // Removed before the checks, so a failing one does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Очередь 1 → Прибор 1 (M/M/1, λ = 0.5, ρ = 0.5)"), std::string::npos)
        << o.out;
    // The bracket belongs to a station title. The bare name would not do, as it also appears in
    // the note below.
    EXPECT_EQ(o.out.find("Прибор 2 ("), std::string::npos) << o.out;
    // Without the whole model there are no values of the model.
    EXPECT_EQ(o.out.find("\nСМО\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nНе учтено теорией:\n  Прибор 2: отказы каналов не учитываются "
                         "теорией\n"),
              std::string::npos)
        << o.out;
}

TEST(CliTheory, ReplicationsGiveMeansWithIntervals) {
    const Outcome plain = SmoRun({Example("mm1"), "--replications", "4", "--json"});
    const Outcome with = SmoRun({Example("mm1"), "--replications", "4", "--json", "--theory"});
    ASSERT_EQ(with.status, 0) << with.err;
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(with.out);
    const nlohmann::ordered_json summary = nlohmann::ordered_json::parse(plain.out);
    // Finds a mean in the summary made without --theory. Entries for a single request type are
    // passed over, since the theory rows are compared with the value over all types. A missing
    // entry is reported as a failure and gives 0, because ASSERT cannot be used in a function that
    // returns a value.
    auto mean = [&summary](const std::string& object, int code) {
        for (const auto& e : summary["indicators"]) {
            if (e["object"] == object && e["code"] == code && e["requestType"].is_null()) {
                return e["mean"].get<double>();
            }
        }
        ADD_FAILURE() << object << " " << code;
        return 0.0;
    };
    int rows = 0;
    for (const auto& row : j["theory"]["stations"][0]["rows"]) {
        if (row["indicator"] == "Коэффициент загрузки") {
            // Theory must take its simulated value from the same replications as the summary: the
            // two means agree, not just roughly.
            EXPECT_DOUBLE_EQ(row["simulated"].get<double>(), mean("Прибор", 9));
        }
        if (row["indicator"] == "Среднее время ожидания") {
            EXPECT_DOUBLE_EQ(row["simulated"].get<double>(), mean("Очередь", 13));
        }
        if (row.contains("halfWidth")) {
            ++rows;
            const double half = row["halfWidth"].get<double>();
            EXPECT_GT(half, 0.0);
            // The flag is worked out again here; a theoretical value exactly on the edge of the
            // interval counts as inside.
            EXPECT_EQ(row["theoryInside"].get<bool>(),
                      std::fabs(row["simulated"].get<double>() - row["theory"].get<double>()) <=
                          half);
        } else {
            // Only the values a run does not keep go without an interval.
            EXPECT_TRUE(row["simulated"].is_null()) << row["indicator"];
        }
    }
    // Load, service, length, wait, and the probability of waiting and the wait of those who
    // waited, both built of the report's values run by run.
    EXPECT_EQ(rows, 6);
    // Apart from the new member the document is the summary without --theory.
    j.erase("theory");
    EXPECT_EQ(j, summary);

    const Outcome table = SmoRun({Example("mm1"), "--replications", "4", "--theory"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("Отклонение Полуширина Теория в интервале"), std::string::npos)
        << table.out;
}

TEST(CliTheory, IntervalsTellWhetherTheoryLiesInside) {
    // The table is fed rows made by hand, so the numbers are exact and no simulation is needed;
    // the theory result stays empty.
    TheoryResult theory;
    TheoryComparisonBlock block;
    block.title = "Очередь → Прибор (M/M/1)";
    TheoryComparisonRow inside;
    inside.object = "Прибор";
    inside.indicator = "Коэффициент загрузки";
    inside.simulated = 0.79;
    inside.theory = 0.8;
    // (0.79 - 0.8) / 0.8 = -0.0125, printed as -1.25 %. The distance of 0.01 is within the
    // half-width of 0.02, so the last column says да.
    inside.relative = -0.0125;
    inside.halfWidth = 0.02;
    // A copy, so the object and any field not set below stay the same. Here the distance of 0.1
    // exceeds 0.05 and the answer is нет.
    TheoryComparisonRow outside = inside;
    outside.indicator = "Среднее время обслуживания";
    outside.simulated = 1.1;
    outside.theory = 1.0;
    outside.relative = 0.1;
    outside.halfWidth = 0.05;
    block.rows = {inside, outside};
    const std::string table = TheoryTable(theory, {block});
    EXPECT_NE(table.find("Полуширина Теория в интервале"), std::string::npos) << table;
    EXPECT_NE(
        table.find("Коэффициент загрузки       0.79          0.8    -1.25 %    0.02       да"),
        std::string::npos)
        << table;
    EXPECT_NE(table.find("0.05       нет"), std::string::npos) << table;
    // Without intervals the two columns are left out.
    block.rows[0].halfWidth.reset();
    // The block holds its own copies of the rows, so both are cleared there and not in inside and
    // outside.
    block.rows[1].halfWidth.reset();
    EXPECT_EQ(TheoryTable(theory, {block}).find("Полуширина"), std::string::npos);
}

} // namespace
