// Both sides of the runs in double time; each build of the engine compiles its own.
#include "engine/double_time_run.h"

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
    eventsBefore_ = record.events;
    countdownStart_ = checkCountdown_ = 0;
}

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

class ProgressCall final : public double_time::CRunObserver {
public:
    explicit ProgressCall(const DoubleTimeSettings& settings) : settings_(settings) {}
    bool RunProgress(const double_time::CQueuingSystem& model) override {
        return settings_.progress(model.now, model.entered);
    }

private:
    const DoubleTimeSettings& settings_;
};

} // namespace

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
    for (uint32_t k = 0; k < settings.runs && model.LastRunEnd() == double_time::rnCriterion; ++k) {
        model.factorRun = 0;
        model.Run();
    }
    end = model.RunEndOf();
    ModelWriter writer(out);
    model.Save(writer);
    return out;
}

#else

std::unique_ptr<CQueuingSystem> RunInDoubleTime(CQueuingSystem& model, uint32_t runs) {
    std::vector<uint8_t> record;
    ModelWriter writer(record);
    model.Save(writer);
    DoubleTimeSettings settings;
    settings.warmupTime = model.warmupTime;
    settings.requestLimit = model.requestLimit;
    settings.runs = runs;
    if (CRunObserver* const observer = model.runObserver) {
        settings.progress = [&model, observer](double now, uint32_t entered) {
            model.now = float(now);
            model.entered = entered;
            return observer->RunProgress(model);
        };
    }
    RunEndRecord end;
    const std::vector<uint8_t> after = RunRecordInDoubleTime(record, settings, end);
    auto back = std::make_unique<CQueuingSystem>();
    ModelReader in(after.data(), after.size());
    if (after.empty() || !back->Load(in)) {
        return nullptr; // a record the model itself wrote always loads
    }
    back->namePrefixes = model.namePrefixes;
    back->probTolerance = model.probTolerance;
    back->warmupTime = model.warmupTime;
    back->requestLimit = model.requestLimit;
    back->runObserver = model.runObserver;
    back->AdoptRunEnd(end);
    return back;
}

#endif
