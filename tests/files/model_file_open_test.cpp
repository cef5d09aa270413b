#include "files/model_file.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"

namespace {

// Bytes this process has read through read() so far, from /proc/self/io.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

class OpenFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("smo_open_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "model.qsf").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(OpenFileTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    std::unique_ptr<CQueuingSystem> model, copy;
    auto opening =
        std::async(std::launch::async, [&] { return LoadModelFile(path_, model, copy); });
    // A reader that waits for a writer is released by one, so the test ends either way.
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int writer = ::open(path_.c_str(), O_WRONLY);
        ::close(writer);
        opening.wait();
        FAIL() << "opening a FIFO waited for a writer";
    }
    EXPECT_EQ(opening.get(), LoadResult::CannotOpen);
    EXPECT_EQ(model, nullptr);
}

TEST_F(OpenFileTest, ALargeFileThatIsNoModelIsRefusedByItsHead) {
    // 900 MiB of zeros (sparse), under the size limit: refused after its first bytes.
    { std::ofstream(path_, std::ios::binary).put('\0'); }
    std::filesystem::resize_file(path_, 900ull << 20);
    std::vector<uint8_t> bytes;
    const long long before = BytesRead();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    EXPECT_EQ(ReadModelFileBytes(path_, bytes), LoadResult::ReadError);
    EXPECT_LT(BytesRead() - before, 1 << 20);
}

TEST_F(OpenFileTest, AModelFileStillOpensWhateverItsNameLength) {
    // The head check reads past the name; names of every length up to the cut must pass it.
    for (const size_t length : {size_t(0), size_t(1), size_t(100), size_t(255)}) {
        CQueuingSystem model;
        model.name = std::string(length, 'm');
        model.AddRequestType("Тип");
        model.AddGenerator("Г")->AddType(0);
        model.AddDispose("С");
        model.SetRefusalDispose("С");
        ASSERT_TRUE(SaveModelFile(path_, model, nullptr));
        std::unique_ptr<CQueuingSystem> back, copy;
        ASSERT_EQ(LoadModelFile(path_, back, copy), LoadResult::Ok) << length;
        EXPECT_EQ(back->name, model.name);
    }
}

} // namespace
