/*
 * Estimates the parameters of four laws from sorted values and ranks the laws by how closely they
 * follow the data. FitLaws summarizes the sample and builds one histogram, then for each kind lets
 * FitOne find the parameters or a reason for refusal, and tests the fitted law with
 * Kolmogorov–Smirnov on the values and chi-square on the histogram. Both tests go through LawCdf
 * and LawCdfBelow, which share IsPoint to treat laws without width as a jump. RetestChiSquare
 * later replaces the histogram and the chi-square part of an existing fit.
 */
#include "analysis/law_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/kolmogorov_smirnov.hpp>
#include <boost/math/distributions/normal.hpp>

#include "analysis/application_data.h"
#include "stat/statistics.h"

namespace {

// Double precision throughout: Boost's default computes the distributions of doubles in long
// double, which costs twice the time over ten million values for no digit the tests can use.
using Policy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
using Normal = boost::math::normal_distribution<double, Policy>;
using Exponential = boost::math::exponential_distribution<double, Policy>;

// The smallest width of a uniform law and the smallest σ the law dialog accepts.
constexpr float kMinLawParameter = 0.00001f;
// A fitted normal law whose share below 0 reaches this gets a note: the program's draws put
// those values at 0.
constexpr double kNoticedShareBelowZero = 0.001;

// DLaw stores floats, so a double that turns infinite or NaN on conversion cannot be a parameter.
bool FitsInFloat(double x) {
    return std::isfinite(static_cast<float>(x));
}

// The law's jump point when it has one: a deterministic law, or a uniform or normal law of no
// width, which the program's draws turn into the constant.
bool IsPoint(const DLaw& law, double& point) {
    // The comparisons are negated so that a NaN width or rate also counts as a point and never
    // reaches the division or the Boost constructors in LawCdf and LawDensity. The point is set
    // even when the answer is false, and callers ignore it then.
    switch (law.kind) {
    case lkUniform:
        point = law.p1;
        return !(double(law.p2) > double(law.p1));
    case lkExponential:
        point = 0.0;
        return !(law.p1 > 0.0f);
    case lkNormal:
        point = law.p1;
        return !(law.p2 > 0.0f);
    default:
        point = law.p1;
        return true;
    }
}

// Rewrites the chi-square fields of r and leaves its parameters and Kolmogorov–Smirnov result
// alone, so it can run again on the same result with another histogram.
void TestChiSquare(LawFitResult& r, const FitHistogram& histogram, uint64_t n) {
    const size_t k = histogram.counts.size();
    std::vector<double> observed(k);
    std::vector<double> expected(k);
    // The outer intervals reach to the ends of the law's range, so the expectations add up to n.
    double below = 0.0;
    for (size_t i = 0; i < k; ++i) {
        // Uses the probability strictly below the edge because MakeFitHistogram counts a value
        // lying on an edge in the interval to its right. A jump exactly on an edge is then
        // expected in the same interval where its values are counted.
        const double above = i + 1 == k ? 1.0 : LawCdfBelow(r.law, histogram.Edge(i + 1));
        observed[i] = double(histogram.counts[i]);
        // Rounding can make the difference of two nearly equal probabilities slightly negative,
        // and an expected count must not be.
        expected[i] = double(n) * std::max(0.0, above - below);
        below = above;
    }
    const ChiSquareGroups grouped = GroupedChiSquare(observed, expected);
    r.groups = grouped.groups;
    r.degreesOfFreedom = ChiSquareDegreesOfFreedom(r.kind, grouped.groups);
    r.hasChiSquare = r.degreesOfFreedom >= 1 && std::isfinite(grouped.statistic);
    r.chiSquareReason.clear();
    if (r.hasChiSquare) {
        r.chiSquare = grouped.statistic;
        r.chiSquarePValue = ChiSquarePValue(grouped.statistic, r.degreesOfFreedom);
    } else {
        r.chiSquare = 0.0;
        r.chiSquarePValue = 0.0;
        r.chiSquareReason = "после объединения интервалов, где ожидается меньше " +
                            FormatValue(float(kMinExpectedCount)) + " значений, их осталось " +
                            std::to_string(grouped.groups) +
                            ": для критерия хи-квадрат нет степеней свободы";
    }
}

// The parameters of the law of the given kind, or the reason there are none.
LawFitResult FitOne(uint8_t kind, const SampleFit& fit) {
    const SampleSummary& s = fit.summary;
    LawFitResult r;
    r.kind = kind;
    r.law.kind = kind;
    r.law.p2 = 0.0f;
    // Maximum likelihood's variance has the divisor n.
    const double n = double(s.count);
    // Undoes the divisor n - 1 of the sample deviation. For the values 1 and 3, sd squared is 2,
    // and 2 * 1 / 2 gives the variance 1. A single value has no spread, so it gets 0.
    const double variance = s.count > 1 ? s.sd * s.sd * (n - 1.0) / n : 0.0;
    // Returns a copy of r as filled so far, so a refused law still carries its kind and method
    // beside the reason.
    auto refuse = [&r](std::string reason) {
        r.fitted = false;
        r.reason = std::move(reason);
        return r;
    };
    switch (kind) {
    case lkDeterministic:
        r.method = FitMethod::Moments;
        if (s.mean < 0.0) {
            return refuse("среднее отрицательно, а значение константы не может быть меньше 0");
        }
        // A NaN mean passes the sign test above and is stopped here.
        if (!FitsInFloat(s.mean)) {
            return refuse("среднее больше чисел, которые хранит модель");
        }
        r.law.p1 = static_cast<float>(s.mean);
        break;
    case lkUniform:
        r.method = FitMethod::MaximumLikelihood;
        if (s.count < 2) {
            return refuse("мало значений: для двух параметров нужно не меньше двух");
        }
        if (s.min < 0.0) {
            return refuse("есть отрицательные значения, а левая граница a не может быть "
                          "меньше 0");
        }
        if (!FitsInFloat(s.max)) {
            return refuse("значения больше чисел, которые хранит модель");
        }
        r.law.p1 = static_cast<float>(s.min);
        r.law.p2 = static_cast<float>(s.max);
        // Checked after the conversion to float, because two different doubles can round to the
        // same float and leave the law no width.
        if (!LawIsValid(r.law)) {
            return refuse("разброс значений меньше 0.00001: границы a и b совпадают");
        }
        break;
    case lkExponential:
        r.method = FitMethod::MaximumLikelihood;
        if (s.min < 0.0) {
            return refuse("есть отрицательные значения, а показательный закон даёт только "
                          "положительные");
        }
        // The mean is tested first, so 1 / mean is not computed for 0. The other two tests guard
        // the ends of the float range: a mean of 1e-50 gives a rate too large for a float, and a
        // mean of 1e50 gives a rate that rounds to 0, which would turn the law into a point.
        if (!(s.mean > 0.0) || !FitsInFloat(1.0 / s.mean) || !(float(1.0 / s.mean) > 0.0f)) {
            return refuse(s.mean > 0.0 ? "интенсивность 1 / среднее не помещается в числа модели"
                                       : "все значения равны 0, а интенсивность 1 / среднее "
                                         "должна быть конечной");
        }
        r.law.p1 = static_cast<float>(1.0 / s.mean);
        break;
    default:
        r.method = FitMethod::MaximumLikelihood;
        if (s.count < 2) {
            return refuse("мало значений: для двух параметров нужно не меньше двух");
        }
        if (s.mean < 0.0) {
            return refuse("среднее отрицательно, а математическое ожидание a не может быть "
                          "меньше 0");
        }
        if (!FitsInFloat(s.mean) || !FitsInFloat(std::sqrt(variance))) {
            return refuse("значения больше чисел, которые хранит модель");
        }
        r.law.p1 = static_cast<float>(s.mean);
        r.law.p2 = static_cast<float>(std::sqrt(variance));
        // Applied to the stored float; the negated form refuses NaN as well. Samples whose values
        // are all equal end here, since their σ is 0.
        if (!(r.law.p2 >= kMinLawParameter)) {
            return refuse("разброс значений слишком мал: σ меньше 0.00001");
        }
        // For a = 3 and σ = 1 the share below 0 is about 0.00135 and the note appears; for a = 4
        // it is about 0.00003 and there is none. The note does not affect the fit or its rank.
        if (const double share = LawCdf(r.law, 0.0); share >= kNoticedShareBelowZero) {
            r.note = "Программа заменяет отрицательные значения этого закона нулём; здесь "
                     "P(X < 0) = " +
                     FormatValue(float(share)) + ".";
        }
        break;
    }
    r.fitted = true;
    return r;
}

// Ordering for the sort in FitLaws. All laws are tested on the same number of values, so a smaller
// statistic never goes with a smaller p-value. The kind settles ties and orders the refused laws,
// whose statistics are not computed.
bool Better(const LawFitResult& a, const LawFitResult& b) {
    if (a.fitted != b.fitted) {
        return a.fitted;
    }
    if (a.fitted && a.kolmogorovSmirnov.statistic != b.kolmogorovSmirnov.statistic) {
        return a.kolmogorovSmirnov.statistic < b.kolmogorovSmirnov.statistic;
    }
    return a.kind < b.kind;
}

} // namespace

