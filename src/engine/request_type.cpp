/*
 * Keeps one request type's count statistics through a run. While the run lasts avgInSystem
 * accumulates count times time, and Finish divides it by the time covered, so a second Finish
 * would divide an average again. Init clears everything, while RestartStatistics drops the figures
 * but keeps the requests present.
 */
#include "engine/request_type.h"

#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

std::unique_ptr<CRequestType> CRequestType::Clone(CQueuingSystem& owner) const {
    auto copy = std::make_unique<CRequestType>();
    copy->name = name;
    copy->description = description;
    copy->index = index;
    copy->model = &owner;
    copy->lastChange = lastChange;
    copy->priority = priority;
    copy->collectCountHistogram = collectCountHistogram;
    copy->entered = entered;
    copy->inSystem = inSystem;
    copy->avgInSystem = avgInSystem;
    copy->maxInSystem = maxInSystem;
    copy->countHistogram.CopyFrom(countHistogram);
    return copy;
}

void CRequestType::Init() {
    entered = 0;
    inSystem = 0;
    maxInSystem = 0;
    avgInSystem = 0.0f;
    lastChange = 0.0f;
    if (collectCountHistogram)
        countHistogram.Prepare();
}

// Weights the count held since the last change, so it has to run before inSystem and lastChange
// move on: 3 requests from 10 to 12.5 add 2.5 at value 3.
void CRequestType::AddCountWeights(double now) {
    CQueuingSystem& m = *model;
    if (collectCountHistogram)
        countHistogram.AddWeighted(int32_t(inSystem), float(now - double(lastChange)));
    if (m.collectCountHistogram)
        m.countHistogram.AddWeighted(int32_t(m.inModel_), float(now - double(m.lastTotalChange)));
}

void CRequestType::RestartStatistics(ModelTime at) {
    entered = 0;
    // The requests still inside will leave later, so inSystem stays and the new maximum starts
    // from it.
    maxInSystem = inSystem;
    avgInSystem = 0.0f;
    lastChange = at;
    if (collectCountHistogram)
        countHistogram.Prepare();
}

void CRequestType::Finish() {
    // The time the statistics cover: from the start, or from the end of the warm-up.
    const double covered = double(lastChange) - double(model->StatisticsStart());
    // An integral of 500 over 100 to 300 gives 2.5; a span of practically zero gives 0 instead of
    // a division by it.
    if (covered > 0.00001)
        avgInSystem = ModelTime(double(avgInSystem) / covered);
    else
        avgInSystem = 0.0f;
    inSystem = 0;
}

SMO_ENGINE_END
