// Random streams, replications and their summary, through smo-run's command line in this process.
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/application_data.h"
#include "cli/cli_run.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

std::string Example(const std::string& name) {
    return std::string(EXAMPLES_DIR) + "/" + name + ".qsf";
}

struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

Output SmoRun(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    Output result;
    result.status = RunCommandLine(args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The report of one run of the model after `skipped` draws from the start state.
std::string ReportAfterDraws(const std::string& path, uint64_t skipped, uint32_t arrivals) {
    ResetRandomSource();
    for (uint64_t i = 0; i < skipped; ++i) {
        RandomInt();
    }
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(LoadModelFile(path, model, copy), LoadResult::Ok);
    model->stopByTime = 0;
    model->arrivalLimit = arrivals;
    model->Run();
    return IndicatorReport(model.get());
}

TEST(RandomStreams, EachStreamRepeatsAndStartsAfterTheStreamsBeforeIt) {
    const std::string mm1 = Example("mm1");
    const Output plain = SmoRun({mm1, "--arrivals", "2000"});
    const Output zero = SmoRun({mm1, "--arrivals", "2000", "--stream", "0"});
    const Output one = SmoRun({mm1, "--arrivals", "2000", "--stream", "1"});
    const Output oneAgain = SmoRun({mm1, "--arrivals", "2000", "--stream", "1"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(zero.out, plain.out);
    EXPECT_EQ(plain.out, ReportAfterDraws(mm1, 0, 2000));
    EXPECT_NE(one.out, zero.out);
    EXPECT_EQ(one.out, oneAgain.out);
    EXPECT_EQ(one.err, "");

    // Stream 3 of length 1024 is what the source gives after 3072 draws.
    const Output short3 =
        SmoRun({mm1, "--arrivals", "2000", "--stream", "3", "--stream-length", "1024"});
    EXPECT_EQ(short3.out, ReportAfterDraws(mm1, 3 * 1024, 2000));
}

TEST(RandomStreams, ARunLongerThanItsStreamIsWarnedOf) {
    const std::string mm1 = Example("mm1");
    ReportAfterDraws(mm1, 0, 2000);
    const uint64_t draws = RandomDrawCount();
    ASSERT_GT(draws, 4000u);
    const Output longer = SmoRun({mm1, "--arrivals", "2000", "--stream-length", "1024"});
    EXPECT_EQ(longer.status, 0);
    EXPECT_EQ(longer.err, "smo-run: прогон взял из датчика " + std::to_string(draws) +
                              " случайных чисел, больше длины потока 1024; потоки перекрываются, "
                              "увеличьте --stream-length.\n");
    EXPECT_EQ(longer.out, SmoRun({mm1, "--arrivals", "2000"}).out);

    const Output within = SmoRun({mm1, "--arrivals", "2000", "--stream-length", "8192"});
    EXPECT_EQ(within.err, "");
}

} // namespace
