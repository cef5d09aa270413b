// Queueing theory beside replications: the compared rows get the mean of the replications and the
// half-width of its confidence interval instead of one run's value.
#pragma once

#include <vector>

#include "analysis/queueing_theory.h"
#include "study/replications.h"

class CQueuingSystem;

// Puts into the rows the mean of the replications and the confidence half-width, taken value by
// value from the result's series, so that a share built of two counts is one per replication.
// Rows the result has no values for keep none; model is the replications' model.
void AttachReplications(std::vector<TheoryComparisonBlock>& blocks, const CQueuingSystem& model,
                        const ReplicationResult& result);