int SturgesIntervals(uint64_t count) {
    int log2 = 0; // ⌈log2 count⌉
    // The bound on log2 is tested first because shifting a 64-bit value by 64 is undefined. For
    // 100 values the loop stops at 7, as 128 >= 100, which gives 8 intervals; 0 or 1 value gives
    // 1, raised to 5.
    while (log2 < 64 && (uint64_t(1) << log2) < count) {
        ++log2;
    }
    return std::clamp(1 + log2, 5, kMaxFitIntervals);
}

FitHistogram MakeFitHistogram(const std::vector<double>& sorted, int intervals) {
    FitHistogram h;
    if (sorted.empty()) {
        return h;
    }
    h.lower = sorted.front();
    const double range = sorted.back() - sorted.front();
    // Equal values, and a range that is infinite or NaN, cannot be cut into equal parts, so
    // everything goes into one interval of width 0.
    if (!(range > 0.0) || !std::isfinite(range)) {
        h.counts.assign(1, sorted.size());
        return h;
    }
    const size_t k = size_t(std::clamp(intervals, kMinFitIntervals, kMaxFitIntervals));
    h.width = range / double(k);
    h.counts.assign(k, 0);
    // Values are sorted, so each interval is a run between two edges.
    size_t start = 0;
    // Each search starts where the last one ended. For 0, 1, 2, 3, 4 and two intervals the inner
    // edge is 2: the first interval gets 0 and 1, and the value 2 goes to the second.
    for (size_t i = 0; i + 1 < k; ++i) {
        const size_t end = size_t(
            std::lower_bound(sorted.begin() + ptrdiff_t(start), sorted.end(), h.Edge(i + 1)) -
            sorted.begin());
        h.counts[i] = end - start;
        start = end;
    }
    // The last interval takes whatever remains without a search, so the largest value is counted
    // even if rounding puts the last edge below it, and the counts add up to the sample size.
    h.counts[k - 1] = sorted.size() - start;
    return h;
}

