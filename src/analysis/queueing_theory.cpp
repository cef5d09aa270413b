/*
 * Computes exact steady-state values for the parts of a queueing model that closed formulas cover,
 * and sets them beside simulated ones. The first functions are plain formulas. A Recogniser then
 * groups channels and queues into stations, follows the routes from the sources, keeps the
 * stations whose arrivals stay Poisson, solves the traffic equations and fills a TheoryResult with
 * rows and with notes on whatever did not fit. The comparison functions walk those rows in one
 * fixed order, which CompareWithRun and TheoryReplications both rely on, so the theory must stay
 * the same from one call to the next.
 */
#include "analysis/queueing_theory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/application_data.h"
#include "analysis/run_checks.h"
#include "engine/queuing_system.h"

// ---------------------------------------------------------------------------------------------
// Formulas

double ErlangB(int devices, double offered) {
    // The recursion B(0) = 1, B(k) = a B(k-1) / (k + a B(k-1)) needs no factorials or powers, so
    // it does not overflow for many devices. With 2 devices and a load of 1 it gives 1, then 1 /
    // 2, then 0.5 / 2.5 = 0.2.
    double b = 1.0;
    for (int k = 1; k <= devices; ++k) {
        b = offered * b / (k + offered * b);
    }
    return b;
}

// The probability that an arrival has to wait when the queue is unlimited, derived from the loss
// probability. For 2 devices and a load of 1, rho is 0.5 and B is 0.2, so the result is 0.2 / (1 -
// 0.5 * 0.8) = 1/3. At rho of 1 or more there is no steady state and each arrival waits, hence the
// 1.
double ErlangC(int devices, double offered) {
    const double rho = offered / devices;
    if (rho >= 1.0) {
        return 1.0;
    }
    const double b = ErlangB(devices, offered);
    return b / (1.0 - rho * (1.0 - b));
}

namespace {

// Sums of r^j over j = from..m and of j r^j over j = 1..m, divided by r^shift so that neither
// overflows: the caller picks shift = m when r > 1.
struct GeometricSums {
    // Differs from from1 by the term j = 0, which is 1 unscaled and r^-m once divided by r^m.
    double from0 = 0; // j = 0..m
    double from1 = 0; // j = 1..m
    double weighted = 0;
};

// The branch taken on r decides the scaling, and SolveMMc repeats the test r > 1 to scale its own
// terms alike, so the two must change together. For r = 2, m = 2 the plain sums 7, 6 and 10 come
// back divided by 4, as 1.75, 1.5 and 2.5. With m = 0 the results are 1, 0 and 0 in every branch.
GeometricSums Geometric(double r, uint64_t m) {
    GeometricSums s;
    const double md = double(m);
    // Near 1 the closed forms below divide by almost nothing, so the sums of equal terms are taken
    // instead.
    if (std::fabs(r - 1.0) < 1e-12) {
        s.from0 = md + 1.0;
        s.from1 = md;
        s.weighted = md * (md + 1.0) / 2.0;
    } else if (r < 1.0) {
        const double rm = std::pow(r, md);
        s.from0 = (1.0 - rm * r) / (1.0 - r);
        s.from1 = r * (1.0 - rm) / (1.0 - r);
        s.weighted = r * (1.0 - (md + 1.0) * rm + md * rm * r) / ((1.0 - r) * (1.0 - r));
    } else {
        // Divided by r^m: sums of q^i, q = 1 / r, counted down from j = m.
        const double q = 1.0 / r;
        // The powers of q shrink towards 0 for a large m, where r^m itself would overflow.
        const double qm = std::pow(q, md);
        const double g0 = (1.0 - qm) / (1.0 - q); // i = 0..m-1
        const double g1 = q * (1.0 - md * qm / q + (md - 1.0) * qm) / ((1.0 - q) * (1.0 - q));
        s.from1 = g0;
        s.from0 = g0 + qm;
        // With j = m - i, the sum of j q^i is m times the plain sum less the sum of i q^i. For q =
        // 0.5 and m = 2 that is 2 * 1.5 - 0.5 = 2.5.
        s.weighted = md * g0 - g1;
    }
    return s;
}

} // namespace

// Solves a station of equal exponential devices, with an unlimited queue when capacity is empty
// and otherwise with at most capacity requests in the station. The unlimited case needs lambda <
// devices * mu, because it divides by 1 - load; Solve passes it stable stations only. A bounded
// station has a steady state at any load.
StationValues SolveMMc(double lambda, double mu, int devices, std::optional<uint64_t> capacity) {
    StationValues v;
    const double a = lambda / mu;
    const double c = devices;
    v.offeredLoad = a / c;
    v.meanService = 1.0 / mu;
    if (!capacity) {
        const double pw = ErlangC(devices, a);
        v.refusal = 0;
        v.effectiveRate = lambda;
        v.waitProbability = pw;
        // The mean queue is the waiting probability times rho / (1 - rho): at rho = 0.5 it equals
        // the waiting probability itself.
        v.queueLength = pw * v.offeredLoad / (1.0 - v.offeredLoad);
    } else {
        // The number of waiting places. A capacity below the number of devices gives 0 places and
        // is solved as if it were equal to that number.
        const uint64_t m = *capacity > uint64_t(devices) ? *capacity - uint64_t(devices) : 0;
        const double r = v.offeredLoad;
        const GeometricSums g = Geometric(r, m);
        // Probabilities relative to that of c busy devices (or, when r > 1, of a full station).
        double head = 1.0 / ErlangB(devices, a); // n = 0..c
        double full = 1.0;                       // n = K
        if (r > 1.0 && m > 0) {
            // Geometric has divided its sums by r^m here, so the head needs the same factor, while
            // the full station's weight stays 1. Leaving it out would mix two scales in the total.
            head *= std::pow(1.0 / r, double(m));
        } else {
            full = std::pow(r, double(m));
        }
        // The head already counts the state with exactly c busy devices, so the sum from j = 1 is
        // added; from0 would count that state twice. One device, a load of 1 and capacity 3 give a
        // head of 2 and a total of 2 + 2 = 4, so the refusal is 1/4.
        const double total = head + g.from1;
        v.refusal = full / total;
        v.effectiveRate = lambda * (1.0 - v.refusal);
        const double atLeastC = g.from0 / total;
        v.queueLength = g.weighted / total;
        // The chance to wait is taken over accepted requests: arrivals that find all devices busy,
        // less the refused ones, over the accepted share. In the example of capacity 3 it is (0.75
        // - 0.25) / 0.75 = 2/3. The maximum with 0 absorbs rounding when there are no waiting
        // places.
        v.waitProbability =
            v.refusal < 1.0 ? std::max(0.0, (atLeastC - v.refusal) / (1.0 - v.refusal)) : 0.0;
    }
    v.utilisation = v.effectiveRate / (c * mu);
    // Little's law with the accepted flow, so the wait is that of requests that got in. Dividing
    // by lambda would spread the queue over refused requests too.
    v.wait = v.effectiveRate > 0 ? v.queueLength / v.effectiveRate : 0.0;
    v.stationCount = v.queueLength + v.effectiveRate / mu;
    v.sojourn = v.wait + v.meanService;
    return v;
}

// A station without waiting places. Only the mean service time matters, since Erlang's loss
// formula holds for any service law. The waiting fields are not assigned here and keep the
// defaults of StationValues. With an offered load of 1 on 2 devices, 0.2 of the requests are
// refused and 0.8 of lambda is served.
StationValues SolveLoss(double lambda, double meanService, int devices) {
    StationValues v;
    const double a = lambda * meanService;
    v.offeredLoad = a / devices;
    v.meanService = meanService;
    v.refusal = ErlangB(devices, a);
    v.effectiveRate = lambda * (1.0 - v.refusal);
    v.utilisation = v.effectiveRate * meanService / devices;
    v.stationCount = v.effectiveRate * meanService;
    v.sojourn = meanService;
    return v;
}

// The Pollaczek-Khinchine formula for one device and an unlimited queue; it needs lambda *
// meanService < 1. At lambda = 0.5 and mean service 1, an exponential law (second moment 2) gives
// a wait of 0.5 * 2 / (2 * 0.5) = 1, and a constant time (second moment 1) gives half of that.
StationValues SolveMG1(double lambda, double meanService, double secondMoment) {
    StationValues v;
    const double rho = lambda * meanService;
    v.offeredLoad = rho;
    v.meanService = meanService;
    v.effectiveRate = lambda;
    v.utilisation = rho;
    v.waitProbability = rho;
    v.wait = lambda * secondMoment / (2.0 * (1.0 - rho));
    v.queueLength = lambda * v.wait;
    v.stationCount = v.queueLength + rho;
    v.sojourn = v.wait + meanService;
    return v;
}

