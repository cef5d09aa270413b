// The summary of replications as text, laid out as the indicator report: smo-run prints it and
// the experiment window saves and copies it.
#pragma once

#include <cstddef>
#include <string>

#include "study/replications.h"

// The report's layout with every value as mean ± half-width and the standard deviation, minimum
// and maximum, under a head that tells the streams, the level and the precision. mostCount names
// the most replications there were to be when the precision was not reached ("наибольшее число
// из --replications"). UTF-8, LF ends; values as FormatValue writes them.
std::string SummaryText(const ReplicationResult& result, const std::string& mostCount);

// A summary's line of values: "mean ± half-width\t(ст. откл. sd; мин. min; макс. max)".
std::string SummaryLine(const SampleSummary& summary);
