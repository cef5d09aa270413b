/*
 * Checks saving and loading of whole models, in memory and on disk. Most tests build one rich
 * model, run it if results are needed, turn it into bytes, change those bytes at offsets found by
 * searching for a tag, and see whether the reader accepts them. Files the program can write must
 * load and reach a stable form after one round trip; damage must refuse the whole model, or drop
 * only the experiment copy if it lies there. The random source is reset before runs so that they
 * repeat. The disk tests use a directory of their own and check that a failed save leaves the old
 * file.
 */
#include "files/model_file.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"
#include "stream/text_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Offset of the occurrence-th copy of a four-letter tag at or after from.
size_t Find(const Bytes& bytes, const char* tag, int occurrence = 0, size_t from = 0) {
    // Every byte offset is tried, not just the starts of records. The occurrence is counted down
    // only where the tag matches, since && stops at the first false part: 0 gives the first match,
    // 1 the second. Pass from to skip earlier records that use the same tag.
    for (size_t i = from; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, tag, 4) == 0 && occurrence-- == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "tag " << tag << " not found";
    return bytes.size();
}

int Count(const Bytes& bytes, const char* tag) {
    int n = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        // The comparison yields 0 or 1, so adding it counts the matches.
        n += std::memcmp(bytes.data() + i, tag, 4) == 0;
    }
    return n;
}