// Mean waits under priorities that do not interrupt a service, for one device. The classes must
// come highest priority first, and their loads must sum to less than 1 or a denominator reaches 0
// or turns negative. Two classes with lambda 0.25, mean 1 and second moment 2 share a residual of
// 0.5 and wait 0.5 / 0.75 = 0.667 and 0.5 / (0.75 * 0.5) = 1.333.
std::vector<double> CobhamWaits(const std::vector<PriorityClass>& classes) {
    double residual = 0;
    for (const PriorityClass& k : classes) {
        // All classes are summed before any wait is computed, because a request of the highest
        // class also waits for a lower class's service already in progress.
        residual += k.lambda * k.secondMoment / 2.0;
    }
    std::vector<double> waits;
    double before = 0;
    for (const PriorityClass& k : classes) {
        const double upTo = before + k.lambda * k.meanService;
        waits.push_back(residual / ((1.0 - before) * (1.0 - upTo)));
        before = upTo;
    }
    return waits;
}

// The same scheme for several devices, where each class must have the same exponential rate mu.
// The order and load conditions of CobhamWaits apply. For 2 devices, mu = 1 and lambdas 0.5 and
// 0.5, the base is (1/3) / 2 = 1/6 and the waits are 0.222 and 0.444.
std::vector<double> CobhamWaitsMMc(const std::vector<double>& lambdas, double mu, int devices) {
    double lambda = 0;
    for (double l : lambdas) {
        lambda += l;
    }
    const double capacity = devices * mu;
    const double base = ErlangC(devices, lambda / mu) / capacity;
    std::vector<double> waits;
    double before = 0;
    for (double l : lambdas) {
        const double upTo = before + l / capacity;
        waits.push_back(base / ((1.0 - before) * (1.0 - upTo)));
        before = upTo;
    }
    return waits;
}

// The first two moments of a service law. The parameters change meaning with the kind: for the
// exponential law p1 is the rate and not the mean, for the uniform law they are the bounds, for
// the normal law the mean and the deviation. A uniform law on 1 to 3 gives 2 and 13/3.
LawMoments ServiceMoments(uint8_t kind, float p1, float p2) {
    const double a = p1;
    const double b = p2;
    switch (kind) {
    case lkDeterministic:
        return {a, a * a};
    case lkUniform:
        return {(a + b) / 2.0, (a * a + a * b + b * b) / 3.0};
    case lkExponential:
        return {1.0 / a, 2.0 / (a * a)};
    case lkNormal: {
        // The engine replaces negative draws by 0: the moments of max(0, X).
        const double z = a / b;
        // The probability that the untruncated draw is positive, written through erfc. With a = 0
        // and b = 1 it is 0.5 and the moments are 0.399 and 0.5. With b = 0 and a positive a, z is
        // infinite, the density vanishes and the result is a and a squared.
        const double cdf = 0.5 * std::erfc(-z / std::sqrt(2.0));
        const double pdf = std::exp(-z * z / 2.0) / std::sqrt(2.0 * std::numbers::pi);
        return {a * cdf + b * pdf, (a * a + b * b) * cdf + a * b * pdf};
    }
    default:
        // An unknown kind gets zero moments; CheckStation turns such laws down for the arriving
        // types before any moment is used.
        return {0, 0};
    }
}

// ---------------------------------------------------------------------------------------------
// Recognising a model

namespace {

constexpr uint8_t kNoObject = kNone;

const std::string kWaitProbability = "Вероятность ожидания";
const std::string kWaitersWait = "Среднее время ожидания без нулевых заявок";
const std::string kStationCount = "Среднее число заявок в узле";
const std::string kStationSojourn = "Среднее время пребывания в узле";
const std::string kRefusalProbability = "Вероятность отказа";
const std::string kSystemSojourn = "Среднее время пребывания в системе";
const std::string kRefusalShare = "Доля заявок в стоке отказов";

// A receiver of a routed request: a dispose or a station, or the refusal (target -1).
struct Route {
    // The value -1 occurs when requests are refused and the model has no refusal dispose. Such a
    // route matches no node, so the flow computations pass over it.
    int target = -1; // a node: a dispose's object index, or kStationBase + station
    double probability = 0;
};

// Object indices are of type uint8_t and stay below 256, so one int can hold either a dispose or a
// station without a clash.
constexpr int kStationBase = 256;

// One channel with the queue that feeds it, or a queue alone when no channel follows it.
// BuildStations sets the structure and its faults, Solve the routes, CheckStation the two flags
// and further faults, and SolveFlows the rates. A station with a non-empty `why` gets no values.
struct Station {
    uint8_t queue = kNoObject;
    uint8_t channel = kNoObject;
    std::string why;               // empty while it fits by itself
    uint8_t whyObject = kNoObject; // the object `why` is about
    // An unlimited queue with one exponential rate for all arriving types. Its output is Poisson
    // again, so stations behind it can still be solved, and requests may return to it.
    bool jackson = false;
    // Set where the number of places is bounded. Such a station is stable at any load, and it gets
    // a row for the refusal probability.
    bool mayRefuse = false;
    std::vector<Route> out;     // after the service
    // Kept apart from `why`, because an untracked choice after the service spoils what lies
    // downstream but leaves this station's own values valid, provided no request returns to it.
    std::string routingWhy;     // the choice of the receiver does not fit
    // Filled by SolveFlows, and only for the fitting stations; elsewhere it stays empty and must
    // not be indexed.
    std::vector<double> lambda; // per request type
    std::string title;
};

struct Source {
    uint8_t object = kNoObject;
    double rate = 0;
    // The shares may sum to less than 1, since a generator entry naming a type the model lacks is
    // dropped.
    std::vector<double> typeShare; // per request type
    std::vector<Route> out;
    std::string why;        // the arrivals are not Poisson
    std::string routingWhy; // the choice of the receiver does not fit
};

std::string LoadText(double rho) {
    return FormatValue(float(rho));
}

// Works through one model in a single Solve call. The stations, sources and notes are appended to
// members and not cleared at the start, so each solution needs a new object, as in SolveTheory. It
// keeps a reference to the model, which has to outlive it.
class Recogniser {
public:
    explicit Recogniser(const CQueuingSystem& model) : m_(model) {}

    TheoryResult Solve();

private:
    const CQueuingSystem& m_;
    std::vector<Station> stations_;
    std::vector<Source> sources_;
    // Set by BuildStations before any route is read, because NodeOf depends on it.
    std::vector<int> stationOf_; // per object: the station it belongs to, or -1
    // Texts for the user, but also a switch: a single note keeps Solve from computing the rows of
    // the whole system.
    std::vector<std::string> notes_;
    uint8_t failedObject_ = kNoObject; // the object CheckStation found at fault

    uint8_t types() const { return m_.RequestTypeCount(); }
    const std::string& Name(uint8_t object) const { return m_.Object(object)->name; }
    // A name inside a sentence stands in quotes, as in the program's other messages.
    std::string Quoted(uint8_t object) const { return "\"" + Name(object) + "\""; }
    void Note(uint8_t object, const std::string& why) {
        notes_.push_back(Name(object) + ": " + why);
    }

