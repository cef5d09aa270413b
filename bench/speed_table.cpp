#include "bench/speed_table.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_models.h"
#include "engine/double_time_run.h"
#include "engine/queuing_system.h"
#include "stat/random_stat.h"

namespace {

// The references use their own copy of the program's random source and exponential law, so
// they stay the same yardstick whatever the engine's own code does.
struct Source {
    uint32_t state = 22695478u;
    int Next() {
        state = state * 22695477u + 1u;
        return int((state >> 16) & 0x7FFFu);
    }
    double Exponential(double rate) {
        const float v = float(1.0 - Next() / 32767.0);
        if (v > 0.0f)
            return -std::log(double(v)) / rate;
        return -std::log(1.0 / 32767.0) / rate;
    }
};

constexpr double kLambda = 0.5;
constexpr double kMu = 1.0;
constexpr uint32_t kCustomers = 1000000;
// Customers of one run: the model time stays near 20000, where float times are still fine
// (further on their steps grow, and with them the ties that make a run slower).
constexpr uint32_t kRunCustomers = 10000;
// Events per measurement of a shape.
constexpr double kShapeEvents = 1000000.0;

volatile float sink = 0.0f;

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lindley's recursion for the waiting times, with the interval, type and service draws of the
// engine and its float times.
double Floor(Source& random) {
    return Seconds([&random] {
        float wait = 0.0f;
        float sum = 0.0f;
        uint32_t types = 0;
        for (uint32_t i = 0; i < kCustomers; ++i) {
            const double a = random.Exponential(kLambda);
            types += uint32_t(random.Next() & 1);
            const double s = random.Exponential(kMu);
            wait = float(std::max(0.0, double(wait) + s - a));
            sum = float(double(sum) + double(wait));
        }
        sink = sum + float(types);
    });
}

// The smallest event loop of the same model: an arrival and a departure event, a count in the
// system and its time integral, the same three draws per customer.
double MinimalLoop(Source& random) {
    return Seconds([&random] {
        float area = 0.0f;
        uint32_t types = 0;
        for (uint32_t run = 0; run < kCustomers / kRunCustomers; ++run) {
            float now = 0.0f;
            float arrival = float(random.Exponential(kLambda));
            float departure = 3.4e38f;
            uint32_t inSystem = 0;
            float last = 0.0f;
            uint32_t arrived = 0;
            while (arrived < kRunCustomers) {
                if (arrival <= departure) {
                    now = arrival;
                    arrival = float(double(now) + random.Exponential(kLambda));
                    area = float(double(area) + (double(now) - double(last)) * double(inSystem));
                    last = now;
                    types += uint32_t(random.Next() & 1);
                    if (inSystem++ == 0)
                        departure = float(double(now) + random.Exponential(kMu));
                    ++arrived;
                } else {
                    now = departure;
                    area = float(double(area) + (double(now) - double(last)) * double(inSystem));
                    last = now;
                    departure =
                        --inSystem > 0 ? float(double(now) + random.Exponential(kMu)) : 3.4e38f;
                }
            }
        }
        sink = area + float(types);
    });
}

// Events of the last run: one per generator event (every shape has batches of one) and one per
// ended service; services still running at the end are few against the total.
double EventCount(const CQueuingSystem& m) {
    double events = double(m.entered);
    for (uint8_t i = 0; i < m.ObjectCount(); ++i) {
        const CQSObject& object = *m.Object(i);
        if (object.kind == okChannel && !object.inputCounts.empty())
            events += double(object.inputCounts[0]);
    }
    return events;
}

struct Measured {
    std::string name;
    std::unique_ptr<CQueuingSystem> model;
    uint32_t runs = 1;           // runs per measurement
    std::vector<double> perUnit; // seconds per event
};

// Runs of the model one after the other: the seconds they took and their events.
std::pair<double, double> TimeRuns(CQueuingSystem& m, uint32_t runs) {
    double events = 0.0;
    const double seconds = Seconds([&] {
        for (uint32_t r = 0; r < runs; ++r) {
            m.Run();
            events += EventCount(m);
        }
    });
    return {seconds, events};
}

// Arrivals of a run that keep its model time near that of kRunCustomers M/M/1 customers.
uint32_t RunArrivals(const CQueuingSystem& m) {
    double rate = 0.0;
    for (uint8_t i = 0; i < m.ObjectCount(); ++i) {
        const CQSObject& object = *m.Object(i);
        if (object.kind == okGenerator)
            rate += double(static_cast<const CGenerator&>(object).intervalLaw.p1);
    }
    return uint32_t(double(kRunCustomers) * rate / kLambda);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The same shape at size 10: "tandem_10" for "tandem_120".
const Measured* OwnTen(const std::vector<Measured>& shapes, const std::string& name) {
    const std::string ten = name.substr(0, name.rfind('_') + 1) + "10";
    for (const Measured& item : shapes) {
        if (item.name == ten)
            return &item;
    }
    return nullptr;
}

// A model run in float time and in double time (engine/double_time_run.h), round by round.
struct TimePrecisions {
    std::string name;
    std::unique_ptr<CQueuingSystem> model;
    uint32_t runs = 1;
    std::vector<double> floatPerEvent;
    std::vector<double> doublePerEvent;
};

// As TimeRuns, each run in double time: the model passed to the double build and back, as
// smo-run --double-time does.
std::pair<double, double> TimeDoubleRuns(CQueuingSystem& m, uint32_t runs) {
    double events = 0.0;
    const double seconds = Seconds([&] {
        for (uint32_t r = 0; r < runs; ++r) {
            m.factorRun = 0;
            RunInDoubleTime(m, 1);
            events += EventCount(m);
        }
    });
    return {seconds, events};
}

std::unique_ptr<CQueuingSystem> Build(const std::function<void(CQueuingSystem&)>& build) {
    auto m = std::make_unique<CQueuingSystem>();
    build(*m);
    return m;
}

// The cost per event of the counter-based generator against the program's own, on M/M/1 and a
// tandem of 10 stages: each round times the same runs on either, one after the other, and the
// ratio is the median of the rounds' ratios. Kept after the table so that its rows run as ever.
void PrintGeneratorCosts(int rounds) {
    struct Pair {
        std::string name;
        std::unique_ptr<CQueuingSystem> model;
        uint32_t runs = 1;
        std::vector<double> own, philox, ratios; // seconds per event
    };
    std::vector<Pair> pairs;
    for (const int stages : {1, 10}) {
        Pair pair{stages == 1 ? "M/M/1" : "tandem_10",
                  Build([stages](CQueuingSystem& m) { BuildTandem(m, stages); }),
                  1,
                  {},
                  {},
                  {}};
        pair.model->arrivalLimit = RunArrivals(*pair.model);
        pair.model->Run();
        pair.runs = std::max(1u, uint32_t(kShapeEvents / EventCount(*pair.model)));
        pairs.push_back(std::move(pair));
    }
    for (int round = 0; round < rounds; ++round) {
        for (Pair& pair : pairs) {
            double perEvent[2] = {0.0, 0.0};
            for (const RandomGenerator generator :
                 {RandomGenerator::Lcg, RandomGenerator::Philox}) {
                SetRunStream(generator, uint64_t(round), uint64_t(1) << 26);
                const auto [seconds, events] = TimeRuns(*pair.model, pair.runs);
                perEvent[generator == RandomGenerator::Philox] = seconds / events;
            }
            pair.own.push_back(perEvent[0]);
            pair.philox.push_back(perEvent[1]);
            pair.ratios.push_back(perEvent[1] / perEvent[0]);
        }
    }
    SetRandomStream(0, uint64_t(1) << 26);
    std::printf("\nCost per event of --generator philox against the default (lcg), medians of %d\n"
                "interleaved rounds\n",
                rounds);
    for (const Pair& pair : pairs) {
        const double own = Median(pair.own) * 1e9;
        const double philox = Median(pair.philox) * 1e9;
        std::printf("  %-16s lcg %7.1f ns, philox %7.1f ns per event (+%.1f ns)  %5.2f x lcg\n",
                    pair.name.c_str(), own, philox, philox - own, Median(pair.ratios));
    }
}

} // namespace

void PrintSpeedTable(int rounds) {
    Source floorSource;
    Source loopSource;
    auto mm1 = Build([](CQueuingSystem& m) { BuildTandem(m, 1); });
    mm1->arrivalLimit = kRunCustomers;
    std::vector<Measured> shapes;
    for (BenchModel& shape : ShapeModels()) {
        Measured item{shape.name, Build(shape.build), 1, {}};
        // As many runs as make about kShapeEvents events; the first grows the queues.
        item.model->arrivalLimit = RunArrivals(*item.model);
        item.model->Run();
        item.runs = std::max(1u, uint32_t(kShapeEvents / EventCount(*item.model)));
        shapes.push_back(std::move(item));
    }
    mm1->Run(); // grows the queue to its usual size before timing
    std::vector<TimePrecisions> precisions;
    for (const int stages : {1, 10}) {
        TimePrecisions item{stages == 1 ? "M/M/1" : "tandem_10",
                            Build([stages](CQueuingSystem& m) { BuildTandem(m, stages); }),
                            1,
                            {},
                            {}};
        item.model->arrivalLimit = RunArrivals(*item.model);
        item.model->Run();
        item.runs = std::max(1u, uint32_t(kShapeEvents / EventCount(*item.model)));
        precisions.push_back(std::move(item));
    }

    std::vector<double> floorTimes, loopTimes, engineTimes, engineEventTimes;
    for (int round = 0; round < rounds; ++round) {
        floorTimes.push_back(Floor(floorSource) / kCustomers);
        loopTimes.push_back(MinimalLoop(loopSource) / kCustomers);
        double entered = 0.0;
        double events = 0.0;
        const double t = Seconds([&] {
            for (uint32_t r = 0; r < kCustomers / kRunCustomers; ++r) {
                mm1->Run();
                entered += double(mm1->entered);
                events += EventCount(*mm1);
            }
        });
        engineTimes.push_back(t / entered);
        engineEventTimes.push_back(t / events);
        for (Measured& item : shapes) {
            const auto [seconds, shapeEvents] = TimeRuns(*item.model, item.runs);
            item.perUnit.push_back(seconds / shapeEvents);
        }
    }
    // Rounds of their own, so that the table's rounds above stay as they were.
    for (int round = 0; round < rounds; ++round) {
        for (TimePrecisions& item : precisions) {
            const auto [floatSeconds, floatEvents] = TimeRuns(*item.model, item.runs);
            item.floatPerEvent.push_back(floatSeconds / floatEvents);
            const auto [doubleSeconds, doubleEvents] = TimeDoubleRuns(*item.model, item.runs);
            item.doublePerEvent.push_back(doubleSeconds / doubleEvents);
        }
    }

    const double floorNs = Median(floorTimes) * 1e9;
    const double loopNs = Median(loopTimes) * 1e9;
    const double engineNs = Median(engineTimes) * 1e9;
    const double eventNs = Median(engineEventTimes) * 1e9;
    std::printf("M/M/1 (λ 0.5, μ 1, %u arrivals in runs of %u), medians of %d interleaved rounds\n",
                kCustomers, kRunCustomers, rounds);
    std::printf("  %-28s %9.1f ns per customer\n", "floor (Lindley recursion)", floorNs);
    std::printf("  %-28s %9.1f ns per customer  %5.2f x floor\n", "minimal event loop", loopNs,
                loopNs / floorNs);
    std::printf("  %-28s %9.1f ns per customer  %5.2f x floor  %5.2f x minimal loop\n", "engine",
                engineNs, engineNs / floorNs, engineNs / loopNs);
    std::printf(
        "\nCost per event of model shapes (engine M/M/1: %.1f ns per event); a shape at 10\n"
        "against its own 10 is measured round by round, the median of those ratios\n",
        eventNs);
    for (Measured& item : shapes) {
        const double ns = Median(item.perUnit) * 1e9;
        std::printf("  %-16s %4u objects %9.1f ns per event  %5.2f x M/M/1", item.name.c_str(),
                    unsigned(item.model->ObjectCount()), ns, ns / eventNs);
        const Measured* ten = OwnTen(shapes, item.name);
        if (ten != nullptr && ten != &item) {
            std::vector<double> ratios;
            for (size_t r = 0; r < item.perUnit.size(); ++r)
                ratios.push_back(item.perUnit[r] / ten->perUnit[r]);
            std::printf("  %5.2f x own 10", Median(ratios));
        }
        std::printf("\n");
    }
    std::printf(
        "\nCost per event of --double-time (runs of %u arrivals, each passed to the double\n"
        "build and back), the median of the ratios round by round\n",
        kRunCustomers);
    for (TimePrecisions& item : precisions) {
        std::vector<double> ratios;
        for (size_t r = 0; r < item.floatPerEvent.size(); ++r)
            ratios.push_back(item.doublePerEvent[r] / item.floatPerEvent[r]);
        std::printf("  %-16s float %6.1f ns per event, double %6.1f ns per event  %5.2f x float\n",
                    item.name.c_str(), Median(item.floatPerEvent) * 1e9,
                    Median(item.doublePerEvent) * 1e9, Median(ratios));
    }
    PrintGeneratorCosts(rounds);
    std::fflush(stdout);
}