void Erase(Bytes& bytes, size_t at, size_t length) {
    // Later bytes move down by length, so any offset found before the call and lying behind the
    // cut is stale afterwards.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

void PutFloat(Bytes& bytes, size_t at, float value) {
    // Copied byte by byte because at need not be aligned for a float.
    std::memcpy(&bytes[at], &value, 4);
}

// Three request types (type 1 not admitted by the queue), every object kind and option:
// priorities, a type transformation, failures with a reserve, random waiting limits,
// histograms, a factor and responses.
std::unique_ptr<CQueuingSystem> RichModel() {
    auto m = std::make_unique<CQueuingSystem>();
    m->name = "Модель";
    m->description = "Первая строка\r\nвторая";
    m->AddRequestType("Тип_заявки1")->priority = 3;
    m->AddRequestType("Тип_заявки2")->priority = 1;
    CRequestType* t2 = m->AddRequestType("Тип_заявки3");
    t2->description = "редкий";
    t2->collectCountHistogram = 1;

    CGenerator* g = m->AddGenerator("Генератор1");
    for (uint8_t t = 0; t < 3; ++t) {
        g->AddType(t);
    }
    g->typeProbs = {0.5f, 0.3f, 0.2f};
    g->intervalLaw = DLaw{lkExponential, 2.0f, 0.0f};
    g->batchLaw = DLaw{lkUniform, 1.0f, 2.0f};
    g->firstTime = 0.25f;
    g->reservedCount = 7;
    g->reservedFlag = 1;
    g->x = 40;
    g->y = -3;

    CQueue* q = m->AddQueue("Накопитель1");
    // One flag per request type: types 0 and 2 may enter, type 1 may not. The number of histograms
    // stored for this queue depends on these flags.
    q->admitted = {1, 0, 1};
    q->selectionRule = srFifo;
    q->usePriority = 1;
    q->waitLimitRule = wlRandom;
    // One law per type, with a default one for type 1 although the queue does not admit it, so
    // that positions still match type numbers.
    q->waitLimitLaws = {DLaw{lkNormal, 3.0f, 0.5f}, DLaw{}, DLaw{lkDeterministic, 4.0f, 0.0f}};
    q->lengthLimited = 1;
    q->lengthLimit = 6;
    // One entry more than there are types: entry 0 belongs to no single type and entry t + 1 to
    // type t. Here entry 0 and type 2 are on.
    q->lengthHistOn = {1, 0, 0, 1};
    q->waitHistOn = {1, 0, 1, 0};

    CChannel* c = m->AddChannel("Канал1");
    c->deviceCount = 2;
    c->serviceLaws = {DLaw{lkNormal, 0.4f, 0.1f}, DLaw{lkUniform, 0.1f, 0.5f}, DLaw{}};
    c->accepted = {1, 1, 0};
    c->transformOn = 1;
    // Indexed by the old type and holding the new one: type 0 becomes 1, while types 1 and 2 stay
    // as they are.
    c->transform = {1, 1, 2};
    c->failuresOn = 1;
    c->workLaw = DLaw{lkExponential, 0.05f, 0.0f};
    c->repairLaw = DLaw{lkUniform, 1.0f, 3.0f};
    c->failureRule = frContinueInReserve;
    c->collectIdleHistogram = 1;
    c->collectServiceHistogram = 1;
    c->sourceRule = crRandom;

    CChannel* reserve = m->AddChannel("Канал2");
    CDispose* refusals = m->AddDispose("Сток отказов");
    CDispose* out = m->AddDispose("Сток1");
    out->lifeHistOn = {1, 1, 0, 1};
    // The reserve is stored as an object index, here 3. The objects are generator 0, queue 1,
    // Канал1 2, Канал2 3, Сток отказов 4 and Сток1 5, and the damage table below relies on these
    // numbers.
    c->reserve = reserve->index;

    auto link = [&](CQSObject* from, CQSObject* to) {
        // ASSERT_EQ leaves its function with a plain return, so it fits this void lambda but not
        // RichModel, which returns a pointer and uses EXPECT_EQ.
        ASSERT_EQ(m->AddLink(m->ObjectIndex(from->name), m->ObjectIndex(to->name)), 0);
    };
    link(g, q);
    link(g, reserve);
    link(q, c);
    link(q, reserve);
    link(c, out);
    link(reserve, out);
    g->routing = crRandom;
    // One probability per receiver in the order of linking: 0.75 for the queue, 0.25 for Канал2.
    // Set after the links, when both receivers exist.
    g->receiverProbs = {0.75f, 0.25f};
    c->sourceProbs = {1.0f};
    EXPECT_EQ(m->SetRefusalDispose("Сток отказов"), 0);
    (void)refusals;

    m->stopByTime = 1;
    m->timeLimit = 60.0f;
    m->collectCountHistogram = 1;
    // The object index takes the lowest byte, the request type the next one and the parameter the
    // third. Канал1 is object 2, so with type 0 and parameter 0 the value is 2.
    const uint32_t packed = uint32_t(m->ObjectIndex("Канал1")) | (0u << 8) | (0u << 16);
    EXPECT_EQ(m->SetFactor(packed, 1.0f, 1.0f, 3, 63), 0);
    m->AddResponse(m->ObjectIndex("Канал1"), kNone, 9);
    m->AddResponse(kNone, kNone, 23);
    m->AddResponse(m->ObjectIndex("Сток1"), 2, 19);
    return m;
}

// The rich model after a one-factor experiment and then a single run.
std::unique_ptr<CQueuingSystem> RunModel() {
    // Starts from the same random state each time, so every call gives the same results and the
    // tests may compare saved bytes.
    ResetRandomSource();
    auto m = RichModel();
    // The experiment leaves the used factor and the response values, the single run leaves the
    // results. Doing both puts all of these into one saved file.
    m->factorRun = 1;
    EXPECT_EQ(m->Run(), 0);
    m->factorRun = 0;
    EXPECT_EQ(m->Run(), 0);
    EXPECT_EQ(m->resultsPresent, 1);
    return m;
}

Bytes Save(CQueuingSystem& model, CQueuingSystem* copy = nullptr) {
    return WriteModelBytes(model, copy);
}

LoadResult Read(const Bytes& bytes, std::unique_ptr<CQueuingSystem>& model,
                std::unique_ptr<CQueuingSystem>& copy) {
    return ReadModelBytes(bytes.data(), bytes.size(), model, copy);
}

// The response list's capacity is read as the number of responses, so compare the rest.
Bytes NormaliseCapacity(Bytes bytes, CQueuingSystem& model, int record = 0) {
    // The tag and the response count take four bytes each, so the capacity is at offset 8. The
    // bytes are taken by value, so the caller's sequence stays as it was.
    const size_t at = Find(bytes, "DPVC", record) + 8;
    const uint32_t count = model.responses.count;
    std::memcpy(&bytes[at], &count, 4);
    return bytes;
}

TEST(ModelFileTest, ResultsAreStoredOnlyAfterASingleRun) {
    ResetRandomSource();
    auto fresh = RichModel();
    const Bytes before = Save(*fresh);
    const int types = 3;
    const int objects = fresh->objectCount;
    // The model record and every request-type record always carry "INCT".
    EXPECT_EQ(Count(before, "INCT"), types + 1);
    for (const char* tag :
         {"RFCF", "AWTM", "MIWT", "MAWT", "AQLT", "MAQL", "NINC", "ALFT", "MILT", "MALT"}) {
        EXPECT_EQ(Count(before, tag), 0) << tag;
    }

    auto run = RunModel();
    const Bytes after = Save(*run);
    EXPECT_EQ(Count(after, "INCT"), types + 1 + objects);
    for (const char* tag : {"RFCF", "AWTM", "MIWT", "MAWT", "AQLT", "MAQL", "NINC"}) {
        EXPECT_EQ(Count(after, tag), 1) << tag; // one queue
    }
    for (const char* tag : {"ALFT", "MILT", "MALT"}) {
        EXPECT_EQ(Count(after, tag), 2) << tag; // two disposes
    }
    EXPECT_EQ(std::string(after.end() - 4, after.end()), "ENDF");
}

TEST(ModelFileTest, RoundTripGivesIdenticalBytes) {
    auto run = RunModel();
    auto copy = std::make_unique<CQueuingSystem>();
    copy->Copy(*run, true);
    // Without spare capacity the two fields would be equal anyway, and the comparison after the
    // round trip would not show that the capacity is replaced by the count.
    ASSERT_GT(run->responses.capacity, run->responses.count);

    for (bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "with experiment copy" : "without experiment copy");
        const Bytes first = Save(*run, withCopy ? copy.get() : nullptr);
        std::unique_ptr<CQueuingSystem> model, readCopy;
        ASSERT_EQ(Read(first, model, readCopy), LoadResult::Ok);
        ASSERT_EQ(readCopy != nullptr, withCopy);
        EXPECT_EQ(model->responses.capacity, model->responses.count);
        const Bytes second = Save(*model, readCopy.get());
        // Only the first response list is adjusted, the one of the main model, as the experiment
        // copy has no responses.
        EXPECT_EQ(NormaliseCapacity(first, *model), second);
        EXPECT_EQ(withCopy, Count(first, "CNTS") == 1);

        // Spot checks that the values, not just the bytes, came back.
        EXPECT_EQ(model->description, run->description);
        EXPECT_EQ(model->RefusalDispose(), model->FindObject("Сток отказов"));
        const auto* c = static_cast<const CChannel*>(model->FindObject("Канал1"));
        EXPECT_EQ(c->reserve, model->ObjectIndex("Канал2"));
        EXPECT_EQ(c->transform, (std::vector<uint8_t>{1, 1, 2}));
        EXPECT_EQ(c->sources, static_cast<const CChannel*>(run->FindObject("Канал1"))->sources);
        const auto* q = static_cast<const CQueue*>(model->FindObject("Накопитель1"));
        // Entry 2 stands for type 1, which the queue turns away. Entry 3, checked next, stands for
        // type 2 and must exist.
        EXPECT_EQ(q->waitHist[2], nullptr) << "a type the queue does not admit has no histogram";
        ASSERT_NE(q->waitHist[3], nullptr);
        EXPECT_EQ(q->waitTime,
                  static_cast<const CQueue*>(run->FindObject("Накопитель1"))->waitTime);
        EXPECT_EQ(model->Response(0)->values, run->Response(0)->values);
        // One value for each of the factor's three levels.
        EXPECT_EQ(model->Response(0)->values.size(), 3u);
        EXPECT_EQ(model->usedFactor.levels, 3);

        // The model read runs like the original.
        ResetRandomSource();
        const uint8_t result = model->Run();
        EXPECT_EQ(result, 0);
    }
}