    void BuildStations();
    void BuildSources();
    bool AlwaysAccepts(uint8_t object) const;
    std::string RoutesOf(const CQSObject& router, std::vector<Route>& out) const;
    std::string RouteRule(const CQSObject& router, std::vector<Route>& out) const;
    int NodeOf(uint8_t object) const;
    // Per station: the sources and stations that can send requests to it, directly or not.
    std::vector<std::vector<int>> Ancestors() const;
    void CheckStation(Station& s, const std::vector<uint8_t>& arriving);
    void SolveFlows(const std::vector<int>& fitting);
    StationValues Values(const Station& s, std::vector<TheoryRow>& rows, std::string& formula);
    void ModelRows(const std::vector<int>& fitting, const std::vector<StationValues>& values,
                   TheoryResult& result);
};

// Turns a receiver into a route target. A queue and its channel map to the same station, so a
// route may point at either. The result -1 here means an object theory does not follow, unlike the
// -1 in a Route.
int Recogniser::NodeOf(uint8_t object) const {
    const CQSObject* o = m_.Object(object);
    if (o->kind == okDispose) {
        return object;
    }
    if (stationOf_[object] >= 0) {
        return kStationBase + stationOf_[object];
    }
    return -1;
}

// Makes one station per channel together with the queues among its sources, then looks at the
// queues for the faults a channel cannot show. Solve calls it first, since routes can be resolved
// only once every object has its station.
void Recogniser::BuildStations() {
    stationOf_.assign(m_.ObjectCount(), -1);
    for (uint8_t i = 0; i < m_.ObjectCount(); ++i) {
        if (m_.Object(i)->kind != okChannel) {
            continue;
        }
        const auto& channel = static_cast<const CChannel&>(*m_.Object(i));
        Station s;
        s.channel = i;
        std::vector<uint8_t> queues;
        bool pushed = false;
        for (uint8_t k = 0; k < channel.sourceCount; ++k) {
            if (m_.Object(channel.sources[k])->kind == okQueue) {
                queues.push_back(channel.sources[k]);
            } else {
                pushed = true;
            }
        }
        if (queues.size() > 1) {
            s.why = "берёт заявки из нескольких накопителей";
        } else if (!queues.empty() && pushed) {
            s.why = "получает заявки и из накопителя, и напрямую";
        }
        s.whyObject = i;
        if (!queues.empty()) {
            s.queue = queues[0];
        }
        stationOf_[i] = int(stations_.size());
        for (uint8_t q : queues) {
            // A queue that feeds several channels ends up with the last of them. Requests routed
            // to the queue then reach that station alone, and the second loop puts the fault on
            // it.
            stationOf_[q] = int(stations_.size());
        }
        stations_.push_back(s);
    }
    // A queue that feeds no channel, or more than one.
    for (uint8_t i = 0; i < m_.ObjectCount(); ++i) {
        const CQSObject* o = m_.Object(i);
        if (o->kind != okQueue) {
            continue;
        }
        std::string why;
        int channels = 0;
        for (uint8_t r : o->receivers) {
            channels += m_.Object(r)->kind == okChannel ? 1 : 0;
        }
        // Tested before the missing channel, so a queue with several receivers gets this message
        // whatever those receivers are.
        if (o->receiverCount > 1) {
            why = "заявки из накопителя обслуживают несколько каналов";
        } else if (channels == 0) {
            why = "за накопителем нет канала";
        }
        if (why.empty()) {
            continue;
        }
        // The queue belongs to no channel, so it gets a station without one. The fault set just
        // below makes CheckStation return before it would look up the absent channel.
        if (stationOf_[i] < 0) {
            Station s;
            s.queue = i;
            stationOf_[i] = int(stations_.size());
            stations_.push_back(s);
        }
        Station& s = stations_[size_t(stationOf_[i])];
        // The first fault found stays, so a station already faulted in the channel loop keeps its
        // message and its object.
        if (s.why.empty()) {
            s.why = why;
            s.whyObject = i;
            s.queue = i;
        }
    }
}

// Whether a receiver can be counted on to take each request. A channel may be busy and so does not
// qualify; a queue does when its limit is 0, which stands for unlimited. The types a queue admits
// are not looked at here: CheckStation faults a station whose queue turns away an arriving type.
bool Recogniser::AlwaysAccepts(uint8_t object) const {
    const CQSObject* o = m_.Object(object);
    if (o->kind == okDispose) {
        return true;
    }
    if (o->kind == okQueue) {
        return static_cast<const CQueue*>(o)->lengthLimit == 0;
    }
    return false;
}

std::string Recogniser::RoutesOf(const CQSObject& router, std::vector<Route>& out) const {
    const std::string why = RouteRule(router, out);
    if (!why.empty()) {
        // Every receiver stays linked, without a flow, so that what it feeds is known to be
        // fed by a choice theory does not follow.
        out.clear();
        for (uint8_t r : router.receivers) {
            if (NodeOf(r) >= 0) {
                out.push_back({NodeOf(r), 0.0});
            }
        }
    }
    return why;
}

// Fills `out` with targets and probabilities and returns an empty text, or returns the reason the
// choice cannot be followed. It works where the split is fixed in advance: random choice, a single
// receiver, or a first receiver that wins each time. Rules that look at the current state of the
// receivers are turned down.
std::string Recogniser::RouteRule(const CQSObject& router, std::vector<Route>& out) const {
    out.clear();
    const int refusal = m_.RefusalDispose() != nullptr ? m_.RefusalDispose()->index : -1;
    auto refuseAll = [&] { out.push_back({refusal, 1.0}); };
    auto all = [&](uint8_t object) -> std::string {
        const int node = NodeOf(object);
        if (node < 0) {
            return "передаёт заявки объекту " + Quoted(object) + ", который не учитывается теорией";
        }
        out.push_back({node, 1.0});
        return {};
    };
    if (router.receiverCount == 0) {
        refuseAll();
        return {};
    }
    if (router.routing == crRandom) {
        float total = 0.0f;
        for (float p : router.receiverProbs) {
            total = float(total + p);
        }
        // The negated comparison also catches a total that is not a number; in both cases all
        // requests count as refused.
        if (!(total > 0.0f)) {
            refuseAll();
            return {};
        }
        for (uint8_t k = 0; k < router.receiverCount; ++k) {
            // A receiver with zero probability is passed over, so one that theory does not follow
            // does no harm when nothing is sent to it.
            if (router.receiverProbs[k] > 0.0f) {
                const int node = NodeOf(router.receivers[k]);
                if (node < 0) {
                    out.clear();
                    // The node is known to be missing, so `all` adds no route here and is called
                    // for its message.
                    return all(router.receivers[k]);
                }
                // Dividing by the total makes the weights sum to 1: weights 1 and 3 become 0.25
                // and 0.75.
                out.push_back({node, double(router.receiverProbs[k]) / double(total)});
            }
        }
        return {};
    }
    if (router.receiverCount == 1) {
        return all(router.receivers[0]);
    }
    const uint8_t first = router.receivers[0];
    if (router.routing == crInOrder) {
        if (AlwaysAccepts(first)) {
            return all(first);
        }
        return "выбор приемника по порядку следования с переходом к следующему не учитывается "
               "теорией";
    }
    // By count: a dispose holds nothing, so the first receiver wins when it is a dispose.
    if (m_.Object(first)->kind == okDispose) {
        return all(first);
    }
    return "выбор приемника по минимальному количеству заявок не учитывается теорией";
}

// Reads each generator that can produce requests into a Source with a rate, type shares and
// routes. Faulty generators are kept, because their routes are what marks the stations they feed
// as unfit.
void Recogniser::BuildSources() {
    for (uint8_t i = 0; i < m_.ObjectCount(); ++i) {
        const CQSObject* o = m_.Object(i);
        if (o->kind != okGenerator) {
            continue;
        }
        const auto& g = static_cast<const CGenerator&>(*o);
        if (g.typeCount == 0) {
            continue; // never has an event
        }
        Source s;
        s.object = i;
        s.typeShare.assign(types(), 0.0);
        // The type drawn is the first whose running sum reaches the threshold; the last entry
        // takes what the sums leave.
        float sum = 0.0f;
        double before = 0;
        for (uint8_t e = 0; e < g.typeCount; ++e) {
            sum = float(sum + g.typeProbs[e]);
            // Turns running sums into shares. With probabilities 0.5 and 0.3 the first type gets
            // 0.5 and the last one 1 - 0.5 = 0.5, not 0.3. Sums beyond 1 are clamped, so later
            // entries get nothing.
            const double upTo = e + 1 == g.typeCount ? 1.0 : std::clamp(double(sum), 0.0, 1.0);
            if (g.types[e] < types()) {
                // Added and not assigned, because a generator may list the same type twice.
                s.typeShare[g.types[e]] += std::max(0.0, upTo - before);
            }
            before = std::max(before, upTo);
        }
        // The batch size is cut to an integer after adding 0.49999: a p1 of 1.5 gives 1.99999,
        // hence 1, and passes as a single request, while 0.5 gives 0.99999, hence 0, and is turned
        // down.
        if (g.intervalLaw.kind != lkExponential || !(g.intervalLaw.p1 > 0.0f)) {
            s.why = "интервалы между событиями распределены не по показательному закону";
        } else if (g.batchLaw.kind != lkDeterministic ||
                   uint32_t(double(g.batchLaw.p1) + 0.49999) != 1) {
            s.why = "за одно событие создаётся не одна заявка";
        }
        // For other laws the rate is left at 0. `why` is set for them, so no station they reach is
        // solved with that rate.
        s.rate = g.intervalLaw.kind == lkExponential ? double(g.intervalLaw.p1) : 0.0;
        s.routingWhy = RoutesOf(g, s.out);
        sources_.push_back(s);
    }
}

// Builds the links backwards and searches from each station against the flow. In the result,
// numbers below S are sources and the rest are stations shifted by S, a convention Solve decodes.
std::vector<std::vector<int>> Recogniser::Ancestors() const {
    // Nodes: sources 0..S-1, stations S..S+T-1.
    const size_t S = sources_.size();
    const size_t n = S + stations_.size();
    std::vector<std::vector<int>> into(n);
    auto link = [&](size_t from, const std::vector<Route>& out) {
        for (const Route& r : out) {
            if (r.target >= kStationBase) {
                into[S + size_t(r.target - kStationBase)].push_back(int(from));
            }
        }
    };
    for (size_t k = 0; k < S; ++k) {
        link(k, sources_[k].out);
    }
    for (size_t k = 0; k < stations_.size(); ++k) {
        link(S + k, stations_[k].out);
    }
    std::vector<std::vector<int>> result(stations_.size());
    for (size_t k = 0; k < stations_.size(); ++k) {
        std::vector<char> seen(n, 0);
        // The starting station is not marked as seen, so it enters its own list exactly when a
        // cycle leads back to it. For A → B → A the list of A holds both B and A, and Solve uses
        // this to recognise feedback.
        std::vector<int> stack{int(S + k)};
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            for (int from : into[size_t(at)]) {
                if (!seen[size_t(from)]) {
                    seen[size_t(from)] = 1;
                    result[k].push_back(from);
                    stack.push_back(from);
                }
            }
        }
    }
    return result;
}

