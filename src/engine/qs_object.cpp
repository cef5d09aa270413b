/*
 * Keeps an object's outgoing links and picks the receiver for a request by the object's routing
 * rule. Receivers and their probabilities are parallel arrays, with receiverCount as their length,
 * so every edit changes all three together. BeginSenderRun prepares the lookup state from these
 * links before a run, and has to be called again if the links or the routing change.
 * SelectReceiver then reads that state and asks the receivers whether they can accept.
 */
#include "engine/qs_object.h"

#include "engine/object_calls.h"
#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

bool ProbabilitySumValid(const std::vector<float>& probs, size_t count) {
    // Shares need not add up to exactly 1: three of 0.33 give 0.99 and pass, while 0.5 and 0.4
    // give 0.9 and fail. An empty list sums to 0 and fails.
    float sum = 0.0f;
    for (size_t i = 0; i < count && i < probs.size(); ++i)
        sum = float(double(sum) + double(probs[i]));
    return !(sum < 0.98 || sum > 1.02);
}

uint8_t CQSObject::Validate() const {
    if (routing == crRandom && !ProbabilitySumValid(receiverProbs, receiverCount))
        return 12;
    return 0;
}

uint8_t CQSObject::SelectReceiver(uint8_t type) {
    const auto& all = model->objects;
    if (routing == crInOrder && sender_.marksKept) {
        for (unsigned word = 0; word < receiverMarks_.size(); ++word) {
            // Visits set bits from the lowest up, clearing one each turn, so receivers are still
            // asked in link order. Bit 3 of word 1 is receiver position 67.
            for (uint64_t bits = receiverMarks_[word]; bits != 0; bits &= bits - 1) {
                const unsigned i = word * 64 + unsigned(__builtin_ctzll(bits));
                if (ObjectCanAccept(*all[receivers[i]], type))
                    return receivers[i];
            }
        }
        return kNone;
    }
    if (routing == crInOrder) {
        for (uint8_t i = 0; i < receiverCount; ++i) {
            if (ObjectCanAccept(*all[receivers[i]], type))
                return receivers[i];
        }
        return kNone;
    }
    if (routing == crRandom) {
        float total = 0.0f;
        for (uint8_t i = 0; i < receiverCount; ++i)
            total = float(double(total) + double(receiverProbs[i]));
        // Written as a negation so that a total that is not a number also ends here.
        if (!(total > 0.0f))
            return kNone;
        const float threshold = float(RandomShare(double(total), index));
        float sum = 0.0f;
        // With shares 0.5, 0.3 and 0.2, all accepting, a threshold of 0.6 passes over the first
        // (0.5) and picks the second (0.8). A receiver that refuses adds nothing to the sum.
        for (uint8_t i = 0; i < receiverCount; ++i) {
            CQSObject* receiver = all[receivers[i]].get();
            if (!ObjectCanAccept(*receiver, type))
                continue;
            sum = float(double(sum) + double(receiverProbs[i]));
            if (sum >= threshold)
                return ObjectCanAccept(*receiver, type) ? receivers[i] : kNone;
        }
        return kNone;
    }
    // Any other rule picks the accepting receiver holding the fewest requests. The comparison is
    // strict, so the first of equals wins: counts 4, 2, 2 give the second.
    uint8_t best = kNone;
    uint32_t least = 2147483647u;
    for (uint8_t i = 0; i < receiverCount; ++i) {
        CQSObject* receiver = all[receivers[i]].get();
        if (ObjectCanAccept(*receiver, type) && ObjectRequestCount(*receiver) < least) {
            best = receivers[i];
            least = ObjectRequestCount(*receiver);
        }
    }
    return best;
}

void CQSObject::BeginSenderRun() {
    receiverMarks_.fill(0);
    // Marks every receiver position, 64 to a word: position 69 is bit 5 of word 1.
    for (unsigned p = 0; p < receiverCount; ++p)
        receiverMarks_[p / 64] |= uint64_t(1) << (p % 64);
    // A few receivers are asked faster than marks are kept.
    sender_.marksKept = routing == crInOrder && receiverCount >= SenderRun::kMarkedReceivers;
    sender_.receivers.Keep(routing == crInOrder && !sender_.marksKept, receivers, receiverCount);
}

void CQSObject::AddReceiver(uint8_t object, float probability) {
    receivers.push_back(object);
    receiverProbs.push_back(probability);
    receiverCount = uint8_t(receivers.size());
}

int CQSObject::FindReceiver(uint8_t object) const {
    for (uint8_t i = 0; i < receiverCount; ++i) {
        if (receivers[i] == object)
            return i;
    }
    return -1;
}

bool CQSObject::RemoveReceiver(uint8_t object) {
    const int i = FindReceiver(object);
    if (i < 0)
        return false;
    receivers.erase(receivers.begin() + i);
    receiverProbs.erase(receiverProbs.begin() + i);
    receiverCount = uint8_t(receivers.size());
    return true;
}

// Objects after the deleted one move down by one. Deleting 3 turns receivers 1, 3, 5 into 1, 4;
// the link to 3 must go first, or it would point to the object that takes that index.
void CQSObject::ObjectDeleted(uint8_t deleted) {
    RemoveReceiver(deleted);
    for (uint8_t& receiver : receivers) {
        if (receiver != kNone && receiver > deleted)
            --receiver;
    }
}

// The run's marks and sender state are not copied, so the copy needs its own BeginSenderRun.
void CQSObject::CopyBaseTo(CQSObject& target, CQueuingSystem& owner, bool withResults) const {
    target.index = index;
    target.model = &owner;
    target.name = name;
    target.description = description;
    target.receivers = receivers;
    target.receiverProbs = receiverProbs;
    target.receiverCount = receiverCount;
    target.routing = routing;
    target.x = x;
    target.y = y;
    if (withResults && model != nullptr && model->resultsPresent)
        target.inputCounts = inputCounts;
}

void CQSObject::ResetInputCounts() {
    inputCounts.assign(size_t(model->requestTypeCount) + 1, 0);
}

// Adds to entry 0, so it must run once after each reset: 0, 4, 6 becomes 10, 4, 6, and a second
// call would make the total 20.
void CQSObject::SumInputCounts() {
    for (size_t t = 1; t < inputCounts.size(); ++t)
        inputCounts[0] += inputCounts[t];
}

SMO_ENGINE_END
