/*
 * Simulates a service channel: requests are pushed in by senders or pulled from sources, held in a
 * device for a drawn time and passed on to a receiver. Init and BeginRun prepare a run, LinkRuns
 * then connects the channels with each other and their senders, ProcessEvent handles service ends
 * and failure switches, and Finish turns the sums into averages. Until Finish, avgIdle and
 * avgService hold sums. With failures on, one event time serves both service ends and switches
 * between working and failed, and a failed channel may hand requests to its reserve. The remaining
 * methods keep the settings consistent when the model is edited.
 */
#include "engine/channel.h"

#include <algorithm>
#include <cstring>

#include "engine/object_calls.h"
#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

namespace {

// A service, working or repair time drawn from a law outside its valid range may be negative;
// the model time must never run backwards, so such a draw counts as 0. In line at every service
// (out of line, its call cost 6 instructions an event on M/M/1).
[[gnu::always_inline]] inline double Duration(const DLaw& law, uint8_t object) {
    return std::max(SampleLaw(law, object), 0.0);
}

bool SameLaw(const DLaw& a, const DLaw& b) {
    // Bit for bit: a constant law of -0 draws another value than one of 0.
    return a.kind == b.kind && std::memcmp(&a.p1, &b.p1, sizeof a.p1) == 0 &&
           std::memcmp(&a.p2, &b.p2, sizeof a.p2) == 0;
}

// Negative constants count as zero too, in line with Duration. A random law never qualifies, even
// if a single draw comes to 0; that service still takes a device.
bool IsZeroService(const DLaw& law) {
    return law.kind == lkDeterministic && law.p1 < 0.00001;
}

} // namespace

void CChannel::SizeForTypes(uint8_t n) {
    accepted.assign(n, 1);
    serviceLaws.assign(n, DLaw{});
}

// A type beyond the table gets a default law instead of a read past its end. The default is
// static, so the returned reference stays valid.
const DLaw& CChannel::ServiceLaw(uint8_t type) const {
    static const DLaw kDefault{};
    return type < serviceLaws.size() ? serviceLaws[type] : kDefault;
}

// Adds one finished idle period of a device. The sum is formed in double and rounded back to
// ModelTime at each step; Finish divides it by the number served.
void CChannel::IdleStatistics(ModelTime idle) {
    if (idle > maxIdle)
        maxIdle = idle;
    avgIdle = ModelTime(double(avgIdle) + double(idle));
    if (collectIdleHistogram)
        idleHistogram.AddValue(idle);
}

void CChannel::ServiceStatistics(ModelTime service) {
    if (service > maxService)
        maxService = service;
    if (service < minService)
        minService = service;
    avgService = ModelTime(double(avgService) + double(service));
    if (collectServiceHistogram)
        serviceHistogram.AddValue(service);
}

void CChannel::Init() {
    CQueuingSystem& m = *model;
    ResetInputCounts();
    // Stored in model files and counted by nothing: a run leaves them zero.
    reservedCounts.assign(size_t(m.requestTypeCount) + 1, 0);
    utilisation = avgIdle = maxIdle = avgService = maxService = 0.0f;
    minService = kNoMinimum;
    if (collectServiceHistogram)
        serviceHistogram.Prepare();
    if (collectIdleHistogram)
        idleHistogram.Prepare();
    devices.Init(deviceCount, failuresOn);
    // Without failures the channel has no event until a service starts. With them a switch is
    // always pending, and since the channel starts out working, the first one is a failure: a
    // repair draw of 10 puts it at time 5.
    if (!failuresOn) {
        nextTime = -1.0f;
    } else {
        switchTime = ModelTime(Duration(repairLaw, index) * 0.5);
        nextTime = switchTime;
    }
    failed = 0;
    lastSwitch = 0.0f;
    // LinkRuns lists the channels this one stands in for once every object is ready.
    dependents.clear();
    dependentCount = 0;
    dependentPos = 0;
    guard = 0;
    BeginRun();
}

