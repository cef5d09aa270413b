/*
 * Passes the model straight to AdjustFactorPlan, which does all the work.
 */
#include "cli/window_setup.h"

#include "analysis/factor_plan.h"

void AdjustFactorAsOnOpening(CQueuingSystem& model) {
    AdjustFactorPlan(model);
}
