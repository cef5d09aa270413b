#include "analysis/queueing_theory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

DLaw Law(uint8_t kind, float p1, float p2 = 0.0f) {
    return DLaw{kind, p1, p2};
}

// Generator "Поток" → [queue "Очередь"] → channel "Прибор" → "Выход", and "Сток отказов".
struct Station {
    CQueuingSystem m;
    CGenerator* g = nullptr;
    CQueue* q = nullptr;
    CChannel* c = nullptr;
    CDispose* out = nullptr;

    Station(double lambda, DLaw service, int devices = 1, bool withQueue = true, int types = 1) {
        for (int t = 0; t < types; ++t) {
            m.AddRequestType(std::string("Тип") + char('1' + t));
        }
        m.AddDispose("Сток отказов");
        m.SetRefusalDispose("Сток отказов");
        g = m.AddGenerator("Поток");
        g->intervalLaw = Law(lkExponential, float(lambda));
        for (int t = 0; t < types; ++t) {
            g->AddType(uint8_t(t));
            g->typeProbs[size_t(t)] = 1.0f / float(types);
        }
        if (withQueue) {
            q = m.AddQueue("Очередь");
        }
        c = m.AddChannel("Прибор");
        c->deviceCount = uint8_t(devices);
        for (DLaw& law : c->serviceLaws) {
            law = service;
        }
        out = m.AddDispose("Выход");
        if (q != nullptr) {
            m.AddLink(g->index, q->index);
            m.AddLink(q->index, c->index);
        } else {
            m.AddLink(g->index, c->index);
        }
        m.AddLink(c->index, out->index);
    }
};

const TheoryRow* FindRow(const TheoryResult& r, const std::string& caption, uint8_t object,
                         uint8_t type = kNone) {
    for (const TheoryStation& s : r.stations) {
        for (const TheoryRow& row : s.rows) {
            if (row.caption == caption && row.object == object && row.requestType == type) {
                return &row;
            }
        }
    }
    for (const TheoryRow& row : r.modelRows) {
        if (row.caption == caption && row.object == object && row.requestType == type) {
            return &row;
        }
    }
    return nullptr;
}

double Value(const TheoryResult& r, const std::string& caption, uint8_t object,
             uint8_t type = kNone) {
    const TheoryRow* row = FindRow(r, caption, object, type);
    EXPECT_NE(row, nullptr) << caption;
    return row != nullptr ? row->value : std::nan("");
}

// ---------------------------------------------------------------------------------------------
// Formulas against published values

TEST(QueueingFormulas, ErlangAgainstTables) {
    // Erlang C for 3 devices at offered load 2.4 (the textbook 0.6472).
    EXPECT_NEAR(ErlangC(3, 2.4), 0.6472, 5e-5);
    // Erlang B: B(2, 1) = 0.2; B(10, 5) = 0.01838 from the loss tables.
    EXPECT_NEAR(ErlangB(2, 1.0), 0.2, 1e-12);
    EXPECT_NEAR(ErlangB(10, 5.0), 0.018385, 5e-6);
    // Overloaded: every arrival waits.
    EXPECT_EQ(ErlangC(2, 2.5), 1.0);
    // 200 devices do not overflow the factorials.
    EXPECT_TRUE(std::isfinite(ErlangC(200, 190.0)));
    EXPECT_GT(ErlangC(200, 190.0), 0.0);
}