// Caches what the settings imply, so that events need not work it out again. A setting changed
// after this call does not reach the cached values.
void CChannel::BeginRun() {
    const CQueuingSystem& m = *model;
    BeginSenderRun();
    ChannelRun& run = run_;
    run.inputs.Begin(inputCounts);
    // A table shorter than the number of types does not count as accepting all; CanAccept and
    // ChooseSource skip the per-type flags when this is true.
    run.acceptsAll = accepted.size() >= m.requestTypeCount && AllFlagsSet(accepted);
    run.sources.Keep(true, sources, sourceCount);
    run.law = ServiceLaw(0);
    run.oneLaw = true;
    // Stops at the first type whose law differs. run.law stands for all types only while oneLaw is
    // true.
    for (uint8_t t = 1; t < m.requestTypeCount && run.oneLaw; ++t)
        run.oneLaw = SameLaw(ServiceLaw(t), run.law);
    // A reserve index that names no other channel (possible only in a damaged model) counts as
    // no reserve.
    run.reserve = nullptr;
    if (reserve < m.objectCount && reserve != index && m.objects[reserve]->kind == okChannel)
        run.reserve = static_cast<CChannel*>(m.objects[reserve].get());
    // LinkRuns links the senders when a whole run starts.
    run.senders.clear();
    run.markFull = run.full = false;
}

void CChannel::EndRun() {
    run_.inputs.End(inputCounts);
    run_.reserve = nullptr;
    run_.senders.clear();
    run_.markFull = run_.full = false;
    run_.acceptsAll = run_.oneLaw = run_.sources.kept = false;
    EndSenderRun();
}

void CChannel::RestartStatistics(ModelTime at) {
    ResetInputCounts();
    // The run's counters were started from inputCounts in BeginRun, so they are started again once
    // those are reset.
    run_.inputs.Begin(inputCounts);
    utilisation = avgIdle = maxIdle = avgService = maxService = 0.0f;
    minService = kNoMinimum;
    // A service or idle period under way is added whole when it ends; what of it lies before
    // `at` is taken off now, so the sums hold the busy and idle time since `at` (failures move
    // these times about and are left out of this).
    if (!failuresOn) {
        for (uint8_t i = 0; i < devices.size; ++i) {
            const ServiceRecord& record = devices.Item(i);
            // With `at` = 100, a service from 90 to 120 takes off 10 now and adds 30 at its end,
            // leaving the 20 after the restart. A device free since 70 takes off 30; a service
            // starting at 110 then adds 40, leaving 10.
            if (record.endTime >= at)
                avgService =
                    ModelTime(double(avgService) - (double(at) - double(record.startTime)));
            else
                avgIdle = ModelTime(double(avgIdle) - (double(at) - double(record.endTime)));
        }
    }
    if (collectServiceHistogram)
        serviceHistogram.Prepare();
    if (collectIdleHistogram)
        idleHistogram.Prepare();
}

bool CChannel::CanAccept(uint8_t type) {
    if (failuresOn && failed) {
        // The guard ends circles of reserves. If channels 1 and 2 stand in for each other and both
        // have failed, 1 asks 2, 2 asks 1 again, and 1 now answers false instead of recursing for
        // ever.
        if (run_.reserve == nullptr || guard)
            return false;
        guard = 1;
        const bool answer = run_.reserve->CanAccept(type);
        guard = 0;
        return answer;
    }
    return devices.busy < deviceCount && (run_.acceptsAll || accepted[type]);
}

void CChannel::AfterStart() {
    // The service that ends first sets the event time, unless the next switch comes no later; then
    // nextTime stays at the switch.
    const ModelTime end = devices.First().endTime;
    if (!failuresOn || end < switchTime)
        nextTime = end;
    // One busy device and no failures means the channel was at rest and had no event, so one is
    // added. Otherwise its event is already in the list and only its time may have changed.
    if (!failuresOn && devices.busy == 1)
        model->events.AddEvent(index);
    else
        model->events.ReplaceHead(index);
}

