// What the windows and smo-run tell the user around a run: a model whose generators can never
// create a request, a run that ended early, a model time too coarse for the model's own times,
// and indicators that came out NaN or infinite. Empty texts mean there is nothing to say.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CQueuingSystem;

// The names of the generators that can never create a request.
std::vector<std::string> BarrenGenerators(const CQueuingSystem& model);
// The refusal before a run by count in which no request can ever arrive; empty when one can or
// the run stops by time.
std::string NoArrivalsMessage(const CQueuingSystem& model);

// Why the last run stopped before its criterion, with the model time and the arrivals reached;
// empty after a run that met its criterion.
std::string RunEndMessage(const CQueuingSystem& model);

// The smallest mean interval or service time of the model's laws (positive ones only).
std::optional<double> SmallestMeanTime(const CQueuingSystem& model);
// The step of a 32-bit model time may be at most this part of the smallest mean time. Measured
// on M/M/1 at load 0.9 (service mean 1, replications past a warm-up, against theory): where
// the run ends at a step of 1/4 the mean wait is off by +0.1..0.2 % ± 0.3 % (64 runs of 2.5e6
// arrivals), nothing measurable; at 1/2 by +0.3 % ± 0.3 % (32 of 4e6), at the mean itself by
// +2.8 % ± 0.4 % (16 of 1e7) and the mean queue length by +4 %. So the warning starts past 1/4.
constexpr int kPrecisionStepShare = 4;
// The model time from which a 32-bit model time steps by more than 1/kPrecisionStepShare of the
// smallest mean time, when the last run went beyond it.
std::optional<float> PrecisionLossTime(const CQueuingSystem& model);
// The warning of such a run: from when, by how much the step at the run's end exceeds the
// threshold, and the run in double precision that avoids it.
std::string PrecisionWarning(const CQueuingSystem& model);

// The refusal of a run by time whose time limit is not positive (a model file may hold one the
// planning page's field would not take), in the field check's words; empty otherwise.
std::string TimeLimitRefusal(const CQueuingSystem& model);

// The requests the last run (or experiment) sent to the refusal dispose because they went round
// zero-time services kMaxPassDepth times within one event: how many, and the channel of the
// first; empty when there were none.
std::string CycleCutWarning(const CQueuingSystem& model);

// The levels of the last one-factor experiment whose factor value is not a finite float (start
// and step too large for it); empty when every level's is.
std::string FactorOverflowWarning(const CQueuingSystem& model);

// "Indicator (object, type)" of every indicator of the results that is NaN or infinite.
std::vector<std::string> NonFiniteIndicators(const CQueuingSystem& results);
std::string NonFiniteWarning(const CQueuingSystem& results);