ChiSquareGroups GroupedChiSquare(const std::vector<double>& observed,
                                 const std::vector<double>& expected, double minExpected) {
    std::vector<std::pair<double, double>> groups;
    double o = 0.0;
    double e = 0.0;
    for (size_t i = 0; i < observed.size() && i < expected.size(); ++i) {
        o += observed[i];
        e += expected[i];
        // With expected counts 2, 4, 7, 1 and a minimum of 5, the groups expect 6 and 7, and the
        // remaining 1 joins the second group to make 8.
        if (e >= minExpected) {
            groups.emplace_back(o, e);
            o = 0.0;
            e = 0.0;
        }
    }
    // When no group reached the minimum, the whole remainder becomes the only group, so there is
    // at least one even for empty input.
    if (o > 0.0 || e > 0.0 || groups.empty()) {
        if (groups.empty()) {
            groups.emplace_back(o, e);
        } else {
            groups.back().first += o;
            groups.back().second += e;
        }
    }
    ChiSquareGroups result;
    result.groups = int(groups.size());
    for (const auto& [go, ge] : groups) {
        const double d = go - ge;
        // A group that expects nothing cannot be divided by: it adds nothing when nothing was
        // observed, and otherwise makes the statistic infinite, which TestChiSquare treats as no
        // result.
        if (ge > 0.0) {
            result.statistic += d * d / ge;
        } else if (go > 0.0) {
            result.statistic = std::numeric_limits<double>::infinity();
        }
    }
    return result;
}

double ChiSquarePValue(double statistic, int df) {
    const boost::math::chi_squared_distribution<double> chi(double(std::max(df, 1)));
    // The complement computes the upper tail directly; subtracting the cdf from 1 would lose the
    // digits of very small p-values. The two max calls keep df below 1 and negative statistics out
    // of Boost, which rejects them.
    return boost::math::cdf(boost::math::complement(chi, std::max(statistic, 0.0)));
}

double LawCdf(const DLaw& law, double x) {
    double point = 0.0;
    if (IsPoint(law, point)) {
        return x >= point ? 1.0 : 0.0;
    }
    switch (law.kind) {
    case lkUniform:
        return std::clamp((x - double(law.p1)) / (double(law.p2) - double(law.p1)), 0.0, 1.0);
    case lkExponential:
        // Boost reports a domain error for a negative argument of the exponential law, so that
        // side is answered here.
        return x <= 0.0 ? 0.0 : boost::math::cdf(Exponential(law.p1), x);
    default:
        return boost::math::cdf(Normal(law.p1, law.p2), x);
    }
}

double LawCdfBelow(const DLaw& law, double x) {
    double point = 0.0;
    if (IsPoint(law, point)) {
        return x > point ? 1.0 : 0.0;
    }
    // A law without a jump gives no probability to a single value, so both functions agree.
    return LawCdf(law, x);
}

