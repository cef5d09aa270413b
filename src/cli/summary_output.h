// What smo-run prints of replications: the summary as text laid out as the indicator report, as
// JSON with every replication's values, the factor table as CSV, and the JSON of runs'
// conditions, which tells runs made elsewhere whether they belong together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/json_text.h"
#include "study/replications.h"

// The "run" member of a run's JSON: the model file's hash, the stream (none for a summary), the
// stream length, the stop criterion, the runs in a row and the warm-up when there is one.
Json ConditionsDocument(const RunConditions& conditions, const std::string& modelHash,
                        std::optional<uint64_t> stream);

// The summary as text: the report's layout with every value as mean ± half-width and the
// standard deviation, minimum and maximum. UTF-8, LF ends.
std::string SummaryText(const ReplicationResult& result);
// The summary as JSON, with every replication's values.
Json SummaryDocument(const ReplicationResult& result, const std::string& modelHash);

// The factor table over the replications: per level and response the mean and the half-width.
std::string FactorSummaryCsv(const FactorReplicationResult& result);
