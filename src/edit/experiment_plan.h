// What the experiment window plans on a model, apart from the results its runs leave there.
#pragma once

#include "edit/records.h"

class CQueuingSystem;

// The plan as bytes to compare: the stop criterion, the factor and the responses, and which
// histograms are kept with their bounds. Two models with the same plan give the same bytes
// whatever their results; a histogram not made yet counts as one with the default bounds.
RecordBytes ExperimentPlan(const CQueuingSystem& model);
