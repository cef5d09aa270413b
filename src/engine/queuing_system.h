// The model: its objects and request types, the links between them, the stop criterion, the
// run loop, the one-factor experiment and the indicator queries. Including this header gives
// the whole engine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/channel.h"
#include "engine/depends_vector.h"
#include "engine/device_list.h"
#include "engine/dispose.h"
#include "engine/double_time_run.h"
#include "engine/event_list.h"
#include "engine/generator.h"
#include "engine/model_time.h"
#include "engine/qs_object.h"
#include "engine/queue.h"
#include "engine/request_ring.h"
#include "engine/request_type.h"
#include "engine/run_control.h"
#include "engine/study_settings.h"
#include "stat/random_stat.h"

class ModelWriter;
class ModelReader;

SMO_ENGINE_BEGIN

constexpr uint8_t kMaxObjects = 250;
constexpr uint8_t kMaxRequestTypes = 250;

class CQueuingSystem {
public:
    // objectCount and requestTypeCount always equal the sizes of their arrays.
    uint8_t objectCount = 0;
    std::vector<std::unique_ptr<CQSObject>> objects;
    uint8_t requestTypeCount = 0;
    std::vector<std::unique_ptr<CRequestType>> requestTypes;
    CQSObject* refusalDispose = nullptr; // one of objects, or null
    CEventList events;
    CDependsVector responses;
    FactorPlan factor;
    FactorPlan usedFactor;
    // Default-name prefixes by object kind, then the one of request types.
    std::array<std::string, 5> namePrefixes{"Генератор", "Канал", "Накопитель", "Сток",
                                            "Тип_заявки"};
    float probTolerance = 0.001f;
    std::string name;
    std::string description;
    uint8_t factorRun = 0;
    uint8_t resultsPresent = 0;
    uint8_t stopByTime = 0;
    float timeLimit = 10000.0f;
    uint32_t arrivalLimit = 10000;
    ModelTime now = 0.0f;
    uint32_t entered = 0;
    uint8_t collectCountHistogram = 0;
    CIDistribution countHistogram;
    // The sum of the types' average numbers in the model, after a run.
    ModelTime avgInSystem = 0.0f;
    uint32_t maxInSystem = 0;
    ModelTime lastTotalChange = 0.0f;
    // Model time at which a run's statistics start afresh (warm-up); 0: they cover the whole run.
    float warmupTime = 0.0f;
    // The experiment window's statistical processing; no run reads it, and an experiment copy
    // has none of its own.
    StudySettings study;

    // Consecutive events at one model time after which a run counts as stalled and ends (a
    // generator whose intervals are all 0 would otherwise never let the time pass).
    static constexpr uint32_t kStallLimit = 1000000;

    CQueuingSystem() = default;
    ~CQueuingSystem();
    CQueuingSystem(const CQueuingSystem&) = delete;
    CQueuingSystem& operator=(const CQueuingSystem&) = delete;

    // Makes this model the experiment copy of source: its request types, objects (statistics
    // only when withResults is set and source holds results), refusal dispose, stop criterion
    // and model-level results; no description, default factors, no responses, empty prefixes,
    // default study settings.
    void Copy(const CQueuingSystem& source, bool withResults);

    // Queries. Object and RequestType do not check the index.
    CQSObject* Object(uint8_t i) const { return objects[i].get(); }
    uint8_t ObjectCount() const { return objectCount; }
    CQSObject* FindObject(const std::string& objectName) const;
    uint8_t ObjectIndex(const std::string& objectName) const;
    CRequestType* RequestType(uint8_t i) const { return requestTypes[i].get(); }
    uint8_t RequestTypeCount() const { return requestTypeCount; }
    CRequestType* FindRequestType(const std::string& typeName) const;
    uint8_t RequestTypeIndex(const std::string& typeName) const;
    CQSObject* RefusalDispose() const { return refusalDispose; }

    // Editing. The Add operations return null at the limit or when the name is in use.
    CGenerator* AddGenerator(const std::string& objectName);
    CChannel* AddChannel(const std::string& objectName);
    CQueue* AddQueue(const std::string& objectName);
    CDispose* AddDispose(const std::string& objectName);
    CRequestType* AddRequestType(const std::string& typeName);
    uint8_t DeleteRequestType(const std::string& typeName);
    uint8_t DeleteObject(const std::string& objectName);
    uint8_t AddLink(uint8_t from, uint8_t to);
    uint8_t RemoveLink(uint8_t from, uint8_t to);
    // 1 when no object has the name or the object is not a dispose.
    uint8_t SetRefusalDispose(const std::string& objectName);
    std::string DefaultObjectName(uint8_t kind) const;
    std::string DefaultRequestTypeName() const;