// Tests a station by itself, without regard to where its arrivals come from, and sets the flags
// the later steps read. A station with an earlier fault or with no arriving types is left as it
// is, so its flags stay false.
void Recogniser::CheckStation(Station& s, const std::vector<uint8_t>& arriving) {
    if (!s.why.empty() || arriving.empty()) {
        return;
    }
    const auto& c = static_cast<const CChannel&>(*m_.Object(s.channel));
    const CQueue* q =
        s.queue == kNoObject ? nullptr : static_cast<const CQueue*>(m_.Object(s.queue));
    auto fail = [&](uint8_t object, const std::string& why) {
        // The first fault wins, so the order of the checks below decides which message and which
        // object the user sees.
        if (s.why.empty()) {
            s.why = why;
            failedObject_ = object;
        }
    };
    failedObject_ = s.channel;
    if (q != nullptr) {
        if (q->waitLimitRule != wlNone) {
            fail(s.queue, "ограничение времени ожидания не учитывается теорией");
        } else if (q->selectionRule == srLeastTimeLeft) {
            fail(s.queue, "выбор заявки по времени, оставшемуся до отказа, не учитывается теорией");
        }
        for (uint8_t t : arriving) {
            if (t >= q->admitted.size() || q->admitted[t] == 0) {
                fail(s.queue, "принимает не все типы приходящих к нему заявок");
            }
        }
    }
    if (c.deviceCount == 0) {
        fail(s.channel, "у канала нет устройств");
    }
    if (c.failuresOn) {
        fail(s.channel, "отказы каналов не учитываются теорией");
    }
    for (uint8_t i = 0; i < m_.ObjectCount(); ++i) {
        const CQSObject* o = m_.Object(i);
        if (o->kind == okChannel && i != s.channel) {
            const auto& other = static_cast<const CChannel&>(*o);
            // A channel that others fall back on receives work that does not come along any route,
            // which the traffic equations would miss.
            if (other.failuresOn && other.reserve == s.channel) {
                fail(s.channel,
                     "служит резервным каналом для " + other.name + ", что не учитывается теорией");
            }
        }
    }
    for (uint8_t t : arriving) {
        if (t >= c.accepted.size() || c.accepted[t] == 0) {
            // The order matters: a type outside the accepted ones is reported first, and a
            // transform counts as a fault only when it really changes an arriving type.
            fail(s.channel, "обслуживает не все типы приходящих к нему заявок");
        } else if (c.transformOn && t < c.transform.size() && c.transform[t] != t) {
            fail(s.channel, "преобразование типа заявки не учитывается теорией");
        } else if (c.serviceLaws[t].kind > lkNormal) {
            fail(s.channel, "закон обслуживания неизвестного вида");
        }
    }
    if (!s.why.empty()) {
        return;
    }
    // The service: exponential with one rate for every arriving type, or any law at one device.
    bool exponential = true;
    for (uint8_t t : arriving) {
        const DLaw& law = c.serviceLaws[t];
        // All rates are compared with that of the first arriving type. Two exponential types with
        // different rates form a mixture, which is no longer exponential and is handled by the
        // general one-device formula.
        exponential = exponential && law.kind == lkExponential && law.p1 > 0.0f &&
                      law.p1 == c.serviceLaws[arriving[0]].p1;
    }
    const bool limited = q == nullptr || q->lengthLimit > 0;
    s.mayRefuse = limited;
    // This must come before the tests on the law: without a queue any law and any number of
    // devices can be solved, and those tests would turn such stations down.
    if (q == nullptr) {
        s.jackson = false; // Erlang's loss formula holds for any law
        return;
    }
    if (!exponential && c.deviceCount > 1) {
        fail(s.channel, "при нескольких устройствах точные формулы есть только для показательного "
                        "обслуживания с одной интенсивностью для всех типов заявок");
        return;
    }
    if (!exponential && limited) {
        fail(s.queue, "ограниченная очередь решается точно только при показательном обслуживании");
        return;
    }
    // An M/M/c station with an unlimited queue passes a Poisson stream on. A bounded one or one
    // with another law may have values of its own, but its output cannot feed an exact formula.
    s.jackson = exponential && !limited;
}