TEST(ModelFileTest, QueueAndDisposeWriteOneHistogramPerStoredEntry) {
    ResetRandomSource();
    auto m = RichModel();
    const Bytes bytes = Save(*m);
    // Entries 0, 1 and 3 of the queue (type 1 is not admitted), never prepared: 18 bytes each.
    const size_t wtmd = Find(bytes, "WTMD");
    // Each search starts at the tag before, so all three offsets lie in the same queue record.
    const size_t qltd = Find(bytes, "QLTD", 0, wtmd);
    const size_t endq = Find(bytes, "ENDQ", 0, qltd);
    // Four bytes of tag and three records without arrays: 4 + 54 = 58.
    EXPECT_EQ(qltd - wtmd, 4 + 3 * 18u);
    EXPECT_EQ(endq - qltd, 4 + 3 * 18u);
    // Every dispose writes n + 1 = 4 lifetime histograms.
    const size_t lftd = Find(bytes, "LFTD");
    EXPECT_EQ(Find(bytes, "ENDD", 0, lftd) - lftd, 4 + 4 * 18u);
}

TEST(ModelFileTest, HistogramRecordIs18BytesPlusItsArray) {
    CFDistribution real;
    CIDistribution integer;
    // The first pass writes new histograms, then the end of the loop body prepares and fills them,
    // so the second pass writes the same objects with arrays.
    for (int prepared = 0; prepared < 2; ++prepared) {
        Bytes bytes;
        ModelWriter out(bytes);
        WriteHistogram(out, real);
        WriteHistogram(out, integer);
        // Two histograms with 8 intervals of 4 bytes each: 64 bytes, which makes 36 + 64 = 100 in
        // the second pass.
        const size_t arrays = prepared ? 2 * 4 * 8u : 0u;
        ASSERT_EQ(bytes.size(), 2 * 18u + arrays);
        // Offset 17 is the last byte of the first record, its array flag. The array comes after
        // it, so the offset holds in both passes.
        EXPECT_EQ(bytes[17], prepared);
        ModelReader in(bytes.data(), bytes.size());
        CFDistribution realBack;
        CIDistribution integerBack;
        ASSERT_TRUE(ReadHistogram(in, realBack));
        ASSERT_TRUE(ReadHistogram(in, integerBack));
        EXPECT_EQ(realBack.counts, real.counts);
        EXPECT_EQ(integerBack.weights, integer.weights);
        // Nothing may be left over, otherwise the next record in a file would be read from the
        // wrong place.
        EXPECT_EQ(in.Remaining(), 0u);
        real.Prepare();
        real.AddValue(2.5f);
        integer.Prepare();
        integer.AddWeighted(3, 1.5f);
    }
}

TEST(ModelFileTest, NamesAreCutTo255BytesAndCharactersOutsideCp1251BecomeQuestionMarks) {
    struct Row {
        std::string name;
        std::string expected;
    };
    const std::string cyr255 = [] {
        std::string s;
        for (int i = 0; i < 255; ++i) {
            // One "ж" is two bytes in UTF-8 but one in CP1251. The 255 letters are 510 bytes in
            // memory and must still come back uncut, because the limit applies to the encoded
            // name.
            s += "ж";
        }
        return s;
    }();
    const Row rows[] = {
        {std::string(255, 'n'), std::string(255, 'n')},
        {cyr255, cyr255},
        {std::string(300, 'n'), std::string(255, 'n')},
        {cyr255 + "жжж", cyr255},
        {"Канал λ", "Канал ?"},
    };
    for (const Row& row : rows) {
        CQueuingSystem m;
        m.AddRequestType("Тип");
        m.AddChannel(row.name);
        // The same text serves as model name and object name, so both go through the same limit
        // and replacement.
        m.name = row.name;
        const Bytes bytes = Save(m);
        std::unique_ptr<CQueuingSystem> back, copy;
        ASSERT_EQ(Read(bytes, back, copy), LoadResult::Ok);
        EXPECT_EQ(back->name, row.expected);
        EXPECT_EQ(back->Object(0)->name, row.expected);
    }
}

