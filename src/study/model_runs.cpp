/*
 * Carries run settings over to a model and runs it repeatedly, in float or double time.
 * ApplyRunSettings has to come before either loop, since the loops themselves read only the run
 * count and the time precision from the settings.
 */
#include "study/model_runs.h"

#include "analysis/factor_plan.h"
#include "engine/double_time_run.h"
#include "engine/queuing_system.h"

namespace {

const char* const kNoFactorMessage =
    "Перед проведением эксперимента нужно выбрать фактор.\nФактором является параметр системы, "
    "значение которого\nизменяется в ходе эксперимента.";
const char* const kNoResponsesMessage = "Перед проведением эксперимента необходимо составить\n"
                                        "список откликов для построения зависимостей.";
const char* const kBadFactorMessage =
    "Фактор установлен некорректно.\nЭксперимент не может быть проведен.";

// One Run of the model, in double time when the settings ask for it.
uint8_t RunModel(const RunSettings& settings, CQueuingSystem& model) {
    return settings.doubleTime ? RunInDoubleTime(model, 1) : model.Run();
}

} // namespace

void ApplyRunSettings(const RunSettings& settings, CQueuingSystem& model) {
    // Unlike the limits below, which keep the model's own values when unset, an absent warm-up
    // overwrites the model's with 0.
    model.warmupTime = settings.warmup.value_or(0.0f);
    if (settings.timeLimit) {
        model.stopByTime = 1;
        model.timeLimit = *settings.timeLimit;
    } else if (settings.arrivalLimit) {
        model.stopByTime = 0;
        model.arrivalLimit = *settings.arrivalLimit;
    }
    if (settings.maxRequests) {
        model.requestLimit = *settings.maxRequests;
    }
}

void RunInARow(const RunSettings& settings, CQueuingSystem& model) {
    // The end state is tested before the first run too, so a model not at rnCriterion on entry is
    // not run at all. With 3 runs asked for and the second ending early, the third is skipped.
    for (uint32_t k = 0; k < settings.runs && model.LastRunEnd() == rnCriterion; ++k) {
        model.factorRun = 0;
        RunModel(settings, model);
    }
}

std::string RunFactorExperiments(const RunSettings& settings, CQueuingSystem& model) {
    // The window's factor lists adjust the plan when the model is opened.
    AdjustFactorPlan(model);
    if (model.GetFactor().object == kNone) {
        return kNoFactorMessage;
    }
    if (model.ResponseCount() == 0) {
        return kNoResponsesMessage;
    }
    for (uint32_t k = 0; k < settings.runs; ++k) {
        model.factorRun = 1;
        if (RunModel(settings, model) != 0) {
            return kBadFactorMessage;
        }
        // An early end still returns an empty string, so the caller has to check LastRunEnd to
        // tell it from success.
        if (model.LastRunEnd() != rnCriterion) {
            break;
        }
    }
    return {};
}