void CChannel::Receive(Request request) {
    CQueuingSystem& m = *model;
    // Handed over before anything is counted here, so the request shows up in the reserve's counts
    // and statistics alone.
    if (failuresOn && failed && run_.reserve != nullptr) {
        run_.reserve->Receive(request);
        return;
    }
    const uint8_t t = request.type;
    const DLaw& law = RunServiceLaw(t);
    if (IsZeroService(law)) {
        // A cycle of zero-time services would hand the request round for ever.
        if (m.passDepth >= CQueuingSystem::kMaxPassDepth) {
            m.NoteCycleCut(index);
            m.Refuse(request);
            return;
        }
        run_.inputs.Count(t);
        ++m.passDepth;
        // The request takes no device and causes no event: it goes straight to the receiver within
        // this call, and equal start and end times record a service of 0. passDepth counts how
        // deep such calls are nested.
        PassOn(ServiceRecord{t, 0.0f, 0.0f, request.birthTime});
        --m.passDepth;
        return;
    }
    // A sender that did not ask CanAccept first may find all devices taken; the request is then
    // refused, not kept waiting.
    if (devices.busy >= devices.size) {
        m.Refuse(request);
        return;
    }
    const double s = Duration(law, index);
    const ServiceRecord record{t, ModelTime(double(m.now) + s), m.now, request.birthTime};
    // StartService returns when the device last became free: free since 12 and started at 15 gives
    // an idle period of 3.
    const ModelTime old = devices.StartService(record);
    BusyChanged();
    IdleStatistics(ModelTime(double(m.now) - double(old)));
    run_.inputs.Count(t);
    AfterStart();
}

void CChannel::ContinueService(ServiceRecord record) {
    CQueuingSystem& m = *model;
    if (failuresOn && failed && run_.reserve != nullptr) {
        run_.reserve->ContinueService(record);
        return;
    }
    if (devices.busy >= devices.size) {
        m.Refuse(Request{record.type, record.birthTime});
        return;
    }
    // No time is drawn here, unlike in Receive: the record keeps the end time it came with, and
    // only the start moves to now.
    record.startTime = m.now;
    const ModelTime old = devices.StartService(record);
    BusyChanged();
    IdleStatistics(ModelTime(double(m.now) - double(old)));
    run_.inputs.Count(record.type);
    AfterStart();
}

void CChannel::PassOn(const ServiceRecord& record) {
    CQueuingSystem& m = *model;
    uint8_t t = record.type;
    // The request may leave as another type. Both types' counts are adjusted so they keep matching
    // the requests in the model, and the receiver is chosen by the new type. A missing or invalid
    // target leaves the type as it is.
    if (transformOn && t < transform.size() && transform[t] != t &&
        transform[t] < m.requestTypeCount) {
        m.requestTypes[t]->ChangeCount(-1);
        t = transform[t];
        m.requestTypes[t]->ChangeCount(+1);
    }
    ServiceStatistics(ModelTime(double(record.endTime) - double(record.startTime)));
    const Request request{t, record.birthTime};
    const uint8_t r = ChooseReceiver(t);
    if (r != kNone)
        ObjectReceive(*m.objects[r], request);
    else
        m.Refuse(request);
}

uint8_t CChannel::ChooseSource() {
    // Sources in order without channels to stand in for, the usual case, are asked in line.
    if (sourceRule != crInOrder || dependentCount != 0 || guard)
        return SelectSource(accepted);
    const auto& all = model->objects;
    const uint8_t* const own = run_.sources.Of(sources);
    for (uint8_t i = 0; i < sourceCount; ++i) {
        CQSObject& source = *all[own[i]];
        // When every type is accepted, any request will do and the flags need not be compared.
        if (run_.acceptsAll ? ObjectCanGiveAny(source) : ObjectCanGive(source, accepted))
            return own[i];
    }
    return kNone;
}