// One object of each kind without links, with every optional field away from its default.
std::unique_ptr<CQueuingSystem> OptionsModel() {
    auto m = std::make_unique<CQueuingSystem>();
    m->AddRequestType("Тип_заявки1")->priority = 9;
    m->AddGenerator("Генератор1")->routing = crRandom;
    CChannel* c = m->AddChannel("Канал1");
    c->transformOn = 1;
    c->transform = {0};
    c->serviceLaws = {DLaw{lkExponential, 4.0f, 0.0f}};
    c->failuresOn = 1;
    c->workLaw = DLaw{lkDeterministic, 9.0f, 0.0f};
    c->repairLaw = DLaw{lkDeterministic, 2.0f, 0.0f};
    c->failureRule = frWaitForRepair;
    // 1 is this channel's own index, which gives the field a value other than kNone without adding
    // a second channel.
    c->reserve = 1;
    CQueue* q = m->AddQueue("Накопитель1");
    q->usePriority = 1;
    q->routing = crByCount;
    q->waitLimitLaws = {DLaw{lkExponential, 2.0f, 0.0f}};
    m->AddDispose("Сток1");
    return m;
}

TEST(ModelFileTest, OptionalTagsTakeTheirDefaultsWhenAbsent) {
    auto m = OptionsModel();
    Bytes bytes = Save(*m);
    struct Item {
        const char* tag;
        size_t content;
    };
    // Content sizes for one request type; RCDT holds a count of 0 receivers.
    const Item optional[] = {{"PRIO", 1},  {"RTTF", 1},  {"RQPT", 12}, {"TRQT", 1}, {"FLAL", 1},
                             {"WKTM", 12}, {"RPTM", 12}, {"FLRL", 1},  {"RSCH", 1}, {"APRF", 1}};
    for (const Item& item : optional) {
        // Removes tag and content together. A tag left without its content, or the reverse, would
        // be damage and not an absent option.
        Erase(bytes, Find(bytes, item.tag), 4 + item.content);
    }
    // Each pass removes the first copy that is left, so three passes clear the three objects. A
    // count byte of 0 follows RCDT and a routing byte follows RCCH, hence five bytes each. The
    // dispose has neither tag.
    for (int i = 0; i < 3; ++i) { // generator, channel, queue
        Erase(bytes, Find(bytes, "RCDT"), 5);
        Erase(bytes, Find(bytes, "RCCH"), 5);
    }
    std::unique_ptr<CQueuingSystem> back, copy;
    ASSERT_EQ(Read(bytes, back, copy), LoadResult::Ok);
    EXPECT_EQ(back->RequestType(0)->priority, 0);
    for (uint8_t i = 0; i < back->objectCount; ++i) {
        EXPECT_EQ(back->Object(i)->routing, crInOrder);
        EXPECT_EQ(back->Object(i)->receiverCount, 0);
    }
    const auto* c = static_cast<const CChannel*>(back->Object(1));
    EXPECT_EQ(c->transformOn, 0);
    // Both the flag and the table were removed, so no table is made up. If the flag is kept, the
    // result differs, as the next test shows.
    EXPECT_TRUE(c->transform.empty());
    ASSERT_EQ(c->serviceLaws.size(), 1u);
    EXPECT_EQ(c->serviceLaws[0].kind, lkDeterministic);
    EXPECT_EQ(c->serviceLaws[0].p1, 1.0f);
    EXPECT_EQ(c->failuresOn, 0);
    EXPECT_EQ(c->workLaw.p1, 1.0f);
    EXPECT_EQ(c->repairLaw.p1, 1.0f);
    EXPECT_EQ(c->failureRule, frToRefusal);
    EXPECT_EQ(c->reserve, kNone);
    const auto* q = static_cast<const CQueue*>(back->Object(2));
    EXPECT_EQ(q->usePriority, 0);

    // Without "WLDL" every type gets the default waiting-limit law.
    Bytes noLaws = Save(*m);
    Erase(noLaws, Find(noLaws, "WLDL"), 4 + 12);
    ASSERT_EQ(Read(noLaws, back, copy), LoadResult::Ok);
    const auto* q2 = static_cast<const CQueue*>(back->Object(2));
    ASSERT_EQ(q2->waitLimitLaws.size(), 1u);
    EXPECT_EQ(q2->waitLimitLaws[0].p1, 1.0f);
}

TEST(ModelFileTest, TransformFlagWithoutTableMapsEveryTypeToItself) {
    auto m = OptionsModel();
    Bytes bytes = Save(*m);
    // Cuts the tag and the one-byte table for a single type but leaves the RTTF flag at 1, so the
    // reader has to supply the table.
    Erase(bytes, Find(bytes, "TRQT"), 5);
    std::unique_ptr<CQueuingSystem> back, copy;
    ASSERT_EQ(Read(bytes, back, copy), LoadResult::Ok);
    EXPECT_EQ(static_cast<const CChannel*>(back->Object(1))->transform, std::vector<uint8_t>{0});
}