TEST(QueueingFormulas, FiniteStation) {
    // M/M/1/5 at rho 0.8: (1 - rho) rho^5 / (1 - rho^6) = 0.088819.
    const StationValues k5 = SolveMMc(0.8, 1.0, 1, 5);
    EXPECT_NEAR(k5.refusal, 0.2 * std::pow(0.8, 5) / (1 - std::pow(0.8, 6)), 1e-12);
    EXPECT_NEAR(k5.refusal, 0.088819, 1e-6);
    // Mean number in an M/M/1/K: rho/(1-rho) - (K+1) rho^(K+1) / (1 - rho^(K+1)).
    const double l5 = 0.8 / 0.2 - 6 * std::pow(0.8, 6) / (1 - std::pow(0.8, 6));
    EXPECT_NEAR(k5.stationCount, l5, 1e-12);
    // Without places in the queue it is Erlang's loss system.
    EXPECT_NEAR(SolveMMc(2.4, 1.0, 3, 3).refusal, ErlangB(3, 2.4), 1e-12);
    // Overloaded with a very long queue: all but the service capacity is refused, no overflow.
    const StationValues over = SolveMMc(2.0, 1.0, 1, 100000);
    EXPECT_NEAR(over.refusal, 0.5, 1e-9);
    EXPECT_NEAR(over.utilisation, 1.0, 1e-9);
    // rho exactly 1: every state equally likely.
    EXPECT_NEAR(SolveMMc(1.0, 1.0, 1, 4).refusal, 0.2, 1e-12);
    // A long limit approaches the unlimited queue.
    EXPECT_NEAR(SolveMMc(2.4, 1.0, 3, 400).queueLength, SolveMMc(2.4, 1.0, 3, {}).queueLength,
                1e-9);
}

