/*
 * Edits a queuing model and drives its simulation. Objects and request types are referred to by
 * their position in the model's arrays, so deleting one renumbers those after it and passes the
 * change on to the objects, factor plans and responses. Run does either a single run or one run
 * per factor level, both through RunOnce: InitRun resets the state, Step handles the head event
 * until Stopped or a checkpoint ends the loop, and FinishRun turns the state into results. Edits
 * report a refusal by a nonzero code or a null pointer.
 */
#include "engine/queuing_system.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "engine/model_links.h"
#include "engine/object_calls.h"

SMO_ENGINE_BEGIN

CQueuingSystem::~CQueuingSystem() {
    events.Release();
}

void CQueuingSystem::Copy(const CQueuingSystem& source, bool withResults) {
    events.Release();
    refusalDispose = nullptr;
    objects.clear();
    requestTypes.clear();
    responses.Clear();
    factor = FactorPlan{};
    usedFactor = FactorPlan{};
    namePrefixes = {};
    probTolerance = 0.001f;
    description.clear();
    study = StudySettings{};
    lastTotalChange = 0.0f;

    factorRun = source.factorRun;
    resultsPresent = source.resultsPresent;
    name = source.name;
    for (const auto& type : source.requestTypes)
        requestTypes.push_back(type->Clone(*this));
    requestTypeCount = uint8_t(requestTypes.size());
    for (const auto& object : source.objects)
        objects.push_back(object->Clone(*this, withResults));
    objectCount = uint8_t(objects.size());
    // The source's pointer refers to its own object, so the copy looks up its clone by name.
    // objectCount must already be set, as the search runs only that far.
    if (source.refusalDispose != nullptr)
        refusalDispose = FindObject(source.refusalDispose->name);
    now = source.now;
    statisticsStart_ = source.statisticsStart_;
    entered = source.entered;
    avgInSystem = source.avgInSystem;
    maxInSystem = source.maxInSystem;
    stopByTime = source.stopByTime;
    timeLimit = source.timeLimit;
    arrivalLimit = source.arrivalLimit;
    collectCountHistogram = source.collectCountHistogram;
    countHistogram = source.countHistogram;
}

CQSObject* CQueuingSystem::FindObject(const std::string& objectName) const {
    const uint8_t i = ObjectIndex(objectName);
    return i == kNone ? nullptr : objects[i].get();
}

uint8_t CQueuingSystem::ObjectIndex(const std::string& objectName) const {
    for (uint8_t i = 0; i < objectCount; ++i) {
        if (objects[i]->name == objectName)
            return i;
    }
    return kNone;
}

CRequestType* CQueuingSystem::FindRequestType(const std::string& typeName) const {
    const uint8_t i = RequestTypeIndex(typeName);
    return i == kNone ? nullptr : requestTypes[i].get();
}

uint8_t CQueuingSystem::RequestTypeIndex(const std::string& typeName) const {
    for (uint8_t i = 0; i < requestTypeCount; ++i) {
        if (requestTypes[i]->name == typeName)
            return i;
    }
    return kNone;
}

template <typename Kind> Kind* CQueuingSystem::AddObject(const std::string& objectName) {
    if (objectCount >= kMaxObjects || ObjectIndex(objectName) != kNone)
        return nullptr;
    auto object = std::make_unique<Kind>();
    object->name = objectName;
    // The raw pointer stays valid after the move, because ownership passes to the vector while the
    // object itself stays in place. The limit was checked above, so AdoptObject does not turn the
    // object away.
    Kind* added = object.get();
    AdoptObject(std::move(object));
    return added;
}

CGenerator* CQueuingSystem::AddGenerator(const std::string& objectName) {
    return AddObject<CGenerator>(objectName);
}

CChannel* CQueuingSystem::AddChannel(const std::string& objectName) {
    CChannel* channel = AddObject<CChannel>(objectName);
    if (channel != nullptr)
        channel->SizeForTypes(requestTypeCount);
    return channel;
}

CQueue* CQueuingSystem::AddQueue(const std::string& objectName) {
    CQueue* queue = AddObject<CQueue>(objectName);
    if (queue != nullptr)
        queue->SizeForTypes(requestTypeCount);
    return queue;
}

CDispose* CQueuingSystem::AddDispose(const std::string& objectName) {
    CDispose* dispose = AddObject<CDispose>(objectName);
    if (dispose != nullptr)
        dispose->SizeForTypes(requestTypeCount);
    return dispose;
}