struct DamageRow {
    // Also works as a filter: the test of the experiment copy skips rows whose text contains
    // "response" or "factor". Keep one of these words in every row that changes PLFC, USFC or
    // DPVC.
    const char* what;
    // Changes the bytes in place at offsets counted from a tag, whose content starts at 4. In EFDL
    // the kind and its padding take four bytes, so the first parameter is at 8. In QTYD the array
    // flag is at 4 + 17, the last byte of the 18.
    std::function<void(Bytes&)> damage;
};

// Damaged copies of the rich model's file, each refused as a whole.
const DamageRow kDamage[] = {
    {"first tag", [](Bytes& b) { b[0] = 'X'; }},
    {"end tag", [](Bytes& b) { b[b.size() - 1] = 'X'; }},
    {"huge description", [](Bytes& b) { std::memset(&b[Find(b, "DESC") + 4], 0xFF, 4); }},
    {"251 request types", [](Bytes& b) { b[Find(b, "RQDS") + 4] = 251; }},
    {"more request types than records", [](Bytes& b) { b[Find(b, "RQDS") + 4] = 4; }},
    {"unknown object kind", [](Bytes& b) { b[Find(b, "OBJT") + 4] = 7; }},
    {"refusal dispose out of range", [](Bytes& b) { b[Find(b, "DSPN") + 4] = 6; }},
    {"refusal dispose not a dispose", [](Bytes& b) { b[Find(b, "DSPN") + 4] = 0; }},
    {"receiver out of range", [](Bytes& b) { b[Find(b, "RCDT") + 5] = 6; }},
    {"receiver is a generator", [](Bytes& b) { b[Find(b, "RCDT") + 5] = 0; }},
    {"duplicate receiver", [](Bytes& b) { b[Find(b, "RCDT") + 6] = b[Find(b, "RCDT") + 5]; }},
    {"queue to queue", [](Bytes& b) { b[Find(b, "RCDT", 1) + 5] = 1; }},
    {"source out of range", [](Bytes& b) { b[Find(b, "SRDT") + 5] = 200; }},
    {"source that is not linked", [](Bytes& b) { b[Find(b, "SRDT") + 5] = 4; }},
    {"reserve out of range", [](Bytes& b) { b[Find(b, "RSCH") + 4] = 6; }},
    {"reserve not a channel", [](Bytes& b) { b[Find(b, "RSCH") + 4] = 1; }},
    {"mix type out of range", [](Bytes& b) { b[Find(b, "RQDT") + 5] = 3; }},
    {"duplicate mix type", [](Bytes& b) { b[Find(b, "RQDT") + 6] = 0; }},
    {"transform target out of range", [](Bytes& b) { b[Find(b, "TRQT") + 4] = 3; }},
    {"no devices", [](Bytes& b) { b[Find(b, "DVCT") + 4] = 0; }},
    {"channel without accepted flags", [](Bytes& b) { Erase(b, Find(b, "RQAC"), 4 + 3); }},
    {"queue without admitted flags",
     [](Bytes& b) { Erase(b, Find(b, "RQAC", 0, Find(b, "RQCH")), 4 + 3); }},
    {"queue admits one more type than it has histograms",
     [](Bytes& b) { b[Find(b, "RQAC", 0, Find(b, "RQCH")) + 5] = 1; }},
    {"unknown law kind", [](Bytes& b) { b[Find(b, "EFDL") + 4] = 4; }},
    {"negative interval", [](Bytes& b) { PutFloat(b, Find(b, "EFDL") + 8, -2.0f); }},
    {"time limit not a number", [](Bytes& b) { PutFloat(b, Find(b, "TMLM") + 4, NAN); }},
    {"unknown selection rule", [](Bytes& b) { b[Find(b, "RQCH") + 4] = 4; }},
    {"unknown waiting-limit rule", [](Bytes& b) { b[Find(b, "WTRL") + 4] = 3; }},
    {"unknown law kind of a batch", [](Bytes& b) { b[Find(b, "EQDL") + 4] = 4; }},
    {"unknown law kind of a service", [](Bytes& b) { b[Find(b, "RQPT") + 4] = 4; }},
    {"unknown law kind of the working time", [](Bytes& b) { b[Find(b, "WKTM") + 4] = 4; }},
    {"unknown law kind of the repair time", [](Bytes& b) { b[Find(b, "RPTM") + 4] = 4; }},
    {"planned factor parameter unknown", [](Bytes& b) { b[Find(b, "PLFC") + 6] = 13; }},
    {"used factor request type out of range", [](Bytes& b) { b[Find(b, "USFC") + 5] = 3; }},
    {"histogram array flag", [](Bytes& b) { b[Find(b, "QTYD") + 4 + 17] = 2; }},
    {"duplicate object name",
     [](Bytes& b) {
         // The file holds names in CP1251, so the UTF-8 literal has to be converted before the
         // search.
         const std::string text = Utf8ToCp1251("Канал2");
         const Bytes name(text.begin(), text.end());
         auto it = std::search(b.begin(), b.end(), name.begin(), name.end());
         ASSERT_NE(it, b.end());
         // The name has six bytes, and changing the last one from '2' to '1' makes it equal to the
         // other channel's name.
         it[5] = '1';
     }},
    {"duplicate request type name", [](Bytes& b) { b[Find(b, "NAME", 2) + 15] = '1'; }},
    {"factor object out of range", [](Bytes& b) { b[Find(b, "PLFC") + 4] = 9; }},
    {"factor parameter unknown", [](Bytes& b) { b[Find(b, "USFC") + 6] = 13; }},
    {"response values of another length", [](Bytes& b) { b[Find(b, "DPVC") + 16] = 2; }},
    {"response with too few values", [](Bytes& b) { b[Find(b, "DPVC") + 20] = 2; }},
    {"response count beyond the data",
     [](Bytes& b) { std::memset(&b[Find(b, "DPVC") + 4], 0x7F, 4); }},
    {"absurd response-list growth",
     [](Bytes& b) { std::memset(&b[Find(b, "DPVC") + 12], 0x7F, 4); }},
    {"response indicator unknown", [](Bytes& b) { b[Find(b, "DPVC") + 19] = 29; }},
    {"response request type out of range", [](Bytes& b) { b[Find(b, "DPVC") + 18] = 3; }},
    {"duplicate response",
     [](Bytes& b) {
         // The first response follows the tag, three four-byte numbers and the byte with the
         // levels: 4 + 12 + 1 = 17.
         const size_t first = Find(b, "DPVC") + 17;
         // Skips the first response: four header bytes and three floats, 16 bytes in all.
         const size_t second = first + 4 + 4 * 3;
         // Copies object, type and indicator, which together identify a response. The value count
         // in the fourth byte stays, so the record is still well formed.
         std::memcpy(&b[second], &b[first], 3);
     }},
    {"junk after the model", [](Bytes& b) { std::memcpy(&b[b.size() - 4], "JUNK", 4); }},
};

