// What smo-run prints of --batches: every indicator of the single run as the mean of its batches
// with the half-width and the lag-1 correlation, as text laid out as the report or as JSON.
#pragma once

#include <string>

#include "cli/json_text.h"
#include "study/batch_means.h"

struct RunConditions;

// The batches as text: a head naming the batches, the stream and the confidence, then the report's
// layout with every value as "mean ± half-width (r1 = ...)". UTF-8, LF ends.
std::string BatchText(const BatchResult& result, uint64_t stream);
// The batches as JSON: model, run (the conditions of the long run), batches (count, bounds,
// confidence, the lines found correlated) and per line its mean, sd, halfWidth, lag1 and values.
Json BatchDocument(const BatchResult& result, const RunConditions& conditions,
                   const std::string& modelHash, uint64_t stream);
// The warning when the batch means of a watched line are correlated; empty when none is.
std::string BatchCorrelationWarning(const BatchResult& result);