// Takes ownership even when it fails: at the limit the object is destroyed with the parameter.
// Names are not compared here, so the caller has to keep them unique, as lookups return the first
// match.
CQSObject* CQueuingSystem::AdoptObject(std::unique_ptr<CQSObject> object) {
    if (objectCount >= kMaxObjects)
        return nullptr;
    object->model = this;
    object->index = objectCount;
    objects.push_back(std::move(object));
    objectCount = uint8_t(objects.size());
    return objects.back().get();
}

CRequestType* CQueuingSystem::AdoptRequestType(std::unique_ptr<CRequestType> type) {
    if (requestTypeCount >= kMaxRequestTypes)
        return nullptr;
    type->model = this;
    type->index = requestTypeCount;
    requestTypes.push_back(std::move(type));
    requestTypeCount = uint8_t(requestTypes.size());
    return requestTypes.back().get();
}

CRequestType* CQueuingSystem::AddRequestType(const std::string& typeName) {
    if (requestTypeCount >= kMaxRequestTypes || RequestTypeIndex(typeName) != kNone)
        return nullptr;
    auto type = std::make_unique<CRequestType>();
    type->name = typeName;
    CRequestType* added = AdoptRequestType(std::move(type));
    // Objects are told after the type is adopted, so requestTypeCount already includes it when
    // they react.
    for (const auto& object : objects)
        object->RequestTypeAdded();
    return added;
}

namespace {

// An index of a deleted element becomes none, a later one moves down.
void RenumberAfterDeletion(uint8_t& value, uint8_t deleted) {
    // With 3 deleted, 3 becomes kNone, 5 becomes 4 and 2 stays. The kNone test keeps an unset
    // index from being lowered into a number that looks real.
    if (value == deleted)
        value = kNone;
    else if (value != kNone && value > deleted)
        --value;
}

} // namespace

uint8_t CQueuingSystem::DeleteRequestType(const std::string& typeName) {
    const uint8_t s = RequestTypeIndex(typeName);
    if (s == kNone)
        return 2;
    requestTypes.erase(requestTypes.begin() + s);
    requestTypeCount = uint8_t(requestTypes.size());
    for (uint8_t i = 0; i < requestTypeCount; ++i)
        requestTypes[i]->index = i;
    for (const auto& object : objects)
        object->RequestTypeDeleted(s);
    RenumberAfterDeletion(factor.requestType, s);
    RenumberAfterDeletion(usedFactor.requestType, s);
    responses.RemoveRequestType(s);
    return 0;
}

uint8_t CQueuingSystem::DeleteObject(const std::string& objectName) {
    const uint8_t i = ObjectIndex(objectName);
    if (i == kNone)
        return 1;
    // The refusal dispose may be deleted by code other than the editor; never leave it dangling.
    if (refusalDispose == objects[i].get())
        refusalDispose = nullptr;
    objects.erase(objects.begin() + i);
    objectCount = uint8_t(objects.size());
    for (uint8_t k = 0; k < objectCount; ++k) {
        objects[k]->index = k;
        // The other objects may refer to the deleted one by index and get its old position. A
        // dispose is skipped because AddLink lets no link start at one.
        if (objects[k]->kind != okDispose)
            objects[k]->ObjectDeleted(i);
    }
    RenumberAfterDeletion(factor.object, i);
    RenumberAfterDeletion(usedFactor.object, i);
    responses.RemoveObject(i);
    return 0;
}

// A link is stored at its start as a receiver and, when it leads to a channel, at the channel as a
// source too. The checks come before either change, so a refused link leaves both ends as they
// were. The codes tell the reasons apart: 1 bad index, 14 starts at a dispose, 15 leads to a
// generator, 19 joins two queues, 16 already exists.
uint8_t CQueuingSystem::AddLink(uint8_t from, uint8_t to) {
    if (from >= objectCount || to >= objectCount)
        return 1;
    CQSObject& source = *objects[from];
    CQSObject& target = *objects[to];
    if (source.kind == okDispose)
        return 14;
    if (target.kind == okGenerator)
        return 15;
    if (source.kind == okQueue && target.kind == okQueue)
        return 19;
    if (source.FindReceiver(to) >= 0)
        return 16;
    source.AddReceiver(to, 0.0f);
    if (target.kind == okChannel)
        static_cast<CChannel&>(target).AddSource(from, 0.0f);
    return 0;
}