double LawDensity(const DLaw& law, double x) {
    double point = 0.0;
    if (IsPoint(law, point)) {
        return 0.0;
    }
    switch (law.kind) {
    case lkUniform:
        return x >= double(law.p1) && x <= double(law.p2) ? 1.0 / (double(law.p2) - double(law.p1))
                                                          : 0.0;
    case lkExponential:
        return x < 0.0 ? 0.0 : boost::math::pdf(Exponential(law.p1), x);
    default:
        return boost::math::pdf(Normal(law.p1, law.p2), x);
    }
}

KolmogorovSmirnovResult KolmogorovSmirnovTest(const std::vector<double>& sorted, const DLaw& law) {
    KolmogorovSmirnovResult r;
    if (sorted.empty()) {
        return r;
    }
    const double n = double(sorted.size());
    double point = 0.0;
    const bool jump = IsPoint(law, point);
    double d = 0.0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const double x = sorted[i];
        const double f = LawCdf(law, x);
        // Only a law with a jump differs from its own limit from the left.
        const double fBelow = jump ? LawCdfBelow(law, x) : f;
        // The empirical function steps from i / n to (i + 1) / n at each value, so the largest gap
        // lies on one side of a step. For the values 1 and 3 and a constant 2, the value 1 gives
        // 1/2 - 0 and the value 3 gives 1 - 1/2, so D = 0.5. Among equal values the first and last
        // give the full step, and the ones between cannot exceed them.
        d = std::max({d, double(i + 1) / n - f, fBelow - double(i) / n});
    }
    r.statistic = d;
    const boost::math::kolmogorov_smirnov_distribution<double> limit(n);
    r.pValue = boost::math::cdf(boost::math::complement(limit, d));
    return r;
}

SampleFit FitLaws(const std::vector<double>& sorted, int intervals,
                  const std::function<bool()>& goOn) {
    SampleFit fit;
    fit.summary = Summarize(sorted, 0.95);
    fit.variation = fit.summary.mean != 0.0 ? fit.summary.sd / fit.summary.mean
                                            : std::numeric_limits<double>::quiet_NaN();
    fit.intervals = std::clamp(intervals, kMinFitIntervals, kMaxFitIntervals);
    fit.histogram = MakeFitHistogram(sorted, fit.intervals);
    // Relies on the kinds having consecutive codes from lkDeterministic to lkNormal.
    for (uint8_t kind = lkDeterministic; kind <= lkNormal; ++kind) {
        // Also asked before the first law, so a stop can leave the list empty while the summary
        // and histogram are already filled. Laws finished before the stop are still sorted.
        if (goOn && !goOn()) {
            break;
        }
        LawFitResult r = FitOne(kind, fit);
        if (r.fitted) {
            r.kolmogorovSmirnov = KolmogorovSmirnovTest(sorted, r.law);
            TestChiSquare(r, fit.histogram, sorted.size());
        }
        fit.laws.push_back(std::move(r));
    }
    std::stable_sort(fit.laws.begin(), fit.laws.end(), Better);
    return fit;
}

// Needs the same values the fit was made from. The order of the laws stays right because
// Kolmogorov–Smirnov does not depend on the intervals.
void RetestChiSquare(SampleFit& fit, const std::vector<double>& sorted, int intervals) {
    fit.intervals = std::clamp(intervals, kMinFitIntervals, kMaxFitIntervals);
    fit.histogram = MakeFitHistogram(sorted, fit.intervals);
    for (LawFitResult& r : fit.laws) {
        if (r.fitted) {
            TestChiSquare(r, fit.histogram, sorted.size());
        }
    }
}

std::string LawKindName(uint8_t kind) {
    switch (kind) {
    case lkDeterministic:
        return "Детерминированный";
    case lkUniform:
        return "Равномерный";
    case lkExponential:
        return "Показательный";
    case lkNormal:
        return "Нормальный";
    default:
        return std::string();
    }
}

std::string LawParametersText(const DLaw& law) {
    switch (law.kind) {
    case lkDeterministic:
        return "c = " + FormatValue(law.p1);
    case lkUniform:
        return "a = " + FormatValue(law.p1) + ", b = " + FormatValue(law.p2);
    case lkExponential:
        return "λ = " + FormatValue(law.p1);
    default:
        return "a = " + FormatValue(law.p1) + ", σ = " + FormatValue(law.p2);
    }
}

std::string FitMethodName(FitMethod method) {
    return method == FitMethod::Moments ? "моментов" : "максимального правдоподобия";
}

std::string FitPValueNote() {
    return "p-значения даны как для закона с заранее известными параметрами; параметры, "
           "оценённые по тем же данным, делают истинные p-значения меньше.";
}
