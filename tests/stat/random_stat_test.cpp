#include "stat/random_stat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Leaves the source so that the next RandomInt() returns value.
void PositionBefore(int value) {
    ResetRandomSource();
    long draws = 0;
    while (RandomInt() != value)
        ++draws;
    ResetRandomSource();
    for (long i = 0; i < draws; ++i)
        RandomInt();
}

// The value RandomInt() gives as the (n+1)-th draw after a reset.
int DrawAfterReset(int n) {
    ResetRandomSource();
    for (int i = 0; i < n; ++i)
        RandomInt();
    const int v = RandomInt();
    ResetRandomSource();
    return v;
}

// Reference value from the error function; s must be positive, so callers pass the magnitude of
// the deviation.
double NormalExact(double x1, double x2, double m, double s) {
    return 0.5 *
           (std::erf((x2 - m) / (s * std::sqrt(2.0))) - std::erf((x1 - m) / (s * std::sqrt(2.0))));
}

} // namespace

TEST(RandomSource, FirstValuesAfterStart) {
    ResetRandomSource();
    const int expected[] = {130, 10982, 1090, 11656, 7117};
    for (int v : expected)
        EXPECT_EQ(RandomInt(), v);
    ResetRandomSource();
    // The divisor is 32767, the largest draw, and not 32768, so a uniform number can be exactly 1.
    // The end cases of the laws below depend on that.
    EXPECT_DOUBLE_EQ(RandomUniform(), 130 / 32767.0);
}

// The state after k plain steps of the generator from the start state.
uint32_t StateAfterSteps(uint64_t k) {
    ResetRandomSource();
    uint32_t state = RandomState();
    for (uint64_t i = 0; i < k; ++i)
        state = state * 22695477u + 1u;
    return state;
}

TEST(RandomSource, JumpAheadEqualsStepping) {
    // The counts mix single bits, runs of ones and values above 2^26. The last one makes the
    // reference loop take about 201 million steps, so larger counts would slow the test
    // noticeably.
    const uint64_t counts[] = {
        0, 1, 2, 3, 5, 8, 255, 1000, 65537, uint64_t(1) << 26, (uint64_t(3) << 26) + 12345};
    ResetRandomSource();
    const uint32_t start = RandomState();
    for (const uint64_t k : counts)
        EXPECT_EQ(AdvanceRandomState(start, k), StateAfterSteps(k)) << "k = " << k;
}

TEST(RandomSource, JumpsComposeAndTheFullPeriodReturns) {
    ResetRandomSource();
    const uint32_t start = RandomState();
    // The second and last rows add up to 2^32 and so lead back to the start. In the fourth, 2^40
    // is a multiple of the period, so the pair amounts to 77 steps.
    const struct {
        uint64_t first;
        uint64_t second;
    } rows[] = {{1, 1},
                {uint64_t(1) << 31, uint64_t(1) << 31},
                {123456789, 987654321},
                {uint64_t(1) << 40, 77},
                {(uint64_t(1) << 32) - 1, 1}};
    for (const auto& row : rows) {
        EXPECT_EQ(AdvanceRandomState(AdvanceRandomState(start, row.first), row.second),
                  AdvanceRandomState(start, row.first + row.second))
            << row.first << " + " << row.second;
    }
    // The generator has the full period 2^32: every state comes back after it, none before.
    for (const uint32_t state : {start, 0u, 1u, 0xFFFFFFFFu})
        EXPECT_EQ(AdvanceRandomState(state, uint64_t(1) << 32), state);
    // One jump is enough to exclude a shorter period: the period must divide 2^32, and each
    // smaller divisor also divides 2^31, so a shorter one would bring the start state back here.
    EXPECT_NE(AdvanceRandomState(start, uint64_t(1) << 31), start);
}

// Stream n starts at draw n * length, so stream 3 begins after 3 * 4096 = 12288 draws. Streams do
// not overlap as long as each takes at most length draws.
TEST(RandomSource, StreamStartsWhereItsDrawsWouldLead) {
    const uint64_t length = 1 << 12;
    ResetRandomSource();
    for (uint64_t i = 0; i < 3 * length; ++i)
        RandomInt();
    EXPECT_EQ(RandomDrawCount(), 3 * length);
    const int after = RandomInt();
    const uint32_t state = RandomState();

    SetRandomStream(3, length);
    // Choosing a stream sets the draw count to 0, although the state is thousands of steps from
    // the start. The count tells how much of the stream has been used.
    EXPECT_EQ(RandomDrawCount(), 0u);
    EXPECT_EQ(RandomInt(), after);
    EXPECT_EQ(RandomState(), state);
    EXPECT_EQ(RandomDrawCount(), 1u);

    SetRandomStream(0, length);
    EXPECT_EQ(RandomInt(), 130); // stream 0 is the start of the program
}