uint8_t CQueuingSystem::RemoveLink(uint8_t from, uint8_t to) {
    if (from >= objectCount || to >= objectCount)
        return 1;
    // RemoveReceiver also answers whether the link existed; only then is the channel's matching
    // source entry removed.
    if (!objects[from]->RemoveReceiver(to))
        return 17;
    if (objects[to]->kind == okChannel)
        static_cast<CChannel&>(*objects[to]).RemoveSource(from);
    return 0;
}

uint8_t CQueuingSystem::SetRefusalDispose(const std::string& objectName) {
    CQSObject* object = FindObject(objectName);
    // The kind is checked here because Refuse hands requests to this object as a CDispose.
    if (object == nullptr || object->kind != okDispose)
        return 1;
    refusalDispose = object;
    return 0;
}

std::string CQueuingSystem::DefaultObjectName(uint8_t objectKind) const {
    if (objectKind > okDispose)
        return {};
    // With fewer than 250 objects at least one of the 250 candidates is unused, so the loop falls
    // through only for a full model.
    for (int n = 1; n <= kMaxObjects; ++n) {
        std::string candidate = namePrefixes[objectKind] + std::to_string(n);
        if (ObjectIndex(candidate) == kNone)
            return candidate;
    }
    return {};
}

std::string CQueuingSystem::DefaultRequestTypeName() const {
    for (int n = 1; n <= kMaxRequestTypes; ++n) {
        std::string candidate = namePrefixes[4] + std::to_string(n);
        if (RequestTypeIndex(candidate) == kNone)
            return candidate;
    }
    return {};
}

void CQueuingSystem::Refuse(Request request) {
    // Without a dispose the request is gone once its type's count drops by one, which lowers the
    // model's count as well.
    if (refusalDispose != nullptr && refusalDispose->kind == okDispose)
        static_cast<CDispose*>(refusalDispose)->Receive(request);
    else
        requestTypes[request.type]->ChangeCount(-1);
}

namespace {

// Calls RestoreFactor when it leaves scope, so a break out of the level loop or an exception also
// puts the value back. Copying is disabled, as a copy would restore a second time.
class FactorRestorer {
public:
    explicit FactorRestorer(CQueuingSystem& model) : model_(model) {}
    ~FactorRestorer() { model_.RestoreFactor(); }
    FactorRestorer(const FactorRestorer&) = delete;
    FactorRestorer& operator=(const FactorRestorer&) = delete;

private:
    CQueuingSystem& model_;
};

} // namespace

uint8_t CQueuingSystem::Run() {
    stopRequested_.store(false, std::memory_order_relaxed);
    runLevel_ = 0;
    levelsDone_ = 0;
    cycleCuts_ = 0;
    firstCycleCut_ = kNone;
    if (!factorRun) {
        RunOnce();
        resultsPresent = 1;
        return 0;
    }
    const uint8_t code = CheckFactor();
    if (code != 0)
        return code;
    if (PrepareFactor() == 0) {
        // The parameter gets its own value back however the levels end.
        const FactorRestorer restorer(*this);
        for (uint8_t level = 0; level < factor.levels; ++level) {
            SetLevel(level);
            runLevel_ = level;
            RunOnce();
            // A level cut short is no point of the dependency; the levels done are kept.
            if (runEnd_ == rnInterrupted || runEnd_ == rnMemoryLimit || runEnd_ == rnCountLimit)
                break;
            // The indicators are read after RunOnce has finished the run and before the next level
            // resets it.
            for (uint32_t j = 0; j < responses.count; ++j) {
                CDependInfo& response = *responses.Item(j);
                response.values[level] =
                    FloatIndicator(response.indicator, response.object, response.requestType);
            }
            levelsDone_ = uint8_t(level + 1);
        }
    }
    usedFactor = factor;
    // If 10 levels are planned and the fifth is cut short, levelsDone_ is 4, so the used plan and
    // the responses' values shrink to 4 while factor keeps its 10.
    if (levelsDone_ < factor.levels && factor.levels != 0) {
        usedFactor.levels = levelsDone_;
        for (auto& response : responses.items)
            response->values.resize(levelsDone_);
    }
    responses.levels = usedFactor.levels;
    return 0;
}