TEST(QueueingFormulas, PollaczekKhinchineAndCobham) {
    // M/D/1 at rho 0.5 with service 1: Wq = 0.5.
    const LawMoments d = ServiceMoments(lkDeterministic, 1.0f, 0.0f);
    EXPECT_NEAR(SolveMG1(0.5, d.mean, d.second).wait, 0.5, 1e-12);
    // M/M/1 is the special case: Wq = rho / (mu - lambda) = 4 at rho 0.8.
    const LawMoments e = ServiceMoments(lkExponential, 1.0f, 0.0f);
    EXPECT_NEAR(SolveMG1(0.8, e.mean, e.second).wait, 4.0, 1e-12);
    EXPECT_NEAR(SolveMMc(0.8, 1.0, 1, {}).wait, 4.0, 1e-12);
    // Uniform on [1, 2.5]: E[S^2] = (1 + 2.5 + 6.25) / 3.
    EXPECT_NEAR(ServiceMoments(lkUniform, 1.0f, 2.5f).second, 3.25, 1e-12);
    // A normal law far from 0 keeps its moments; one cut at 0 gains mean.
    EXPECT_NEAR(ServiceMoments(lkNormal, 10.0f, 1.0f).second, 101.0, 1e-9);
    EXPECT_GT(ServiceMoments(lkNormal, 0.0f, 1.0f).mean, 0.39);

    // Cobham's two classes at one exponential device of mean 1: lambda 0.2 and 0.4 give
    // W0 = 0.6, waits 0.6 / 0.8 = 0.75 and 0.6 / (0.8 * 0.4) = 1.875; weighted they give back
    // the FIFO wait rho / (mu - lambda) = 1.5.
    const std::vector<double> w = CobhamWaits({{0.2, 1.0, 2.0}, {0.4, 1.0, 2.0}});
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NEAR(w[0], 0.75, 1e-12);
    EXPECT_NEAR(w[1], 1.875, 1e-12);
    EXPECT_NEAR((0.2 * w[0] + 0.4 * w[1]) / 0.6, 1.5, 1e-12);
    // The same at one device by the many-device form.
    const std::vector<double> wc = CobhamWaitsMMc({0.2, 0.4}, 1.0, 1);
    EXPECT_NEAR(wc[0], 0.75, 1e-12);
    EXPECT_NEAR(wc[1], 1.875, 1e-12);
    // At 2 devices the classes still average to the Erlang C wait.
    const std::vector<double> w2 = CobhamWaitsMMc({0.6, 0.6}, 1.0, 2);
    EXPECT_NEAR((w2[0] + w2[1]) / 2, SolveMMc(1.2, 1.0, 2, {}).wait, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Recognising models

TEST(QueueingTheoryModel, SingleStationsMapToTheirIndicators) {
    Station mm3(2.4, Law(lkExponential, 1.0f), 3);
    const TheoryResult r = SolveTheory(mm3.m);
    ASSERT_TRUE(r.notes.empty()) << r.notes[0];
    ASSERT_EQ(r.stations.size(), 1u);
    EXPECT_EQ(r.stations[0].formula, "M/M/3");
    EXPECT_EQ(r.stations[0].title, "Очередь → Прибор");
    EXPECT_NEAR(Value(r, "Вероятность ожидания", mm3.q->index), 0.6472, 5e-5);
    EXPECT_NEAR(Value(r, "Коэффициент загрузки", mm3.c->index), 0.8, 1e-6);
    const double wq = Value(r, "Среднее время ожидания", mm3.q->index);
    EXPECT_NEAR(Value(r, "Средняя длина очереди", mm3.q->index), 2.4 * wq, 1e-6);
    // The engine's waiting time counts zero waits; the indicator without them divides by P(wait).
    EXPECT_NEAR(Value(r, "Среднее время ожидания без нулевых заявок", mm3.q->index), wq / 0.64719,
                1e-3);
    EXPECT_NEAR(Value(r, "Среднее время жизни заявки", mm3.out->index), wq + 1.0, 1e-6);
    EXPECT_EQ(FindRow(r, "Доля заявок в стоке отказов", kNone), nullptr);

    Station limited(0.8, Law(lkExponential, 1.0f));
    limited.q->lengthLimit = 4; // 1 device + 4 places: M/M/1/5
    const TheoryResult rl = SolveTheory(limited.m);
    ASSERT_EQ(rl.stations.size(), 1u);
    EXPECT_EQ(rl.stations[0].formula, "M/M/1/5");
    EXPECT_NEAR(Value(rl, "Доля заявок в стоке отказов", kNone), 0.088819, 1e-6);
    EXPECT_NEAR(Value(rl, "Пропускная способность", kNone), 0.8 * (1 - 0.088819), 1e-6);
    // Refused requests leave at once.
    EXPECT_NEAR(Value(rl, "Среднее время жизни заявки", 0), 0.0, 1e-12);

    Station md1(0.5, Law(lkDeterministic, 1.0f));
    const TheoryResult rd = SolveTheory(md1.m);
    ASSERT_EQ(rd.stations.size(), 1u);
    EXPECT_EQ(rd.stations[0].formula, "M/D/1");
    EXPECT_NEAR(Value(rd, "Среднее время ожидания", md1.q->index), 0.5, 1e-6);

    Station loss(2.0, Law(lkUniform, 0.5f, 1.5f), 2, false);
    const TheoryResult rb = SolveTheory(loss.m);
    ASSERT_EQ(rb.stations.size(), 1u);
    EXPECT_EQ(rb.stations[0].formula, "M/G/2/2");
    EXPECT_NEAR(Value(rb, "Вероятность отказа", loss.c->index), ErlangB(2, 2.0), 1e-9);
}

TEST(QueueingTheoryModel, PriorityClassesByCobham) {
    // Types 1 and 2 of priorities 1 and 2, half each of lambda 0.6, exponential service mean 1.
    Station s(0.6, Law(lkExponential, 1.0f), 1, true, 2);
    s.q->usePriority = 1;
    s.m.RequestType(0)->priority = 1;
    s.m.RequestType(1)->priority = 2;
    const TheoryResult r = SolveTheory(s.m);
    ASSERT_EQ(r.stations.size(), 1u);
    EXPECT_EQ(r.stations[0].formula, "M/M/1 с приоритетами");
    const std::vector<double> w = CobhamWaits({{0.3, 1.0, 2.0}, {0.3, 1.0, 2.0}});
    EXPECT_NEAR(Value(r, "Среднее время ожидания", s.q->index, 0), w[0], 1e-6);
    EXPECT_NEAR(Value(r, "Среднее время ожидания", s.q->index, 1), w[1], 1e-6);
    // The all-types wait stays the FIFO one.
    EXPECT_NEAR(Value(r, "Среднее время ожидания", s.q->index), 1.5, 1e-6);
    // Swapping the priorities swaps the waits.
    s.m.RequestType(0)->priority = 3;
    const TheoryResult swapped = SolveTheory(s.m);
    EXPECT_NEAR(Value(swapped, "Среднее время ожидания", s.q->index, 0), w[1], 1e-6);
}

TEST(QueueingTheoryModel, ThreeStationJacksonNetworkSolvedByHand) {
    // Поток (1) → S1 (M/M/1, mu 3) → half to S2 (M/M/2, mu 1), half to S3 (M/M/1, mu 2);
    // S2 sends half back to S1 and half out, S3 sends all out.
    // lambda1 = 1 + lambda2 / 2, lambda2 = lambda3 = lambda1 / 2: lambda1 = 4/3, the others 2/3.
    CQueuingSystem m;
    m.AddRequestType("Тип1");
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    CGenerator* g = m.AddGenerator("Поток");
    g->intervalLaw = Law(lkExponential, 1.0f);
    g->AddType(0);
    g->typeProbs[0] = 1.0f;
    CDispose* out = m.AddDispose("Выход");
    auto station = [&](const std::string& name, float mu, int devices) {
        CQueue* q = m.AddQueue("Очередь " + name);
        CChannel* c = m.AddChannel(name);
        c->serviceLaws[0] = Law(lkExponential, mu);
        c->deviceCount = uint8_t(devices);
        m.AddLink(q->index, c->index);
        return std::make_pair(q, c);
    };
    auto [q1, s1] = station("S1", 3.0f, 1);
    auto [q2, s2] = station("S2", 1.0f, 2);
    auto [q3, s3] = station("S3", 2.0f, 1);
    m.AddLink(g->index, q1->index);
    m.AddLink(s1->index, q2->index);
    m.AddLink(s1->index, q3->index);
    s1->routing = crRandom;
    s1->receiverProbs = {0.5f, 0.5f};
    m.AddLink(s2->index, q1->index);
    m.AddLink(s2->index, out->index);
    s2->routing = crRandom;
    s2->receiverProbs = {0.5f, 0.5f};
    m.AddLink(s3->index, out->index);

    const TheoryResult r = SolveTheory(m);
    ASSERT_TRUE(r.notes.empty()) << r.notes[0];
    ASSERT_EQ(r.stations.size(), 3u);
    EXPECT_NEAR(r.stations[0].arrivalRate, 4.0 / 3.0, 1e-12);
    EXPECT_NEAR(r.stations[1].arrivalRate, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(r.stations[2].arrivalRate, 2.0 / 3.0, 1e-12);
    // S1: rho 4/9, Wq = rho / (mu - lambda) = 4/15, L = rho / (1 - rho) = 0.8.
    EXPECT_NEAR(Value(r, "Среднее время ожидания", q1->index), 4.0 / 15.0, 1e-12);
    EXPECT_NEAR(Value(r, "Среднее число заявок в узле", s1->index), 0.8, 1e-12);
    // S2: a = 2/3 on 2 devices, C = 1/6, Lq = C rho / (1 - rho) = 1/12, Wq = 1/8, L = 0.75.
    EXPECT_NEAR(Value(r, "Вероятность ожидания", q2->index), 1.0 / 6.0, 1e-12);
    EXPECT_NEAR(Value(r, "Среднее время ожидания", q2->index), 0.125, 1e-12);
    EXPECT_NEAR(Value(r, "Среднее число заявок в узле", s2->index), 0.75, 1e-12);
    // S3: rho 1/3, Wq = 1/4, L = 0.5.
    EXPECT_NEAR(Value(r, "Среднее время ожидания", q3->index), 0.25, 1e-12);
    // The system by Little: L = 2.05 at lambda 1, and every request ends in "Выход".
    EXPECT_NEAR(Value(r, "Среднее число заявок в системе", kNone), 2.05, 1e-12);
    EXPECT_NEAR(Value(r, "Среднее время пребывания в системе", kNone), 2.05, 1e-12);
    EXPECT_NEAR(Value(r, "Среднее время жизни заявки", out->index), 2.05, 1e-12);
    EXPECT_NEAR(Value(r, "Пропускная способность", kNone), 1.0, 1e-12);
}

// Each change turns the M/M/1 model away from theory, naming the object at fault.
struct Misfit {
    const char* what;
    std::function<void(Station&)> change;
    const char* note;
};

class QueueingTheoryMisfit : public testing::TestWithParam<Misfit> {};

TEST_P(QueueingTheoryMisfit, NamesTheObject) {
    Station s(0.8, Law(lkExponential, 1.0f));
    GetParam().change(s);
    const TheoryResult r = SolveTheory(s.m);
    EXPECT_FALSE(r.HasValues());
    EXPECT_TRUE(r.modelRows.empty());
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes[0], GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, QueueingTheoryMisfit,
    testing::Values(
        Misfit{"failures", [](Station& s) { s.c->failuresOn = 1; },
               "Прибор: отказы каналов не учитываются теорией"},
        Misfit{"wait limit",
               [](Station& s) {
                   s.q->waitLimitRule = wlFixed;
                   s.q->waitLimit = 5;
               },
               "Очередь: ограничение времени ожидания не учитывается теорией"},
        Misfit{"uniform arrivals",
               [](Station& s) { s.g->intervalLaw = Law(lkUniform, 0.5f, 2.0f); },
               "Поток: интервалы между событиями распределены не по показательному закону"},
        Misfit{"batches", [](Station& s) { s.g->batchLaw = Law(lkDeterministic, 2.0f); },
               "Поток: за одно событие создаётся не одна заявка"},
        Misfit{"type change",
               [](Station& s) {
                   s.m.AddRequestType("Другой");
                   s.c->transformOn = 1;
                   s.c->transform = {1, 1};
               },
               "Прибор: преобразование типа заявки не учитывается теорией"},
        Misfit{"general service at two devices",
               [](Station& s) {
                   s.c->deviceCount = 2;
                   s.c->serviceLaws[0] = Law(lkUniform, 1.0f, 2.0f);
               },
               "Прибор: при нескольких устройствах точные формулы есть только для "
               "показательного обслуживания с одной интенсивностью для всех типов заявок"},
        Misfit{"general service with a length limit",
               [](Station& s) {
                   s.q->lengthLimit = 3;
                   s.c->serviceLaws[0] = Law(lkDeterministic, 1.0f);
               },
               "Очередь: ограниченная очередь решается точно только при показательном "
               "обслуживании"},
        Misfit{"type not admitted", [](Station& s) { s.q->admitted[0] = 0; },
               "Очередь: принимает не все типы приходящих к нему заявок"},
        Misfit{"two queues",
               [](Station& s) {
                   CQueue* q2 = s.m.AddQueue("Очередь 2");
                   s.m.AddLink(s.g->index, q2->index);
                   s.m.AddLink(q2->index, s.c->index);
               },
               "Прибор: берёт заявки из нескольких накопителей"},
        Misfit{"two channels behind one queue",
               [](Station& s) {
                   CChannel* c2 = s.m.AddChannel("Прибор 2");
                   s.m.AddLink(s.q->index, c2->index);
                   s.m.AddLink(c2->index, s.out->index);
               },
               "Очередь: заявки из накопителя обслуживают несколько каналов"},
        Misfit{"pushed past the queue", [](Station& s) { s.m.AddLink(s.g->index, s.c->index); },
               "Прибор: получает заявки и из накопителя, и напрямую"},
        Misfit{"overflow in list order",
               [](Station& s) {
                   CChannel* c2 = s.m.AddChannel("Прибор 2");
                   s.m.RemoveLink(s.g->index, s.q->index);
                   s.m.AddLink(s.g->index, c2->index);
                   s.m.AddLink(s.g->index, s.q->index);
                   s.m.AddLink(c2->index, s.out->index);
               },
               "Поток: выбор приемника по порядку следования с переходом к следующему не "
               "учитывается теорией"},
        Misfit{"overload", [](Station& s) { s.g->intervalLaw = Law(lkExponential, 1.25f); },
               "Прибор: загрузка 1.25 не меньше 1: очередь растёт без предела, "
               "установившегося режима нет"}),
    [](const testing::TestParamInfo<Misfit>& info) {
        std::string name = info.param.what;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(QueueingTheoryModel, PoissonOnlyAfterExponentialStations) {
    // A tandem: M/M/1 then M/D/1. Burke keeps the second station's arrivals Poisson.
    CQueuingSystem m;
    m.AddRequestType("Тип1");
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    CGenerator* g = m.AddGenerator("Поток");
    g->intervalLaw = Law(lkExponential, 0.5f);
    g->AddType(0);
    g->typeProbs[0] = 1.0f;
    CQueue* q1 = m.AddQueue("Очередь 1");
    CChannel* c1 = m.AddChannel("Фаза 1");
    CQueue* q2 = m.AddQueue("Очередь 2");
    CChannel* c2 = m.AddChannel("Фаза 2");
    CDispose* out = m.AddDispose("Выход");
    c1->serviceLaws[0] = Law(lkExponential, 0.7f);
    c2->serviceLaws[0] = Law(lkUniform, 1.0f, 2.5f);
    m.AddLink(g->index, q1->index);
    m.AddLink(q1->index, c1->index);
    m.AddLink(c1->index, q2->index);
    m.AddLink(q2->index, c2->index);
    m.AddLink(c2->index, out->index);
    const TheoryResult r = SolveTheory(m);
    ASSERT_TRUE(r.notes.empty()) << r.notes[0];
    ASSERT_EQ(r.stations.size(), 2u);
    EXPECT_EQ(r.stations[1].formula, "M/G/1");
    // 1 / (0.7 - 0.5) in the first phase, Wq = 0.5 * 3.25 / (2 * 0.125) + 1.75 in the second.
    EXPECT_NEAR(Value(r, "Среднее время жизни заявки", out->index), 5.0 + 6.5 + 1.75, 1e-5);

    // The other way round the M/G/1's output is not Poisson: the exponential phase is refused.
    c1->serviceLaws[0] = Law(lkUniform, 1.0f, 2.5f);
    c2->serviceLaws[0] = Law(lkExponential, 0.7f);
    const TheoryResult swapped = SolveTheory(m);
    ASSERT_EQ(swapped.notes.size(), 1u);
    EXPECT_EQ(swapped.notes[0],
              "Фаза 2: поток заявок на входе не пуассоновский: его меняет \"Фаза 1\"");
    ASSERT_EQ(swapped.stations.size(), 1u);
    EXPECT_EQ(swapped.stations[0].channel, c1->index);
    EXPECT_TRUE(swapped.modelRows.empty());

    // Fed back into itself, the M/G/1 is refused too.
    c1->routing = crRandom;
    m.RemoveLink(c1->index, q2->index);
    m.AddLink(c1->index, q1->index);
    m.AddLink(c1->index, q2->index);
    c1->receiverProbs = {0.1f, 0.9f};
    const TheoryResult looped = SolveTheory(m);
    ASSERT_FALSE(looped.notes.empty());
    EXPECT_EQ(looped.notes[0].rfind("Фаза 1: заявки возвращаются в узел", 0), 0u)
        << looped.notes[0];
}

TEST(QueueingTheoryModel, AStationFedByAChoiceTheoryDoesNotFollowIsRefused) {
    // Поток feeds the queue; Поток 2 sends to Прибор 2 first and overflows into the same queue.
    Station s(0.3, Law(lkExponential, 1.0f));
    CGenerator* g2 = s.m.AddGenerator("Поток 2");
    g2->intervalLaw = Law(lkExponential, 0.3f);
    g2->AddType(0);
    g2->typeProbs[0] = 1.0f;
    CChannel* c2 = s.m.AddChannel("Прибор 2");
    s.m.AddLink(g2->index, c2->index);
    s.m.AddLink(g2->index, s.q->index);
    s.m.AddLink(c2->index, s.out->index);
    const TheoryResult r = SolveTheory(s.m);
    EXPECT_EQ(r.notes,
              (std::vector<std::string>{
                  "Поток 2: выбор приемника по порядку следования с переходом к "
                  "следующему не учитывается теорией",
                  "Прибор: заявки приходят от \"Поток 2\", выбор приемника у которого не "
                  "учитывается теорией",
                  "Прибор 2: заявки приходят от \"Поток 2\", выбор приемника у которого не "
                  "учитывается теорией"}));
    EXPECT_FALSE(r.HasValues());
}

TEST(QueueingTheoryModel, ClosedLoopIsUnstable) {
    // Every served request goes back to the queue: the flows grow without end.
    Station s(0.5, Law(lkExponential, 1.0f));
    s.m.RemoveLink(s.c->index, s.out->index);
    s.m.AddLink(s.c->index, s.q->index);
    const TheoryResult r = SolveTheory(s.m);
    EXPECT_FALSE(r.HasValues());
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0],
              "Прибор: заявки ходят по кругу и не покидают модель, установившегося режима нет");
}

TEST(QueueingTheoryModel, OnlyTheRunsOwnValuesAreRead) {
    Station s(0.8, Law(lkExponential, 1.0f));
    const TheoryResult r = SolveTheory(s.m);
    // Before a run there is nothing to compare with.
    for (const TheoryComparisonBlock& b : CompareWithRun(r, s.m, &s.m)) {
        for (const TheoryComparisonRow& row : b.rows) {
            EXPECT_FALSE(row.simulated) << row.indicator;
        }
    }
    s.m.stopByTime = 1;
    s.m.timeLimit = 2000;
    s.m.Run();
    const std::vector<TheoryComparisonBlock> blocks = CompareWithRun(r, s.m, &s.m);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].title, "Очередь → Прибор (M/M/1, λ = 0.8, ρ = 0.8)");
    EXPECT_EQ(blocks[1].title, "СМО");
    for (const TheoryComparisonRow& row : blocks[0].rows) {
        if (row.indicator == "Коэффициент загрузки") {
            EXPECT_EQ(row.object, "Прибор");
            ASSERT_TRUE(row.simulated);
            EXPECT_FLOAT_EQ(float(*row.simulated), s.c->utilisation);
            ASSERT_TRUE(row.relative);
            EXPECT_NEAR(*row.relative, (*row.simulated - row.theory) / row.theory, 1e-12);
        }
        if (row.indicator == "Вероятность ожидания") {
            ASSERT_TRUE(row.simulated);
            EXPECT_NEAR(*row.simulated,
                        1.0 - double(s.q->zeroWaitCount[0]) / double(s.q->inputCounts[0]), 1e-12);
        }
        if (row.indicator == "Среднее число заявок в узле") {
            EXPECT_FALSE(row.simulated);
        }
    }
}

TEST(QueueingTheoryModel, ReplicationsGiveMeansAndIntervals) {
    Station s(0.8, Law(lkExponential, 1.0f));
    s.m.stopByTime = 1;
    s.m.timeLimit = 3000;
    const TheoryResult r = SolveTheory(s.m);
    TheoryReplications reps;
    std::vector<double> loads;
    for (int k = 0; k < 3; ++k) {
        s.m.Run();
        reps.Add(r, s.m);
        loads.push_back(s.c->utilisation);
    }
    EXPECT_EQ(reps.Count(), 3u);
    std::vector<TheoryComparisonBlock> blocks = CompareWithRun(r, s.m, &s.m);
    reps.Apply(blocks, 4.303); // t for 2 degrees of freedom at 0.95
    const TheoryComparisonRow& load = blocks[0].rows[0];
    ASSERT_EQ(load.indicator, "Коэффициент загрузки");
    const double mean = (loads[0] + loads[1] + loads[2]) / 3;
    double ss = 0;
    for (double l : loads) {
        ss += (l - mean) * (l - mean);
    }
    EXPECT_NEAR(*load.simulated, mean, 1e-12);
    EXPECT_NEAR(*load.halfWidth, 4.303 * std::sqrt(ss / 2 / 3), 1e-12);
    EXPECT_NEAR(*load.relative, (mean - load.theory) / load.theory, 1e-12);
    EXPECT_EQ(*load.TheoryInside(), std::fabs(mean - load.theory) <= *load.halfWidth);
    // A theory-only row stays without a value.
    for (const TheoryComparisonRow& row : blocks[0].rows) {
        if (row.indicator == "Среднее число заявок в узле") {
            EXPECT_FALSE(row.simulated);
            EXPECT_FALSE(row.TheoryInside());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Long runs of the examples against theory

std::unique_ptr<CQueuingSystem> Example(const std::string& name) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(LoadModelFile(std::string(EXAMPLES_DIR) + "/" + name, model, copy), LoadResult::Ok);
    return model;
}

// R runs in a row (the random source goes on, so they are independent replications): the mean of
// each compared value must lie within four standard errors of theory, and that tolerance must
// itself be tight (a share `tightness` of the value), so the check says something.
void ExpectRunsAgree(CQueuingSystem& model, uint32_t arrivals, double tightness) {
    const TheoryResult theory = SolveTheory(model);
    ASSERT_TRUE(theory.HasValues());
    ASSERT_TRUE(theory.notes.empty()) << theory.notes[0];
    constexpr int kRuns = 8;
    model.stopByTime = 0;
    model.arrivalLimit = arrivals;
    TheoryReplications runs;
    for (int k = 0; k < kRuns; ++k) {
        model.factorRun = 0;
        model.Run();
        runs.Add(theory, model);
    }
    std::vector<TheoryComparisonBlock> blocks = CompareWithRun(theory, model, &model);
    runs.Apply(blocks, 4.0); // half-width: four standard errors
    int compared = 0;
    for (const TheoryComparisonBlock& b : blocks) {
        for (const TheoryComparisonRow& row : b.rows) {
            if (!row.simulated) {
                continue;
            }
            ASSERT_TRUE(row.halfWidth) << row.object << ": " << row.indicator;
            // The engine's running sums are 32-bit floats: a little is lost over long runs even
            // where the replications agree exactly (a deterministic service time).
            const double tolerance = *row.halfWidth + 1e-4 * std::fabs(row.theory) + 1e-9;
            EXPECT_NEAR(*row.simulated, row.theory, tolerance)
                << row.object << ": " << row.indicator;
            EXPECT_LT(tolerance, tightness * std::max(std::fabs(row.theory), 0.01))
                << row.object << ": " << row.indicator;
            ++compared;
        }
    }
    EXPECT_GT(compared, 4);
}

TEST(QueueingTheoryRuns, MM1Example) {
    auto m = Example("mm1.qsf");
    ExpectRunsAgree(*m, 200000, 0.1);
}

TEST(QueueingTheoryRuns, LimitedQueueExample) {
    auto m = Example("mm3_limited_queue.qsf");
    ExpectRunsAgree(*m, 200000, 0.1);
}

TEST(QueueingTheoryRuns, TandemExample) {
    auto m = Example("tandem.qsf");
    ExpectRunsAgree(*m, 200000, 0.15);
}

TEST(QueueingTheoryRuns, ManyDevicesExample) {
    auto m = Example("factor_devices.qsf");
    ExpectRunsAgree(*m, 200000, 0.1);
}

TEST(QueueingTheoryRuns, PrioritiesAndDeterministicService) {
    Station s(0.6, Law(lkDeterministic, 1.0f), 1, true, 2);
    s.q->usePriority = 1;
    s.m.RequestType(0)->priority = 1;
    s.m.RequestType(1)->priority = 2;
    ExpectRunsAgree(s.m, 200000, 0.1);
}

TEST(QueueingTheoryRuns, LossSystem) {
    Station s(2.0, Law(lkNormal, 1.0f, 0.3f), 2, false);
    ExpectRunsAgree(s.m, 200000, 0.1);
}

TEST(QueueingTheoryRuns, ExamplesThatDoNotFitAreRefused) {
    auto priorities = Example("priorities.qsf");
    const TheoryResult p = SolveTheory(*priorities);
    ASSERT_FALSE(p.notes.empty());
    EXPECT_EQ(p.notes[0], "Оператор: преобразование типа заявки не учитывается теорией");
    auto failures = Example("failures_reserve.qsf");
    const TheoryResult f = SolveTheory(*failures);
    EXPECT_FALSE(f.HasValues());
    ASSERT_FALSE(f.notes.empty());
    EXPECT_EQ(f.notes,
              (std::vector<std::string>{
                  "Основной канал: отказы каналов не учитываются теорией",
                  "Резервный канал: служит резервным каналом для \"Основной канал\", что не "
                  "учитывается теорией"}));
}

} // namespace
