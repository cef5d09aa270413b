// Distribution laws, the program-wide random source and the histograms.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum LawKind : uint8_t {
    lkDeterministic = 0,
    lkUniform = 1,
    lkExponential = 2,
    lkNormal = 3,
};

// A distribution law: a kind and two parameters (see LawKind for their meaning).
struct DLaw {
    uint8_t kind = lkDeterministic;
    float p1 = 1.0f;
    float p2 = 0.0f;
};

// The one random source of the program: a 32-bit linear congruential state that is set once at
// start-up and never reseeded, so repeating the same steps repeats the same results. Each thread
// has its own state, starting where the program starts, so runs in parallel threads do not
// share one sequence; the program itself runs in one thread and keeps one state.
// RandomInt() (0..32767) is defined in line below.
double RandomUniform(); // RandomInt() / 32767.0, both ends reachable
// Puts this thread's source back to its start state and restarts its draw count, and the
// counter-based source below at stream 0 with no draws taken. For tests only: the program never
// calls it.
void ResetRandomSource();

// The state of the source after k draws from state, in O(log k) multiplications.
uint32_t AdvanceRandomState(uint32_t state, uint64_t k);
// The current state of this thread's source.
uint32_t RandomState();
// Draws made from this thread's source since it was put at its start or at a stream start.
uint64_t RandomDrawCount();
// Puts this thread's source at the start of stream s of the given length: the start state
// advanced by s * length draws; the draw count restarts. Stream 0 is the start state itself.
void SetRandomStream(uint64_t s, uint64_t length);

// The state's period is 2^32 draws, but the values are its bits 16-30, which depend only on the
// low 31 bits: the values repeat after 2^31 draws, and stream s + 2^31 / length gives the same
// values as stream s. Streams of one sequence are related besides: streams 2^30 / length apart
// differ only in the top bit of every value, neighbours share the low bits of their values.
constexpr uint64_t kRandomValuePeriod = uint64_t(1) << 31;
// How many streams of the length (a power of two up to kRandomValuePeriod) give distinct values:
// streams 0 .. DistinctRandomStreams(length) - 1.
constexpr uint64_t DistinctRandomStreams(uint64_t length) {
    return kRandomValuePeriod / length;
}

// The source's state lives here so that the run's draws are made in line, without a call.
namespace random_source {
// The state before the first use: seeded with 1, one value drawn and discarded.
constexpr uint32_t kStartState = 22695478u;
constexpr uint32_t kMultiplier = 22695477u;
constexpr uint32_t kIncrement = 1u;
struct Source {
    uint32_t state = kStartState;
    // Set by SetCounterStream: the run's laws and choices draw from the counter-based source.
    bool counterBased = false;
    uint64_t draws = 0;
};
extern constinit thread_local Source current;
// -log of the exponential law's uniform value for each value of the source; null until the
// first exponential draw fills it.
extern constinit std::atomic<const double*> exponentialTable;
const double* FillExponentialTable();
} // namespace random_source

// 0..32767
inline int RandomInt() {
    random_source::Source& source = random_source::current;
    source.state = source.state * random_source::kMultiplier + random_source::kIncrement;
    ++source.draws;
    return static_cast<int>((source.state >> 16) & 0x7FFFu);
}

// The laws other than the constant and the exponential one.
double SampleOtherLaw(const DLaw& law);

inline double SampleExponential(const DLaw& law) {
    // The draw is made even for a law the dialog would reject, so the sequence stays the same.
    const int r = RandomInt();
    if (!(law.p1 > 0.0f))
        return 0.0;
    const double* table = random_source::exponentialTable.load(std::memory_order_acquire);
    if (table == nullptr)
        table = random_source::FillExponentialTable();
    // The table is larger than the nearest cache, so the entry of the source's next value is
    // fetched ahead while the run does the rest of its event.
    const uint32_t next =
        random_source::current.state * random_source::kMultiplier + random_source::kIncrement;
    __builtin_prefetch(&table[(next >> 16) & 0x7FFFu]);
    return table[size_t(r)] / double(law.p1);
}

// One value of the law, as a double; callers round it where they store it.
inline double SampleLaw(const DLaw& law) {
    if (law.kind == lkDeterministic)
        return law.p1;
    if (law.kind == lkExponential)
        return SampleExponential(law);
    return SampleOtherLaw(law);
}

// The source a run draws from: the 32-bit one (the default, which every stored result was made
// with) or the counter-based one below.
enum class RandomGenerator : uint8_t { Lcg, Philox };
// Puts this thread's source at stream s: of the given length for the 32-bit source, of no length
// for the counter-based one.
void SetRunStream(RandomGenerator generator, uint64_t s, uint64_t length);

// The counter-based source a run may draw from instead: Philox4x32-10 keyed by the stream
// number, so that 2^64 streams are independent and need no length. Each object of a model draws
// from a substream of its own, the counter being the object's index and its own count of blocks:
// two variants of a model on one stream share the draws of the objects they have in common
// (common random numbers), and a draw never depends on what other objects drew before it.
// Puts this thread's runs on stream s of that source; the draw counts restart. The 32-bit
// source goes back to its start state, for the draws outside a run (placing objects).
void SetCounterStream(uint64_t s);
inline bool CounterStreamOn() {
    return random_source::current.counterBased;
}
// Turns this thread's counter-based source on or off for the draws to come, leaving both sources
// where they stand: the experiment window's runs go on with the sequence of the one chosen, as
// runs in a row do (the counter-based one from stream 0 at the program's start).
void UseCounterSource(bool on);
// The next uniform value of the object's substream: 53-bit fixed point, never 0 nor 1.
double CounterUniform(uint8_t object);
// One value of the law from the object's substream, by the inversion SampleLaw uses, from
// uniforms of 53 bits (the exponential law is -ln(u) / λ, with no cap at 10.4 means).
double SampleCounterLaw(const DLaw& law, uint8_t object);

