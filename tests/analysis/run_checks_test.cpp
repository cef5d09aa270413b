#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"

namespace {

// G -> Q -> K -> D with the given interval and service laws.
struct Line {
    Line(DLaw interval, DLaw service) {
        m.AddRequestType("A");
        g = m.AddGenerator("Генератор1");
        g->AddType(0);
        g->typeProbs[0] = 1.0f;
        g->intervalLaw = interval;
        q = m.AddQueue("Накопитель1");
        k = m.AddChannel("Канал1");
        k->serviceLaws[0] = service;
        // One dispose is both the normal exit and the refusal sink, so served and refused requests
        // end in the same place.
        d = m.AddDispose("Сток отказов");
        m.SetRefusalDispose("Сток отказов");
        m.AddLink(g->index, q->index);
        m.AddLink(q->index, k->index);
        m.AddLink(k->index, d->index);
    }
    CQueuingSystem m;
    CGenerator* g;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

struct PrecisionCase {
    const char* name;
    DLaw interval;
    DLaw service;
    float now;
    float lossFrom;    // 0: no warning
    const char* ratio; // the step at now over the threshold, as the warning tells it
};

class Precision : public ::testing::TestWithParam<PrecisionCase> {};

// A float steps by 2^(k-23) from 2^k on: with a smallest mean of 1 the step passes 1/4 of it
// at 2^22. The warning tells by how much the step at the end exceeds that and proposes double
// time, not a shorter run.
TEST_P(Precision, WarnsFromTheFirstTooCoarseTime) {
    const PrecisionCase& c = GetParam();
    Line t(c.interval, c.service);
    t.m.now = c.now;
    const std::optional<float> from = PrecisionLossTime(t.m);
    if (c.lossFrom == 0.0f) {
        EXPECT_FALSE(from);
        EXPECT_EQ(PrecisionWarning(t.m), "");
        return;
    }
    ASSERT_TRUE(from);
    EXPECT_EQ(*from, c.lossFrom);
    EXPECT_GT(double(std::nextafter(*from, 1e38f)) - double(*from),
              *SmallestMeanTime(t.m) / kPrecisionStepShare);
    EXPECT_LE(double(std::nextafter(*from / 2, 1e38f)) - double(*from / 2),
              *SmallestMeanTime(t.m) / kPrecisionStepShare);
    const std::string warning = PrecisionWarning(t.m);
    EXPECT_NE(warning.find("С модельного времени " + FormatValue(c.lossFrom) + " "),
              std::string::npos)
        << warning;
    EXPECT_NE(warning.find(std::string("(отношение ") + c.ratio + ")"), std::string::npos)
        << warning;
    EXPECT_NE(warning.find("smo-run --double-time"), std::string::npos) << warning;
    EXPECT_EQ(warning.find("Сократите"), std::string::npos) << warning;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Precision,
    ::testing::Values(
        // M/M/1 with λ = 0.5, μ = 1 after ten million arrivals: the step is 2, 8 thresholds.
        PrecisionCase{
            "LongMM1", {lkExponential, 0.5f, 0}, {lkExponential, 1.0f, 0}, 2e7f, 4194304.0f, "8"},
        // A million arrivals: the step 0.125 is half the threshold, and so is 1e5 arrivals of
        // any shipped example's.
        PrecisionCase{
            "MillionMM1", {lkExponential, 0.5f, 0}, {lkExponential, 1.0f, 0}, 2e6f, 0.0f, ""},
        PrecisionCase{
            "ShortMM1", {lkExponential, 0.5f, 0}, {lkExponential, 1.0f, 0}, 8000.0f, 0.0f, ""},
        // The service mean 0.5 of a uniform law is the smallest: the step passes 0.125.
        PrecisionCase{"UniformService",
                      {lkDeterministic, 4.0f, 0},
                      {lkUniform, 0.0f, 1.0f},
                      3e6f,
                      2097152.0f,
                      "2"},
        // Zero and negative means tell nothing and are left out: the normal mean 2 decides.
        PrecisionCase{"ZeroService",
                      {lkNormal, 2.0f, 1.0f},
                      {lkDeterministic, 0.0f, 0},
                      3e7f,
                      8388608.0f,
                      "4"},
        PrecisionCase{
            "NoMeans", {lkDeterministic, 0.0f, 0}, {lkExponential, 0.0f, 0}, 1e30f, 0.0f, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunChecksTest, OnlyLawsThatAreDrawnSetTheSmallestMean) {
    Line t({lkExponential, 0.5f, 0}, {lkExponential, 1.0f, 0});
    t.m.AddRequestType("B");
    // The generator creates only type A, yet this law counts as long as the channel accepts type
    // B.
    t.k->serviceLaws[1] = {lkDeterministic, 0.0001f, 0};
    EXPECT_EQ(*SmallestMeanTime(t.m), 0.0001f);
    t.k->accepted[1] = 0; // type B never reaches the channel's law
    EXPECT_EQ(*SmallestMeanTime(t.m), 1.0);
    // The interval mean of 0.001 set next would be the new minimum if the generator still counted.
    t.g->typeCount = 0; // a generator without a mix draws no intervals either
    t.g->intervalLaw = {lkDeterministic, 0.001f, 0};
    EXPECT_EQ(*SmallestMeanTime(t.m), 1.0);
}

TEST(RunChecksTest, NonFiniteIndicatorsAreNamedWithTheirObject) {
    Line t({lkExponential, 1.0f, 0}, {lkExponential, 2.0f, 0});
    t.m.stopByTime = 0;
    t.m.arrivalLimit = 100;
    t.m.Run();
    EXPECT_TRUE(NonFiniteIndicators(t.m).empty());
    EXPECT_EQ(NonFiniteWarning(t.m), "");
    // The bad values are written after the run, over finite results, so exactly these two
    // indicators must be reported.
    t.q->avgLength[0] = std::numeric_limits<float>::quiet_NaN();
    t.k->avgService = std::numeric_limits<float>::infinity();
    const std::vector<std::string> found = NonFiniteIndicators(t.m);
    EXPECT_EQ(found, (std::vector<std::string>{"Средняя длина очереди (Накопитель1)",
                                               "Среднее время обслуживания (Канал1)"}));
    EXPECT_NE(NonFiniteWarning(t.m).find("Средняя длина очереди (Накопитель1)"), std::string::npos);
}

TEST(RunChecksTest, ARunByCountWithoutArrivalsIsRefusedNamingTheGenerators) {
    Line t({lkExponential, 1.0f, 0}, {lkExponential, 2.0f, 0});
    t.m.stopByTime = 0;
    EXPECT_EQ(NoArrivalsMessage(t.m), "");
    // Batch sizes between 0 and 0.5 count as never yielding a request, so this generator is barren
    // despite having a type mix.
    t.g->batchLaw = {lkUniform, 0.0f, 0.5f};
    CGenerator* second = t.m.AddGenerator("Второй");
    second->batchLaw = {lkDeterministic, 3.0f, 0}; // no request-type mix
    EXPECT_EQ(BarrenGenerators(t.m), (std::vector<std::string>{"Генератор1", "Второй"}));
    const std::string text = NoArrivalsMessage(t.m);
    EXPECT_NE(text.find("Генераторы \"Генератор1\", \"Второй\" не могут"), std::string::npos);
    // A run limited by time can end without arrivals, so the same barren generators give no
    // message.
    t.m.stopByTime = 1;
    EXPECT_EQ(NoArrivalsMessage(t.m), "");
}

// Returning true ends the run. The counter is not reset between runs, so one instance interrupts
// only at its third call.
class Interrupt : public CRunObserver {
public:
    bool RunProgress(const CQueuingSystem&) override { return ++looks == 3; }
    int looks = 0;
};

TEST(RunChecksTest, AnEarlyEndSaysWhereTheRunStopped) {
    // Arrivals at rate 1 meet service at rate 0.5, a load of 2, so the queue keeps growing and
    // later reaches the request limit.
    Line t({lkExponential, 1.0f, 0}, {lkExponential, 0.5f, 0});
    t.m.stopByTime = 1;
    t.m.timeLimit = 100.0f;
    t.m.Run();
    EXPECT_EQ(RunEndMessage(t.m), "");
    // A limit near the largest float keeps the clock from ending the run before the observer does.
    t.m.timeLimit = 3e38f;
    Interrupt stop;
    t.m.runObserver = &stop;
    t.m.Run();
    EXPECT_EQ(RunEndMessage(t.m), "Прогон прерван на модельном времени " + FormatValue(t.m.now) +
                                      " после " + std::to_string(t.m.entered) +
                                      " поступивших заявок.");
    t.m.runObserver = nullptr;
    t.m.requestLimit = 100;
    t.m.Run();
    const std::string text = RunEndMessage(t.m);
    // Searching from position 0 makes this a prefix test, since the stopping time that follows
    // depends on random draws.
    EXPECT_EQ(text.rfind("В модели одновременно больше 100 заявок. Больше всего их в объекте "
                         "\"Накопитель1\".\nПрогон остановлен на модельном времени ",
                         0),
              0u)
        << text;
}

} // namespace
