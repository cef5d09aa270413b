// smo-run's comparison of a run with queueing theory: a text table and a JSON member.
#pragma once

#include <string>
#include <vector>

#include "analysis/queueing_theory.h"

// The table of each block: indicator, simulated value, theoretical value and the relative
// difference; with confidence intervals also the half-width and whether theory lies inside. The
// notes on what theory leaves out follow. UTF-8, LF ends.
std::string TheoryTable(const TheoryResult& theory,
                        const std::vector<TheoryComparisonBlock>& blocks);

// The same as a JSON object text: {"stations": [...], "model": [...], "notes": [...]}.
std::string TheoryJson(const TheoryResult& theory,
                       const std::vector<TheoryComparisonBlock>& blocks);

// Adds "theory" as the last member of the JSON object text `json`.
std::string WithTheoryMember(const std::string& json, const std::string& theoryJson);

// The message when no part of the model fits, with the notes.
std::string NoTheoryMessage(const TheoryResult& theory);