    // For the model-file reader: append an object or request type built outside, taking
    // ownership and setting its model (and, for objects, its index).
    CQSObject* AdoptObject(std::unique_ptr<CQSObject> object);
    CRequestType* AdoptRequestType(std::unique_ptr<CRequestType> type);

    void Save(ModelWriter& out);
    bool Load(ModelReader& in);
    // Reads a record of this same model (its request types and objects of the same kinds, as
    // Save wrote it after a run) over it: every request type and object keeps its place.
    bool LoadOver(ModelReader& in);

    // A single run, or with factorRun set a one-factor experiment (the factor check's code).
    uint8_t Run();
    void RunOnce();
    void InitRun();
    bool Stopped() const;
    // Processes the event at the head of the event list.
    void Step();
    void FinishRun();
    // Starts every statistic afresh at model time `at`; the requests stay where they are and the
    // stop criterion goes on counting from the start of the run.
    void RestartStatistics(ModelTime at);
    // The model time the last run's statistics start at: 0, or the warm-up time it reached.
    ModelTime StatisticsStart() const { return statisticsStart_; }
    // Whether the last run with a warm-up time reached it.
    bool WarmupReached() const { return warmupTime > 0.0f && !warmupPending_; }

    // Run control (engine/run_control.h). The observer is not owned and may be null.
    CRunObserver* runObserver = nullptr;
    // More requests than this in the model at once stop the run with rnMemoryLimit.
    uint32_t requestLimit = kDefaultRequestLimit;
    // Safe from a signal handler or another thread: the run stops at its next check.
    void RequestStop() { stopRequested_.store(true, std::memory_order_relaxed); }
    RunEnd LastRunEnd() const { return runEnd_; }
    // What the last run left beside the record, and taking it from a run made in the other
    // build of the engine (engine/double_time_run.h).
    RunEndRecord RunEndOf() const;
    void AdoptRunEnd(const RunEndRecord& record);
    // After rnMemoryLimit: the object that held most requests (255 when none held any), and
    // whether memory itself ran out rather than the bound being passed.
    uint8_t FullestObject() const { return fullestObject_; }
    bool OutOfMemory() const { return outOfMemory_; }
    // After rnCountLimit: the queue or channel whose count of requests taken in reached the
    // bound, or 255 for the model's arrivals.
    uint8_t CountedObject() const { return countedObject_; }
    // The requests in the model now, during a run.
    uint32_t RequestsInModel() const { return inModel_; }
    // The requests refused since the last Run began (all the levels of an experiment) because
    // they went round zero-time services kMaxPassDepth times within one event, and the channel
    // where the first of them was.
    uint64_t CycleCuts() const { return cycleCuts_; }
    uint8_t FirstCycleCut() const { return firstCycleCut_; }
    // A request is refused by channel `channel` at the end of the zero-time hops.
    void NoteCycleCut(uint8_t channel) {
        if (cycleCuts_++ == 0)
            firstCycleCut_ = channel;
    }
    // The level being run (0 outside an experiment) and the levels an experiment completed.
    uint8_t RunLevel() const { return runLevel_; }
    uint8_t LevelsDone() const { return levelsDone_; }
    // The requests now in the queues and on the devices.
    uint32_t RequestsHeld() const;
    // The look every CheckInterval() events and every kRequestCheckInterval new requests; true
    // when the run is to stop (the reason is set).
    bool Checkpoint();
    // For a generator's batch: how many requests it may create before the next look, and the
    // look once it has created them (true: the run is to stop).
    uint32_t RequestsBeforeCheck() const { return requestCountdown_; }
    bool CountRequests(uint32_t created) {
        requestCountdown_ -= created;
        return requestCountdown_ == 0 && Checkpoint();
    }
    // Events between two looks, 1 to kCheckInterval (1: after every event, for stepping through
    // a run). Set during a run (from the observer), it counts from the next look on.
    void SetCheckInterval(uint32_t events) {
        checkInterval_ = events < 1 ? 1 : events > kCheckInterval ? kCheckInterval : events;
    }
    uint32_t CheckInterval() const { return checkInterval_; }
    // The events processed since the run started, during a run as after it.
    uint64_t EventsDone() const { return eventsBefore_ + countdownStart_ - checkCountdown_; }

    // Hands a refused request to the refusal dispose; without one the request just leaves.
    void Refuse(Request request);

