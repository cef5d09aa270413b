// A channel of identical devices in parallel: serves requests pushed to it or pulled from its
// source queues, may change their type, may fail and hand its work to a reserve channel.
#pragma once

#include "engine/device_list.h"
#include "engine/qs_object.h"
#include "stat/random_stat.h"

enum FailureRule : uint8_t {
    frToRefusal = 0,
    frContinueInReserve = 1,
    frRestartInReserve = 2,
    frWaitForRepair = 3,
};

class CChannel final : public CQSObject {
    // What a run reads at every service comes first, after the common part, in three cache
    // lines; whether the channel can take a request, in the first of them.
    // Run-only, read at every start and end of a service: some sender keeps marks and the
    // channel has no failures; and whether the channel is full as the marks have it.
    bool markFull_ = false;
    bool full_ = false;
    // Run-only, set by Init: every type is accepted, so the flags need not be read; every type
    // has the same law, kept in law_.
    bool acceptsAll_ = false;
    bool oneLaw_ = false;

public:
    uint8_t failed = 0;
    uint8_t failuresOn = 0;
    uint8_t deviceCount = 1;
    uint8_t transformOn = 0;
    CDeviceList devices;
    float nextTime = -1.0f;
    float switchTime = 0.0f;

private:
    DLaw law_;
    // Run-only: the sources, when they are few, for the choice in order.
    InlineIds inlineSources_;

public:
    // sources, sourceProbs and sourceCount always agree in length.
    uint8_t sourceCount = 0;
    uint8_t sourceRule = crInOrder;
    uint8_t dependentCount = 0;
    uint8_t dependentPos = 0;
    uint8_t guard = 0; // breaks cycles of reserve links
    uint8_t collectIdleHistogram = 0;
    uint8_t collectServiceHistogram = 0;
    uint8_t failureRule = frToRefusal;
    uint8_t reserve = kNone;
    float avgService = 0.0f;
    float minService = kNoMinimum;
    float maxService = 0.0f;
    float avgIdle = 0.0f;
    float maxIdle = 0.0f;
    float lastSwitch = 0.0f;

private:
    // Run-only: the requests taken per entry.
    RunCounts inputs_;

public:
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
    const DLaw& RunServiceLaw(uint8_t type) const { return oneLaw_ ? law_ : ServiceLaw(type); }

    void Init() override;
    void Finish() override;
    void RestartStatistics(float at) override;
    void Receive(Request request) override;
    void ProcessEvent() override;
    bool CanAccept(uint8_t type) override;
    bool CanGive(const std::vector<uint8_t>&) override { return false; }
    float NextTime() const override { return nextTime; }
    uint32_t RequestCount() const override { return devices.busy; }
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

    // Lists every channel with failures among the dependents of its reserve, in the order of the
    // model's objects (for the run that starts; one pass over the model).
    static void LinkReserves(CQueuingSystem& model);

    // Finds the objects that have this channel among their receivers and marks it full in them
    // when it is (for the run that starts).
    void LinkSenders();

private:
    // Keeps the senders' marks when the channel became full or stopped being full. A channel
    // with failures is never passed over: failed, it may stand in through its reserve.
    void BusyChanged() {
        if (!markFull_)
            return;
        const bool full = devices.busy >= deviceCount;
        if (full != full_)
            MarkFull(full);
    }
    void MarkFull(bool full);
    // Run-only: for every link to this channel, the sender's word of marks and the link's bit.
    std::vector<std::pair<uint64_t*, uint64_t>> senders_;
    void IdleStatistics(float idle);
    void ServiceStatistics(float service);
    // Next time and event list after a request started on a device.
    void AfterStart();
    // The reserve channel during a run, or null when `reserve` names no other channel.
    CChannel* reserveChannel_ = nullptr;
};
