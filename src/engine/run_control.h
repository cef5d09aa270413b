// How a front end watches and stops a long run, and how the run ended. The run loop consults
// the observer only every kCheckInterval events, so the events in between cost a counter.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/model_time.h"

SMO_ENGINE_BEGIN

class CQueuingSystem;
class CGenerator;

// Why the last run ended. Only rnCriterion is a normal end: every other one leaves the
// statistics gathered up to the moment it stopped.
enum RunEnd : uint8_t {
    rnCriterion = 0, // the stop criterion held
    rnInterrupted,   // the observer or a stop request ended it
    rnMemoryLimit,   // too many requests at once in the model, or memory ran out
    rnStalled,       // the model time stopped advancing
    rnNoArrivals,    // no generator can ever create a request
    rnCountLimit,    // a count of the run reached kCountBound: one more stretch could wrap it
};

class CRunObserver {
public:
    virtual ~CRunObserver() = default;
    // Called at the start of every run and then every few thousand events; true stops the run.
    // The model's now, entered and RunLevel tell how far it got.
    virtual bool RunProgress(const CQueuingSystem& model) = 0;
    // Called once as every run ends, its run state still whole (the last events after the
    // last RunProgress done), before its results are made.
    virtual void RunEnding(const CQueuingSystem& /*model*/) {}
};

// Events between two looks at the stop request, the request bound, the counts and the
// observer, unless the observer asks for fewer (CQueuingSystem::SetCheckInterval).
constexpr uint32_t kCheckInterval = 4096;
// Requests created between two such looks, whatever the events they come in: one event may
// create a whole batch of a billion, and 4096 events of batches just below any fixed step would
// pile up that many times more. So the requests held pass the bound by at most this many.
constexpr uint32_t kRequestCheckInterval = 65536;

// The counts a run keeps are 32-bit: the arrivals of the model and of each object, the requests
// taken in by each queue and channel (whole, of all types), and every count below them (per
// type, refusals, requests waiting or held). A run ends with rnCountLimit at the first look at
// which the arrivals or some queue's or channel's requests taken in reach kCountBound. Between
// two looks one event moves a request through at most 1001 visits of one object (the hops of
// zero-time services end at kMaxPassDepth) and at most 256 requests at once (a failing channel
// of 255 devices, and its own one), so at most kVisitsPerEvent visits, and one new request at
// most kVisitsPerRequest; from kCountWatch on, the looks come as often as keeps the largest
// count below 2^32 until the next one.
constexpr uint32_t kCountBound = 4293918720u; // 2^32 - 2^20
constexpr uint32_t kCountWatch = 1u << 30;
constexpr uint32_t kVisitsPerEvent = 1u << 19;
constexpr uint32_t kVisitsPerRequest = 1u << 10;
// The bound on requests in the model at once: 16 bytes each in a queue, so with the growth of
// the queue storage at most about 400 MB.
constexpr uint32_t kDefaultRequestLimit = 10000000;

// Whether a generator's requests-per-event law can ever give a batch of at least one (the batch
// is its draw plus 0.49999, truncated) and it has a request-type mix to create them from.
bool GeneratorCanCreate(const CGenerator& generator);
// Whether any generator of the model can ever create a request.
bool RequestsCanArrive(const CQueuingSystem& model);

SMO_ENGINE_END
