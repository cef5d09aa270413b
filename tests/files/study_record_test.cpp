// The study settings' record after the end of a model file: a file without settings is the file
// it always was, a reader that stops at the end (as the model file's reader is defined: a model
// record, four bytes "ENDF" or "CNTS" and the copy's record, then close) reads a file with the
// record as if it were not there, and the record survives writing and reading, in the same
// bytes wherever they are written, while a damaged record costs only the settings.
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "files/study_record.h"
#include "stream/model_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Generator -> channel -> dispose, two request types.
std::unique_ptr<CQueuingSystem> SmallModel() {
    auto m = std::make_unique<CQueuingSystem>();
    m->name = "Модель";
    m->AddRequestType("Т1");
    m->AddRequestType("Т2");
    CGenerator* g = m->AddGenerator("Г1");
    m->AddChannel("Канал 1");
    m->AddDispose("Сток");
    m->AddLink(0, 1);
    m->AddLink(1, 2);
    g->AddType(0);
    g->AddType(1);
    g->typeProbs = {0.5f, 0.5f};
    g->receiverProbs = {1.0f};
    return m;
}

StudySettings FullSettings() {
    StudySettings s;
    s.replications = 16;
    s.confidence = 0.99;
    s.precision = 0.025;
    s.precisionFor = {{"Канал 1", 9, ""}, {"", 26, "Т2"}};
    s.chart = StudyIndicator{"Сток", 19, "Т1"};
    s.warmup = 250.5f;
    return s;
}

// The settings with the generator, the time's precision and the automatic warm-up besides.
StudySettings WithRunOptions() {
    StudySettings s = FullSettings();
    s.generator = RandomGenerator::Philox;
    s.doubleTime = true;
    s.warmupAuto = true;
    return s;
}

Bytes RecordOf(const StudySettings& settings) {
    Bytes record;
    ModelWriter out(record);
    WriteStudyRecord(out, settings);
    return record;
}

// The model file's reader as it is defined, step by step: the model record, the next four
// bytes, the copy's record after "CNTS", and nothing more.
bool ReadAsDefined(const Bytes& bytes, bool& withCopy) {
    ModelReader in(bytes.data(), bytes.size());
    CQueuingSystem model;
    if (!model.Load(in) || !in.Ok()) {
        return false;
    }
    char tag[4];
    if (!in.Bytes(reinterpret_cast<uint8_t*>(tag), 4)) {
        return false;
    }
    withCopy = std::string_view(tag, 4) == "CNTS";
    if (withCopy) {
        CQueuingSystem copy;
        return copy.Load(in) && in.Ok();
    }
    return std::string_view(tag, 4) == "ENDF";
}

Bytes Without(Bytes bytes, size_t tail) {
    bytes.resize(bytes.size() - tail);
    return bytes;
}

} // namespace

TEST(StudyRecord, DefaultSettingsLeaveTheFileAsItWas) {
    auto m = SmallModel();
    const Bytes bytes = WriteModelBytes(*m, nullptr);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "ENDF");
    std::unique_ptr<CQueuingSystem> read;
    std::unique_ptr<CQueuingSystem> copy;
    ASSERT_EQ(ReadModelBytes(bytes.data(), bytes.size(), read, copy), LoadResult::Ok);
    EXPECT_EQ(read->study, StudySettings{});
}

// The record's bytes, encoded here item by item rather than by the writer.
TEST(StudyRecord, LayoutAfterTheEnd) {
    auto m = SmallModel();
    const Bytes plain = WriteModelBytes(*m, nullptr);
    m->study.replications = 8;
    m->study.warmup = 2.0f;
    const Bytes bytes = WriteModelBytes(*m, nullptr);
    ASSERT_GT(bytes.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.begin()));

    Bytes expected = {'S', 'T', 'D', 'Y'};
    Bytes body;
    const auto u32 = [&body](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            body.push_back(uint8_t(v >> shift));
        }
    };
    const auto f64 = [&u32](double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        u32(uint32_t(bits));
        u32(uint32_t(bits >> 32));
    };
    body.push_back(1); // version
    u32(8);
    f64(0.95);
    body.push_back(0); // no precision
    f64(0.0);
    body.push_back(1); // a warm-up
    u32(std::bit_cast<uint32_t>(2.0f));
    body.push_back(0); // no chart indicator
    u32(0);            // no precision targets
    for (int shift = 0; shift < 32; shift += 8) {
        expected.push_back(uint8_t(body.size() >> shift));
    }
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(Bytes(bytes.begin() + ptrdiff_t(plain.size()), bytes.end()), expected);
}

