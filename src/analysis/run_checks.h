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
// The model time from which a 32-bit model time steps by more than 1/1000 of the smallest mean
// time, when the last run went beyond it.
std::optional<float> PrecisionLossTime(const CQueuingSystem& model);
std::string PrecisionWarning(const CQueuingSystem& model);

// "Indicator (object, type)" of every indicator of the results that is NaN or infinite.
std::vector<std::string> NonFiniteIndicators(const CQueuingSystem& results);
std::string NonFiniteWarning(const CQueuingSystem& results);
