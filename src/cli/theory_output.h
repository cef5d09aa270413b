// smo-run's comparison of a run with queueing theory: a text table and a JSON member, for one
// run or for the summary of replications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/queueing_theory.h"
#include "cli/json_text.h"

class CQueuingSystem;
struct ReplicationResult;
struct RunOptions;

// The table of each block: indicator, simulated value, theoretical value and the relative
// difference; with confidence intervals also the half-width and whether theory lies inside. The
// notes on what theory leaves out follow. UTF-8, LF ends.
std::string TheoryTable(const TheoryResult& theory,
                        const std::vector<TheoryComparisonBlock>& blocks);

// The same as JSON: {"stations": [...], "model": [...], "notes": [...]}.
Json TheoryDocument(const TheoryResult& theory, const std::vector<TheoryComparisonBlock>& blocks);

// The message when no part of the model fits, with the notes.
std::string NoTheoryMessage(const TheoryResult& theory);

// --theory with --replications: the table of the model in modelBytes against the replications,
// or with --json the summary's document with the member "theory".
std::string TheoryReplicationsText(const RunOptions& options,
                                   const std::vector<uint8_t>& modelBytes,
                                   const ReplicationResult& result, const std::string& modelHash);
