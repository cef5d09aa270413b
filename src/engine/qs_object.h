// What every model object has in common: identity, links to receivers, the request record and
// the choice of a receiver.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model_time.h"
#include "engine/run_state.h"

class ModelWriter;
class ModelReader;

SMO_ENGINE_BEGIN

class CQueuingSystem;

enum ObjectKind : uint8_t {
    okGenerator = 0,
    okChannel = 1,
    okQueue = 2,
    okDispose = 3,
};

// How a receiver (or, for a channel, a source) is chosen. Values above 1 behave as crByCount.
enum ChoiceRule : uint8_t {
    crInOrder = 0,
    crRandom = 1,
    crByCount = 2,
};

// 255 in any byte that names an object or a request type.
constexpr uint8_t kNone = 255;

// A request travels by value between objects.
struct Request {
    uint8_t type = 0;
    ModelTime birthTime = 0.0f;
};

// Whether every flag is set, and whether any is (per-type or per-entry flag arrays).
inline bool AllFlagsSet(const std::vector<uint8_t>& flags) {
    return std::all_of(flags.begin(), flags.end(), [](uint8_t flag) { return flag != 0; });
}
inline bool AnyFlagSet(const std::vector<uint8_t>& flags) {
    return std::any_of(flags.begin(), flags.end(), [](uint8_t flag) { return flag != 0; });
}

class CQSObject {
public:
    // receivers, receiverProbs and receiverCount always agree in length.
    std::vector<uint8_t> receivers;
    // Entry 0 all types, entry t + 1 request type t; empty while absent. Generators, channels
    // and queues may count in run state of their own during a run: the counts are here once
    // it ends.
    std::vector<uint32_t> inputCounts;
    std::vector<float> receiverProbs;
    std::string name;
    std::string description;
    int32_t x = 1;
    int32_t y = 1;

private:
    // Run-only, with sender_: bit p is clear while receiver p is a channel known to be full, so
    // that routing in order over many receivers passes over it without asking it.
    std::array<uint64_t, 4> receiverMarks_{};

public:
    // What a run reads at every request starts a cache line, and the kind's own part follows it
    // in the same line. This also aligns every object to a cache line.
    alignas(64) uint8_t index = 0;
    uint8_t kind = okGenerator;
    uint8_t receiverCount = 0;
    uint8_t routing = crInOrder;

private:
    SenderRun sender_;

public:
    CQueuingSystem* model = nullptr; // not owned

    virtual ~CQSObject() = default;
    CQSObject(const CQSObject&) = delete;
    CQSObject& operator=(const CQSObject&) = delete;

    // Prepares the run statistics and the first event time, and starts the kind's run state.
    virtual void Init() = 0;
    // Ends the kind's run state and turns the running sums of a run into its results.
    virtual void Finish() = 0;
    // Starts the statistics afresh at model time `at` in the middle of a run: counts, sums,
    // extremes and histograms from zero, the requests where they are.
    virtual void RestartStatistics(ModelTime at) = 0;
    virtual void Save(ModelWriter& out);
    virtual bool Load(ModelReader& in);
    // 0 when the probability sums are valid, otherwise a result code (11, 12 or 13).
    virtual uint8_t Validate() const;

    // A deep copy for the model owner; run statistics only when withResults is set.
    virtual std::unique_ptr<CQSObject> Clone(CQueuingSystem& owner, bool withResults) const = 0;
    // Keep the per-type arrays in step with the model's request types.
    virtual void RequestTypeAdded() {}
    virtual void RequestTypeDeleted(uint8_t /*type*/) {}
    // Renumbers the links after object `deleted` left the model.
    virtual void ObjectDeleted(uint8_t deleted);

    // The object a request of this type goes to, or kNone when no receiver can take it.
    uint8_t SelectReceiver(uint8_t type);
    // SelectReceiver, with routing in order over a copy of the receivers in line (defined in
    // engine/object_calls.h).
    uint8_t ChooseReceiver(uint8_t type);

    void AddReceiver(uint8_t object, float probability);
    // Returns false when the object is not a receiver.
    bool RemoveReceiver(uint8_t object);
    // Position among the receivers, or -1.
    int FindReceiver(uint8_t object) const;

protected:
    explicit CQSObject(ObjectKind objectKind) : kind(objectKind) {}
    // The common fields for Clone.
    void CopyBaseTo(CQSObject& target, CQueuingSystem& owner, bool withResults) const;
    // Entry 0 of inputCounts becomes the sum of the entries of the request types.
    void SumInputCounts();
    // inputCounts with (requestTypeCount + 1) zeros.
    void ResetInputCounts();
    // The sender's part of the run state, for the kinds' BeginRun and EndRun: every receiver
    // marked open, and the copy of a few receivers routed to in order.
    void BeginSenderRun();
    void EndSenderRun() { sender_ = SenderRun{}; }

private:
    // A channel marks itself full in the marks of its senders (CChannel::LinkSenders).
    friend class CChannel;
    // The tests of the run state: its cache lines, and its rest between runs.
    friend struct RunStateTestAccess;
};

// Float running sum in [0.98, 1.02].
bool ProbabilitySumValid(const std::vector<float>& probs, size_t count);

SMO_ENGINE_END