// The values are bits 16-30 of the state, so they repeat after 2^31 draws, half the state's
// period: stream DistinctRandomStreams(L) gives the values of stream 0 and each stream below it
// others.
TEST(RandomSource, DistinctStreamsAreTheValuesPeriodOverTheLength) {
    const auto valuesOf = [](uint64_t stream, uint64_t length) {
        SetRandomStream(stream, length);
        std::vector<int> values;
        for (int i = 0; i < 64; ++i)
            values.push_back(RandomInt());
        return values;
    };
    const struct {
        uint64_t length;
        uint64_t distinct;
    } rows[] = {
        {1, uint64_t(1) << 31},    {uint64_t(1) << 12, uint64_t(1) << 19},
        {uint64_t(1) << 19, 4096}, {uint64_t(1) << 25, 64},
        {uint64_t(1) << 26, 32},   {uint64_t(1) << 30, 2},
        {uint64_t(1) << 31, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        EXPECT_EQ(DistinctRandomStreams(row.length), row.distinct);
        const std::vector<int> zero = valuesOf(0, row.length);
        EXPECT_EQ(valuesOf(row.distinct, row.length), zero);
        EXPECT_EQ(valuesOf(row.distinct + 1, row.length), valuesOf(1, row.length));
        if (row.distinct > 1) {
            EXPECT_NE(valuesOf(row.distinct - 1, row.length), zero);
            // Half-way the streams are related: the top bit of every value is flipped.
            std::vector<int> flipped = valuesOf(row.distinct / 2, row.length);
            for (int& value : flipped)
                value ^= 0x4000;
            EXPECT_EQ(flipped, zero);
        }
    }
    ResetRandomSource();
}

// The state belongs to the thread: a new thread begins with the start values whatever the main
// thread has drawn. Two threads that choose no stream of their own therefore draw the same
// numbers.
TEST(RandomSource, EachThreadStartsAtTheProgramStart) {
    ResetRandomSource();
    for (int i = 0; i < 10; ++i)
        RandomInt();
    const uint32_t mainState = RandomState();
    std::vector<int> drawn;
    std::thread worker([&drawn] {
        for (int i = 0; i < 3; ++i)
            drawn.push_back(RandomInt());
    });
    // The join also makes the worker's writes to drawn visible here, so the vector needs no lock.
    worker.join();
    EXPECT_EQ(drawn, (std::vector<int>{130, 10982, 1090}));
    EXPECT_EQ(RandomState(), mainState); // the thread's draws left this one alone
    ResetRandomSource();
}

TEST(SampleLaw, EndsOfTheRandomRange) {
    // Draw 0 gives u = 0 and draw 32767 gives u = 1, so both ends of a uniform law can occur. For
    // the exponential law u = 1 would need the logarithm of 0; 1/32767 is used instead, which
    // makes ln(32767) / 2, about 5.2, the largest value for intensity 2. An intensity of 0 or
    // below gives 0.
    struct Row {
        DLaw law;
        int drawn;
        double expected;
    } rows[] = {
        {{lkUniform, 1.5f, 4.25f}, 0, 1.5},
        {{lkUniform, 1.5f, 4.25f}, 32767, 4.25},
        {{lkUniform, 3.0f, 3.0f}, 32767, 3.0},
        {{lkExponential, 2.0f, 0.0f}, 32767, std::log(32767.0) / 2.0},
        {{lkExponential, 2.0f, 0.0f}, 0, 0.0},
        {{lkExponential, 0.0f, 0.0f}, 32767, 0.0},
        {{lkExponential, -1.0f, 0.0f}, 100, 0.0},
    };
    for (const Row& row : rows) {
        PositionBefore(row.drawn);
        const double v = SampleLaw(row.law);
        EXPECT_EQ(v, row.expected) << int(row.law.kind) << " drawn " << row.drawn;
        // The value must also survive narrowing to a float unchanged from the expected one.
        EXPECT_EQ(float(v), float(row.expected));
    }
}

TEST(SampleLaw, MiddleDrawsKeepTheirFloatRoundings) {
    // Exponential, λ = 2 at draw 1000: 1 - u is rounded to a float before the logarithm.
    PositionBefore(1000);
    const double rounded = -std::log(double(float(1.0 - 1000.0 / 32767.0))) / 2.0;
    EXPECT_NE(rounded, -std::log(1.0 - 1000.0 / 32767.0) / 2.0); // the row can tell them apart
    EXPECT_EQ(SampleLaw(DLaw{lkExponential, 2.0f, 0.0f}), rounded);

    // N(5, 0.3) from the 34th draw on: twelve uniforms summed with a float rounding after every
    // addition, then the value rounded to a float. These draws tell the rounded sum from a sum in
    // double and from a sum of uniforms rounded to floats.
    const auto skip = [] {
        ResetRandomSource();
        for (int i = 0; i < 33; ++i)
            RandomInt();
    };
    skip();
    float sum = 0.0f;
    float sumOfFloats = 0.0f;
    double exactSum = 0.0;
    for (int i = 0; i < 12; ++i) {
        const double u = RandomInt() / 32767.0;
        sum = float(double(sum) + u);
        sumOfFloats = float(double(sumOfFloats) + double(float(u)));
        exactSum += u;
    }
    const double p2 = double(0.3f);
    const float normal = float((double(sum) - 6.0) * p2 + 5.0);
    // These three inequalities guard the test itself: if the chosen draws gave the same result
    // with another order of rounding, the exact comparison below would prove nothing.
    EXPECT_NE(double(normal), (double(sum) - 6.0) * p2 + 5.0);
    EXPECT_NE(normal, float((double(float(exactSum)) - 6.0) * p2 + 5.0));
    EXPECT_NE(normal, float((double(sumOfFloats) - 6.0) * p2 + 5.0));
    skip();
    EXPECT_EQ(SampleLaw(DLaw{lkNormal, 5.0f, 0.3f}), double(normal));

    // Uniform on [1.5, 4.25] at draw 1000 is not rounded: a + u (b - a) in double.
    PositionBefore(1000);
    // 1000 / 32767 * 2.75 is about 0.0839, so the value is near 1.5839.
    EXPECT_EQ(SampleLaw(DLaw{lkUniform, 1.5f, 4.25f}), 1.5 + 1000.0 / 32767.0 * 2.75);
}

TEST(LawIntervalProbability, UniformLengthIsRoundedToAFloat) {
    // U(0, 3) over [0.1, 1]: the length 3 - 0.1f - 2 rounds to the float 0.9f, then is divided in
    // double; without that rounding the result is 0.29999999950.
    EXPECT_EQ(LawIntervalProbability(DLaw{lkUniform, 0.0f, 3.0f}, 0.1f, 1.0f), double(0.9f) / 3.0);
    EXPECT_NE(double(0.9f) / 3.0, (3.0 - double(0.1f) - 2.0) / 3.0);
}

// The number of draws per sample is part of the contract, since one draw more or less shifts each
// later value of a simulation. The exponential law takes its draw even when the intensity is 0 and
// the result is fixed; an unknown kind takes none and gives 0.
TEST(SampleLaw, DrawsPerValue) {
    struct Row {
        DLaw law;
        int draws;
    } rows[] = {
        {{lkDeterministic, 2.5f, 0.0f}, 0}, {{lkUniform, 0.0f, 1.0f}, 1},
        {{lkExponential, 1.0f, 0.0f}, 1},   {{lkExponential, 0.0f, 0.0f}, 1},
        {{lkNormal, 5.0f, 1.0f}, 12},       {{9, 1.0f, 1.0f}, 0},
    };
    for (const Row& row : rows) {
        // If the sample consumes n draws, the next RandomInt must be draw n + 1 after a reset.
        const int next = DrawAfterReset(row.draws);
        ResetRandomSource();
        SampleLaw(row.law);
        EXPECT_EQ(RandomInt(), next) << int(row.law.kind);
    }
    ResetRandomSource();
    EXPECT_EQ(SampleLaw(DLaw{lkDeterministic, 2.5f, 0.0f}), 2.5);
    EXPECT_EQ(SampleLaw(DLaw{9, 1.0f, 1.0f}), 0.0);
}

// The exponential law takes its logarithms from a table; every value of the source must give the
// very double of the direct expression, for any intensity.
TEST(SampleLaw, ExponentialMatchesTheDirectExpressionForEveryValue) {
    constexpr int kDraws = 1500000;
    std::vector<int> drawn(kDraws);
    // The draws are recorded first and then replayed from the same start. Since an exponential
    // sample takes exactly one draw, sample i belongs to drawn[i]; a second draw per sample would
    // break the pairing.
    ResetRandomSource();
    for (int& r : drawn)
        r = RandomInt();
    ResetRandomSource();
    const float rates[] = {1.0f, 0.5f, 3.7f, 0.001f, 250.0f};
    std::vector<bool> seen(32768, false);
    for (int i = 0; i < kDraws; ++i) {
        const float rate = rates[i % 5];
        // Rounded to a float as in sampling. It is 0 only for draw 32767, where the smallest step
        // 1/32767 takes its place.
        const float v = static_cast<float>(1.0 - drawn[size_t(i)] / 32767.0);
        const double expected = v > 0.0f ? -std::log(double(v)) / double(rate)
                                         : -std::log(1.0 / 32767.0) / double(rate);
        const double sampled = SampleLaw(DLaw{lkExponential, rate, 0.0f});
        ASSERT_EQ(sampled, expected) << "value " << drawn[size_t(i)] << " rate " << rate;
        seen[size_t(drawn[size_t(i)])] = true;
    }
    // Without this check the title would not be proved: the run has to meet each of the 32768
    // possible values at least once.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 32768);
}

// Negative results become 0. For mean 0 that is about half of the samples, so among 10000 the
// zeros must number between 4500 and 5500. The samples are also exact floats, as the normal law
// rounds its result.
TEST(SampleLaw, NormalIsNeverNegative) {
    ResetRandomSource();
    const DLaw law{lkNormal, 0.0f, 1.0f};
    int zeros = 0;
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        const double v = SampleLaw(law);
        ASSERT_GE(v, 0.0);
        EXPECT_EQ(v, double(float(v)));
        zeros += v == 0.0;
    }
    EXPECT_GT(zeros, n * 45 / 100);
    EXPECT_LT(zeros, n * 55 / 100);
}

