// Queueing theory beside the simulation: finds the parts of a model that classical formulas solve
// exactly (Erlang, Pollaczek-Khinchine, Cobham, open Jackson networks), computes their
// steady-state values and pairs each with the indicator of a run that estimates it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/indicator_codes.h"

class CQueuingSystem;

// ---------------------------------------------------------------------------------------------
// Formulas of one station: Poisson arrivals at rate lambda, c devices.

struct StationValues {
    double offeredLoad = 0;     // lambda * E[S] / c
    double effectiveRate = 0;   // arrivals that enter: lambda * (1 - refusal)
    double utilisation = 0;     // share of time a device is busy
    double queueLength = 0;     // mean number waiting
    double stationCount = 0;    // mean number waiting or in service
    double wait = 0;            // mean wait of an entering request, zero waits included
    double sojourn = 0;         // mean time from entering to leaving the channel
    double waitProbability = 0; // share of entering requests that wait
    double refusal = 0;         // share of arriving requests refused
    double meanService = 0;
};

// Erlang's loss formula B(c, a), by the stable recursion.
double ErlangB(int devices, double offered);
// Erlang's delay formula C(c, a): the probability of waiting in M/M/c; 1 when a >= c.
double ErlangC(int devices, double offered);

// M/M/c with an unlimited queue (capacity empty) or at most `capacity` requests in the station
// (c devices plus the places of the queue). Without a limit lambda must be below c * mu.
StationValues SolveMMc(double lambda, double mu, int devices, std::optional<uint64_t> capacity);
// M/G/c/c, the loss system: Erlang B holds for any service law with this mean.
StationValues SolveLoss(double lambda, double meanService, int devices);
// M/G/1 by Pollaczek-Khinchine from the first two moments of the service time; lambda E[S] < 1.
StationValues SolveMG1(double lambda, double meanService, double secondMoment);

// One class of a non-preemptive priority queue, the most urgent first.
struct PriorityClass {
    double lambda = 0;
    double meanService = 0;
    double secondMoment = 0;
};
// Cobham: the mean wait of each class at one device, W0 / ((1 - s_{k-1}) (1 - s_k)), with W0
// the mean residual work and s_k the load of classes 1..k. The total load must be below 1.
std::vector<double> CobhamWaits(const std::vector<PriorityClass>& classes);
// The same at c devices that all serve at rate mu: Erlang C / (c mu) in place of W0.
std::vector<double> CobhamWaitsMMc(const std::vector<double>& lambdas, double mu, int devices);

// Mean and second moment of a service law as the engine draws it (a normal law is cut at 0).
struct LawMoments {
    double mean = 0;
    double second = 0;
};
LawMoments ServiceMoments(uint8_t kind, float p1, float p2);

// ---------------------------------------------------------------------------------------------
// A model

// Where the run's value of a theory row comes from.
enum class TheorySource : uint8_t {
    None,            // theory only: the run keeps no such value
    Indicator,       // FloatIndicator (indicator, object, requestType)
    WaitProbability, // 1 - "Число нулевых заявок" / "Число поступивших заявок" of the queue
    RefusalShare,    // requests in the refusal dispose / requests that entered the model
};

struct TheoryRow {
    uint8_t object = 255; // whose indicator; 255 for the model
    uint8_t requestType = 255;
    std::string caption; // the indicator's name, or the name of a theory-only value
    TheorySource source = TheorySource::None;
    IndicatorCode indicator = icArrivals; // for TheorySource::Indicator
    double value = 0;
};

struct TheoryStation {
    uint8_t queue = 255; // 255 for a channel without a queue (a loss system)
    uint8_t channel = 255;
    std::string title;   // "Очередь → Прибор"
    std::string formula; // "M/M/3", "M/M/1/5", "M/D/1", "M/G/1 с приоритетами"...
    double arrivalRate = 0;
    double offeredLoad = 0;
    bool stable = true; // an unstable station has no rows
    std::vector<TheoryRow> rows;
};

struct TheoryResult {
    std::vector<TheoryStation> stations;
    // The model's own values; only when every part of the model fits.
    std::vector<TheoryRow> modelRows;
    // One line per object that does not fit, or per unstable station: "Канал2: ...".
    std::vector<std::string> notes;

    // Whether some station has steady-state values.
    bool HasValues() const;
};

TheoryResult SolveTheory(const CQueuingSystem& model);

// ---------------------------------------------------------------------------------------------
// Theory against a run

struct TheoryComparisonRow {
    TheoryRow row;         // what is compared
    std::string object;    // object name, "СМО" for the model
    std::string indicator; // caption, with the request type where the row has one
    std::optional<double> simulated;
    double theory = 0;
    std::optional<double> relative; // (simulated - theory) / theory
    // Filled by the caller from replications: simulated is then their mean and this the
    // half-width of its confidence interval.
    std::optional<double> halfWidth;

    // Whether theory lies in the confidence interval; empty without one.
    std::optional<bool> TheoryInside() const;
};

struct TheoryComparisonBlock {
    std::string title; // "Очередь → Прибор (M/M/3, λ = 2.4, ρ = 0.8)" or "СМО"
    std::vector<TheoryComparisonRow> rows;
};

// Reads the run's value of a row from a model that holds results; empty for theory-only rows
// and when the run has no such value.
std::optional<double> SimulatedValue(const TheoryRow& row, const CQueuingSystem& results);

// The rows of the comparison: names from `model`, simulated values from `results` (null: theory
// alone), one block per station with values and one for the model.
std::vector<TheoryComparisonBlock> CompareWithRun(const TheoryResult& theory,
                                                  const CQueuingSystem& model,
                                                  const CQueuingSystem* results);

// Gathers the rows' run values over replications, one Add after each run, and puts into the
// compared rows their mean and the half-width t * s / sqrt(R) of its confidence interval.
class TheoryReplications {
public:
    void Add(const TheoryResult& theory, const CQueuingSystem& results);
    size_t Count() const { return runs_; }
    // blocks: CompareWithRun of the same theory; t: the Student quantile for Count() - 1 degrees
    // of freedom at the chosen level. Rows the runs gave no value for keep theirs.
    void Apply(std::vector<TheoryComparisonBlock>& blocks, double t) const;

private:
    size_t runs_ = 0;
    std::vector<double> sums_;
    std::vector<double> squares_;
    std::vector<size_t> counts_;
};

// Whether the results of `results` were produced by a model with the same theory as `model`
// (the same stations and values): otherwise the user changed the model after the run.
bool SameTheory(const TheoryResult& a, const TheoryResult& b);

// The results theory is compared with, and the sentence that tells the reader which: the
// experiment copy when it holds results of a run of this model (the same theory); none after a
// one-factor experiment, before a run or when the model changed since.
struct TheoryResultsChoice {
    const CQueuingSystem* results = nullptr;
    std::string state;
};
TheoryResultsChoice ChooseTheoryResults(const CQueuingSystem& model, const TheoryResult& theory,
                                        const CQueuingSystem* experimentCopy);

// The columns of a comparison table: object, indicator, simulated, theory, the relative
// difference in per cent, and with intervals the half-width and whether theory lies inside.
std::vector<std::string> TheoryTableHead(bool intervals);
std::vector<std::string> TheoryRowCells(const TheoryComparisonRow& row, bool intervals);
// Whether some row of the blocks has a confidence interval.
bool HasIntervals(const std::vector<TheoryComparisonBlock>& blocks);
