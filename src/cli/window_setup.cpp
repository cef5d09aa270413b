/*
 * Prepares a model before its run. Placing objects draws from the shared random source, so the
 * number of zero coordinates decides where the run's own random sequence begins.
 */
#include "cli/window_setup.h"

#include "analysis/factor_plan.h"
#include "engine/queuing_system.h"

void AdjustFactorAsOnOpening(CQueuingSystem& model) {
    AdjustFactorPlan(model);
}

void PlaceUnplacedObjects(CQueuingSystem& model) {
    auto position = [] { return int32_t(double(RandomInt()) / 32767.0 * 500.0); };
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        CQSObject& object = *model.Object(i);
        if (object.x == 0) {
            object.x = position();
        }
        if (object.y == 0) {
            object.y = position();
        }
    }
}