TEST(LawIntervalProbability, Kinds) {
    // Intervals are half-open: the constant 2 belongs to [2, 3) and not to [1, 2). The uniform law
    // is cut to its own range, so [5, 20] over U(0, 10) leaves 5 / 10 = 0.5.
    struct Row {
        DLaw law;
        float x1, x2;
        double expected;
    } rows[] = {
        {{lkDeterministic, 2.0f, 0.0f}, 1.0f, 2.0f, 0.0},
        {{lkDeterministic, 2.0f, 0.0f}, 2.0f, 3.0f, 1.0},
        {{lkUniform, 0.0f, 10.0f}, 5.0f, 20.0f, 0.5},
        {{lkUniform, 0.0f, 10.0f}, 12.0f, 15.0f, 0.0},
        {{lkUniform, 0.0f, 10.0f}, -5.0f, 2.0f, 0.2},
        {{lkUniform, 3.0f, 3.0f}, 3.0f, 4.0f, 1.0}, // degenerate: the constant a
        {{lkUniform, 3.0f, 3.0f}, 2.0f, 3.0f, 0.0},
        {{lkExponential, 0.5f, 0.0f}, 1.0f, 3.0f, std::exp(-0.5) - std::exp(-1.5)},
        {{lkExponential, 0.5f, 0.0f}, -1.0f, 0.0f, std::exp(0.5) - 1.0}, // no clipping at 0
        {{lkExponential, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0},
        {{lkNormal, 4.0f, 0.0f}, 3.5f, 4.5f, 1.0}, // zero deviation: the constant mean
        {{lkNormal, 4.0f, 0.0f}, 4.5f, 5.5f, 0.0},
        {{7, 1.0f, 1.0f}, 0.0f, 10.0f, 0.0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(LawIntervalProbability(row.law, row.x1, row.x2), row.expected, 1e-12)
            << int(row.law.kind) << " [" << row.x1 << ", " << row.x2 << "]";
}

TEST(LawIntervalProbability, NormalMatchesErf) {
    struct Row {
        float x1, x2, m, s;
    } rows[] = {
        {-1.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f},   {1.0f, 2.0f, 0.0f, 1.0f},
        {4.0f, 7.0f, 5.0f, 2.0f},  {-0.5f, 1.5f, 3.0f, 0.75f}, {1.0f, 2.0f, 1.5f, -0.5f},
    };
    for (const Row& r : rows) {
        // The sign of the deviation is ignored, as the last row shows with -0.5. The tolerance of
        // 1e-6 allows for an approximation of the integral.
        EXPECT_NEAR(NormalIntervalProbability(r.x1, r.x2, r.m, r.s),
                    NormalExact(r.x1, r.x2, r.m, std::fabs(r.s)), 1e-6)
            << r.x1 << " " << r.x2 << " " << r.m << " " << r.s;
        // Exact equality: the general function has to give the normal law the very result of the
        // specialised one.
        EXPECT_EQ(LawIntervalProbability(DLaw{lkNormal, r.m, r.s}, r.x1, r.x2),
                  NormalIntervalProbability(r.x1, r.x2, r.m, r.s));
    }
}

// The result is x + 0.5 with its fraction cut off, which differs from usual rounding below zero:
// -0.7 gives -0.2 and then 0, -2.7 gives -2.2 and then -2. Values beyond int32 stop at its limits
// and NaN gives 0.
TEST(RoundToInt, HalfUpThenTruncatedTowardZero) {
    const struct {
        float x;
        int32_t expected;
    } rows[] = {
        {-0.7f, 0},
        {2.5f, 3},
        {2.4f, 2},
        {-1.5f, -1},
        {-2.7f, -2},
        {1e10f, std::numeric_limits<int32_t>::max()},
        {-1e10f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RoundToInt(row.x), row.expected) << row.x;
}

// The separator outlives a test, so it is set to a point before and after each one; otherwise a
// comma left behind would change the text expected elsewhere.
class FormatGeneralTest : public testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator('.'); }
    void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_F(FormatGeneralTest, Forms) {
    // P is the number of significant digits, and trailing zeros are dropped. The exponent form
    // begins when the rounded number needs more than P digits before the point, as 100 does at P =
    // 2, or falls below 0.0001. Rounding comes before that choice: 9999.5 becomes 10000, five
    // digits, and so 1E4.
    const struct {
        double value;
        int p;
        const char* expected;
    } rows[] = {
        {12345, 4, "1.235E4"},
        {0.00001234, 4, "1.234E-5"},
        {1200, 4, "1200"},
        {12.5, 4, "12.5"},
        {0.0123, 4, "0.0123"},
        {0.0, 4, "0"},
        {-0.0, 4, "0"},
        {1234.5, 4, "1235"},
        {9999.5, 4, "1E4"}, // the carry adds a digit
        {100, 2, "1E2"},
        {0.0001, 4, "0.0001"},
        {0.00001, 4, "1E-5"},
        {1.5e-10, 4, "1.5E-10"},
        {1e20, 4, "1E20"},
        {double(0.1f), 4, "0.1"},
        {double(1.3f), 7, "1.3"},
        // halves go away from zero; 2.675 is stored just below the half
        {12.5, 2, "13"},
        {0.125, 2, "0.13"},
        {-12.5, 2, "-13"},
        {-0.00001234, 3, "-1.23E-5"},
        {2.675, 3, "2.67"},
        // P is clamped to 2..18
        {1.2345, 1, "1.2"},
        {0.1, 30, "0.100000000000000006"},
        {123456789, 18, "123456789"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FormatGeneral(row.value, row.p), row.expected) << row.value << " P=" << row.p;
}

TEST_F(FormatGeneralTest, UsesTheDecimalSeparator) {
    EXPECT_EQ(DecimalSeparator(), '.');
    SetDecimalSeparator(',');
    EXPECT_EQ(DecimalSeparator(), ',');
    EXPECT_EQ(FormatGeneral(12.5, 4), "12,5");
    EXPECT_EQ(FormatGeneral(0.0123, 4), "0,0123");
    EXPECT_EQ(FormatGeneral(12345, 4), "1,235E4");
    EXPECT_EQ(LawCaption(DLaw{lkNormal, 1.5f, 0.25f}), "Норм. a=1,5 s=0,25");
}

TEST_F(FormatGeneralTest, LawCaptions) {
    // Numbers in captions carry four significant digits, so 12345 shows as 1.235E4. Unknown kinds
    // share one fixed caption that ignores their parameters.
    const struct {
        DLaw law;
        const char* expected;
    } rows[] = {
        {DLaw{}, "Детерм. c=1"},
        {{lkUniform, 0.0f, 10.0f}, "Pавн. a=0 b=10"},
        {{lkExponential, 0.5f, 0.0f}, "Показ. ly=0.5"},
        {{lkNormal, 1.5f, 0.25f}, "Норм. a=1.5 s=0.25"},
        {{lkNormal, 12345.0f, 0.1f}, "Норм. a=1.235E4 s=0.1"},
        {{4, 1.0f, 2.0f}, "K c=0"},
        {{255, 1.0f, 2.0f}, "K c=0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LawCaption(row.law), row.expected);
    // Latin P and K, not the Cyrillic look-alikes
    EXPECT_EQ(LawCaption(DLaw{lkUniform, 0.0f, 1.0f})[0], 'P');
    // One byte decides this: a Latin letter is a single byte, while a Cyrillic one takes two in
    // UTF-8.
    EXPECT_EQ(LawCaption(DLaw{4, 0.0f, 0.0f})[0], 'K');
}

// ---- the counter-based source ----

namespace {

std::vector<double> CounterDraws(uint8_t object, int n) {
    std::vector<double> values;
    for (int i = 0; i < n; ++i)
        values.push_back(CounterUniform(object));
    return values;
}

} // namespace

TEST(CounterSource, FirstDrawIsPhiloxOfTheZeroCounterAndKey) {
    // Random123's known answer for Philox4x32-10 at counter 0 and key 0: 6627e8d5 e169c58d ...;
    // the uniform is the top 53 bits of its first two words, made odd.
    SetCounterStream(0);
    const uint64_t bits = uint64_t(0x6627e8d5u) << 32 | 0xe169c58du;
    EXPECT_EQ(CounterUniform(0), double((bits >> 11) | 1u) * 0x1p-53);
    EXPECT_EQ(RandomDrawCount(), 1u);
    ResetRandomSource();
}

// The exponential law's logarithm is made a draw ahead: whatever other draws and stream changes
// come between, each value is -ln(u) / λ of the uniform the object's substream has at its place.
TEST(CounterSource, ExponentialDrawsAreTheLogarithmsOfTheSubstreamsUniforms) {
    struct Step {
        uint64_t stream; // a change of stream before the draw, or kSame
        uint8_t object;
        bool exponential;
    };
    constexpr uint64_t kSame = ~uint64_t(0);
    const std::vector<Step> steps = {
        // Object 3's ahead value of stream 5 must not serve its second draw on stream 9.
        {5, 3, true},      {9, 3, false},     {kSame, 3, true}, {3, 1, true},
        {kSame, 1, true},  {kSame, 1, false}, {kSame, 1, true}, {kSame, 2, true},
        {kSame, 1, true},  {kSame, 2, false}, {kSame, 2, true}, {3, 1, true},
        {kSame, 1, true},  {7, 1, true},      {kSame, 2, true}, {kSame, 1, true},
        {kSame, 1, false}, {kSame, 1, false}, {kSame, 1, true},
    };
    const DLaw law{lkExponential, 0.5f, 0.0f};
    std::vector<double> sampled, expected;
    for (const Step& step : steps) {
        if (step.stream != kSame)
            SetCounterStream(step.stream);
        sampled.push_back(step.exponential ? SampleCounterLaw(law, step.object)
                                           : CounterUniform(step.object));
    }
    for (const Step& step : steps) {
        if (step.stream != kSame)
            SetCounterStream(step.stream);
        const double u = CounterUniform(step.object);
        expected.push_back(step.exponential ? -std::log(u) / 0.5 : u);
    }
    EXPECT_EQ(sampled, expected);
    ResetRandomSource();
}

TEST(CounterSource, EachStreamAndObjectHasItsOwnValues) {
    struct Row {
        uint64_t stream;
        uint8_t object;
    };
    // Both words of the key and the object's place in the counter.
    const Row rows[] = {{0, 0}, {1, 0}, {uint64_t(1) << 32, 0}, {0, 1}, {0, 255}, {7, 200}};
    std::vector<std::vector<double>> seen;
    for (const Row& row : rows) {
        SetCounterStream(row.stream);
        const std::vector<double> values = CounterDraws(row.object, 8);
        for (const double u : values) {
            EXPECT_GT(u, 0.0);
            EXPECT_LT(u, 1.0);
        }
        for (const std::vector<double>& other : seen)
            EXPECT_NE(values, other) << "stream " << row.stream << ", object " << int(row.object);
        seen.push_back(values);
        // The stream set again starts the same values again.
        SetCounterStream(row.stream);
        EXPECT_EQ(CounterDraws(row.object, 8), values);
    }
    ResetRandomSource();
}

TEST(CounterSource, AnObjectsDrawsDoNotDependOnOtherObjects) {
    SetCounterStream(42);
    const std::vector<double> alone = CounterDraws(3, 6);
    SetCounterStream(42);
    std::vector<double> among;
    for (int i = 0; i < 6; ++i) {
        CounterUniform(5);
        CounterUniform(5);
        among.push_back(CounterUniform(3));
        CounterUniform(0);
    }
    EXPECT_EQ(among, alone);
    ResetRandomSource();
}

TEST(CounterSource, SettingAStreamOfThe32BitSourceTurnsItOff) {
    // A run of the window after replications on the counter-based source, in the same thread,
    // draws from the 32-bit source again.
    for (int way = 0; way < 2; ++way) {
        SetCounterStream(9);
        EXPECT_TRUE(CounterStreamOn());
        if (way == 0)
            SetRandomStream(0, 1);
        else
            ResetRandomSource();
        EXPECT_FALSE(CounterStreamOn());
        const DLaw uniform{lkUniform, 0.0f, 32767.0f};
        EXPECT_EQ(SampleLaw(uniform, 0), 130.0);
    }
    SetRunStream(RandomGenerator::Philox, 3, 1);
    EXPECT_TRUE(CounterStreamOn());
    SetRunStream(RandomGenerator::Lcg, 0, 1);
    EXPECT_FALSE(CounterStreamOn());
    ResetRandomSource();
}

TEST(CounterSource, TheDefaultDrawsOfObjectsAreTheOnesOfTheSource) {
    // What the run's objects draw with the counter-based source off is, bit for bit, what the
    // expressions of the 32-bit source give, and it leaves the substreams untouched.
    const DLaw laws[] = {{lkExponential, 0.8f, 0.0f},
                         {lkUniform, 1.5f, 4.0f},
                         {lkNormal, 2.0f, 0.5f},
                         {lkDeterministic, 3.0f, 0.0f}};
    for (const DLaw& law : laws) {
        ResetRandomSource();
        std::vector<double> plain;
        for (int i = 0; i < 50; ++i)
            plain.push_back(SampleLaw(law));
        ResetRandomSource();
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(SampleLaw(law, uint8_t(i)), plain[size_t(i)]) << "kind " << int(law.kind);
    }
    ResetRandomSource();
    std::vector<int> ints;
    for (int i = 0; i < 40; ++i)
        ints.push_back(RandomInt());
    ResetRandomSource();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(RandomShare(0.7, 1), double(ints[size_t(2 * i)]) * 0.7 * (1.0 / 32767.0));
        EXPECT_EQ(RandomBelow(7, 1), uint32_t(ints[size_t(2 * i + 1)]) % 7u);
    }
    ResetRandomSource();
}

TEST(CounterSource, LawsInvertUniformsOf53Bits) {
    SetCounterStream(1);
    constexpr int kDraws = 1000000;
    // The exponential law is -ln(u) / λ: no cap at ln(32767) = 10.4 means, and its mean.
    const DLaw exponential{lkExponential, 0.5f, 0.0f};
    double sum = 0.0;
    double largest = 0.0;
    for (int i = 0; i < kDraws; ++i) {
        const double x = SampleLaw(exponential, 2);
        sum += x;
        largest = std::max(largest, x);
    }
    EXPECT_NEAR(sum / kDraws, 2.0, 0.01);
    EXPECT_GT(largest, 2.0 * std::log(32767.0) * 1.1);
    // A uniform law stays within its ends; positions cover 0 .. count - 1 and no more.
    const DLaw uniform{lkUniform, -1.0f, 3.0f};
    std::vector<int> positions(5, 0);
    for (int i = 0; i < 10000; ++i) {
        const double x = SampleLaw(uniform, 9);
        EXPECT_GE(x, -1.0);
        EXPECT_LE(x, 3.0);
        ++positions[RandomBelow(5, 9)];
        const double share = RandomShare(2.5, 9);
        EXPECT_GE(share, 0.0);
        EXPECT_LT(share, 2.5);
    }
    for (const int count : positions)
        EXPECT_NEAR(count, 2000, 200);
    EXPECT_EQ(RandomBelow(1, 4), 0u);
    EXPECT_LT(RandomBelow(UINT32_MAX, 4), UINT32_MAX);
    ResetRandomSource();
}