// The order of steps matters: stations before routes, routes before ancestors and arriving types,
// those before the checks, the choice of fitting stations before the flows, and the flows before
// the loads. The notes gather in the same order and decide at the end whether the system as a
// whole can be solved.
TheoryResult Recogniser::Solve() {
    BuildStations();
    BuildSources();
    for (Station& s : stations_) {
        if (s.channel != kNoObject) {
            s.routingWhy = RoutesOf(*m_.Object(s.channel), s.out);
        }
    }
    const std::vector<std::vector<int>> ancestors = Ancestors();
    const size_t S = sources_.size();

    // The request types that reach each station, through the type changes of the channels.
    std::vector<std::vector<uint8_t>> arriving(stations_.size());
    {
        std::vector<std::vector<char>> has(stations_.size(), std::vector<char>(types(), 0));
        std::vector<std::pair<size_t, uint8_t>> work;
        auto reach = [&](const std::vector<Route>& out, uint8_t t) {
            for (const Route& r : out) {
                // Each pair of station and type enters the work list once, so the spread ends even
                // when routes form a loop. Zero-probability links left by RoutesOf are followed as
                // well.
                if (r.target >= kStationBase && !has[size_t(r.target - kStationBase)][t]) {
                    has[size_t(r.target - kStationBase)][t] = 1;
                    work.emplace_back(size_t(r.target - kStationBase), t);
                }
            }
        };
        for (const Source& src : sources_) {
            for (uint8_t t = 0; t < types(); ++t) {
                if (src.typeShare[t] > 0) {
                    reach(src.out, t);
                }
            }
        }
        while (!work.empty()) {
            const auto [k, t] = work.back();
            work.pop_back();
            const Station& st = stations_[k];
            if (st.channel == kNoObject) {
                continue;
            }
            const auto& c = static_cast<const CChannel&>(*m_.Object(st.channel));
            uint8_t next = t;
            if (c.transformOn && t < c.transform.size() && c.transform[t] < types()) {
                // The changed type goes on downstream although CheckStation faults the station
                // that changes it, so the stations behind it are still checked against the types
                // they would really get.
                next = c.transform[t];
            }
            reach(st.out, next);
        }
        for (size_t k = 0; k < stations_.size(); ++k) {
            for (uint8_t t = 0; t < types(); ++t) {
                if (has[k][t]) {
                    arriving[k].push_back(t);
                }
            }
        }
    }

    // Each object that does not fit by itself.
    std::vector<uint8_t> failedAt(stations_.size(), kNoObject);
    for (const Source& src : sources_) {
        if (!src.why.empty() || !src.routingWhy.empty()) {
            Note(src.object, !src.why.empty() ? src.why : src.routingWhy);
        }
    }
    for (size_t k = 0; k < stations_.size(); ++k) {
        Station& s = stations_[k];
        if (arriving[k].empty()) {
            continue; // nothing reaches it
        }
        // Taken before CheckStation runs, since afterwards a fault from BuildStations and one
        // found by the check look alike, and each records the object at fault in a different
        // place.
        const bool structural = !s.why.empty();
        failedObject_ = s.channel != kNoObject ? s.channel : s.queue;
        CheckStation(s, arriving[k]);
        if (!s.why.empty()) {
            failedAt[k] = structural ? s.whyObject : failedObject_;
            Note(failedAt[k], s.why);
        }
    }
    // A reserve reached only through failures would go unmentioned.
    for (size_t k = 0; k < stations_.size(); ++k) {
        const Station& s = stations_[k];
        if (arriving[k].empty() || s.channel == kNoObject) {
            continue;
        }
        const auto& c = static_cast<const CChannel&>(*m_.Object(s.channel));
        if (c.failuresOn && c.reserve < m_.ObjectCount() && c.reserve != s.channel &&
            m_.Object(c.reserve)->kind == okChannel && stationOf_[c.reserve] >= 0 &&
            arriving[size_t(stationOf_[c.reserve])].empty()) {
            Note(c.reserve, "служит резервным каналом для " + Quoted(s.channel) +
                                ", что не учитывается теорией");
        }
    }

    // A station fits when every part upstream keeps the arrivals Poisson: only Poisson sources
    // and unlimited exponential stations (a Jackson network) feed it, and a station of another
    // kind is never fed back its own output.
    std::vector<int> fitting;
    for (size_t k = 0; k < stations_.size(); ++k) {
        Station& s = stations_[k];
        if (arriving[k].empty() || !s.why.empty()) {
            continue;
        }
        std::string why;
        for (int a : ancestors[k]) {
            // Numbers below S are sources; the station's own number means feedback, where its own
            // properties are judged; any other is a station upstream. The first cause found ends
            // the search, so a station gets one note here.
            if (size_t(a) < S) {
                const Source& src = sources_[size_t(a)];
                if (!src.why.empty()) {
                    why =
                        "поток заявок на входе не пуассоновский: его создаёт " + Quoted(src.object);
                } else if (!src.routingWhy.empty()) {
                    why = "заявки приходят от " + Quoted(src.object) +
                          ", выбор приемника у которого не учитывается теорией";
                }
            } else if (size_t(a) - S == k) {
                if (!s.routingWhy.empty()) {
                    why = "заявки возвращаются в узел по выбору приемника, который не "
                          "учитывается теорией";
                } else if (!s.jackson) {
                    why = "заявки возвращаются в узел, что теория решает точно только при "
                          "показательном обслуживании без ограничения очереди";
                }
            } else {
                const Station& up = stations_[size_t(a) - S];
                const uint8_t named = up.channel != kNoObject ? up.channel : up.queue;
                if (!up.why.empty()) {
                    why = "заявки приходят через " + Quoted(named) +
                          ", который не учитывается теорией";
                } else if (!up.routingWhy.empty()) {
                    why = "заявки приходят от " + Quoted(named) +
                          ", выбор приемника у которого не учитывается теорией";
                } else if (!up.jackson) {
                    // The station upstream has values of its own, yet its output is not Poisson,
                    // so this one cannot be solved behind it.
                    why = "поток заявок на входе не пуассоновский: его меняет " + Quoted(named);
                }
            }
            if (!why.empty()) {
                break;
            }
        }
        if (!why.empty()) {
            Note(s.channel, why);
            continue;
        }
        fitting.push_back(int(k));
    }
    for (const Station& s : stations_) {
        // The station itself may still be among the fitting ones. The note tells where the flow is
        // lost and, by its presence, keeps ModelRows from running on an incomplete network.
        if (!s.routingWhy.empty() && s.why.empty()) {
            Note(s.channel, s.routingWhy);
        }
    }

    SolveFlows(fitting);

    // Unstable stations, and what they feed.
    TheoryResult result;
    std::vector<char> unstable(stations_.size(), 0);
    std::vector<double> load(stations_.size(), 0.0);
    for (int k : fitting) {
        Station& s = stations_[size_t(k)];
        const auto& c = static_cast<const CChannel&>(*m_.Object(s.channel));
        double work = 0;
        for (uint8_t t : arriving[size_t(k)]) {
            // The service time brought per unit of time, over all arriving types. Flows of 0.5 and
            // 0.25 with means 1 and 2 give 1.0, so a single device is loaded to exactly 1 and
            // counts as unstable.
            work += s.lambda[t] *
                    ServiceMoments(c.serviceLaws[t].kind, c.serviceLaws[t].p1, c.serviceLaws[t].p2)
                        .mean;
        }
        load[size_t(k)] = work / c.deviceCount;
        // Written so that a closed loop, whose flows come out infinite or undefined, counts too.
        if (!s.mayRefuse && !(work / c.deviceCount < 1.0)) {
            unstable[size_t(k)] = 1;
            Note(s.channel, std::isfinite(work)
                                ? "загрузка " + LoadText(work / c.deviceCount) +
                                      " не меньше 1: очередь растёт без предела, "
                                      "установившегося режима нет"
                                : std::string("заявки ходят по кругу и не покидают модель, "
                                              "установившегося режима нет"));
        }
    }
    std::vector<int> stable;
    for (int k : fitting) {
        std::string why;
        for (int a : ancestors[size_t(k)]) {
            // A station behind an overloaded one gets no values, since the flow computed for it
            // assumes that all requests entering upstream also come out. The station itself is
            // left out of this test because its own overload already has a note.
            if (size_t(a) >= S && size_t(a) - S != size_t(k) && unstable[size_t(a) - S]) {
                why = "поток заявок на входе идёт от перегруженного узла " +
                      Quoted(stations_[size_t(a) - S].channel);
                break;
            }
        }
        if (!why.empty()) {
            // A station that is overloaded itself has its note already and does not get a second
            // one.
            if (!unstable[size_t(k)]) {
                Note(stations_[size_t(k)].channel, why);
            }
            continue;
        }
        if (!unstable[size_t(k)]) {
            stable.push_back(k);
        }
    }

    // Indexed by station number, like `load` and `unstable`, and not by the place in `fitting`;
    // ModelRows relies on that.
    std::vector<StationValues> values(stations_.size());
    for (int k : fitting) {
        Station& s = stations_[size_t(k)];
        TheoryStation ts;
        ts.queue = s.queue;
        ts.channel = s.channel;
        ts.title = s.queue == kNoObject ? Name(s.channel) : Name(s.queue) + " → " + Name(s.channel);
        for (double l : s.lambda) {
            ts.arrivalRate += l;
        }
        if (unstable[size_t(k)]) {
            // An unstable station is still listed, with its load but without rows or a formula;
            // HasValues, CompareWithRun and ComparedRows pass over it.
            ts.stable = false;
            ts.offeredLoad = load[size_t(k)];
            result.stations.push_back(ts);
            continue;
        }
        if (std::find(stable.begin(), stable.end(), k) == stable.end()) {
            continue;
        }
        values[size_t(k)] = Values(s, ts.rows, ts.formula);
        ts.offeredLoad = values[size_t(k)].offeredLoad;
        result.stations.push_back(ts);
    }
    result.notes = notes_;
    // Without notes every station that requests reach is fitting and stable, so sums over `stable`
    // cover the whole system. With a note some requests would be missing from them.
    if (notes_.empty()) {
        ModelRows(stable, values, result);
    }
    return result;
}