TEST(StudyRecord, ReadAsDefinedTheRecordIsNeverReached) {
    for (const bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "with an experiment copy" : "without a copy");
        auto m = SmallModel();
        CQueuingSystem copy;
        copy.Copy(*m, false);
        const Bytes plain = WriteModelBytes(*m, withCopy ? &copy : nullptr);
        m->study = FullSettings();
        const Bytes bytes = WriteModelBytes(*m, withCopy ? &copy : nullptr);

        bool copyRead = false;
        ASSERT_TRUE(ReadAsDefined(bytes, copyRead));
        EXPECT_EQ(copyRead, withCopy);
        // This program's reader takes the same model and copy, and the settings besides.
        std::unique_ptr<CQueuingSystem> read;
        std::unique_ptr<CQueuingSystem> readCopy;
        ASSERT_EQ(ReadModelBytes(bytes.data(), bytes.size(), read, readCopy), LoadResult::Ok);
        EXPECT_EQ(readCopy != nullptr, withCopy);
        EXPECT_EQ(read->study, FullSettings());
        EXPECT_EQ(readCopy ? readCopy->study : StudySettings{}, StudySettings{});
        // Written again without the settings, what was read is the plain file.
        read->study = StudySettings{};
        EXPECT_EQ(WriteModelBytes(*read, readCopy.get()), plain);
    }
}

TEST(StudyRecord, SavedAndOpenedThroughAFile) {
    auto m = SmallModel();
    m->study = WithRunOptions();
    const std::string path = ::testing::TempDir() + "/study_record_test.qsf";
    ASSERT_TRUE(SaveModelFile(path, *m, nullptr));
    std::unique_ptr<CQueuingSystem> read;
    std::unique_ptr<CQueuingSystem> copy;
    ASSERT_EQ(LoadModelFile(path, read, copy), LoadResult::Ok);
    EXPECT_EQ(read->study, WithRunOptions());
    std::remove(path.c_str());
}

// Each damage of the tail opens the model with the default settings.
TEST(StudyRecord, DamagedRecordsCostOnlyTheSettings) {
    auto m = SmallModel();
    const Bytes plain = WriteModelBytes(*m, nullptr);
    m->study = FullSettings();
    const Bytes full = WriteModelBytes(*m, nullptr);
    const size_t tail = full.size() - plain.size();
    const size_t body = plain.size() + 8; // after the tag and the length
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (const size_t cut : {size_t(1), size_t(5), size_t(9), tail - 1}) {
        cases.push_back({"cut", Without(full, cut)});
    }
    Bytes wrongTag = full;
    wrongTag[plain.size()] = 'X';
    cases.push_back({"another tag", wrongTag});
    Bytes longer = full;
    longer[plain.size() + 4] = 0xff;
    cases.push_back({"a length past the end", longer});
    Bytes version0 = full;
    version0[body] = 0;
    cases.push_back({"version 0", version0});
    Bytes tooMany = full;
    tooMany[body + 1] = 33;
    cases.push_back({"33 replications", tooMany});
    Bytes noReplications = full;
    noReplications[body + 1] = 0;
    cases.push_back({"0 replications", noReplications});
    Bytes certain = full;
    const auto one = std::bit_cast<std::array<uint8_t, 8>>(1.0);
    std::memcpy(&certain[body + 5], one.data(), 8);
    cases.push_back({"confidence 1", certain});
    Bytes garbage = plain;
    garbage.insert(garbage.end(), {'x', 'y', 'z'});
    cases.push_back({"three stray bytes", garbage});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CQueuingSystem> read;
        std::unique_ptr<CQueuingSystem> copy;
        ASSERT_EQ(ReadModelBytes(c.bytes.data(), c.bytes.size(), read, copy), LoadResult::Ok);
        EXPECT_EQ(read->study, StudySettings{});
        EXPECT_EQ(read->ObjectCount(), 3);
    }
}