void CQueuingSystem::RunOnce() {
    InitRun();
    BeginRunControl();
    try {
        // BeginRunControl may already have set another end; the loop is then skipped, but the run
        // is still closed in the normal way.
        if (runEnd_ == rnCriterion) {
            while (!Stopped()) {
                // An event exactly at the warm-up time comes after the restart: an arrival then
                // is counted in the new statistics, once.
                if (warmupPending_ && *ObjectEventTime(*events.Head()) >= warmupTime)
                    RestartStatistics(warmupTime);
                Step();
                if (--checkCountdown_ == 0 && Checkpoint())
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        // An allocation can fail in the middle of an event. The run ends with that noted, and
        // results are still made from the state reached.
        NoteOutOfMemory();
    }
    EndRunControl();
    FinishRun();
}

void CQueuingSystem::RestartStatistics(ModelTime at) {
    warmupPending_ = false;
    statisticsStart_ = at;
    // entered is not reset, since Stopped compares it with arrivalLimit. With a limit of 10000,
    // single arrivals and 1200 of them before the restart, the run ends at 10001 and FinishRun
    // reports 8801.
    enteredBeforeWarmup_ = entered;
    // The running count of requests in the model stays; its maximum starts from it.
    maxInSystem = inModel_;
    if (collectCountHistogram)
        countHistogram.Prepare();
    lastTotalChange = at;
    for (uint8_t i = 0; i < objectCount; ++i)
        objects[i]->RestartStatistics(at);
    for (uint8_t i = 0; i < requestTypeCount; ++i)
        requestTypes[i]->RestartStatistics(at);
}

// The start and the end of a run stay out of line: inlined into RunOnce, their code changed how
// the compiler kept the run loop's values in registers, at some ten instructions an event.
[[gnu::noinline]] void CQueuingSystem::InitRun() {
    entered = 0;
    avgInSystem = 0.0f;
    inModel_ = 0;
    maxInSystem = 0;
    lastTotalChange = 0.0f;
    passDepth = 0;
    stallCount_ = 0;
    // A warm-up time of 0 or less means no restart, and the statistics cover the run from time 0.
    warmupPending_ = warmupTime > 0.0f;
    statisticsStart_ = 0.0f;
    enteredBeforeWarmup_ = 0;
    if (collectCountHistogram)
        countHistogram.Prepare();
    for (uint8_t i = 0; i < objectCount; ++i) {
        objects[i]->index = i;
        objects[i]->Init();
    }
    for (uint8_t i = 0; i < requestTypeCount; ++i) {
        requestTypes[i]->index = i;
        requestTypes[i]->Init();
    }
    CChannel::LinkRuns(*this);
    // The run reads the counts, and the arrays only as far as the counts go.
    assert(CountsMatchSizes(*this));
    events.Init(objectCount, objects.data());
    now = 0.0f;
}

bool CQueuingSystem::Stopped() const {
    if (!events.active)
        return true;
    // The limits are strict, so the event that passes one has already been processed: with
    // timeLimit 10000, an event at 10000 does not end the run, while one at 10000.5 is handled and
    // then does. The stall test backs up both criteria when time stops advancing.
    if (stopByTime)
        return now > timeLimit || stallCount_ >= kStallLimit;
    return entered > arrivalLimit || stallCount_ >= kStallLimit;
}

void CQueuingSystem::Step() {
    CQSObject& object = *objects[events.HeadIndex()];
    const ModelTime time = events.HeadTime();
    if (time == now)
        ++stallCount_;
    else
        stallCount_ = 0;
    // The clock must move before the event is handled, because ChangeCount weighs the old count by
    // the time elapsed up to now.
    now = time;
    ObjectProcessEvent(object);
}

// Out of line, as InitRun.
[[gnu::noinline]] void CQueuingSystem::FinishRun() {
    // The observer sees the run's last state before the objects turn it into results.
    if (runObserver != nullptr)
        runObserver->RunEnding(*this);
    // The arrivals the results report are those after the warm-up.
    entered -= enteredBeforeWarmup_;
    for (uint8_t i = 0; i < objectCount; ++i)
        objects[i]->Finish();
    avgInSystem = 0.0f;
    // A type's average is read after its own Finish. The sum is formed in double but rounded to
    // ModelTime at each step.
    for (uint8_t i = 0; i < requestTypeCount; ++i) {
        requestTypes[i]->Finish();
        avgInSystem = ModelTime(double(avgInSystem) + double(requestTypes[i]->avgInSystem));
    }
    events.Release();
}

SMO_ENGINE_END