// Finds how much of each type passes through the fitting stations, feedback included. One station
// fed at rate 1 that sends half of its output back has the equation (1 - 0.5) lambda = 1, so
// lambda is 2. No flow is lost by leaving other stations out, because a station fits only if each
// station upstream of it fits too.
void Recogniser::SolveFlows(const std::vector<int>& fitting) {
    // Traffic equations lambda = external + P^T lambda over the fitting stations, one right-hand
    // side per request type; routing does not look at the type.
    const size_t n = fitting.size();
    // Row of each station in the matrix, or -1 for a station outside the system.
    std::vector<int> pos(stations_.size(), -1);
    for (size_t i = 0; i < n; ++i) {
        pos[size_t(fitting[i])] = int(i);
    }
    const size_t T = types();
    // The last T columns hold the right-hand sides, so one elimination serves every type.
    std::vector<std::vector<double>> a(n, std::vector<double>(n + T, 0.0));
    for (size_t i = 0; i < n; ++i) {
        a[i][i] = 1.0;
    }
    for (const Source& src : sources_) {
        for (const Route& r : src.out) {
            if (r.target >= kStationBase && pos[size_t(r.target - kStationBase)] >= 0) {
                const size_t i = size_t(pos[size_t(r.target - kStationBase)]);
                for (size_t t = 0; t < T; ++t) {
                    a[i][n + t] += src.rate * src.typeShare[t] * r.probability;
                }
            }
        }
    }
    for (size_t j = 0; j < n; ++j) {
        for (const Route& r : stations_[size_t(fitting[j])].out) {
            if (r.target >= kStationBase && pos[size_t(r.target - kStationBase)] >= 0) {
                // The row is the receiving station and the column the sending one, the transpose
                // of the layout in ModelRows.
                a[size_t(pos[size_t(r.target - kStationBase)])][j] -= r.probability;
            }
        }
    }
    // Gaussian elimination with partial pivoting.
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        std::swap(a[col], a[pivot]);
        const double d = a[col][col];
        if (std::fabs(d) < 1e-300) {
            continue; // a closed loop: no request ever leaves; caught as unstable
        }
        // Rows above the pivot are cleared as well, so each unknown is read off its diagonal
        // without back substitution.
        for (size_t r = 0; r < n; ++r) {
            if (r != col && a[r][col] != 0.0) {
                const double f = a[r][col] / d;
                for (size_t k = col; k < n + T; ++k) {
                    a[r][k] -= f * a[col][k];
                }
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Station& s = stations_[size_t(fitting[i])];
        s.lambda.assign(T, 0.0);
        for (size_t t = 0; t < T; ++t) {
            const double d = a[i][i];
            // A vanished pivot becomes an infinite flow, which the load test in Solve reports as
            // requests that circle without leaving.
            s.lambda[t] =
                std::fabs(d) < 1e-300 ? std::numeric_limits<double>::infinity() : a[i][n + t] / d;
        }
    }
}

// Picks the formula for one stable station and writes its rows. It relies on CheckStation having
// turned down the combinations without an exact formula, and on SolveFlows having filled the rates
// with a positive total, by which the moments are divided.
StationValues Recogniser::Values(const Station& s, std::vector<TheoryRow>& rows,
                                 std::string& formula) {
    const auto& c = static_cast<const CChannel&>(*m_.Object(s.channel));
    const CQueue* q =
        s.queue == kNoObject ? nullptr : static_cast<const CQueue*>(m_.Object(s.queue));
    const int devices = c.deviceCount;
    double lambda = 0;
    double mean = 0;
    double second = 0;
    std::vector<uint8_t> arriving;
    for (uint8_t t = 0; t < types(); ++t) {
        if (s.lambda[t] > 0) {
            arriving.push_back(t);
            const LawMoments mo =
                ServiceMoments(c.serviceLaws[t].kind, c.serviceLaws[t].p1, c.serviceLaws[t].p2);
            lambda += s.lambda[t];
            // Moments are weighted by flow: rates 1 and 3 with means 2 and 4 give (2 + 12) / 4 =
            // 3.5. The mix of several types is thereby treated as one service law.
            mean += s.lambda[t] * mo.mean;
            second += s.lambda[t] * mo.second;
        }
    }
    mean /= lambda;
    second /= lambda;
    bool exponential = true;
    char lawLetter = 'G';
    for (uint8_t t : arriving) {
        exponential = exponential && c.serviceLaws[t].kind == lkExponential &&
                      c.serviceLaws[t].p1 == c.serviceLaws[arriving[0]].p1;
    }
    if (exponential) {
        lawLetter = 'M';
    } else {
        bool allDeterministic = true;
        for (uint8_t t : arriving) {
            // D needs the same constant for each type; two different constants make the service
            // time vary and are shown as G.
            allDeterministic = allDeterministic && c.serviceLaws[t].kind == lkDeterministic &&
                               c.serviceLaws[t].p1 == c.serviceLaws[arriving[0]].p1;
        }
        lawLetter = allDeterministic ? 'D' : 'G';
    }

    // Priority classes among the arriving types, the smaller priority value first.
    std::vector<std::vector<uint8_t>> classes;
    // Grouping by priority is limited to the two rules that pick by order of arrival within a
    // class. With other rules `classes` stays empty and no rows per type are written.
    if (q != nullptr && q->usePriority &&
        (q->selectionRule == srFifo || q->selectionRule == srLifo)) {
        std::vector<uint8_t> sorted = arriving;
        std::stable_sort(sorted.begin(), sorted.end(), [&](uint8_t x, uint8_t y) {
            return m_.RequestType(x)->priority < m_.RequestType(y)->priority;
        });
        for (uint8_t t : sorted) {
            // After the sort equal priorities are neighbours, so comparing with the first type of
            // the last class is enough. Priorities 1, 1 and 2 make two classes.
            if (classes.empty() ||
                m_.RequestType(classes.back()[0])->priority != m_.RequestType(t)->priority) {
                classes.emplace_back();
            }
            classes.back().push_back(t);
        }
    }
    const bool priorities = classes.size() > 1;

    StationValues v;
    const std::string d = std::to_string(devices);
    if (q == nullptr) {
        v = SolveLoss(lambda, mean, devices);
        formula = std::string("M/") + lawLetter + "/" + d + "/" + d;
    } else if (exponential) {
        std::optional<uint64_t> capacity;
        if (q->lengthLimit > 0) {
            // The capacity counts requests in service too: 2 devices and a queue limit of 3 give
            // 5, shown as M/M/2/5.
            capacity = uint64_t(devices) + q->lengthLimit;
        }
        v = SolveMMc(lambda, 1.0 / mean, devices, capacity);
        formula = "M/M/" + d + (capacity ? "/" + std::to_string(*capacity) : "");
    } else {
        // Just one device can get here, because CheckStation turns down other laws on several
        // devices; hence the literal 1 in the name.
        v = SolveMG1(lambda, mean, second);
        formula = std::string("M/") + lawLetter + "/1";
    }
    if (priorities) {
        formula += " с приоритетами";
    }

    // The default indicator is a filler for rows of other sources; SimulatedValue reads it only
    // when the source is Indicator.
    auto add = [&](uint8_t object, const std::string& caption, TheorySource source, double value,
                   IndicatorCode indicator = icArrivals, uint8_t type = kNoObject) {
        TheoryRow r;
        r.object = object;
        r.requestType = type;
        r.caption = caption;
        r.source = source;
        r.indicator = indicator;
        r.value = value;
        rows.push_back(r);
    };
    // A row the run keeps an indicator for, under the indicator's name.
    auto addIndicator = [&](uint8_t object, IndicatorCode code, double value,
                            uint8_t type = kNoObject) {
        add(object, IndicatorName(code), TheorySource::Indicator, value, code, type);
    };
    addIndicator(s.channel, icUtilisation, v.utilisation);
    addIndicator(s.channel, icMeanServiceTime, v.meanService);
    if (q != nullptr) {
        addIndicator(s.queue, icMeanQueueLength, v.queueLength);
        addIndicator(s.queue, icMeanWaitTime, v.wait);
        add(s.queue, kWaitProbability, TheorySource::WaitProbability, v.waitProbability);
        // The mean wait spreads over all requests, so dividing by the share that waits gives the
        // mean of those that do: a wait of 1 at probability 2/3 is 1.5. With nobody waiting that
        // mean is undefined and the row is left out.
        if (v.waitProbability > 0) {
            add(s.queue, kWaitersWait, TheorySource::Indicator, v.wait / v.waitProbability,
                icMeanWaitOfWaiters);
        }
    }
    add(s.channel, kStationCount, TheorySource::None, v.stationCount);
    add(s.channel, kStationSojourn, TheorySource::None, v.sojourn);
    if (s.mayRefuse) {
        add(s.channel, kRefusalProbability, TheorySource::None, v.refusal);
    }
    if (priorities) {
        std::vector<double> waits;
        // One device allows a different law per class, so each class needs its own moments. With
        // several devices CheckStation has required one exponential rate for all types, and 1 /
        // mean restores it.
        if (devices == 1) {
            std::vector<PriorityClass> pc;
            for (const auto& cls : classes) {
                PriorityClass k;
                for (uint8_t t : cls) {
                    const LawMoments mo = ServiceMoments(c.serviceLaws[t].kind, c.serviceLaws[t].p1,
                                                         c.serviceLaws[t].p2);
                    k.lambda += s.lambda[t];
                    k.meanService += s.lambda[t] * mo.mean;
                    k.secondMoment += s.lambda[t] * mo.second;
                }
                k.meanService /= k.lambda;
                k.secondMoment /= k.lambda;
                pc.push_back(k);
            }
            waits = CobhamWaits(pc);
        } else {
            std::vector<double> lambdas;
            for (const auto& cls : classes) {
                double l = 0;
                for (uint8_t t : cls) {
                    l += s.lambda[t];
                }
                lambdas.push_back(l);
            }
            waits = CobhamWaitsMMc(lambdas, 1.0 / mean, devices);
        }
        for (size_t k = 0; k < classes.size(); ++k) {
            for (uint8_t t : classes[k]) {
                // Types of one class share its wait, and Little's law turns that wait into each
                // type's part of the queue.
                addIndicator(s.queue, icMeanQueueLength, s.lambda[t] * waits[k], t);
                addIndicator(s.queue, icMeanWaitTime, waits[k], t);
            }
        }
    }
    return v;
}

// Adds the rows of the whole system. It is meant for a network without notes: every reached
// station then has values, and closed loops, which would leave a zero pivot in the solver here,
// have been ruled out as unstable.
void Recogniser::ModelRows(const std::vector<int>& fitting,
                           const std::vector<StationValues>& values, TheoryResult& result) {
    // Where the requests end: for each dispose d, the probability h of ending there and the
    // expected time to it, E[time; ends at d], from every station (absorbing chain).
    const size_t n = fitting.size();
    std::vector<int> pos(stations_.size(), -1);
    for (size_t i = 0; i < n; ++i) {
        pos[size_t(fitting[i])] = int(i);
    }
    const int refusal = m_.RefusalDispose() != nullptr ? m_.RefusalDispose()->index : -1;
    double arrivals = 0;
    for (const Source& src : sources_) {
        arrivals += src.rate;
    }
    double inSystem = 0;
    for (int k : fitting) {
        inSystem += values[size_t(k)].stationCount;
    }
    auto add = [&](uint8_t object, const std::string& caption, TheorySource source, double value,
                   IndicatorCode indicator = icArrivals) {
        TheoryRow r;
        r.object = object;
        r.caption = caption;
        r.source = source;
        r.indicator = indicator;
        r.value = value;
        result.modelRows.push_back(r);
    };
    auto addIndicator = [&](uint8_t object, IndicatorCode code, double value) {
        add(object, IndicatorName(code), TheorySource::Indicator, value, code);
    };
    // Without arrivals the ratios below have no meaning, so no row is written.
    if (arrivals <= 0) {
        return;
    }
    addIndicator(kNoObject, icMeanInSystem, inSystem);
    // Little's law over all arrivals, refused ones included; a request turned away at its first
    // station counts with a time of 0.
    add(kNoObject, kSystemSojourn, TheorySource::None, inSystem / arrivals);

    // Unknowns: h then e for each station; solved once per dispose.
    std::vector<double> refusedRate(m_.ObjectCount(), 0.0);
    std::vector<double> lifeTime(m_.ObjectCount(), 0.0);
    for (uint8_t d = 0; d < m_.ObjectCount(); ++d) {
        if (m_.Object(d)->kind != okDispose) {
            continue;
        }
        // [I - (1-B) P] h = b ; [I - (1-B) P] e = (1-B) W g, g = routes' h.
        std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
        // For each station, the accepted share and the probability of going straight to dispose d
        // after the service.
        std::vector<double> keep(n), direct(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            const Station& s = stations_[size_t(fitting[i])];
            const double B = values[size_t(fitting[i])].refusal;
            keep[i] = 1.0 - B;
            a[i][i] = 1.0;
            for (const Route& r : s.out) {
                if (r.target >= kStationBase) {
                    const int p = pos[size_t(r.target - kStationBase)];
                    if (p >= 0) {
                        // Here the row is the sending station, since h asks where a request goes
                        // from it, while SolveFlows asks what comes in.
                        a[i][size_t(p)] -= keep[i] * r.probability;
                    }
                } else if (r.target == d) {
                    direct[i] += r.probability;
                }
            }
            // A refused request ends at the refusal dispose at once, so B counts towards that
            // dispose alone. When the model has none, `refusal` is -1 and matches no d.
            a[i][n] = (d == refusal ? B : 0.0) + keep[i] * direct[i];
        }
        // The matrix is taken by value, so `a` survives the elimination and serves again for the
        // second right-hand side.
        auto solve = [n](std::vector<std::vector<double>> m) {
            for (size_t col = 0; col < n; ++col) {
                size_t pivot = col;
                for (size_t r = col + 1; r < n; ++r) {
                    if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) {
                        pivot = r;
                    }
                }
                std::swap(m[col], m[pivot]);
                for (size_t r = 0; r < n; ++r) {
                    if (r != col && m[r][col] != 0.0) {
                        const double f = m[r][col] / m[col][col];
                        for (size_t k = col; k <= n; ++k) {
                            m[r][k] -= f * m[col][k];
                        }
                    }
                }
            }
            std::vector<double> x(n);
            for (size_t i = 0; i < n; ++i) {
                x[i] = m[i][n] / m[i][i];
            }
            return x;
        };
        const std::vector<double> h = solve(a);
        for (size_t i = 0; i < n; ++i) {
            const Station& s = stations_[size_t(fitting[i])];
            double g = direct[i];
            for (const Route& r : s.out) {
                if (r.target >= kStationBase && pos[size_t(r.target - kStationBase)] >= 0) {
                    g += r.probability * h[size_t(pos[size_t(r.target - kStationBase)])];
                }
            }
            // The time at this station counts for the accepted requests that end at d at last,
            // which is why h has to be solved first. For one station with a sojourn of 2 that
            // sends half of its output back and half to d, h is 1 and e is 2 / 0.5 = 4, two visits
            // of 2 each.
            a[i][n] = keep[i] * values[size_t(fitting[i])].sojourn * g;
        }
        const std::vector<double> e = solve(a);
        double rate = 0;
        double time = 0;
        for (const Source& src : sources_) {
            for (const Route& r : src.out) {
                if (r.target == d) {
                    // A request that goes from a source straight to the dispose adds to the rate
                    // but no time, so it lowers the mean life time there.
                    rate += src.rate * r.probability;
                } else if (r.target >= kStationBase && pos[size_t(r.target - kStationBase)] >= 0) {
                    const size_t p = size_t(pos[size_t(r.target - kStationBase)]);
                    rate += src.rate * r.probability * h[p];
                    time += src.rate * r.probability * e[p];
                }
            }
        }
        // Holds the rate of requests ending at each dispose, whatever its role; the entry of the
        // refusal dispose is singled out afterwards.
        refusedRate[d] = rate;
        // `time` is weighted by flow, so dividing by the rate gives a mean per request ending at
        // d. A dispose nothing reaches gets 0 and later no row.
        lifeTime[d] = rate > 0 ? time / rate : 0.0;
    }
    const double refused = refusal >= 0 ? refusedRate[size_t(refusal)] : 0.0;
    // Served requests are the arrivals less those that end at the refusal dispose.
    addIndicator(kNoObject, icThroughput, arrivals - refused);
    if (refused > 0) {
        add(kNoObject, kRefusalShare, TheorySource::RefusalShare, refused / arrivals);
    }
    for (uint8_t d = 0; d < m_.ObjectCount(); ++d) {
        if (m_.Object(d)->kind == okDispose && refusedRate[d] > 0) {
            addIndicator(d, icMeanLifeTime, lifeTime[d]);
        }
    }
}

} // namespace