TEST(ModelFileTest, DamagedFilesAreRefused) {
    auto run = RunModel();
    const Bytes valid = Save(*run);
    std::unique_ptr<CQueuingSystem> model, copy;
    // The undamaged file must load first, otherwise the refusals below would prove nothing.
    ASSERT_EQ(Read(valid, model, copy), LoadResult::Ok);
    for (const DamageRow& row : kDamage) {
        Bytes bytes = valid;
        row.damage(bytes);
        // Catches a row that writes a value the file already had and so damages nothing.
        ASSERT_NE(bytes, valid) << row.what;
        std::unique_ptr<CQueuingSystem> m, c;
        EXPECT_EQ(Read(bytes, m, c), LoadResult::ReadError) << row.what;
        // A refused file must not hand out a partly read model.
        EXPECT_EQ(m, nullptr) << row.what;
    }
}

struct EditRow {
    const char* what;
    std::function<void(CQueuingSystem&)> edit;
};

CChannel& Channel1(CQueuingSystem& m) {
    return *static_cast<CChannel*>(m.FindObject("Канал1"));
}

// States the editor and the experiment window can leave a model in; the strict checks of the
// reader must let every one of them through.
const EditRow kLegitimate[] = {
    {"queue that admits no type",
     [](CQueuingSystem& m) {
         // The reader expects as many histograms as these flags call for, so with three zeros each
         // histogram tag of the queue holds just the one for entry 0.
         static_cast<CQueue*>(m.Object(1))->admitted = {0, 0, 0};
     }},
    {"zero deterministic service time",
     [](CQueuingSystem& m) {
         // Zero is a valid parameter, in contrast to the damage table, where an interval of -2 is
         // refused.
         Channel1(m).serviceLaws[0] = DLaw{lkDeterministic, 0.0f, 0.0f};
     }},
    {"deterministic interval 0 left by a change of kind",
     [](CQueuingSystem& m) {
         static_cast<CGenerator*>(m.Object(0))->intervalLaw = DLaw{lkDeterministic, 0.0f, 0.5f};
     }},
    {"uniform law with a = b",
     [](CQueuingSystem& m) {
         Channel1(m).workLaw = DLaw{lkUniform, 2.0f, 2.0f};
     }},
    {"normal law with mean 0",
     [](CQueuingSystem& m) {
         Channel1(m).repairLaw = DLaw{lkNormal, 0.0f, 1.0f};
     }},
    {"unplaced object, empty names and descriptions",
     [](CQueuingSystem& m) {
         m.Object(2)->x = 0;
         m.Object(2)->y = 0;
         m.name.clear();
         m.description.clear();
     }},
    {"no responses", [](CQueuingSystem& m) { m.responses.Clear(); }},
    {"the last factor code and responses with the last indicator",
     [](CQueuingSystem& m) {
         // Type 1 is chosen because its service law on this channel is the uniform one, from 0.1
         // to 0.5.
         const uint32_t packed =
             uint32_t(m.ObjectIndex("Канал1")) | 1u << 8 | uint32_t(fpServiceUpper) << 16;
         ASSERT_EQ(m.SetFactor(packed, 0.6f, 0.1f, 2, 63), 0);
         // 28 is the highest indicator the reader accepts; the damage table has 29 refused.
         ASSERT_NE(m.AddResponse(kNone, kNone, 28), nullptr);
         ASSERT_NE(m.AddResponse(kNone, 2, 28), nullptr);
         m.factorRun = 1;
         ASSERT_EQ(m.Run(), 0);
         // Makes sure the run took the factor over, so that the last code stands in the record of
         // the used factor as well as in the planned one.
         ASSERT_EQ(m.GetUsedFactor().parameter, fpServiceUpper);
     }},
    {"the last selection rule with random limits",
     [](CQueuingSystem& m) {
         auto* q = static_cast<CQueue*>(m.FindObject("Накопитель1"));
         q->selectionRule = srLeastTimeLeft;
         q->usePriority = 0;
     }},
    {"the last waiting-limit rule",
     [](CQueuingSystem& m) {
         auto* q = static_cast<CQueue*>(m.FindObject("Накопитель1"));
         q->waitLimitRule = wlFixed;
         q->waitLimit = 2.5f;
     }},
    {"new generator with an empty mix", [](CQueuingSystem& m) { m.AddGenerator("Генератор2"); }},
    {"no request types",
     [](CQueuingSystem& m) {
         // Deletes all three types, which leaves arrays of n + 1 entries with just entry 0.
         for (const char* type : {"Тип_заявки1", "Тип_заявки2", "Тип_заявки3"}) {
             ASSERT_EQ(m.DeleteRequestType(type), 0);
         }
     }},
    {"experiment with 0 levels after one with 3",
     [](CQueuingSystem& m) {
         // RunModel left three values per level in the first response. The reader refuses lists
         // that do not match the number of levels, so a run with 0 levels must leave the two
         // consistent.
         m.factor.levels = 0;
         m.factorRun = 1;
         ASSERT_EQ(m.Run(), 0);
     }},
    {"results, then a request type added",
     [](CQueuingSystem& m) { ASSERT_NE(m.AddRequestType("Тип_заявки4"), nullptr); }},
    {"results, then a request type deleted",
     [](CQueuingSystem& m) { ASSERT_EQ(m.DeleteRequestType("Тип_заявки1"), 0); }},
    {"results, then objects added",
     [](CQueuingSystem& m) {
         // No run has touched these two objects, yet they are saved beside objects that hold
         // results.
         ASSERT_NE(m.AddQueue("Накопитель2"), nullptr);
         ASSERT_NE(m.AddChannel("Канал3"), nullptr);
     }},
};