// Looks through this channel's sources by its own rule, but for requests the given flags accept. A
// reserve passes its own flags when it asks for a failed channel, so it is offered only types it
// can serve itself.
uint8_t CChannel::SelectSource(const std::vector<uint8_t>& flags) {
    if (guard)
        return kNone;
    const auto& all = model->objects;
    if (sourceRule == crInOrder) {
        for (uint8_t i = 0; i < sourceCount; ++i) {
            if (ObjectCanGive(*all[sources[i]], flags))
                return sources[i];
        }
    } else if (sourceRule == crRandom) {
        // Only sources able to give now take part, and their probabilities are scaled by their
        // total. With 0.5, 0.3 and 0.2 and the first one empty, the total is 0.5: a threshold of
        // 0.2 picks the second source, 0.4 the third.
        float total = 0.0f;
        for (uint8_t i = 0; i < sourceCount; ++i) {
            if (ObjectCanGive(*all[sources[i]], flags))
                total = float(double(total) + double(sourceProbs[i]));
        }
        if (!(total > 0.0f))
            return kNone;
        const float threshold = float(RandomShare(double(total), index));
        float sum = 0.0f;
        for (uint8_t i = 0; i < sourceCount; ++i) {
            if (!ObjectCanGive(*all[sources[i]], flags))
                continue;
            sum = float(double(sum) + double(sourceProbs[i]));
            if (sum >= threshold)
                return sources[i];
        }
    } else {
        // Takes the source holding the most requests. Ties go to the earlier source because of the
        // strict comparison, and starting from -1 lets a source with a count of 0 win.
        uint8_t best = kNone;
        int32_t most = -1;
        for (uint8_t i = 0; i < sourceCount; ++i) {
            CQSObject* source = all[sources[i]].get();
            if (ObjectCanGive(*source, flags) && int32_t(ObjectRequestCount(*source)) > most) {
                best = sources[i];
                most = int32_t(ObjectRequestCount(*source));
            }
        }
        return best;
    }

    // Standing in for failed channels: after its own sources, a free reserve serves theirs.
    if (dependentCount == 0)
        return kNone;
    // Set while the dependents are asked, so a circle of reserves that leads back here gets kNone.
    // It must be cleared again before returning.
    guard = 1;
    uint8_t result = kNone;
    if (dependentCount == 1) {
        if (dependents[0]->failed)
            result = dependents[0]->SelectSource(flags);
    } else {
        // Dependents take turns, starting after the one served last. With three of them and
        // dependentPos 0 the order is 1, 2, 0; if 1 yields a source, the next search starts at 2.
        uint8_t i = dependentPos;
        do {
            if (++i == dependentCount)
                i = 0;
            if (dependents[i]->failed)
                result = dependents[i]->SelectSource(flags);
            if (result != kNone) {
                dependentPos = i;
                break;
            }
        } while (i != dependentPos);
    }
    guard = 0;
    return result;
}