// The generator and the time's precision are two bytes after the fields of the first version, in
// a record of version 2, and the automatic warm-up one more in version 3, so that a reader of an
// earlier version takes the rest as it did; with the later fields at their defaults the record is
// the earlier version's, byte for byte.
TEST(StudyRecord, RunOptionsFollowTheFirstVersionsFields) {
    const Bytes first = RecordOf(FullSettings());
    ASSERT_GT(first.size(), 8u);
    EXPECT_EQ(first[8], 1); // the version

    struct Case {
        const char* what;
        RandomGenerator generator;
        bool doubleTime;
        bool warmupAuto;
        uint8_t version;
        Bytes tail;
    };
    const Case cases[] = {
        {"Philox", RandomGenerator::Philox, false, false, 2, {1, 0}},
        {"double time", RandomGenerator::Lcg, true, false, 2, {0, 1}},
        {"both", RandomGenerator::Philox, true, false, 2, {1, 1}},
        {"automatic warm-up", RandomGenerator::Lcg, false, true, 3, {0, 0, 1}},
        {"all three", RandomGenerator::Philox, true, true, 3, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StudySettings settings = FullSettings();
        settings.generator = c.generator;
        settings.doubleTime = c.doubleTime;
        settings.warmupAuto = c.warmupAuto;
        const Bytes record = RecordOf(settings);
        Bytes expected = first;
        expected[8] = c.version;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        const uint32_t length = uint32_t(expected.size() - 8);
        std::memcpy(&expected[4], &length, 4);
        EXPECT_EQ(record, expected);
        EXPECT_EQ(ReadStudyRecord(record.data(), record.size()), settings);
    }
    // Only the options set: the record is written all the same.
    for (const bool warmupAuto : {false, true}) {
        StudySettings alone;
        alone.doubleTime = !warmupAuto;
        alone.warmupAuto = warmupAuto;
        const Bytes record = RecordOf(alone);
        EXPECT_EQ(ReadStudyRecord(record.data(), record.size()), alone);
    }
}

// Values of the options this program does not know cost the settings, as other damage does.
TEST(StudyRecord, UnknownRunOptionsCostTheSettings) {
    const Bytes record = RecordOf(WithRunOptions());
    const char* const names[] = {"automatic warm-up 2", "double time 2", "generator 2"};
    for (size_t from_end = 1; from_end <= 3; ++from_end) {
        SCOPED_TRACE(names[from_end - 1]);
        Bytes damaged = record;
        damaged[damaged.size() - from_end] = 2;
        EXPECT_EQ(ReadStudyRecord(damaged.data(), damaged.size()), StudySettings{});
    }
    Bytes shorter = Without(record, 1);
    const uint32_t length = uint32_t(shorter.size() - 8);
    std::memcpy(&shorter[4], &length, 4);
    EXPECT_EQ(ReadStudyRecord(shorter.data(), shorter.size()), StudySettings{});
}

// A later version may add fields at the end of the body; what this one knows is still read.
TEST(StudyRecord, LaterVersionsAddFieldsAfterTheseOnes) {
    const StudySettings settings = WithRunOptions();
    const Bytes record = RecordOf(settings);
    Bytes later = record;
    later[8] = 4; // the version
    later.insert(later.end(), {1, 2, 3, 4, 5});
    const uint32_t length = uint32_t(later.size() - 8);
    std::memcpy(&later[4], &length, 4);
    EXPECT_EQ(ReadStudyRecord(later.data(), later.size()), settings);
    EXPECT_EQ(ReadStudyRecord(record.data(), record.size()), settings);
    EXPECT_EQ(ReadStudyRecord(nullptr, 0), StudySettings{});
}
