// A channel of identical devices in parallel: serves requests pushed to it or pulled from its
// source queues, may change their type, may fail and hand its work to a reserve channel.
#pragma once

#include "engine/device_list.h"
#include "engine/model_time.h"
#include "engine/qs_object.h"
#include "stat/random_stat.h"

SMO_ENGINE_BEGIN

enum FailureRule : uint8_t {
    frToRefusal = 0,
    frContinueInReserve = 1,
    frRestartInReserve = 2,
    frWaitForRepair = 3,
};

class CChannel final : public CQSObject {
public:
    // What a run reads at every service follows the common part, in three cache lines: the
    // devices, the times, the statistics kept at every service, the settings read there, and
    // the channel's run state, whose first part is read at every service too.
    CDeviceList devices;
    ModelTime nextTime = -1.0f;
    ModelTime avgService = 0.0f;
    float minService = kNoMinimum;
    float maxService = 0.0f;
    ModelTime avgIdle = 0.0f;
    float maxIdle = 0.0f;
    uint8_t failed = 0;
    uint8_t failuresOn = 0;
    uint8_t deviceCount = 1;
    uint8_t transformOn = 0;
    // sources, sourceProbs and sourceCount always agree in length.
    uint8_t sourceCount = 0;
    uint8_t sourceRule = crInOrder;
    uint8_t dependentCount = 0; // entries in dependents
    uint8_t guard = 0;          // breaks cycles of reserve links
    uint8_t collectIdleHistogram = 0;
    uint8_t collectServiceHistogram = 0;

private:
    ChannelRun run_;

public:
    ModelTime switchTime = 0.0f;
    ModelTime lastSwitch = 0.0f;
    uint8_t dependentPos = 0;
    uint8_t failureRule = frToRefusal;
    uint8_t reserve = kNone;
    std::vector<uint8_t> accepted; // per type; a run reads it as it was at Init
    std::vector<DLaw> serviceLaws; // per type; empty while absent (a file without "RQPT")
    std::vector<uint8_t> sources;
    float utilisation = 0.0f;
    std::vector<uint8_t> transform; // per type; empty while absent
    std::vector<float> sourceProbs;
    std::vector<uint32_t> reservedCounts; // per entry; empty while absent
    // During a run, the channels with failures whose reserve this channel is.
    std::vector<CChannel*> dependents;
    DLaw workLaw;
    DLaw repairLaw;
    CFDistribution idleHistogram;
    CFDistribution serviceHistogram;

    CChannel() : CQSObject(okChannel) {}

    // The service law of a type; the default law while serviceLaws is absent.
    const DLaw& ServiceLaw(uint8_t type) const;
    // ServiceLaw during a run.
    const DLaw& RunServiceLaw(uint8_t type) const {
        return run_.oneLaw ? run_.law : ServiceLaw(type);
    }

    void Init() override;
    void Finish() override;
    void RestartStatistics(ModelTime at) override;
    void Receive(Request request);
    void ProcessEvent();
    bool CanAccept(uint8_t type);
    uint32_t RequestCount() const { return devices.busy; }
    // The requests of every type taken in since the statistics started, during a run.
    uint64_t TakenIn() const { return run_.inputs.Total(inputCounts.size()); }
    void Save(ModelWriter& out) override;
    bool Load(ModelReader& in) override;
    uint8_t Validate() const override;

    // Takes over a service interrupted by the failure of a channel this one stands in for.
    void ContinueService(ServiceRecord record);
    // Ends a service: transformation, service statistics, hand-on.
    void PassOn(const ServiceRecord& record);
    // The source to take the next request from, or kNone.
    uint8_t SelectSource(const std::vector<uint8_t>& flags);
    // SelectSource with the channel's own accepted flags.
    uint8_t ChooseSource();

    void AddSource(uint8_t object, float probability);
    bool RemoveSource(uint8_t object);
    int FindSource(uint8_t object) const;

    std::unique_ptr<CQSObject> Clone(CQueuingSystem& owner, bool withResults) const override;
    void RequestTypeAdded() override;
    void RequestTypeDeleted(uint8_t type) override;
    void ObjectDeleted(uint8_t deleted) override;

    // Accepts every one of n request types with the default law.
    void SizeForTypes(uint8_t n);

    // The links between the channels and the other objects' run state, for the run that starts
    // once every object's Init is done: every channel with failures among the dependents of its
    // reserve, in the order of the model's objects; every channel's full mark in its senders.
    static void LinkRuns(CQueuingSystem& model);

private:
    // The tests of the run state: its cache lines, and its rest between runs.
    friend struct RunStateTestAccess;

    // The run state, from Init and Finish; the links are LinkRuns'.
    void BeginRun();
    void EndRun();
    // Finds the objects that have this channel among their receivers and keep marks, and marks
    // it full in them when it is.
    void LinkSenders();
    // Keeps the senders' marks when the channel became full or stopped being full. A channel
    // with failures is never passed over: failed, it may stand in through its reserve.
    void BusyChanged() {
        if (!run_.markFull)
            return;
        const bool full = devices.busy >= deviceCount;
        if (full != run_.full)
            MarkFull(full);
    }
    void MarkFull(bool full);
    void IdleStatistics(ModelTime idle);
    void ServiceStatistics(ModelTime service);
    // Next time and event list after a request started on a device.
    void AfterStart();
};

SMO_ENGINE_END