void CChannel::ProcessEvent() {
    CQueuingSystem& m = *model;
    const ModelTime now = m.now;
    // Decides what the event stands for. When a service ends at the very moment of a switch, the
    // service goes first and the switch follows as another event at the same time; the choice of
    // nextTime below uses the same order. First is read only when a device is busy.
    const bool switchEvent = failuresOn && (devices.empty || devices.First().endTime > switchTime);
    if (switchEvent && failed) {
        failed = 0;
        // Paused services are shifted by the length of the repair. For a failure at 30 repaired at
        // 40, a service from 25 to 35 becomes 35 to 45: it keeps its length of 10, and the pause
        // counts as idle time.
        if (failureRule == frWaitForRepair) {
            const ModelTime d = ModelTime(double(switchTime) - double(lastSwitch));
            if (d > maxIdle)
                maxIdle = d;
            // Only the services still running were paused by the repair; a service ended at the
            // repair's end is over and keeps its end time.
            uint8_t device = devices.first;
            for (uint8_t k = 0; k < devices.busy; ++k, device = devices.Next(device)) {
                ServiceRecord& record = devices.Item(device);
                if (!(record.endTime > lastSwitch))
                    continue;
                record.startTime = ModelTime(double(record.startTime) + double(d));
                record.endTime = ModelTime(double(record.endTime) + double(d));
                avgIdle = ModelTime(double(avgIdle) + double(d));
                if (collectIdleHistogram)
                    idleHistogram.AddValue(d);
            }
        }
        switchTime = ModelTime(double(now) + Duration(workLaw, index));
        lastSwitch = now;
    } else if (switchEvent) {
        failed = 1;
        if (failureRule != frWaitForRepair) {
            // Null for the other rules, and also when there is no usable reserve; the requests are
            // then refused.
            CChannel* target =
                failureRule == frContinueInReserve || failureRule == frRestartInReserve
                    ? run_.reserve
                    : nullptr;
            while (devices.busy > 0) {
                ServiceRecord& own = devices.First();
                // Written to the device's own record, since its next idle period is counted from
                // this end time.
                own.endTime = now;
                const ServiceRecord record = own;
                // The part already served still counts: a service begun at 25 and broken off at 30
                // adds 5.
                ServiceStatistics(ModelTime(double(now) - double(record.startTime)));
                devices.EndService();
                BusyChanged();
                const Request request{record.type, record.birthTime};
                switch (failureRule) {
                case frToRefusal:
                    m.Refuse(request);
                    break;
                case frContinueInReserve:
                    // Asked anew for each request, as every one handed over may take the reserve's
                    // last free device.
                    if (target != nullptr && target->CanAccept(record.type))
                        target->ContinueService(record);
                    else
                        m.Refuse(request);
                    break;
                case frRestartInReserve:
                    if (target != nullptr && target->CanAccept(record.type))
                        target->Receive(request);
                    else
                        m.Refuse(request);
                    break;
                default:
                    // The request vanishes without counting as a refusal, so its type's count has
                    // to go down here.
                    m.requestTypes[record.type]->ChangeCount(-1);
                    break;
                }
            }
        }
        switchTime = ModelTime(double(now) + Duration(repairLaw, index));
        lastSwitch = now;
    } else {
        const ServiceRecord record = devices.First();
        // The device is freed only after the request has moved on, so a chain of calls leading
        // back to this channel still finds it busy. The record is a copy and does not depend on
        // the device.
        PassOn(record);
        devices.EndService();
        BusyChanged();
    }

    if (!failed) {
        // Fills as many devices as the sources allow, since a repair can leave several of them
        // free. A failed channel takes nothing.
        while (devices.busy < deviceCount) {
            const uint8_t s = ChooseSource();
            if (s == kNone)
                break;
            const QueueRequest q = ObjectTakeRequest(*m.objects[s], accepted, run_.acceptsAll);
            // A source that was chosen but hands over nothing ends the filling; asking again could
            // repeat without end.
            if (q.type == kNone)
                break;
            // Zero-time services take a device on this path and end through a further event at the
            // same model time.
            const double service = Duration(RunServiceLaw(q.type), index);
            const ServiceRecord record{q.type, ModelTime(double(now) + service), now, q.birthTime};
            const ModelTime old = devices.StartService(record);
            BusyChanged();
            // On a service end the refill happens at the same model time, so no idle period is
            // recorded; after a switch the device may have stood free for a while.
            if (switchEvent)
                IdleStatistics(ModelTime(double(now) - double(old)));
            run_.inputs.Count(q.type);
        }
    }

    if (failuresOn) {
        // While failed, only the repair can be next, so paused services cannot end before they are
        // shifted.
        if (failed)
            nextTime = switchTime;
        else if (devices.busy > 0 && devices.First().endTime <= switchTime)
            nextTime = devices.First().endTime;
        else
            nextTime = switchTime;
        m.events.ReplaceHead();
    } else if (devices.busy == 0) {
        // An idle channel without failures leaves the event list; AfterStart adds it again when
        // the next service starts.
        m.events.DelEvent(index);
    } else {
        nextTime = devices.First().endTime;
        m.events.ReplaceHead();
    }
}

// Has to run after the Init of every channel: Init clears dependents, so a later one would drop
// what is registered here. Only channels that can fail and name another channel as reserve are
// registered.
void CChannel::LinkRuns(CQueuingSystem& model) {
    for (const auto& object : model.objects) {
        if (object->kind != okChannel)
            continue;
        auto* channel = static_cast<CChannel*>(object.get());
        const uint8_t r = channel->reserve;
        if (!channel->failuresOn || r >= model.objectCount || r == channel->index ||
            model.objects[r]->kind != okChannel)
            continue;
        auto& reserve = static_cast<CChannel&>(*model.objects[r]);
        reserve.dependents.push_back(channel);
        reserve.dependentCount = uint8_t(reserve.dependents.size());
    }
    for (const auto& object : model.objects) {
        if (object->kind == okChannel)
            static_cast<CChannel&>(*object).LinkSenders();
    }
}