// Unstable stations are listed but carry no values, so a result made up of them alone counts as
// having none.
bool TheoryResult::HasValues() const {
    return std::any_of(stations.begin(), stations.end(),
                       [](const TheoryStation& s) { return s.stable; });
}

TheoryResult SolveTheory(const CQueuingSystem& model) {
    return Recogniser(model).Solve();
}

// ---------------------------------------------------------------------------------------------
// Comparison

std::optional<double> SimulatedValue(const TheoryRow& row, const CQueuingSystem& results) {
    // A model without results whose clock stands at 0 has not run, so its counters say nothing. A
    // run under way has a later clock and is read.
    if (!results.resultsPresent && results.now == 0.0f) {
        return std::nullopt;
    }
    switch (row.source) {
    case TheorySource::None:
        return std::nullopt;
    case TheorySource::Indicator:
        // The indicator is asked about its validity first, so that an undefined mean shows as
        // missing and not as a number.
        if (!results.IndicatorValid(row.indicator, row.object, row.requestType)) {
            return std::nullopt;
        }
        return double(results.FloatIndicator(row.indicator, row.object, row.requestType));
    case TheorySource::WaitProbability: {
        const uint32_t in = results.IntIndicator(icArrivals, row.object, row.requestType);
        const uint32_t zero = results.IntIndicator(icZeroWaitCount, row.object, row.requestType);
        if (in == 0) {
            return std::nullopt;
        }
        // The run counts those who did not wait, so the share is its complement: 50 zero waits
        // among 200 arrivals give 0.75.
        return 1.0 - double(zero) / double(in);
    }
    case TheorySource::RefusalShare: {
        const CQSObject* refusal = results.RefusalDispose();
        // With kNone for both object and type the count is that of the whole system, the base of
        // the share.
        const uint32_t entered = results.IntIndicator(icArrivals, kNone, kNone);
        if (refusal == nullptr || entered == 0) {
            return std::nullopt;
        }
        return double(results.IntIndicator(icArrivals, refusal->index, kNone)) / double(entered);
    }
    }
    return std::nullopt;
}

namespace {

// Names come from `model` and values from `results`, so a row can be made without a run. The
// half-width is left unset; TheoryReplications::Apply fills it.
TheoryComparisonRow CompareRow(const TheoryRow& row, const CQueuingSystem& model,
                               const CQueuingSystem* results) {
    TheoryComparisonRow out;
    out.row = row;
    out.object = row.object == kNone ? "СМО" : model.Object(row.object)->name;
    out.indicator = row.caption;
    if (row.requestType != kNone) {
        out.indicator += " (" + model.RequestType(row.requestType)->name + ")";
    }
    out.theory = row.value;
    if (results != nullptr) {
        out.simulated = SimulatedValue(row, *results);
    }
    // A deviation relative to a theoretical 0 has no meaning, so it stays empty. A simulated 1.1
    // against 1.0 gives 0.1.
    if (out.simulated && std::fabs(row.value) > 1e-12) {
        out.relative = (*out.simulated - row.value) / row.value;
    }
    return out;
}

} // namespace