TEST(ModelFileTest, FilesTheProgramCanWriteAreRead) {
    for (const EditRow& row : kLegitimate) {
        // A new model for each row, so that edits do not add up.
        auto m = RunModel();
        row.edit(*m);
        const Bytes bytes = Save(*m);
        std::unique_ptr<CQueuingSystem> back, copy;
        ASSERT_EQ(Read(bytes, back, copy), LoadResult::Ok) << row.what;
        // What was read writes a file that reads to the same bytes again.
        const Bytes again = Save(*back);
        ASSERT_EQ(Read(again, back, copy), LoadResult::Ok) << row.what;
        EXPECT_EQ(Save(*back), again) << row.what;
    }
}

TEST(ModelFileTest, RepeatedKindByteIsIgnored) {
    ResetRandomSource();
    auto m = RichModel();
    Bytes bytes = Save(*m);
    // Every object starts with two OBJT tags, so occurrence 1 is the second tag of the first
    // object. Its first kind byte still says generator, and that one decides.
    bytes[Find(bytes, "OBJT", 1) + 4] = 2; // the generator's own record claims to be a queue
    std::unique_ptr<CQueuingSystem> back, copy;
    ASSERT_EQ(Read(bytes, back, copy), LoadResult::Ok);
    EXPECT_EQ(back->Object(0)->kind, okGenerator);
}

TEST(ModelFileTest, DamagedExperimentCopyIsDropped) {
    auto run = RunModel();
    CQueuingSystem copy;
    copy.Copy(*run, true);
    const Bytes valid = Save(*run, &copy);
    // The copy's record starts right after the tag, with the same layout as the main model. That
    // is why the damage rows can be applied to it unchanged.
    const size_t copyStart = Find(valid, "CNTS") + 4;
    for (const DamageRow& row : kDamage) {
        // Apply the damage inside the copy's record, searching from its start.
        Bytes tail(valid.begin() + static_cast<std::ptrdiff_t>(copyStart), valid.end());
        if (std::string(row.what).find("response") != std::string::npos ||
            std::string(row.what).find("factor") != std::string::npos) {
            continue; // the copy has no responses and the default factors
        }
        row.damage(tail);
        // Puts the intact main model, up to and including the CNTS tag, in front of the damaged
        // rest.
        Bytes bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(copyStart));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        std::unique_ptr<CQueuingSystem> m, c;
        // The main model was complete before the damage, so loading succeeds and just the copy is
        // missing.
        ASSERT_EQ(Read(bytes, m, c), LoadResult::Ok) << row.what;
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(c, nullptr) << row.what;
    }
}