void CChannel::LinkSenders() {
    run_.senders.clear();
    run_.full = false;
    for (const auto& object : model->objects) {
        if (!object->sender_.marksKept)
            continue;
        for (uint8_t p = 0; p < object->receiverCount; ++p) {
            // Marks are packed 64 to a word: receiver position 70 is bit 6 of word 1. These
            // pointers lead into the senders' own marks, which must stay in place until EndRun
            // clears the list. A sender that lists this channel twice gets two entries.
            if (object->receivers[p] == index)
                run_.senders.emplace_back(&object->receiverMarks_[p / 64], uint64_t(1) << (p % 64));
        }
    }
    // With failures on, being full does not settle whether a request is accepted, as a failed
    // channel asks its reserve; the marks are then not maintained.
    run_.markFull = !failuresOn && !run_.senders.empty();
    BusyChanged();
}

void CChannel::MarkFull(bool full) {
    run_.full = full;
    // A set bit means the channel has room; a full channel clears its bit at every sender and
    // leaves the other bits alone.
    for (const auto& [word, bit] : run_.senders)
        *word = full ? *word & ~bit : *word | bit;
}

void CChannel::Finish() {
    // Closes the run's counters first, as inputCounts is summed and used as the divisor below.
    EndRun();
    const double now = model->now;
    const uint8_t n = devices.size;
    // The run ended during a repair that services are waiting out. With the failure at 40 and the
    // end at 50, a service begun at 30 adds 10 to service time and 10 to idle time; a device free
    // before the failure is idle up to the end.
    if (failuresOn && failed && failureRule == frWaitForRepair) {
        const ModelTime d = ModelTime(now - double(lastSwitch));
        if (d > maxIdle)
            maxIdle = d;
        for (uint8_t i = 0; i < n; ++i) {
            const ServiceRecord& record = devices.Item(i);
            if (record.endTime > lastSwitch) {
                avgIdle = ModelTime(double(avgIdle) + double(d));
                avgService =
                    ModelTime(double(avgService) +
                              double(ModelTime(double(lastSwitch) - double(record.startTime))));
            } else {
                avgIdle =
                    ModelTime(double(avgIdle) + double(ModelTime(now - double(record.endTime))));
            }
        }
    } else {
        // Periods still open are cut at the end of the run: a service begun at 45 adds 5 when the
        // run stops at 50.
        for (uint8_t i = 0; i < n; ++i) {
            const ServiceRecord& record = devices.Item(i);
            if (double(record.endTime) > now)
                avgService = ModelTime(double(avgService) +
                                       double(ModelTime(now - double(record.startTime))));
            else
                avgIdle =
                    ModelTime(double(avgIdle) + double(ModelTime(now - double(record.endTime))));
        }
    }
    SumInputCounts();
    const uint32_t served = inputCounts.empty() ? 0 : inputCounts[0];
    // With no request served there is nothing to divide by, and all three results are 0.
    if (served == 0) {
        avgIdle = avgService = utilisation = 0.0f;
    } else {
        // Sums of 60 service and 40 idle over 20 requests give averages 3 and 2, and a utilisation
        // of 3 / 5 = 0.6. A total close to zero gives 0 instead of a division.
        avgIdle = ModelTime(double(avgIdle) / double(served));
        avgService = ModelTime(double(avgService) / double(served));
        const double total = double(avgService) + double(avgIdle);
        utilisation = total < 0.00001 ? 0.0f : ModelTime(double(avgService) / total);
    }
    devices.Release();
    dependents.clear();
    dependentCount = 0;
}

uint8_t CChannel::Validate() const {
    // Probabilities matter only under the random rule, so other rules may leave them in any state.
    if (sourceRule == crRandom && !ProbabilitySumValid(sourceProbs, sourceCount))
        return 13;
    return CQSObject::Validate();
}

// sources and sourceProbs run in parallel and sourceCount is their length; RemoveSource keeps the
// same rule.
void CChannel::AddSource(uint8_t object, float probability) {
    sources.push_back(object);
    sourceProbs.push_back(probability);
    sourceCount = uint8_t(sources.size());
}

