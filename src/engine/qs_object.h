// What every model object has in common: identity, links to receivers, the request record and
// the choice of a receiver.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQueuingSystem;
class ModelWriter;
class ModelReader;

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
// A minimum that has no value yet.
constexpr float kNoMinimum = 3.4028235e38f;

// A request travels by value between objects.
struct Request {
    uint8_t type = 0;
    float birthTime = 0.0f;
};

// Whether every flag is set, and whether any is (per-type or per-entry flag arrays).
inline bool AllFlagsSet(const std::vector<uint8_t>& flags) {
    return std::all_of(flags.begin(), flags.end(), [](uint8_t flag) { return flag != 0; });
}
inline bool AnyFlagSet(const std::vector<uint8_t>& flags) {
    return std::any_of(flags.begin(), flags.end(), [](uint8_t flag) { return flag != 0; });
}

// During a run, a short list of object indices (receivers, sources) copied beside the object's
// other run state, so that a choice over it in order does not reach the list's own array.
struct InlineIds {
    static constexpr uint8_t kCapacity = 8;
    bool kept = false;
    std::array<uint8_t, kCapacity> ids{};

    // Keeps the first `count` entries of list when allowed and they fit.
    void Keep(bool allowed, const std::vector<uint8_t>& list, uint8_t count) {
        kept = allowed && count <= kCapacity && list.size() >= count;
        if (kept)
            std::copy(list.begin(), list.begin() + count, ids.begin());
    }
    const uint8_t* Of(const std::vector<uint8_t>& list) const {
        return kept ? ids.data() : list.data();
    }
};

// During a run, where an object counts the requests it takes or makes, per entry: in place for
// a model of one request type, so that a count shares a cache line with the rest of the
// object's run state; in inputCounts otherwise. End writes the counts kept in place there.
struct RunCounts {
    uint32_t* counts = nullptr;
    std::array<uint32_t, 2> inPlace{};

    // From zero, at the start of a run or of its statistics (inputCounts already zeroed).
    void Begin(std::vector<uint32_t>& inputCounts) {
        inPlace.fill(0);
        counts = inputCounts.size() <= inPlace.size() ? inPlace.data() : inputCounts.data();
    }
    void Count(uint8_t type) { ++counts[size_t(type) + 1]; }
    void End(std::vector<uint32_t>& inputCounts) {
        if (counts == inPlace.data())
            std::copy(inPlace.begin(), inPlace.begin() + inputCounts.size(), inputCounts.begin());
        counts = nullptr;
    }
};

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
    // During a run, for routing in order over many receivers: bit p is clear while receiver p
    // is a channel known to be full, which in-order routing then passes over without asking it.
    std::array<uint64_t, 4> openReceivers{};
    // What a run reads at every request starts a cache line, and the run state of the kind of
    // object follows it in the same line. This also aligns every object to a cache line.
    alignas(64) uint8_t index = 0;
    uint8_t kind = okGenerator;
    uint8_t receiverCount = 0;
    uint8_t routing = crInOrder;
    uint8_t openReceiversKept = 0;
    // During a run, the receivers when routing in order without marks over a few of them.
    InlineIds inlineReceivers;
    CQueuingSystem* model = nullptr; // not owned

    virtual ~CQSObject() = default;
    CQSObject(const CQSObject&) = delete;
    CQSObject& operator=(const CQSObject&) = delete;

    // Prepares the run statistics and the first event time.
    virtual void Init() = 0;
    // Turns the running sums of a run into its results.
    virtual void Finish() = 0;
    // Starts the statistics afresh at model time `at` in the middle of a run: counts, sums,
    // extremes and histograms from zero, the requests where they are.
    virtual void RestartStatistics(float at) = 0;
    virtual void Receive(Request request) = 0;
    // The object's own event at the model's current time; only for the head of the event list.
    virtual void ProcessEvent() = 0;
    virtual bool CanAccept(uint8_t type) = 0;
    // Whether a channel with these accepted flags (one per request type) could take a request.
    virtual bool CanGive(const std::vector<uint8_t>& accepted) = 0;
    virtual float NextTime() const = 0;
    virtual uint32_t RequestCount() const = 0;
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
};

// Marks, for the run that starts, every receiver as open except the full channels, and lets the
// channels keep the marks; ReleaseReceiverMarks ends that with the run.
void PrepareReceiverMarks(CQueuingSystem& model);
void ReleaseReceiverMarks(CQueuingSystem& model);

// Float running sum in [0.98, 1.02].
bool ProbabilitySumValid(const std::vector<float>& probs, size_t count);
