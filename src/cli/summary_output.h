// What smo-run prints of replications: the summary as text laid out as the indicator report, as
// JSON with every replication's values, the factor table as CSV, and the JSON of runs'
// conditions, which tells runs made elsewhere whether they belong together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/json_text.h"
#include "study/replications.h"
#include "study/summary_text.h"

// A report line's indicator in a JSON document of many runs: its object, code, name and request
// type, then the mean, standard deviation and half-width of its values as floats.
Json SeriesItem(const ReportModel& model, const ReportLine& line, const SampleSummary& summary);

// The "run" member of a run's JSON: the model file's hash, the stream (none for a summary), the
// stream length, the stop criterion, the runs in a row and the warm-up when there is one.
Json ConditionsDocument(const RunConditions& conditions, const std::string& modelHash,
                        std::optional<uint64_t> stream);

// What the summary text (study/summary_text.h) calls the most replications there were to be.
inline const std::string kMostReplications = "наибольшее число из --replications";
// The summary as JSON, with every replication's values.
Json SummaryDocument(const ReplicationResult& result, const std::string& modelHash);

// The factor table over the replications: per level and response the mean and the half-width.
std::string FactorSummaryCsv(const FactorReplicationResult& result);