TEST(ModelFileTest, TruncationAtEveryOffsetIsRefused) {
    auto run = RunModel();
    CQueuingSystem copy;
    copy.Copy(*run, true);
    const Bytes plain = Save(*run);
    const Bytes both = Save(*run, &copy);
    // Covers the empty input, size 0, up to a file that lacks only its last byte.
    for (size_t size = 0; size < plain.size(); ++size) {
        std::unique_ptr<CQueuingSystem> m, c;
        ASSERT_EQ(ReadModelBytes(plain.data(), size, m, c), LoadResult::ReadError) << size;
    }
    // The limit lies behind the four bytes of the tag: a file cut inside CNTS is refused, one cut
    // right after it has a complete main model.
    const size_t copyStart = Find(both, "CNTS") + 4;
    for (size_t size = 0; size < both.size(); ++size) {
        std::unique_ptr<CQueuingSystem> m, c;
        const LoadResult result = ReadModelBytes(both.data(), size, m, c);
        // However late the cut, even in the final end tag, an incomplete copy is not handed out.
        EXPECT_EQ(c, nullptr) << size;
        EXPECT_EQ(result, size < copyStart ? LoadResult::ReadError : LoadResult::Ok) << size;
    }
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process number and test name keep tests that run at the same time in separate
        // directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("smo_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an interrupted run with the same process number may have left, since the
        // tests count the entries.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "model.qsf").string();
        ResetRandomSource();
        model_ = RichModel();
    }
    void TearDown() override {
        // One test takes the write permission away from the directory. Without giving it back, an
        // ordinary user could not delete the files in it.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The stream is a temporary, so it is closed and the text is on disk when the statement ends.
    // The text is no model, which makes any change by a save easy to see.
    void WriteOld() const { std::ofstream(path_, std::ios::binary) << "old model"; }
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                 std::filesystem::directory_iterator()));
    }

    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<CQueuingSystem> model_;
};

TEST_F(SaveFileTest, SaveReplacesTheFileAndKeepsItsPermissions) {
    WriteOld();
    // Read and write for the owner and read for the group, a set that a newly created file is
    // unlikely to get by itself.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    ASSERT_TRUE(SaveModelFile(path_, *model_, nullptr));
    const Bytes expected = Save(*model_);
    EXPECT_EQ(Contents(), std::string(expected.begin(), expected.end()));
    // The mask keeps the nine permission bits and leaves out special ones such as the sticky bit.
    EXPECT_EQ(std::filesystem::status(path_).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(FilesInDir(), 1u) << "no temporary file is left";

    std::unique_ptr<CQueuingSystem> back, copy;
    ASSERT_EQ(LoadModelFile(path_, back, copy), LoadResult::Ok);
    EXPECT_EQ(back->objectCount, model_->objectCount);
}

TEST_F(SaveFileTest, FailedWriteLeavesTheOldFileIntact) {
    WriteOld();
    // The file-size limit makes the write fail half-way, even for a privileged user.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write returns an error that the save can report. This has to come before the limit is
    // lowered.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit goes down, to 100 bytes, far less than the model needs. The hard limit
    // stays, so the old value can be restored without privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept in a variable and checked later, after the limit and the signal handler are restored,
    // so that the test's own output is not cut off.
    const bool saved = SaveModelFile(path_, *model_, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Contents(), "old model");
    // A temporary file left behind would make this 2.
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(SaveFileTest, UnwritableDirectoryOrDirectoryPathFails) {
    const std::string sub = (dir_ / "sub.qsf").string();
    std::filesystem::create_directory(sub);
    // The target path is a directory, which a save must neither replace nor remove.
    EXPECT_FALSE(SaveModelFile(sub, *model_, nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    // The parent directory does not exist, and the save is expected to fail, not to create it.
    EXPECT_FALSE(SaveModelFile((dir_ / "missing" / "m.qsf").string(), *model_, nullptr));

    std::unique_ptr<CQueuingSystem> back, copy;
    // A directory counts as a file that cannot be opened, not as one with bad contents.
    EXPECT_EQ(LoadModelFile(sub, back, copy), LoadResult::CannotOpen);
    EXPECT_EQ(LoadModelFile((dir_ / "none.qsf").string(), back, copy), LoadResult::CannotOpen);
    EXPECT_EQ(back, nullptr);

    WriteOld();
    using std::filesystem::perms;
    // The directory stays readable but takes no new or renamed entries. The old file keeps its own
    // permissions, so a refusal comes from the directory.
    std::filesystem::permissions(dir_, perms::owner_read | perms::owner_exec | perms::group_read |
                                           perms::group_exec | perms::others_read |
                                           perms::others_exec);
    if (::geteuid() != 0) {
        EXPECT_FALSE(SaveModelFile(path_, *model_, nullptr));
    } else {
        // A privileged user writes anywhere: try as an ordinary user in a child process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. The child ends through _exit, so it does not flush output buffers or run
            // exit handlers inherited from the parent.
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!dropped ? 2 : SaveModelFile(path_, *model_, nullptr) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code, so this is checked before the code is read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: no ordinary user";
    }
    EXPECT_EQ(Contents(), "old model");
    EXPECT_EQ(FilesInDir(), 2u); // the old file and the directory sub.qsf
}

TEST(ModelFileTest, SeedCorpusFilesAreValidModelFiles) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SMO_FUZZ_CORPUS_DIR)) {
        std::unique_ptr<CQueuingSystem> model, copy;
        EXPECT_EQ(LoadModelFile(entry.path().string(), model, copy), LoadResult::Ok)
            << entry.path();
        ++files;
    }
    // An empty directory would let the loop pass without checking anything.
    EXPECT_GT(files, 0u);
}

TEST(ModelFileTest, MessagesNameThePath) {
    // The path appears unchanged between the quotes, letters outside ASCII included.
    EXPECT_EQ(CannotOpenForReadingMessage("/a/м.qsf"),
              "Невозможно открыть файл \"/a/м.qsf\" для чтения.");
    EXPECT_EQ(ReadErrorMessage("x.qsf"), "Ошибка при чтении файла \"x.qsf\".");
    EXPECT_EQ(CannotOpenForWritingMessage("x.qsf"),
              "Невозможно открыть файл \"x.qsf\" для записи.");
}

} // namespace
