// Both sides of the runs in double time; each build of the engine compiles its own.
#include "engine/double_time_run.h"

#include <stdexcept>

#include "engine/queuing_system.h"
#include "stream/model_stream.h"

SMO_ENGINE_BEGIN

void CQueuingSystem::AdoptRunEnd(const RunEndRecord& record) {
    runEnd_ = RunEnd(record.end);
    fullestObject_ = record.fullestObject;
    countedObject_ = record.countedObject;
    firstCycleCut_ = record.firstCycleCut;
    runLevel_ = record.runLevel;
    levelsDone_ = record.levelsDone;
    outOfMemory_ = record.outOfMemory;
    warmupPending_ = record.warmupPending;
    statisticsStart_ = record.statisticsStart;
    cycleCuts_ = record.cycleCuts;
    // The record's count covers all events so far, so it goes in whole and both countdown members
    // restart from zero beside it.
    eventsBefore_ = record.events;
    countdownStart_ = checkCountdown_ = 0;
}

// The counterpart of AdoptRunEnd: a field added to the record has to be set in both. `code` keeps
// its 0 here, and RunRecordInDoubleTime fills it in.
RunEndRecord CQueuingSystem::RunEndOf() const {
    RunEndRecord record;
    record.end = runEnd_;
    record.fullestObject = fullestObject_;
    record.countedObject = countedObject_;
    record.firstCycleCut = firstCycleCut_;
    record.runLevel = runLevel_;
    record.levelsDone = levelsDone_;
    record.outOfMemory = outOfMemory_;
    record.warmupPending = warmupPending_;
    record.statisticsStart = float(statisticsStart_);
    record.cycleCuts = cycleCuts_;
    record.events = EventsDone();
    return record;
}

SMO_ENGINE_END

#ifdef SMO_DOUBLE_TIME

namespace {

// Hands the double model's observer calls on to the settings' callback. It keeps a reference, so
// the settings must outlive it, and it is installed only when the callback is not empty, since
// calling an empty std::function throws.
class ProgressCall final : public double_time::CRunObserver {
public:
    explicit ProgressCall(const DoubleTimeSettings& settings) : settings_(settings) {}
    bool RunProgress(const double_time::CQueuingSystem& model) override {
        return settings_.progress(model.now, model.entered, model.RunEndOf());
    }

private:
    const DoubleTimeSettings& settings_;
};

} // namespace

// An empty result means that the record did not load; `end` is then left as the caller passed it.
std::vector<uint8_t> RunRecordInDoubleTime(const std::vector<uint8_t>& record,
                                           const DoubleTimeSettings& settings, RunEndRecord& end) {
    double_time::CQueuingSystem model;
    ModelReader in(record.data(), record.size());
    std::vector<uint8_t> out;
    if (!model.Load(in)) {
        return out;
    }
    model.warmupTime = settings.warmupTime;
    model.requestLimit = settings.requestLimit;
    ProgressCall call(settings);
    if (settings.progress) {
        model.runObserver = &call;
    }
    uint8_t code = 0;
    // The end of the previous run is tested before each run, the first included. With 5 runs asked
    // for, a third that ends otherwise than by its criterion is the last, and its code and state
    // are the ones returned.
    for (uint32_t k = 0;
         k < settings.runs && code == 0 && model.LastRunEnd() == double_time::rnCriterion; ++k) {
        model.factorRun = settings.factorRun;
        code = model.Run();
    }
    end = model.RunEndOf();
    end.code = code;
    ModelWriter writer(out);
    model.Save(writer);
    return out;
}

#else

// Saves the model to bytes, runs them on the double side and loads the result over the same model,
// so pointers to the model stay good.
uint8_t RunInDoubleTime(CQueuingSystem& model, uint32_t runs) {
    std::vector<uint8_t> record;
    ModelWriter writer(record);
    model.Save(writer);
    DoubleTimeSettings settings;
    settings.warmupTime = model.warmupTime;
    settings.requestLimit = model.requestLimit;
    settings.runs = runs;
    settings.factorRun = model.factorRun;
    if (CRunObserver* const observer = model.runObserver) {
        // The model's time, arrivals and run state are updated before the observer is called, so
        // what it reads from the model belongs to the run in progress. The references captured are
        // used only during the call below.
        settings.progress = [&model, observer](double now, uint32_t entered,
                                               const RunEndRecord& state) {
            model.now = float(now);
            model.entered = entered;
            model.AdoptRunEnd(state);
            return observer->RunProgress(model);
        };
    }
    RunEndRecord end;
    const std::vector<uint8_t> after = RunRecordInDoubleTime(record, settings, end);
    // Reading a record makes the response list's room its count; the model keeps its own.
    const uint32_t responseRoom = model.responses.capacity;
    ModelReader in(after.data(), after.size());
    // A record this model wrote always reads back; only memory could fail, and throws.
    if (after.empty() || !model.LoadOver(in)) {
        throw std::logic_error("the record of a run in double time did not read back");
    }
    model.responses.capacity = responseRoom;
    // Comes after LoadOver, because the record does not carry these values.
    model.AdoptRunEnd(end);
    return end.code;
}

#endif