    // One-factor experiment.
    FactorPlan GetFactor() const { return factor; }
    FactorPlan GetUsedFactor() const { return usedFactor; }
    // packed: object in the lowest byte, request type in the next, parameter in the third.
    // Mask bits: 1 object, 2 request type, 4 parameter, 8 start, 16 step, 32 levels.
    uint8_t SetFactor(uint32_t packed, float start, float step, uint8_t levels, uint8_t mask);
    uint8_t CheckFactor() const;
    uint8_t PrepareFactor();
    void SetLevel(uint8_t level);
    void RestoreFactor();

    // Responses and indicators.
    CDependInfo* AddResponse(uint8_t object, uint8_t requestType, uint8_t indicator);
    bool RemoveResponse(uint8_t object, uint8_t requestType, uint8_t indicator);
    uint32_t ResponseCount() const { return responses.count; }
    CDependInfo* Response(uint32_t i) const { return responses.Item(i); }
    bool IndicatorValid(uint8_t indicator, uint8_t object, uint8_t requestType) const;
    uint32_t IntIndicator(uint8_t indicator, uint8_t object, uint8_t requestType) const;
    float FloatIndicator(uint8_t indicator, uint8_t object, uint8_t requestType) const;
    // The histogram (a CFDistribution or CIDistribution), or null.
    const CDistribution* HistogramIndicator(uint8_t indicator, uint8_t object,
                                            uint8_t requestType) const;

    // Depth of hand-ons through zero-time services within one event; a cycle of such channels
    // is cut by refusing the request.
    uint32_t passDepth = 0;
    static constexpr uint32_t kMaxPassDepth = 1000;

private:
    // A type's count of requests keeps the model's in step (ChangeCount).
    friend class CRequestType;

    template <typename Kind> Kind* AddObject(const std::string& objectName);
    // Load, or LoadOver with `over`.
    bool LoadRecord(ModelReader& in, bool over);
    // The law the factor varies (generator interval or channel service law), or null.
    DLaw* FactorLaw();
    // Entry of a per-entry array for a request-type argument.
    uint8_t Entry(uint8_t requestType) const {
        return requestType < requestTypeCount ? uint8_t(requestType + 1) : 0;
    }

    void BeginRunControl();
    void NoteOutOfMemory();
    void EndRunControl();
    uint8_t FullestObjectNow() const;
    // The largest of the counts kCountBound bounds, and its object (255: the arrivals).
    uint32_t LargestCount(uint8_t& object) const;
    // Sets the countdowns to the next look, nearer when a count approaches kCountBound.
    void SetCountdowns(uint32_t largest);

    uint32_t stallCount_ = 0;
    bool warmupPending_ = false;
    ModelTime statisticsStart_ = 0.0f;
    uint32_t enteredBeforeWarmup_ = 0; // arrivals before the restart; the stop counts them
    uint32_t checkCountdown_ = kCheckInterval;
    uint32_t requestCountdown_ = kRequestCheckInterval;
    // The value the countdown last started from, the events counted at the looks before, and
    // the interval the next countdown starts from.
    uint32_t countdownStart_ = kCheckInterval;
    uint64_t eventsBefore_ = 0;
    uint32_t checkInterval_ = kCheckInterval;
    std::atomic<bool> stopRequested_{false};
    RunEnd runEnd_ = rnCriterion;
    uint8_t fullestObject_ = kNone;
    uint8_t countedObject_ = kNone;
    bool outOfMemory_ = false;
    uint32_t inModel_ = 0; // counted whole, so that its maximum never stops at a float's 2^24
    uint64_t cycleCuts_ = 0;
    uint8_t firstCycleCut_ = kNone;
    uint8_t runLevel_ = 0;
    uint8_t levelsDone_ = 0;
};

void CRequestType::ChangeCount(int32_t delta) {
    CQueuingSystem& m = *model;
    const double now = m.now;
    avgInSystem = ModelTime(double(avgInSystem) + (now - double(lastChange)) * double(inSystem));
    if (collectCountHistogram | m.collectCountHistogram)
        AddCountWeights(now);
    lastChange = m.now;
    m.lastTotalChange = m.now;
    inSystem += uint32_t(delta);
    m.inModel_ += uint32_t(delta);
    if (delta > 0) {
        entered += uint32_t(delta);
        if (inSystem > maxInSystem)
            maxInSystem = inSystem;
        if (m.maxInSystem < m.inModel_)
            m.maxInSystem = m.inModel_;
    }
}

SMO_ENGINE_END
