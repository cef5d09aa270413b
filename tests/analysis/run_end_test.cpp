// What the user is told after a run: the indicators of the whole model that are not numbers, and
// where a one-factor experiment stopped.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// G -> Q -> K -> D, request types A and (when asked) B.
struct Line {
    explicit Line(bool twoTypes) {
        m.AddRequestType("A");
        if (twoTypes)
            m.AddRequestType("B");
        g = m.AddGenerator("G");
        g->AddType(0);
        g->typeProbs[0] = 1.0f;
        g->intervalLaw = DLaw{lkDeterministic, 1.0f, 0.0f};
        q = m.AddQueue("Q");
        k = m.AddChannel("K");
        for (DLaw& law : k->serviceLaws)
            law = DLaw{lkDeterministic, 0.5f, 0.0f};
        d = m.AddDispose("Сток отказов");
        m.SetRefusalDispose("Сток отказов");
        m.AddLink(g->index, q->index);
        m.AddLink(q->index, k->index);
        m.AddLink(k->index, d->index);
        m.stopByTime = 0;
        m.arrivalLimit = 20;
    }
    CQueuingSystem m;
    CGenerator* g;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

struct ModelValueCase {
    const char* name;
    bool twoTypes;
    std::function<void(CQueuingSystem&)> spoil;
    std::vector<std::string> found;
};

void PrintTo(const ModelValueCase& c, std::ostream* out) {
    *out << c.name;
}

class NonFiniteModelValue : public ::testing::TestWithParam<ModelValueCase> {};

// The model's own indicators are looked at as well as the objects': the model time and the
// mean number in the system, of all types and, with several, of each.
TEST_P(NonFiniteModelValue, IsNamedWithTheModel) {
    const ModelValueCase& c = GetParam();
    Line t(c.twoTypes);
    t.m.Run();
    ASSERT_EQ(NonFiniteIndicators(t.m), std::vector<std::string>{});
    c.spoil(t.m);
    EXPECT_EQ(NonFiniteIndicators(t.m), c.found);
    const std::string warning = NonFiniteWarning(t.m);
    for (const std::string& name : c.found)
        EXPECT_NE(warning.find("\n" + name), std::string::npos) << warning;
}

INSTANTIATE_TEST_SUITE_P(
    Values, NonFiniteModelValue,
    ::testing::Values(ModelValueCase{"ModelTime",
                                     false,
                                     [](CQueuingSystem& m) { m.now = kInfinity; },
                                     {"Время моделирования (СМО)"}},
                      ModelValueCase{"MeanInTheSystem",
                                     false,
                                     [](CQueuingSystem& m) { m.avgInSystem = kNaN; },
                                     {"Среднее число заявок в системе (СМО)"}},
                      ModelValueCase{
                          "MeanOfOneType",
                          true,
                          [](CQueuingSystem& m) { m.RequestType(1)->avgInSystem = -kInfinity; },
                          {"Среднее число заявок в системе (СМО, B)"}},
                      ModelValueCase{"BothOfAllTypes",
                                     true,
                                     [](CQueuingSystem& m) {
                                         m.now = kNaN;
                                         m.avgInSystem = kNaN;
                                     },
                                     {"Время моделирования (СМО, Все типы заявок)",
                                      "Среднее число заявок в системе (СМО, Все типы заявок)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops the run at its first look after the start of the given level (counted from 0).
class StopInLevel : public CRunObserver {
public:
    explicit StopInLevel(int level) : level_(level) {}
    bool RunProgress(const CQueuingSystem& model) override {
        if (model.RunLevel() != level_)
            return false;
        return ++looks_ == 2;
    }

private:
    int level_;
    int looks_ = 0;
};

// The device count of K goes 1, 2, 3, 4: with one device every second request waits for good.
struct Experiment : Line {
    Experiment() : Line(false) {
        g->batchLaw = DLaw{lkDeterministic, 2.0f, 0.0f};
        k->serviceLaws[0] = DLaw{lkDeterministic, 1.0f, 0.0f};
        m.arrivalLimit = 40000;
        m.factorRun = 1;
        EXPECT_EQ(
            m.SetFactor(uint32_t(k->index) | uint32_t(kNone) << 8 | uint32_t(fpDeviceCount) << 16,
                        1.0f, 1.0f, 4, 63),
            0);
        m.AddResponse(q->index, kNone, 0);
    }
};

// The level is counted from 1, as the progress window shows it.
TEST(FactorRunEndTest, NamesTheLevelCountingFromOne) {
    Experiment interrupted;
    StopInLevel third(2);
    interrupted.m.runObserver = &third;
    ASSERT_EQ(interrupted.m.Run(), 0);
    ASSERT_EQ(interrupted.m.LastRunEnd(), rnInterrupted);
    EXPECT_EQ(RunEndMessage(interrupted.m),
              "Эксперимент прерван на уровне 3 из 4, прогон прерван на модельном времени " +
                  FormatValue(interrupted.m.now) + " после " +
                  std::to_string(interrupted.m.entered) + " поступивших заявок.");

    // The first level's queue passes the bound at the first look.
    Experiment bounded;
    bounded.m.requestLimit = 1000;
    ASSERT_EQ(bounded.m.Run(), 0);
    ASSERT_EQ(bounded.m.LastRunEnd(), rnMemoryLimit);
    EXPECT_EQ(bounded.m.LevelsDone(), 0);
    EXPECT_EQ(RunEndMessage(bounded.m),
              "В модели одновременно больше 1000 заявок. Больше всего их в объекте \"Q\".\n"
              "Прогон остановлен на уровне 1 из 4 на модельном времени " +
                  FormatValue(bounded.m.now) + " после " + std::to_string(bounded.m.entered) +
                  " поступивших заявок.");
}

} // namespace