int CChannel::FindSource(uint8_t object) const {
    for (uint8_t i = 0; i < sourceCount; ++i) {
        if (sources[i] == object)
            return i;
    }
    return -1;
}

bool CChannel::RemoveSource(uint8_t object) {
    const int i = FindSource(object);
    if (i < 0)
        return false;
    sources.erase(sources.begin() + i);
    sourceProbs.erase(sourceProbs.begin() + i);
    sourceCount = uint8_t(sources.size());
    return true;
}

// Copies settings, statistics and switch times, but not devices, dependents or run_: the copy
// needs its own Init before it can run.
std::unique_ptr<CQSObject> CChannel::Clone(CQueuingSystem& owner, bool withResults) const {
    auto copy = std::make_unique<CChannel>();
    CopyBaseTo(*copy, owner, withResults);
    if (withResults && model != nullptr && model->resultsPresent)
        copy->reservedCounts = reservedCounts;
    copy->nextTime = nextTime;
    copy->switchTime = switchTime;
    copy->lastSwitch = lastSwitch;
    copy->deviceCount = deviceCount;
    copy->sources = sources;
    copy->sourceCount = sourceCount;
    copy->sourceProbs = sourceProbs;
    copy->sourceRule = sourceRule;
    copy->accepted = accepted;
    copy->serviceLaws = serviceLaws;
    copy->transform = transform;
    copy->transformOn = transformOn;
    copy->failuresOn = failuresOn;
    copy->workLaw = workLaw;
    copy->repairLaw = repairLaw;
    copy->failureRule = failureRule;
    copy->reserve = reserve;
    copy->collectIdleHistogram = collectIdleHistogram;
    copy->collectServiceHistogram = collectServiceHistogram;
    copy->utilisation = utilisation;
    copy->avgIdle = avgIdle;
    copy->maxIdle = maxIdle;
    copy->idleHistogram = idleHistogram;
    copy->avgService = avgService;
    copy->minService = minService;
    copy->maxService = maxService;
    copy->serviceHistogram = serviceHistogram;
    return copy;
}

// Expects requestTypeCount to include the new type already. An unused transform table stays empty.
void CChannel::RequestTypeAdded() {
    const uint8_t n = model->requestTypeCount;
    accepted.resize(n, 1);
    serviceLaws.resize(n, DLaw{});
    if (!transform.empty() || transformOn) {
        // Existing entries keep their targets; the new type (and any missing one) maps to itself.
        for (size_t t = transform.size(); t < n; ++t)
            transform.push_back(uint8_t(t));
    }
}

void CChannel::RequestTypeDeleted(uint8_t type) {
    if (type < accepted.size())
        accepted.erase(accepted.begin() + type);
    if (type < serviceLaws.size())
        serviceLaws.erase(serviceLaws.begin() + type);
    if (type < transform.size())
        transform.erase(transform.begin() + type);
    // Runs after the erase, so t is already the new number of the type. Deleting type 1 from {2,
    // 1, 0} first gives {2, 0}, then {1, 0}: the old types 0 and 2 still turn into each other.
    for (size_t t = 0; t < transform.size(); ++t) {
        if (transform[t] == type)
            transform[t] = uint8_t(t); // the target is gone: the type stays as it is
        else if (transform[t] > type)
            --transform[t];
    }
}

void CChannel::ObjectDeleted(uint8_t deleted) {
    CQSObject::ObjectDeleted(deleted);
    // The deleted object goes before the others shift; otherwise its successor, moved down by one,
    // would carry the same index. Deleting 2 from {1, 2, 4} leaves {1, 3}.
    RemoveSource(deleted);
    for (uint8_t& source : sources) {
        if (source > deleted)
            --source;
    }
    // A reserve that was deleted leaves none; a later one moves down with its object. kNone is
    // left out of the shift, as lowering it would turn "no reserve" into an index.
    if (reserve == deleted)
        reserve = kNone;
    else if (reserve != kNone && reserve > deleted)
        --reserve;
}

SMO_ENGINE_END