// The draws of a run's objects, from the source the run was put on. The branch goes the same
// way for the whole of a run, so the 32-bit source's draws cost what they did.
inline double SampleLaw(const DLaw& law, uint8_t object) {
    if (law.kind == lkDeterministic)
        return law.p1;
    if (CounterStreamOn()) [[unlikely]]
        return SampleCounterLaw(law, object);
    if (law.kind == lkExponential)
        return SampleExponential(law);
    return SampleOtherLaw(law);
}
// A threshold from 0 to total for choosing by probabilities: RandomInt() * total / 32767, or
// u * total from the object's substream.
inline double RandomShare(double total, uint8_t object) {
    if (CounterStreamOn()) [[unlikely]]
        return CounterUniform(object) * total;
    return double(RandomInt()) * total * (1.0 / 32767.0);
}
// A position from 0 to count - 1 (count > 0): RandomInt() % count, or floor(u * count) from the
// object's substream.
uint32_t CounterBelow(uint32_t count, uint8_t object);
inline uint32_t RandomBelow(uint32_t count, uint8_t object) {
    if (CounterStreamOn()) [[unlikely]]
        return CounterBelow(count, object);
    return uint32_t(RandomInt()) % count;
}

// Probability that a value of the law lies in [x1, x2].
double LawIntervalProbability(const DLaw& law, float x1, float x2);
// Integral of the normal density over [x1, x2] by the 7-point Gauss-Legendre rule.
double NormalIntervalProbability(float x1, float x2, float mean, float sd);
// x + 0.5 truncated toward zero.
int32_t RoundToInt(float x);

// The program-wide decimal separator used by every number text (the value formatter sets it).
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// General number text with P significant digits (P clamped to 2..18).
std::string FormatGeneral(double value, int P);
// Short text of a law, e.g. "Норм. a=1.5 s=0.25".
std::string LawCaption(const DLaw& law);

// Histogram with equal-width intervals between lower and upper bounds.
class CDistribution {
public:
    uint8_t intervals = 8;
    uint32_t valueCount = 0;

    virtual ~CDistribution() = default;

    // Outputs stay unchanged for i >= intervals.
    virtual void GetInterval(int i, float& frequency, float& center) const = 0;
    virtual void GetIntervalBounds(int i, float& frequency, float& left, float& right) const = 0;
    virtual float GetTotal() const = 0;
    virtual float GetMean() const = 0;
    virtual float GetVariance() const = 0;
    // Chi-square statistic against the law; expected (intervals floats) may be null.
    virtual float ChiSquare(const DLaw& law, float* expected) const = 0;
    virtual float GetLower() const = 0;
    virtual float GetUpper() const = 0;

protected:
    CDistribution() = default;
    CDistribution(const CDistribution&) = default;
    CDistribution& operator=(const CDistribution&) = default;
};

// Counts of real values (waiting times, lifetimes, service and idle times).
class CFDistribution final : public CDistribution {
public:
    float lower = 0.0f;
    float upper = 8.0f;
    std::vector<uint32_t> counts; // empty: no array
    float width = 0.0f;

    CFDistribution() = default;
    CFDistribution(const CFDistribution&) = default;
    CFDistribution& operator=(const CFDistribution&) = default;

    void Prepare();
    int32_t AddValue(float x);
    void CopyFrom(const CFDistribution& other);

    void GetInterval(int i, float& frequency, float& center) const override;
    void GetIntervalBounds(int i, float& frequency, float& left, float& right) const override;
    float GetTotal() const override;
    float GetMean() const override;
    float GetVariance() const override;
    float ChiSquare(const DLaw& law, float* expected) const override;
    float GetLower() const override;
    float GetUpper() const override;
};

// Time-weighted integer values (queue lengths, requests in the system).
class CIDistribution final : public CDistribution {
public:
    int32_t lower = 0;
    int32_t upper = 7;
    std::vector<float> weights; // empty: no array
    int32_t width = 0;

    CIDistribution() = default;
    CIDistribution(const CIDistribution&) = default;
    CIDistribution& operator=(const CIDistribution&) = default;

    void Prepare();
    int32_t AddWeighted(int32_t v, float w);
    void CopyFrom(const CIDistribution& other);

    void GetInterval(int i, float& frequency, float& center) const override;
    void GetIntervalBounds(int i, float& frequency, float& left, float& right) const override;
    float GetTotal() const override;
    float GetMean() const override;
    float GetVariance() const override;
    float ChiSquare(const DLaw& law, float* expected) const override;
    float GetLower() const override;
    float GetUpper() const override;
};

// A law of the given kind fitted to the histogram.
DLaw LawFromHistogram(uint8_t kind, const CDistribution& histogram);
