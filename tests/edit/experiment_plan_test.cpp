// The experiment window's changes are told apart from what its runs leave on the model.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "edit/experiment_plan.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

// A failed load is reported with EXPECT_EQ because the ASSERT macros work only in functions that
// return void.
std::unique_ptr<CQueuingSystem> Example(const std::string& file) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(LoadModelFile(std::string(EXAMPLES_DIR) + "/" + file, model, copy), LoadResult::Ok);
    return model;
}

// Runs the model twice and checks that its bytes change while its plan does not.
TEST(ExperimentPlan, RunsLeaveItAsItWas) {
    for (const char* file : {"mm1.qsf", "priorities.qsf", "factor_devices.qsf"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<CQueuingSystem> model = Example(file);
        // The limit belongs to the plan, so it has to be set before the plan is captured below.
        model->arrivalLimit = 500;
        // Every histogram is kept, so the runs fill them all.
        model->collectCountHistogram = 1;
        for (uint8_t i = 0; i < model->ObjectCount(); ++i) {
            if (auto* queue = dynamic_cast<CQueue*>(model->Object(i))) {
                queue->waitHistOn.assign(queue->waitHistOn.size(), 1);
            }
        }
        const RecordBytes plan = ExperimentPlan(*model);
        const RecordBytes before = WriteModelBytes(*model, nullptr);
        // One run with factorRun off and one with it on, since both may leave results behind.
        for (const uint8_t factorRun : {0, 1}) {
            model->factorRun = factorRun;
            model->Run();
        }
        // Both flags are cleared so that the difference in bytes has to come from what the runs
        // left elsewhere in the model. That difference is why comparing whole files could not tell
        // whether the plan was edited.
        model->factorRun = 0;
        model->resultsPresent = 0;
        EXPECT_NE(WriteModelBytes(*model, nullptr), before);
        EXPECT_EQ(ExperimentPlan(*model), plan);
    }
}

TEST(ExperimentPlan, EveryFieldOfThePlanCounts) {
    using Change = std::function<void(CQueuingSystem&)>;
    // Each row changes one field to a value that mm1.qsf does not have; where the present value is
    // not certain, it is switched over. A field newly added to the plan needs a row here.
    const std::pair<const char*, Change> rows[] = {
        {"stop by time", [](CQueuingSystem& m) { m.stopByTime = 1; }},
        {"time limit", [](CQueuingSystem& m) { m.timeLimit = 77.0f; }},
        {"arrival limit", [](CQueuingSystem& m) { m.arrivalLimit = 12345; }},
        {"factor object", [](CQueuingSystem& m) { m.factor.object = 2; }},
        {"factor step", [](CQueuingSystem& m) { m.factor.step = 0.5f; }},
        {"factor levels", [](CQueuingSystem& m) { m.factor.levels = 3; }},
        {"a response", [](CQueuingSystem& m) { m.AddResponse(1, 255, 5); }},
        {"the model's count histogram",
         [](CQueuingSystem& m) { m.collectCountHistogram = m.collectCountHistogram ? 0 : 1; }},
        {"its bounds", [](CQueuingSystem& m) { m.countHistogram.upper = 20; }},
        {"a type's histogram",
         [](CQueuingSystem& m) { m.RequestType(0)->countHistogram.intervals = 4; }},
        {"a channel's service histogram",
         [](CQueuingSystem& m) {
             // The cast is unchecked and relies on this name being a channel in the example; the
             // two rows below rely on their names likewise.
             static_cast<CChannel*>(m.FindObject("Прибор"))->collectServiceHistogram = 1;
         }},
        {"a queue's wait histogram",
         [](CQueuingSystem& m) {
             // Entry 0 stands for all request types together, and at() throws if the list is
             // empty.
             static_cast<CQueue*>(m.FindObject("Очередь"))->waitHist.at(0)->lower = 1.0f;
         }},
        {"a dispose's lifetime histogram",
         [](CQueuingSystem& m) {
             static_cast<CDispose*>(m.FindObject("Выход"))->lifeHistOn.at(1) = 1;
         }},
    };
    for (const auto& [name, change] : rows) {
        // A fresh model for each row, so one change cannot hide that another goes unnoticed.
        std::unique_ptr<CQueuingSystem> model = Example("mm1.qsf");
        WriteModelBytes(*model, nullptr); // makes the histograms a file always holds
        // Captured after the write, so that histograms made by it are already in the plan and only
        // the change can make a difference.
        const RecordBytes plan = ExperimentPlan(*model);
        change(*model);
        EXPECT_NE(ExperimentPlan(*model), plan) << name;
    }
}

} // namespace