// One block per stable station, then one for the system if it has rows. ComparedRows must list the
// rows in this same order, as Apply matches them by position. A null `results` leaves the
// simulated values empty.
std::vector<TheoryComparisonBlock> CompareWithRun(const TheoryResult& theory,
                                                  const CQueuingSystem& model,
                                                  const CQueuingSystem* results) {
    std::vector<TheoryComparisonBlock> blocks;
    for (const TheoryStation& s : theory.stations) {
        if (!s.stable) {
            continue;
        }
        TheoryComparisonBlock b;
        // The arrival rate and the load per device, so that the formula's inputs can be checked.
        b.title = s.title + " (" + s.formula + ", λ = " + FormatValue(float(s.arrivalRate)) +
                  ", ρ = " + FormatValue(float(s.offeredLoad)) + ")";
        for (const TheoryRow& row : s.rows) {
            b.rows.push_back(CompareRow(row, model, results));
        }
        blocks.push_back(std::move(b));
    }
    if (!theory.modelRows.empty()) {
        TheoryComparisonBlock b;
        b.title = "СМО";
        for (const TheoryRow& row : theory.modelRows) {
            b.rows.push_back(CompareRow(row, model, results));
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

std::optional<bool> TheoryComparisonRow::TheoryInside() const {
    if (!simulated || !halfWidth) {
        return std::nullopt;
    }
    // The ends of the interval count as inside.
    return std::fabs(*simulated - theory) <= *halfWidth;
}

namespace {

// The rows in the order CompareWithRun lists them.
std::vector<const TheoryRow*> ComparedRows(const TheoryResult& theory) {
    // The pointers lead into `theory`, so the list must not outlive it.
    std::vector<const TheoryRow*> rows;
    for (const TheoryStation& s : theory.stations) {
        if (s.stable) {
            for (const TheoryRow& row : s.rows) {
                rows.push_back(&row);
            }
        }
    }
    for (const TheoryRow& row : theory.modelRows) {
        rows.push_back(&row);
    }
    return rows;
}

} // namespace

// Adds one run to the sums kept per row. Each call needs a theory with the same rows in the same
// order, since the position is all that ties a sum to its row. Nothing is stored of the run
// itself, so `results` may be reused afterwards.
void TheoryReplications::Add(const TheoryResult& theory, const CQueuingSystem& results) {
    const std::vector<const TheoryRow*> rows = ComparedRows(theory);
    sums_.resize(rows.size(), 0.0);
    squares_.resize(rows.size(), 0.0);
    counts_.resize(rows.size(), 0);
    for (size_t k = 0; k < rows.size(); ++k) {
        if (const std::optional<double> v = SimulatedValue(*rows[k], results)) {
            sums_[k] += *v;
            squares_[k] += *v * *v;
            // Counted per row because a value may be missing in some runs; Apply compares this
            // count with the number of runs.
            ++counts_[k];
        }
    }
    ++runs_;
}

// Replaces the single-run values by means over the runs, with t standard errors as the half-width.
// The blocks must list the rows as CompareWithRun does for the theory given to Add. The factor t
// is the caller's and has to suit the number of runs.
void TheoryReplications::Apply(std::vector<TheoryComparisonBlock>& blocks, double t) const {
    size_t k = 0;
    for (TheoryComparisonBlock& b : blocks) {
        for (TheoryComparisonRow& row : b.rows) {
            // A row with a value missing in some run keeps what it had, since a mean over part of
            // the runs could be biased. Two values are the least that give a variance, because of
            // the division by n - 1.
            if (k < counts_.size() && counts_[k] >= 2 && counts_[k] == runs_) {
                const double n = double(counts_[k]);
                const double mean = sums_[k] / n;
                // For the values 1, 2 and 3 the sums are 6 and 14, so the variance is (14 - 3 * 4)
                // / 2 = 1. Rounding can push nearly equal values slightly below 0, which the
                // maximum stops before the square root.
                const double variance = std::max(0.0, (squares_[k] - n * mean * mean) / (n - 1));
                row.simulated = mean;
                row.halfWidth = t * std::sqrt(variance / n);
                row.relative.reset();
                if (std::fabs(row.theory) > 1e-12) {
                    row.relative = (mean - row.theory) / row.theory;
                }
            }
            // Advances for skipped rows too, or all later rows would get the sums of their
            // neighbours.
            ++k;
        }
    }
}

// Decides whether two solutions come from models that theory cannot tell apart. Values are
// compared exactly, which works because equal inputs go through the same arithmetic. Titles and
// notes contain object names, so renaming an object can also count as a change.
bool SameTheory(const TheoryResult& a, const TheoryResult& b) {
    auto sameRows = [](const std::vector<TheoryRow>& x, const std::vector<TheoryRow>& y) {
        if (x.size() != y.size()) {
            return false;
        }
        for (size_t i = 0; i < x.size(); ++i) {
            if (x[i].object != y[i].object || x[i].requestType != y[i].requestType ||
                x[i].caption != y[i].caption || x[i].value != y[i].value) {
                return false;
            }
        }
        return true;
    };
    if (a.stations.size() != b.stations.size() || a.notes != b.notes ||
        !sameRows(a.modelRows, b.modelRows)) {
        return false;
    }
    for (size_t i = 0; i < a.stations.size(); ++i) {
        if (a.stations[i].title != b.stations[i].title ||
            a.stations[i].formula != b.stations[i].formula ||
            !sameRows(a.stations[i].rows, b.stations[i].rows)) {
            return false;
        }
    }
    return true;
}

// Decides whether the last run may stand beside the theory and words the reason for the user. The
// cases go from the most basic obstacle to none, and the first that applies wins; the results are
// handed over in the last one only. They point at the caller's copy, which must live as long as
// the choice is used.
TheoryResultsChoice ChooseTheoryResults(const CQueuingSystem& model, const TheoryResult& theory,
                                        const CQueuingSystem* experimentCopy) {
    const CQueuingSystem* copy = experimentCopy;
    TheoryResultsChoice choice;
    if (!theory.HasValues()) {
        choice.state = "В модели нет частей, которые теория массового обслуживания решает точно.";
    } else if (copy == nullptr || !copy->resultsPresent) {
        // An experiment's levels are runs at other parameter values: none of them is this model.
        choice.state = model.factorRun && model.GetUsedFactor().levels > 0
                           ? "Последние результаты получены в однофакторном эксперименте и с "
                             "теорией не сравниваются: показаны только значения теории."
                           : "Прогона ещё не было: показаны только значения теории.";
    } else if (!SameTheory(theory, SolveTheory(*copy))) {
        // Any edit since the run that theory sees (a law, a device, a link) makes the results
        // another model's.
        choice.state = "Модель изменена после последнего прогона: показаны только значения теории.";
    } else {
        choice.results = copy;
        choice.state = "Результаты последнего прогона рядом со значениями теории.";
        // A run that stopped short of its criterion did not reach the steady state compared.
        const bool criterionReached =
            copy->stopByTime ? copy->now >= copy->timeLimit : copy->entered > copy->arrivalLimit;
        if (!criterionReached) {
            choice.state += "\nПрогон прерван до критерия остановки: отклонения могут быть велики.";
        }
        if (!PrecisionWarning(*copy).empty()) {
            choice.state += "\nК концу прогона шаг модельного времени стал слишком крупным: "
                            "результаты прогона неточны.";
        }
    }
    return choice;
}

// The headings have to match the cells of TheoryRowCells in number and order, and both need the
// same `intervals` flag: 5 columns without it, 7 with it.
std::vector<std::string> TheoryTableHead(bool intervals) {
    std::vector<std::string> head = {"Объект", "Показатель", "Моделирование", "Теория",
                                     "Отклонение"};
    if (intervals) {
        head.push_back("Полуширина");
        head.push_back("Теория в интервале");
    }
    return head;
}

std::vector<std::string> TheoryRowCells(const TheoryComparisonRow& row, bool intervals) {
    const auto number = [](const std::optional<double>& value) {
        return value ? FormatValue(float(*value)) : std::string("—");
    };
    std::string percent = "—";
    if (row.relative) {
        const double p = 100.0 * *row.relative;
        // A plus is put before positive deviations so that the direction shows at a glance: 0.1 is
        // written as a plus, the formatted 10 and a percent sign.
        percent = (p > 0 ? "+" : "") + FormatValue(float(p)) + " %";
    }
    std::vector<std::string> cells = {row.object, row.indicator, number(row.simulated),
                                      FormatValue(float(row.theory)), percent};
    if (intervals) {
        cells.push_back(number(row.halfWidth));
        const std::optional<bool> inside = row.TheoryInside();
        // Three outcomes: inside, outside, or a dash when the row has no simulated value or no
        // interval to judge by.
        cells.push_back(inside ? (*inside ? "да" : "нет") : "—");
    }
    return cells;
}

// One row with a half-width is enough; rows without one then show a dash in the extra columns.
bool HasIntervals(const std::vector<TheoryComparisonBlock>& blocks) {
    for (const TheoryComparisonBlock& b : blocks) {
        for (const TheoryComparisonRow& r : b.rows) {
            if (r.halfWidth) {
                return true;
            }
        }
    }
    return false;
}
