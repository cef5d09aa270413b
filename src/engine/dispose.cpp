/*
 * Takes in requests at the end of their life and keeps lifetime statistics per request type, with
 * entry 0 for all types together. During a run Receive adds to the entry of the request's own type
 * alone; only the histograms take a lifetime into entry 0 at once. Finish then folds the types
 * into entry 0 and divides the sums, so lifeTime holds sums while a run goes on and means after
 * it. Init must size the arrays before the first Receive, and Finish fits a run once, since a
 * second pass would add the types to entry 0 again.
 */
#include "engine/dispose.h"

#include <algorithm>

#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

CDispose::CDispose() : CQSObject(okDispose) {
    lifeHistOn.assign(1, 0);
    lifeHist.resize(1);
    lifeHist[0] = std::make_unique<CFDistribution>();
}

void CDispose::SizeForTypes(uint8_t n) {
    lifeHistOn.resize(size_t(n) + 1, 0);
    lifeHist.resize(size_t(n) + 1);
    if (!lifeHist[0])
        lifeHist[0] = std::make_unique<CFDistribution>();
}

void CDispose::Init() {
    const size_t entries = size_t(model->requestTypeCount) + 1;
    ResetInputCounts();
    lifeTime.assign(entries, 0.0f);
    minLifeTime.assign(entries, kNoMinimum);
    maxLifeTime.assign(entries, 0.0f);
    SizeForTypes(model->requestTypeCount);
    // AddLife uses a flagged histogram without a null test, so an entry left null by
    // RequestTypeAdded gets its histogram here.
    for (size_t e = 0; e < entries; ++e) {
        if (!lifeHistOn[e])
            continue;
        if (!lifeHist[e])
            lifeHist[e] = std::make_unique<CFDistribution>();
        lifeHist[e]->Prepare();
    }
    BeginRun();
}

void CDispose::RestartStatistics(ModelTime /*at*/) {
    ResetInputCounts();
    std::fill(lifeTime.begin(), lifeTime.end(), 0.0f);
    std::fill(minLifeTime.begin(), minLifeTime.end(), kNoMinimum);
    std::fill(maxLifeTime.begin(), maxLifeTime.end(), 0.0f);
    for (size_t e = 0; e < lifeHistOn.size() && e < lifeHist.size(); ++e) {
        if (lifeHistOn[e] && lifeHist[e])
            lifeHist[e]->Prepare();
    }
}

void CDispose::Receive(Request request) {
    CQueuingSystem& m = *model;
    const size_t e = size_t(request.type) + 1;
    ++inputCounts[e];
    // The difference and the sum are formed in double and rounded once each to ModelTime.
    const ModelTime life = ModelTime(double(m.now) - double(request.birthTime));
    lifeTime[e] = ModelTime(double(lifeTime[e]) + double(life));
    if (life < minLifeTime[e])
        minLifeTime[e] = life;
    if (life > maxLifeTime[e])
        maxLifeTime[e] = life;
    if (run_.lifeHistograms)
        AddLife(e, life);
    // Last, so that the rare calls above and in it keep nothing across them in saved registers:
    // the function then needs no saving of them on its usual path.
    m.requestTypes[request.type]->ChangeCount(-1);
}

void CDispose::AddLife(size_t entry, float life) {
    if (lifeHistOn[entry])
        lifeHist[entry]->AddValue(life);
    if (lifeHistOn[0])
        lifeHist[0]->AddValue(life);
}

void CDispose::Finish() {
    EndRun();
    const size_t entries = inputCounts.size();
    // Receive leaves entry 0 alone, so the totals start here. Sums of 4 over 2 requests and 11
    // over 3 give 15 over 5, a mean of 3, which the means of the types alone could not give.
    minLifeTime[0] = kNoMinimum;
    maxLifeTime[0] = 0.0f;
    for (size_t t = 1; t < entries; ++t) {
        inputCounts[0] += inputCounts[t];
        lifeTime[0] = ModelTime(double(lifeTime[0]) + double(lifeTime[t]));
        minLifeTime[0] = std::min(minLifeTime[0], minLifeTime[t]);
        maxLifeTime[0] = std::max(maxLifeTime[0], maxLifeTime[t]);
    }
    for (size_t e = 0; e < entries; ++e) {
        if (inputCounts[e] > 0)
            lifeTime[e] = ModelTime(double(lifeTime[e]) / double(inputCounts[e]));
        else
            lifeTime[e] = 0.0f;
    }
}

std::unique_ptr<CQSObject> CDispose::Clone(CQueuingSystem& owner, bool withResults) const {
    auto copy = std::make_unique<CDispose>();
    CopyBaseTo(*copy, owner, withResults);
    copy->lifeHistOn = lifeHistOn;
    // Drops the histogram the constructor made; null entries are copied as null, so the indexes
    // still match the flags.
    copy->lifeHist.clear();
    for (const auto& histogram : lifeHist)
        copy->lifeHist.push_back(histogram ? std::make_unique<CFDistribution>(*histogram)
                                           : nullptr);
    if (withResults && model != nullptr && model->resultsPresent) {
        copy->lifeTime = lifeTime;
        copy->minLifeTime = minLifeTime;
        copy->maxLifeTime = maxLifeTime;
    }
    return copy;
}

void CDispose::RequestTypeAdded() {
    lifeHistOn.push_back(0);
    lifeHist.push_back(nullptr);
}

void CDispose::RequestTypeDeleted(uint8_t type) {
    // Later types move down by one with their entries: without type 1, type 2 becomes type 1 and
    // its data goes from entry 3 to entry 2.
    const size_t e = size_t(type) + 1;
    if (e < lifeHistOn.size())
        lifeHistOn.erase(lifeHistOn.begin() + e);
    if (e < lifeHist.size())
        lifeHist.erase(lifeHist.begin() + e);
}

SMO_ENGINE_END
