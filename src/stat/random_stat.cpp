#include "stat/random_stat.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

#include <Random123/philox.h>
#include <Random123/uniform.hpp>

namespace {

using random_source::kIncrement;
using random_source::kMultiplier;
using random_source::kStartState;

char decimalSeparator = '.';

// 1/sqrt(2*pi) as a 32-bit float, computed once when the program starts.
const float kInvSqrt2Pi = static_cast<float>(1.0 / std::sqrt(2.0 * std::numbers::pi));

// 7-point Gauss-Legendre rule on [-1, 1].
constexpr double kGaussNodes[7] = {-0.949107912, -0.741531186, -0.405845151, 0.0,
                                   0.405845151,  0.741531186,  0.949107912};
constexpr double kGaussWeights[7] = {0.129484966, 0.279705391, 0.381830051, 0.417959184,
                                     0.381830051, 0.279705391, 0.129484966};

// Below this, a total or an expected count is treated as this small positive number.
constexpr double kTiny = 0.00001;

// Truncation toward zero that stays defined for values outside int32 and for NaN.
int32_t TruncateToInt(double q) {
    if (std::isnan(q))
        return -1;
    if (q >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (q <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}

int32_t ClampToInt(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

float AddToSum(float sum, double term) {
    return static_cast<float>(double(sum) + term);
}

// The first count (at most 19) significant decimal digits of a > 0, truncated, and the decimal
// exponent X of a = d.ddd * 10^X.
int LeadingDigits(double a, int count, std::string& digits) {
    // printf rounds correctly at its last digit. If a digit after the wanted ones is not 0, no
    // carry of that rounding reached them; otherwise print the whole exact expansion (a double
    // has at most 767 significant digits), where printf does not round at all.
    constexpr int kShortDigits = 40;
    constexpr int kExactDigits = 780;
    char buffer[kExactDigits + 16];
    int precision = kShortDigits;
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, a);
    bool carryFree = false;
    for (int i = count; i <= kShortDigits && !carryFree; ++i)
        carryFree = buffer[i + 1] != '0'; // digit i sits at buffer[i + 1], after the point
    if (!carryFree) {
        precision = kExactDigits;
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, a);
    }
    digits.assign(1, buffer[0]);
    digits.append(buffer + 2, count - 1);
    return std::atoi(buffer + precision + 3);
}

// -log of the exponential law's uniform value for each value r of the random source.
double ExponentialUnitOf(int r) {
    const float v = static_cast<float>(1.0 - r / 32767.0);
    if (v > 0.0f)
        return -std::log(double(v));
    return -std::log(1.0 / 32767.0);
}

} // namespace

namespace random_source {

constinit thread_local Source current;
constinit std::atomic<const double*> exponentialTable{nullptr};

// The source has only 32768 values, so the logarithms are tabled once, by the same expression.
const double* FillExponentialTable() {
    static const std::array<double, 32768> table = [] {
        std::array<double, 32768> values{};
        for (int i = 0; i < 32768; ++i)
            values[size_t(i)] = ExponentialUnitOf(i);
        return values;
    }();
    exponentialTable.store(table.data(), std::memory_order_release);
    return table.data();
}

} // namespace random_source

using random_source::current;

namespace {

// The counter-based source of this thread: the stream as the key, each object's count of
// draws, and the second uniform of the object's last block (a block of Philox gives two). Object
// indices are 8-bit, so every index has its count.
struct CounterSource {
    r123::Philox4x32::key_type key{};
    std::array<uint64_t, 256> counts{};
    std::array<uint64_t, 256> spare{};
    // The exponential law's -ln(u) of the object's next draw, made ahead at its last exponential
    // draw so that the logarithm is not waited on when the draw comes; valid while aheadAt is
    // the object's count plus one.
    std::array<double, 256> aheadLog{};
    std::array<uint64_t, 256> aheadAt{};
};

// The counts live apart from the thread's 32-bit source, whose few bytes a run reads at every
// draw: with them beside it, its place in memory made the default runs slower in some processes.
constinit thread_local CounterSource* counterSource = nullptr;

CounterSource& Counters() {
    if (counterSource == nullptr) [[unlikely]] {
        thread_local const std::unique_ptr<CounterSource> owned = std::make_unique<CounterSource>();
        counterSource = owned.get();
    }
    return *counterSource;
}

void ResetCounterSource() {
    Counters() = CounterSource{};
}

} // namespace

double RandomUniform() {
    return RandomInt() / 32767.0;
}

void ResetRandomSource() {
    current = random_source::Source{};
    ResetCounterSource();
}

uint32_t AdvanceRandomState(uint32_t state, uint64_t k) {
    // One step is x -> a x + c; composing the steps of the set bits of k, each the square of the
    // one before, gives x -> A x + C for k steps.
    uint32_t a = kMultiplier;
    uint32_t c = kIncrement;
    uint32_t totalA = 1u;
    uint32_t totalC = 0u;
    for (; k != 0; k >>= 1) {
        if (k & 1u) {
            totalA *= a;
            totalC = totalC * a + c;
        }
        c = c * (a + 1u);
        a *= a;
    }
    return state * totalA + totalC;
}

uint32_t RandomState() {
    return current.state;
}

uint64_t RandomDrawCount() {
    return current.draws;
}

void SetRandomStream(uint64_t s, uint64_t length) {
    // Only s * length modulo the period 2^32 matters; the product is taken in that ring.
    current.state = AdvanceRandomState(kStartState, s * length);
    current.counterBased = false;
    current.draws = 0;
}

void SetCounterStream(uint64_t s) {
    CounterSource& counters = Counters();
    counters.key = {{uint32_t(s), uint32_t(s >> 32)}};
    counters.counts.fill(0);
    counters.aheadAt.fill(0);
    current = random_source::Source{};
    current.counterBased = true;
}

void UseCounterSource(bool on) {
    // The counts are made here, not at a run's first draw.
    Counters();
    current.counterBased = on;
}

void SetRunStream(RandomGenerator generator, uint64_t s, uint64_t length) {
    if (generator == RandomGenerator::Philox)
        SetCounterStream(s);
    else
        SetRandomStream(s, length);
}

namespace {

// The word of the object's draw n: a new block for an even n, the block's other two words for an
// odd one (whose block was made at draw n - 1).
uint64_t CounterWord(CounterSource& counters, uint8_t object, uint64_t n) {
    // Counter: the object's block number in the low words, the object's index above them.
    if ((n & 1u) != 0)
        return counters.spare[object];
    const uint64_t b = n >> 1;
    const r123::Philox4x32::ctr_type counter = {{uint32_t(b), uint32_t(b >> 32), object, 0u}};
    const r123::Philox4x32::ctr_type block = r123::Philox4x32()(counter, counters.key);
    counters.spare[object] = uint64_t(block[2]) << 32 | block[3];
    return uint64_t(block[0]) << 32 | block[1];
}

// -ln(u) of the object's next draw, taken; the one after it is made ahead.
double CounterNegativeLog(uint8_t object) {
    CounterSource& counters = Counters();
    const uint64_t n = counters.counts[object];
    const double negativeLog =
        counters.aheadAt[object] == n + 1
            ? counters.aheadLog[object]
            : -std::log(r123::u01fixedpt<double>(CounterWord(counters, object, n)));
    counters.counts[object] = n + 1;
    ++current.draws;
    counters.aheadLog[object] =
        -std::log(r123::u01fixedpt<double>(CounterWord(counters, object, n + 1)));
    counters.aheadAt[object] = n + 2;
    return negativeLog;
}

} // namespace

double CounterUniform(uint8_t object) {
    CounterSource& counters = Counters();
    const uint64_t n = counters.counts[object]++;
    ++current.draws;
    return r123::u01fixedpt<double>(CounterWord(counters, object, n));
}

uint32_t CounterBelow(uint32_t count, uint8_t object) {
    // u * count may round up to count itself when u is within an ulp of 1.
    const double k = std::floor(CounterUniform(object) * double(count));
    return std::min(uint32_t(k), count - 1);
}

double SampleCounterLaw(const DLaw& law, uint8_t object) {
    switch (law.kind) {
    case lkDeterministic:
        return law.p1;
    case lkUniform: {
        const double u = CounterUniform(object);
        return double(law.p1) + u * (double(law.p2) - double(law.p1));
    }
    case lkExponential: {
        // Drawn even for a law the dialog would reject, as by the 32-bit source.
        const double negativeLog = CounterNegativeLog(object);
        if (!(law.p1 > 0.0f))
            return 0.0;
        return negativeLog / double(law.p1);
    }
    case lkNormal: {
        float sum = 0.0f;
        for (int i = 0; i < 12; ++i)
            sum = AddToSum(sum, CounterUniform(object));
        const float x = static_cast<float>((double(sum) - 6.0) * double(law.p2) + double(law.p1));
        return x >= 0.0f ? x : 0.0;
    }
    default:
        return 0.0;
    }
}

double SampleOtherLaw(const DLaw& law) {
    switch (law.kind) {
    case lkDeterministic:
        return law.p1;
    case lkUniform: {
        const double u = RandomUniform();
        return double(law.p1) + u * (double(law.p2) - double(law.p1));
    }
    case lkExponential:
        return SampleExponential(law);
    case lkNormal: {
        float sum = 0.0f;
        for (int i = 0; i < 12; ++i)
            sum = AddToSum(sum, RandomUniform());
        const float x = static_cast<float>((double(sum) - 6.0) * double(law.p2) + double(law.p1));
        return x >= 0.0f ? x : 0.0;
    }
    default:
        return 0.0;
    }
}

double LawIntervalProbability(const DLaw& law, float x1, float x2) {
    switch (law.kind) {
    case lkDeterministic:
        return (x1 <= law.p1 && law.p1 < x2) ? 1.0 : 0.0;
    case lkUniform: {
        const double a = law.p1;
        const double b = law.p2;
        if (b == a) // a degenerate uniform law is the constant a
            return (x1 <= law.p1 && law.p1 < x2) ? 1.0 : 0.0;
        const float length = static_cast<float>((b - a) - std::max(0.0, double(x1) - a) -
                                                std::max(0.0, b - double(x2)));
        if (length < 0.0f)
            return 0.0;
        return double(length) / (b - a);
    }
    case lkExponential: {
        const double lambda = law.p1;
        if (!(lambda > 0.0))
            return 0.0;
        return std::exp(-lambda * double(x1)) - std::exp(-lambda * double(x2));
    }
    case lkNormal:
        return NormalIntervalProbability(x1, x2, law.p1, law.p2);
    default:
        return 0.0;
    }
}

double NormalIntervalProbability(float x1, float x2, float mean, float sd) {
    // Sampling uses only |sd|, and a zero deviation (a fitted histogram with all values in one
    // interval) is the constant mean: both would otherwise give negative or NaN probabilities.
    const double s = std::fabs(double(sd));
    if (s == 0.0)
        return (x1 <= mean && mean < x2) ? 1.0 : 0.0;
    const double mid = (double(x1) + double(x2)) * 0.5;
    const double half = (double(x2) - double(x1)) * 0.5;
    double sum = 0.0;
    for (int i = 0; i < 7; ++i) {
        const double t = half * kGaussNodes[i] + mid;
        const double z = (t - double(mean)) / s;
        sum += kGaussWeights[i] * std::exp(-z * z * 0.5);
    }
    return half * sum * double(kInvSqrt2Pi) / s;
}

int32_t RoundToInt(float x) {
    const double r = double(x) + 0.5;
    return std::isnan(r) ? 0 : TruncateToInt(r);
}

char DecimalSeparator() {
    return decimalSeparator;
}

void SetDecimalSeparator(char separator) {
    decimalSeparator = separator;
}

std::string FormatGeneral(double value, int P) {
    P = std::clamp(P, 2, 18);
    if (value == 0.0)
        return "0";
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    std::string digits;
    int exponent = LeadingDigits(std::fabs(value), P + 1, digits) + 1; // |v| = 0.d1d2... * 10^E

    // The digits are truncated, not rounded, so 5 or more after the P-th means at least a half,
    // which goes away from zero.
    const bool roundUp = digits[P] >= '5';
    digits.resize(P);
    if (roundUp) {
        int i = P - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int k = int(digits.size());

    std::string text;
    if (value < 0)
        text.push_back('-');
    if (exponent > P || exponent < -3) {
        text.push_back(digits[0]);
        if (k > 1) {
            text.push_back(decimalSeparator);
            text.append(digits, 1, std::string::npos);
        }
        text.push_back('E');
        text.append(std::to_string(exponent - 1));
    } else if (exponent <= 0) {
        text.push_back('0');
        text.push_back(decimalSeparator);
        text.append(-exponent, '0');
        text.append(digits);
    } else if (k <= exponent) {
        text.append(digits);
        text.append(exponent - k, '0');
    } else {
        text.append(digits, 0, exponent);
        text.push_back(decimalSeparator);
        text.append(digits, exponent, std::string::npos);
    }
    return text;
}

std::string LawCaption(const DLaw& law) {
    // "Pавн." begins with the Latin P and "K c=0" is Latin too, as the program has always shown.
    switch (law.kind) {
    case lkDeterministic:
        return "Детерм. c=" + FormatGeneral(law.p1, 4);
    case lkUniform:
        return "Pавн. a=" + FormatGeneral(law.p1, 4) + " b=" + FormatGeneral(law.p2, 4);
    case lkExponential:
        return "Показ. ly=" + FormatGeneral(law.p1, 4);
    case lkNormal:
        return "Норм. a=" + FormatGeneral(law.p1, 4) + " s=" + FormatGeneral(law.p2, 4);
    default:
        return "K c=0";
    }
}

// ---- CFDistribution ----

void CFDistribution::Prepare() {
    valueCount = 0;
    counts.clear();
    width = 0.0f;
    if (intervals == 0 || !(lower < upper))
        return; // left without intervals: nothing is counted
    const float w = static_cast<float>((double(upper) - double(lower)) / intervals);
    if (!(w > 0.0f) || std::isinf(w))
        return;
    width = w;
    counts.assign(intervals, 0u);
}

int32_t CFDistribution::AddValue(float x) {
    const int32_t k = TruncateToInt((double(x) - double(lower)) / double(width));
    // counts.size() equals intervals after Prepare; checking both keeps a histogram whose
    // settings changed since then from writing out of range.
    if (k >= 0 && k < intervals && static_cast<size_t>(k) < counts.size()) {
        ++counts[k];
        ++valueCount;
    }
    return k;
}

void CFDistribution::CopyFrom(const CFDistribution& other) {
    if (this != &other)
        *this = other;
}

void CFDistribution::GetInterval(int i, float& frequency, float& center) const {
    i &= 0xFF;
    if (i >= intervals)
        return;
    frequency = static_cast<size_t>(i) < counts.size() ? static_cast<float>(counts[i]) : 0.0f;
    center = static_cast<float>(double(lower) + (i + 0.5) * double(width));
}

void CFDistribution::GetIntervalBounds(int i, float& frequency, float& left, float& right) const {
    i &= 0xFF;
    if (i >= intervals)
        return;
    frequency = static_cast<size_t>(i) < counts.size() ? static_cast<float>(counts[i]) : 0.0f;
    left = static_cast<float>(double(lower) + i * double(width));
    right = static_cast<float>(double(lower) + (i + 1) * double(width));
}

float CFDistribution::GetTotal() const {
    return static_cast<float>(valueCount);
}

float CFDistribution::GetMean() const {
    if (valueCount == 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < intervals; ++i) {
        float f = 0.0f, c = 0.0f;
        GetInterval(i, f, c);
        sum = AddToSum(sum, double(c) * double(f));
    }
    return static_cast<float>(double(sum) / valueCount);
}

float CFDistribution::GetVariance() const {
    if (valueCount == 0)
        return 0.0f;
    const float m = GetMean();
    float sum = 0.0f;
    for (int i = 0; i < intervals; ++i) {
        float f = 0.0f, c = 0.0f;
        GetInterval(i, f, c);
        const double d = double(m) - double(c);
        sum = AddToSum(sum, double(f) * d * d);
    }
    return static_cast<float>(double(sum) / valueCount);
}

float CFDistribution::ChiSquare(const DLaw& law, float* expected) const {
    if (counts.empty() || valueCount == 0 || intervals == 0)
        return 0.0f;
    const int n = std::min<int>(intervals, int(counts.size()));
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float x1 = static_cast<float>(double(lower) + i * double(width));
        const float x2 = static_cast<float>(double(lower) + (i + 1) * double(width));
        const float e = static_cast<float>(LawIntervalProbability(law, x1, x2) * valueCount);
        if (expected)
            expected[i] = e;
        const double d = double(counts[i]) - double(e);
        sum = AddToSum(sum, d * d / std::max(double(e), kTiny));
    }
    return sum;
}

float CFDistribution::GetLower() const {
    return lower;
}

float CFDistribution::GetUpper() const {
    return upper;
}

// ---- CIDistribution ----

void CIDistribution::Prepare() {
    valueCount = 0;
    weights.clear();
    width = 0;
    const int64_t r = int64_t(upper) - int64_t(lower) + 1;
    if (intervals == 0 || r < 1)
        return; // left without intervals: nothing is counted
    if (r < intervals)
        intervals = static_cast<uint8_t>(r);
    width = ClampToInt(r / intervals);
    weights.assign(intervals, 0.0f);
}

int32_t CIDistribution::AddWeighted(int32_t v, float w) {
    if (width <= 0)
        return -1; // not prepared: no interval
    const int32_t k = ClampToInt((int64_t(v) - int64_t(lower)) / width);
    if (k >= 0 && k < intervals && static_cast<size_t>(k) < weights.size()) {
        weights[k] = weights[k] + w;
        ++valueCount;
    }
    return k;
}

void CIDistribution::CopyFrom(const CIDistribution& other) {
    if (this != &other)
        *this = other;
}

void CIDistribution::GetInterval(int i, float& frequency, float& center) const {
    i &= 0xFF;
    if (i >= intervals)
        return;
    frequency = static_cast<size_t>(i) < weights.size() ? weights[i] : 0.0f;
    center = static_cast<float>(double(lower) + (i + 0.5) * double(width) - 0.5);
}

void CIDistribution::GetIntervalBounds(int i, float& frequency, float& left, float& right) const {
    i &= 0xFF;
    if (i >= intervals)
        return;
    frequency = static_cast<size_t>(i) < weights.size() ? weights[i] : 0.0f;
    left = static_cast<float>(int64_t(lower) + int64_t(i) * width);
    right = static_cast<float>(int64_t(lower) + int64_t(i + 1) * width - 1);
}

float CIDistribution::GetTotal() const {
    float sum = 0.0f;
    for (float w : weights)
        sum = sum + w;
    return sum;
}

float CIDistribution::GetMean() const {
    const double total = GetTotal();
    const double divisor = total >= kTiny ? total : kTiny;
    float sum = 0.0f;
    for (int i = 0; i < intervals; ++i) {
        float f = 0.0f, c = 0.0f;
        GetInterval(i, f, c);
        sum = AddToSum(sum, double(f) * double(c));
    }
    return static_cast<float>(double(sum) / divisor);
}

float CIDistribution::GetVariance() const {
    const double total = GetTotal();
    const double divisor = total >= kTiny ? total : kTiny;
    const float m = GetMean();
    float sum = 0.0f;
    for (int i = 0; i < intervals; ++i) {
        float f = 0.0f, c = 0.0f;
        GetInterval(i, f, c);
        const double d = double(m) - double(c);
        sum = AddToSum(sum, double(f) * d * d);
    }
    return static_cast<float>(double(sum) / divisor);
}

float CIDistribution::ChiSquare(const DLaw& law, float* expected) const {
    if (weights.empty() || valueCount == 0 || intervals == 0)
        return 0.0f;
    const double total = GetTotal();
    // Each interval's weight becomes its share of the N additions.
    const double scale = double(valueCount) / (total >= kTiny ? total : kTiny);
    const double range = double(int64_t(upper) - int64_t(lower) + 1);
    const int n = std::min<int>(intervals, int(weights.size()));
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        float f = 0.0f, left = 0.0f, right = 0.0f;
        GetIntervalBounds(i, f, left, right);
        double e0;
        switch (law.kind) {
        case lkExponential:
            e0 = LawIntervalProbability(law, left, static_cast<float>(double(right) + 1.0)) *
                 valueCount;
            break;
        case lkUniform:
            // Always the uniform spread over the histogram's own range.
            e0 = double(valueCount) * (double(right) - double(left) + 1.0) / range;
            break;
        default:
            e0 = LawIntervalProbability(law, static_cast<float>(double(left) - 0.5),
                                        static_cast<float>(double(right) + 0.5)) *
                 valueCount;
            break;
        }
        const float e = static_cast<float>(e0);
        if (expected)
            expected[i] = static_cast<float>(double(e) / scale);
        const double d = scale * double(weights[i]) - double(e);
        sum = AddToSum(sum, d * d / std::max(double(e), kTiny));
    }
    return sum;
}

float CIDistribution::GetLower() const {
    return static_cast<float>(lower);
}

float CIDistribution::GetUpper() const {
    return static_cast<float>(upper);
}

// ---- fitting ----

DLaw LawFromHistogram(uint8_t kind, const CDistribution& histogram) {
    DLaw law;
    law.kind = kind;
    switch (kind) {
    case lkDeterministic:
        law.p1 = histogram.GetMean();
        break;
    case lkUniform:
        law.p1 = histogram.GetLower();
        law.p2 = histogram.GetUpper();
        break;
    case lkExponential: {
        const float m = histogram.GetMean();
        law.p1 = m >= kTiny ? static_cast<float>(1.0 / double(m)) : 0.0f;
        break;
    }
    default:
        law.p1 = histogram.GetMean();
        law.p2 = static_cast<float>(std::sqrt(double(histogram.GetVariance())));
        break;
    }
    return law;
}
