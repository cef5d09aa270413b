/*
 * Checks that model files are written, read back, refused and saved to disk as expected, using
 * models built in memory. The byte-level tests build a model, optionally run it, turn it into
 * bytes with Save, edit those bytes through offsets located by tag, and look at what Read returns.
 * The damage and edit tables pair a description with a function, and the loops give each row its
 * own bytes or model, so the rows do not affect one another. The tests of saving to disk use a
 * private temporary directory, and some fork a child that drops privileges or is killed during a
 * save. Many raw offsets and expected sizes depend on the make-up of the sample models, so a
 * change to RichModel or OptionsModel has to be carried into the tables.
 */
#include "files/model_file.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/queuing_system.h"
#include "stream/histogram_record.h"
#include "stream/model_stream.h"
#include "stream/text_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Offset of the occurrence-th copy of a four-letter tag at or after from.
size_t Find(const Bytes& bytes, const char* tag, int occurrence = 0, size_t from = 0) {
    // The occurrence counter is decremented only when the four bytes match, because the second
    // operand of && is evaluated after a match. With occurrence 1 the first match lowers it to 0
    // and the second match is returned. The scan moves byte by byte and knows nothing of record
    // borders, so tag letters inside a name would match too.
    for (size_t i = from; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, tag, 4) == 0 && occurrence-- == 0) {
            return i;
        }
    }
    // ADD_FAILURE marks the test as failed but does not stop it. The caller then gets the buffer
    // size, which is not the offset of any byte.
    ADD_FAILURE() << "tag " << tag << " not found";
    return bytes.size();
}

// Looks at raw bytes like Find, so a count is exact only while no name or number in the model
// happens to spell the tag.
int Count(const Bytes& bytes, const char* tag) {
    int n = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        n += std::memcmp(bytes.data() + i, tag, 4) == 0;
    }
    return n;
}

// Closes the gap, so offsets found earlier behind the erased part are no longer valid. The callers
// search anew after each erase.
void Erase(Bytes& bytes, size_t at, size_t length) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// Writes the float in the machine's own byte order. Going through memcpy matters because the
// offset inside a file need not be aligned for a float.
void PutFloat(Bytes& bytes, size_t at, float value) {
    std::memcpy(&bytes[at], &value, 4);
}

// Three request types (type 1 not admitted by the queue), every object kind and option:
// priorities, a type transformation, failures with a reserve, random waiting limits,
// histograms, a factor and responses.
std::unique_ptr<CQueuingSystem> RichModel() {
    // The order of the Add calls fixes the object indexes that the damage rows use as plain
    // numbers: 0 generator, 1 queue, 2 and 3 the channels, 4 the refusal dispose, 5 the other
    // dispose. With six objects, 6 is the first index out of range, and with three request types,
    // 3 is the first type out of range.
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
    // Flags by request type. The histogram switches below have four entries instead of three:
    // entry t + 1 belongs to type t, so type 1, which is not admitted, corresponds to entry 2.
    q->admitted = {1, 0, 1};
    q->selectionRule = srFifo;
    q->usePriority = 1;
    q->waitLimitRule = wlRandom;
    q->waitLimitLaws = {DLaw{lkNormal, 3.0f, 0.5f}, DLaw{}, DLaw{lkDeterministic, 4.0f, 0.0f}};
    q->lengthLimited = 1;
    q->lengthLimit = 6;
    q->lengthHistOn = {1, 0, 0, 1};
    q->waitHistOn = {1, 0, 1, 0};

    CChannel* c = m->AddChannel("Канал1");
    c->deviceCount = 2;
    c->serviceLaws = {DLaw{lkNormal, 0.4f, 0.1f}, DLaw{lkUniform, 0.1f, 0.5f}, DLaw{}};
    c->accepted = {1, 1, 0};
    c->transformOn = 1;
    // Entry t is the type a request of type t turns into: type 0 becomes type 1, while types 1 and
    // 2 stay as they are. The table {0, 1, 2} would change nothing.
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
    // Set only now because the reserve is stored as an object index, and the second channel has
    // one only after it has been added.
    c->reserve = reserve->index;

    // The link calls sit in a lambda that returns nothing because ASSERT_EQ can be used only in a
    // void function, and RichModel returns a pointer. A failed assertion leaves the lambda, not
    // RichModel.
    auto link = [&](CQSObject* from, CQSObject* to) {
        ASSERT_EQ(m->AddLink(m->ObjectIndex(from->name), m->ObjectIndex(to->name)), 0);
    };
    link(g, q);
    link(g, reserve);
    link(q, c);
    link(q, reserve);
    link(c, out);
    link(reserve, out);
    g->routing = crRandom;
    // One probability for each link made above: the generator feeds the queue and the second
    // channel, 0.75 + 0.25 = 1. The first channel has the queue as its single source, hence the
    // one entry 1.0 in sourceProbs.
    g->receiverProbs = {0.75f, 0.25f};
    c->sourceProbs = {1.0f};
    EXPECT_EQ(m->SetRefusalDispose("Сток отказов"), 0);
    (void)refusals;

    m->stopByTime = 1;
    m->timeLimit = 60.0f;
    m->collectCountHistogram = 1;
    // The factor is packed into one number: object index in bits 0 to 7, request type from bit 8,
    // parameter from bit 16. The first channel has index 2, and type and parameter are 0, so the
    // value here is 2. The same three bytes follow the USFC and PLFC tags in the file.
    const uint32_t packed = uint32_t(m->ObjectIndex("Канал1")) | (0u << 8) | (0u << 16);
    EXPECT_EQ(m->SetFactor(packed, 1.0f, 1.0f, 3, 63), 0);
    // The arguments are object, request type and indicator, with kNone where no object or type is
    // meant. The damage rows overwrite the first of these responses, and the duplicate row copies
    // its three numbers over those of the second.
    m->AddResponse(m->ObjectIndex("Канал1"), kNone, 9);
    m->AddResponse(kNone, kNone, 23);
    m->AddResponse(m->ObjectIndex("Сток1"), 2, 19);
    return m;
}

// The rich model after a one-factor experiment and then a single run.
std::unique_ptr<CQueuingSystem> RunModel() {
    // The order of the two runs matters. The experiment fills the used factor and three values per
    // response, one per level, and the single run then leaves the per-object results that a file
    // stores only after such a run. A file saved from this model therefore holds both kinds of
    // data.
    ResetRandomSource();
    auto m = RichModel();
    m->factorRun = 1;
    EXPECT_EQ(m->Run(), 0);
    m->factorRun = 0;
    EXPECT_EQ(m->Run(), 0);
    EXPECT_EQ(m->resultsPresent, 1);
    return m;
}

// Without a copy the file holds no CNTS record. With one, the copy's record follows the main
// model's data.
Bytes Save(CQueuingSystem& model, CQueuingSystem* copy = nullptr) {
    return WriteModelBytes(model, copy);
}

LoadResult Read(const Bytes& bytes, std::unique_ptr<CQueuingSystem>& model,
                std::unique_ptr<CQueuingSystem>& copy) {
    return ReadModelBytes(bytes.data(), bytes.size(), model, copy);
}

// The response list's capacity is read as the number of responses, so compare the rest.
Bytes NormaliseCapacity(Bytes bytes, CQueuingSystem& model, int record = 0) {
    // After the four tag bytes come the number of responses at offset 4 and the capacity at offset
    // 8. The count overwrites the capacity, which makes a file written from a grown list
    // comparable with one written after reading. The record argument picks the DPVC tag; 0 is the
    // main model's.
    const size_t at = Find(bytes, "DPVC", record) + 8;
    const uint32_t count = model.responses.count;
    std::memcpy(&bytes[at], &count, 4);
    return bytes;
}

TEST(ModelFileTest, ResultsAreStoredOnlyAfterASingleRun) {
    ResetRandomSource();
    auto fresh = RichModel();
    // Saved before any run, so the per-object statistics tags must be absent altogether rather
    // than present with zeros.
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
    // With 3 types and 6 objects the count rises from 3 + 1 = 4 to 10: the single run adds one
    // such tag for each object.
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
    // Precondition of the comparison below: spare capacity in the original is what makes the two
    // files differ, so without it the capacity rule would go untested.
    ASSERT_GT(run->responses.capacity, run->responses.count);

    for (bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "with experiment copy" : "without experiment copy");
        const Bytes first = Save(*run, withCopy ? copy.get() : nullptr);
        std::unique_ptr<CQueuingSystem> model, readCopy;
        ASSERT_EQ(Read(first, model, readCopy), LoadResult::Ok);
        ASSERT_EQ(readCopy != nullptr, withCopy);
        EXPECT_EQ(model->responses.capacity, model->responses.count);
        const Bytes second = Save(*model, readCopy.get());
        // Only the first file is normalised, since the second was written from a model whose
        // capacity already equals its count.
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
        // Entry 2 belongs to type 1, which the queue does not admit, and entry 3 to type 2, which
        // it does.
        EXPECT_EQ(q->waitHist[2], nullptr) << "a type the queue does not admit has no histogram";
        ASSERT_NE(q->waitHist[3], nullptr);
        EXPECT_EQ(q->waitTime,
                  static_cast<const CQueue*>(run->FindObject("Накопитель1"))->waitTime);
        EXPECT_EQ(model->Response(0)->values, run->Response(0)->values);
        // One value per level of the three-level experiment. The single run that followed it has
        // not cleared them.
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
    // Each search starts at the tag found before it, which keeps the measured distance inside one
    // record. Searching from the start of the file could hit the same tag in another place.
    const size_t qltd = Find(bytes, "QLTD", 0, wtmd);
    const size_t endq = Find(bytes, "ENDQ", 0, qltd);
    // The distance is the tag plus three histograms, 4 + 3 * 18 = 58 bytes. The model has not been
    // run, so the histograms are not prepared and consist of their 18-byte part alone.
    EXPECT_EQ(qltd - wtmd, 4 + 3 * 18u);
    EXPECT_EQ(endq - qltd, 4 + 3 * 18u);
    // Every dispose writes n + 1 = 4 lifetime histograms.
    const size_t lftd = Find(bytes, "LFTD");
    // A dispose has no admitted flags to leave an entry out, so all four are stored even where
    // lifeHistOn is 0: 4 + 4 * 18 = 76 bytes.
    EXPECT_EQ(Find(bytes, "ENDD", 0, lftd) - lftd, 4 + 4 * 18u);
}

TEST(ModelFileTest, HistogramRecordIs18BytesPlusItsArray) {
    CFDistribution real;
    CIDistribution integer;
    // The first pass writes two unprepared histograms. The end of the loop body prepares and fills
    // them for the second pass, so those lines have to stay behind the checks.
    for (int prepared = 0; prepared < 2; ++prepared) {
        Bytes bytes;
        ModelWriter out(bytes);
        WriteHistogram(out, real);
        WriteHistogram(out, integer);
        // The first pass expects 2 * 18 = 36 bytes, the second 36 + 64 = 100. Byte 17, the last of
        // the first histogram's 18, is the flag that tells the reader whether an array follows.
        const size_t arrays = prepared ? 2 * 4 * 8u : 0u;
        ASSERT_EQ(bytes.size(), 2 * 18u + arrays);
        EXPECT_EQ(bytes[17], prepared);
        ModelReader in(bytes.data(), bytes.size());
        CFDistribution realBack;
        CIDistribution integerBack;
        ASSERT_TRUE(ReadHistogram(in, realBack));
        ASSERT_TRUE(ReadHistogram(in, integerBack));
        EXPECT_EQ(realBack.counts, real.counts);
        EXPECT_EQ(integerBack.weights, integer.weights);
        // Nothing may be left over: each reader has to consume exactly what its writer produced,
        // since the next record begins right there.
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
    // 255 Cyrillic letters take 510 bytes in UTF-8 but 255 in CP1251. This name comes back whole,
    // which shows that the limit applies to the encoded bytes in the file and not to the UTF-8
    // string in memory.
    const std::string cyr255 = [] {
        std::string s;
        for (int i = 0; i < 255; ++i) {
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
        // The same text goes through the model's name and an object's name, so both are held to
        // the same cut and the same replacement.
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
    // There is exactly one request type, so each per-type array has one entry, and the byte counts
    // in the tests using this model depend on that. The objects are 0 generator, 1 channel, 2
    // queue, 3 dispose.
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
    // Index 1 is this channel itself, the only one in the model. The value differs from kNone and
    // still meets the reader's rule that a reserve must be a channel.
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
        // The content size leaves out the four tag bytes, which are added when the item is erased.
        // A law takes 12 bytes, with its kind at the start and its first parameter 4 bytes further
        // on.
        const char* tag;
        size_t content;
    };
    // Content sizes for one request type; RCDT holds a count of 0 receivers.
    const Item optional[] = {{"PRIO", 1},  {"RTTF", 1},  {"RQPT", 12}, {"TRQT", 1}, {"FLAL", 1},
                             {"WKTM", 12}, {"RPTM", 12}, {"FLRL", 1},  {"RSCH", 1}, {"APRF", 1}};
    // The sizes have to be exact: one byte too many or too few would shift the next tag, and the
    // file would be refused instead of read with defaults.
    for (const Item& item : optional) {
        Erase(bytes, Find(bytes, item.tag), 4 + item.content);
    }
    // Each pass removes the first copy still in the buffer, so three passes reach three different
    // objects. Five bytes are the tag and one byte: the receiver count 0 for RCDT, the routing
    // rule for RCCH.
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
    EXPECT_TRUE(c->transform.empty());
    // An absent array stays empty in memory, and the accessor supplies the default law instead,
    // deterministic with parameter 1. Code that indexed serviceLaws directly would find no element
    // here.
    EXPECT_TRUE(c->serviceLaws.empty());
    EXPECT_EQ(c->ServiceLaw(0).kind, lkDeterministic);
    EXPECT_EQ(c->ServiceLaw(0).p1, 1.0f);
    EXPECT_EQ(c->failuresOn, 0);
    EXPECT_EQ(c->workLaw.p1, 1.0f);
    EXPECT_EQ(c->repairLaw.p1, 1.0f);
    EXPECT_EQ(c->failureRule, frToRefusal);
    EXPECT_EQ(c->reserve, kNone);
    const auto* q = static_cast<const CQueue*>(back->Object(2));
    EXPECT_EQ(q->usePriority, 0);

    // Without "WLDL" the array stays absent and every type has the default waiting-limit law.
    Bytes noLaws = Save(*m);
    Erase(noLaws, Find(noLaws, "WLDL"), 4 + 12);
    ASSERT_EQ(Read(noLaws, back, copy), LoadResult::Ok);
    const auto* q2 = static_cast<const CQueue*>(back->Object(2));
    EXPECT_TRUE(q2->waitLimitLaws.empty());
    EXPECT_EQ(q2->WaitLimitLaw(0).kind, lkDeterministic);
    EXPECT_EQ(q2->WaitLimitLaw(0).p1, 1.0f);
}

TEST(ModelFileTest, TransformFlagWithoutTableKeepsEveryType) {
    auto m = OptionsModel();
    Bytes bytes = Save(*m);
    // Five bytes are the tag and the one target for the single request type. The flag is stored in
    // a record of its own and stays set.
    Erase(bytes, Find(bytes, "TRQT"), 5);
    std::unique_ptr<CQueuingSystem> back, copy;
    ASSERT_EQ(Read(bytes, back, copy), LoadResult::Ok);
    const auto* c = static_cast<const CChannel*>(back->Object(1));
    EXPECT_EQ(c->transformOn, 1);
    EXPECT_TRUE(c->transform.empty()) << "the table stays absent; the run leaves types as they are";
}

// An optional per-type or per-entry array of one object record, for the rich model's 3 types.
struct OptionalArray {
    const char* tag;
    const char* record; // a tag of the record the array belongs to, found before it
    // Bytes after the tag, for three types: three laws make 3 * 12 = 36, the transformation is one
    // byte per type, and the reserved counts are four 4-byte numbers, one more than there are
    // types.
    size_t content;
};
const OptionalArray kOptionalArrays[] = {
    {"WLDL", "RQCH", 3 * 12}, // the queue's waiting-limit laws
    {"RQPT", "DVCT", 3 * 12}, // the first channel's service laws
    {"TRQT", "DVCT", 3},      // its type transformation, while the flag stays set
    {"RQCT", "DVCT", 4 * 4},  // its reserved counts
};

void Cut(Bytes& bytes, const OptionalArray& array) {
    // The inner search finds the owning record and the outer one the first copy of the tag after
    // it. RQAC, for one, occurs in channels and queues alike, so a tag by itself does not tell
    // whose array it is.
    Erase(bytes, Find(bytes, array.tag, 0, Find(bytes, array.record)), 4 + array.content);
}

TEST(ModelFileTest, FileWithoutAnOptionalArraySavesAgainByteForByte) {
    auto m = RichModel();
    // Four counts, one more than the request types, match the 4 * 4 content bytes that Cut removes
    // for RQCT.
    static_cast<CChannel*>(m->FindObject("Канал1"))->reservedCounts = {5, 6, 7, 8};
    const Bytes whole = Save(*m);
    std::vector<std::pair<std::string, Bytes>> files{{"every array", whole}};
    // This buffer collects the cuts of every pass, while cut starts from the whole file each time.
    // The list ends up with six files: the whole one, four that lack one array, and one that lacks
    // all four.
    Bytes none = whole;
    for (const OptionalArray& array : kOptionalArrays) {
        Bytes cut = whole;
        Cut(cut, array);
        files.emplace_back(std::string("without ") + array.tag, cut);
        Cut(none, array);
    }
    files.emplace_back("without any", none);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::unique_ptr<CQueuingSystem> back, copy;
        ASSERT_EQ(Read(bytes, back, copy), LoadResult::Ok);
        // Compares against the bytes that were read, not against the original model's: a reader
        // that filled in defaults for an absent array would make the saved file longer and fail
        // here.
        EXPECT_EQ(NormaliseCapacity(bytes, *back), Save(*back));
        // The experiment copy is made by copying the model: it keeps the absence too.
        CQueuingSystem experiment;
        experiment.Copy(*back, true);
        for (const char* object : {"Накопитель1", "Канал1"}) {
            const CQSObject* original = back->FindObject(object);
            const CQSObject* copied = experiment.FindObject(object);
            // The kind decides the cast, because FindObject returns the common base type and the
            // arrays belong to the derived classes.
            if (original->kind == okQueue) {
                EXPECT_EQ(static_cast<const CQueue*>(copied)->waitLimitLaws.size(),
                          static_cast<const CQueue*>(original)->waitLimitLaws.size());
            } else {
                const auto* from = static_cast<const CChannel*>(original);
                const auto* to = static_cast<const CChannel*>(copied);
                EXPECT_EQ(to->serviceLaws.size(), from->serviceLaws.size());
                EXPECT_EQ(to->transform, from->transform);
            }
        }
    }
}

// Arrays that hold exactly the defaults run as if they were absent, and a run or a factor
// experiment does not bring back the records the file lacked.
TEST(ModelFileTest, AbsentArraysRunLikeTheirDefaultsAndStayAbsent) {
    auto m = RichModel();
    auto* q = static_cast<CQueue*>(m->FindObject("Накопитель1"));
    auto* c = static_cast<CChannel*>(m->FindObject("Канал1"));
    // The values written out here are those a reader would assume anyway: default laws and a
    // transformation that maps each type to itself. The file with the arrays and the file without
    // them should therefore run alike.
    q->waitLimitLaws.assign(3, DLaw{});
    c->serviceLaws.assign(3, DLaw{});
    c->transform = {0, 1, 2};
    const Bytes whole = Save(*m);
    auto RunAndSave = [](const Bytes& bytes) {
        std::unique_ptr<CQueuingSystem> model, copy;
        EXPECT_EQ(Read(bytes, model, copy), LoadResult::Ok);
        // EXPECT_EQ does not stop after a failed read, and ASSERT_EQ cannot be used in a lambda
        // that returns a value, so the null check keeps the code below from using a model that was
        // not made.
        if (model == nullptr) {
            return Bytes{};
        }
        // Both files have to draw the same random numbers, otherwise their results would differ
        // for a reason unrelated to the arrays.
        ResetRandomSource();
        model->factorRun = 1;
        EXPECT_EQ(model->Run(), 0);
        model->factorRun = 0;
        EXPECT_EQ(model->Run(), 0);
        return Save(*model);
    };
    const Bytes wholeAfter = RunAndSave(whole);
    // Takes the first three entries of kOptionalArrays, so the order of that table matters. The
    // fourth, the reserved counts, is not given defaults in this test.
    for (size_t i = 0; i < 3; ++i) { // the laws and the transformation
        const OptionalArray& array = kOptionalArrays[i];
        SCOPED_TRACE(array.tag);
        Bytes cut = whole;
        Cut(cut, array);
        // The expected file is the whole one after its runs with the same array cut out. Equality
        // shows two things at once: the results agree, and running did not put the array back.
        Bytes expected = wholeAfter;
        Cut(expected, array);
        EXPECT_EQ(RunAndSave(cut), expected);
    }
}

struct DamageRow {
    // More than a label: DamagedExperimentCopyIsDropped skips rows whose text contains "response"
    // or "factor". The wording of a new row therefore decides whether it is also tried on the
    // experiment copy.
    const char* what;
    // Offsets count from the tag, whose four letters come first, so + 4 is the first content byte.
    // In RCDT, SRDT and RQDT that byte is a count and + 5 the first entry. In USFC and PLFC the
    // bytes from + 4 are object, request type and parameter. A name has one length byte at + 4, so
    // the eleventh letter of a request type's name, its digit, is at + 15.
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
         // The file stores names in CP1251, one byte per letter, so the search text must be
         // converted first. The name has six bytes and it[5] is the digit; changing 2 to 1 repeats
         // the first channel's name without altering any length.
         const std::string text = Utf8ToCp1251("Канал2");
         const Bytes name(text.begin(), text.end());
         auto it = std::search(b.begin(), b.end(), name.begin(), name.end());
         ASSERT_NE(it, b.end());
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
         // After DPVC come three 4-byte numbers and one byte, so the first response starts at 4 +
         // 12 + 1 = 17. It takes 3 identifying bytes, 1 count byte and 3 floats, 16 bytes in all,
         // which puts the second at 33. Copying just the three identifying bytes makes the two
         // responses duplicates.
         const size_t first = Find(b, "DPVC") + 17;
         const size_t second = first + 4 + 4 * 3;
         std::memcpy(&b[second], &b[first], 3);
     }},
    {"junk after the model", [](Bytes& b) { std::memcpy(&b[b.size() - 4], "JUNK", 4); }},
};

TEST(ModelFileTest, DamagedFilesAreRefused) {
    auto run = RunModel();
    const Bytes valid = Save(*run);
    std::unique_ptr<CQueuingSystem> model, copy;
    // The undamaged file has to be accepted first. Otherwise the refusals below could come from
    // something other than the damage.
    ASSERT_EQ(Read(valid, model, copy), LoadResult::Ok);
    for (const DamageRow& row : kDamage) {
        Bytes bytes = valid;
        row.damage(bytes);
        // Guards against a row that writes the value already there, which happens easily when
        // RichModel changes. Such a row would test nothing.
        ASSERT_NE(bytes, valid) << row.what;
        std::unique_ptr<CQueuingSystem> m, c;
        EXPECT_EQ(Read(bytes, m, c), LoadResult::ReadError) << row.what;
        // A refusal hands out no half-read model, so a caller may rely on the pointer being null.
        EXPECT_EQ(m, nullptr) << row.what;
    }
}

struct EditRow {
    const char* what;
    // The edit gets a model that has already been run, so results are present while the structure
    // changes underneath them. The file written afterwards must still be consistent enough for the
    // reader.
    std::function<void(CQueuingSystem&)> edit;
};

CChannel& Channel1(CQueuingSystem& m) {
    // The cast holds because the rich model gives this name to a channel. FindObject itself
    // returns only the common base type.
    return *static_cast<CChannel*>(m.FindObject("Канал1"));
}

// States the editor and the experiment window can leave a model in; the strict checks of the
// reader must let every one of them through.
const EditRow kLegitimate[] = {
    {"queue that admits no type",
     [](CQueuingSystem& m) {
         // Switches off every type after the histograms of the last run were made, so the flags
         // and the stored results no longer describe the same queue.
         static_cast<CQueue*>(m.Object(1))->admitted = {0, 0, 0};
     }},
    {"zero deterministic service time",
     [](CQueuingSystem& m) {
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
         // Request type 1 goes into bits 8 to 15. The first channel's service law for that type is
         // uniform from 0.1 to 0.5, the kind of law that has an upper bound to vary.
         const uint32_t packed =
             uint32_t(m.ObjectIndex("Канал1")) | 1u << 8 | uint32_t(fpServiceUpper) << 16;
         ASSERT_EQ(m.SetFactor(packed, 0.6f, 0.1f, 2, 63), 0);
         ASSERT_NE(m.AddResponse(kNone, kNone, 28), nullptr);
         ASSERT_NE(m.AddResponse(kNone, 2, 28), nullptr);
         // The experiment has to run for the used factor to take over the planned one. The check
         // two lines below makes sure the last parameter code really reaches the file as the used
         // factor.
         m.factorRun = 1;
         ASSERT_EQ(m.Run(), 0);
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
         for (const char* type : {"Тип_заявки1", "Тип_заявки2", "Тип_заявки3"}) {
             ASSERT_EQ(m.DeleteRequestType(type), 0);
         }
     }},
    {"experiment with 0 levels after one with 3",
     [](CQueuingSystem& m) {
         // Sets the field directly instead of calling SetFactor. The run still returns 0, and the
         // file it leaves must be readable although the experiment before it had three levels.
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
         // The new objects were not there during the run, so they are saved in a model with
         // results without having taken part in them.
         ASSERT_NE(m.AddQueue("Накопитель2"), nullptr);
         ASSERT_NE(m.AddChannel("Канал3"), nullptr);
     }},
};

TEST(ModelFileTest, FilesTheProgramCanWriteAreRead) {
    for (const EditRow& row : kLegitimate) {
        // A new model for each row, because the edits change it for good and some of them delete
        // request types or add objects.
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

// The kind is stored twice. The first OBJT decides which object is made, and a damage row shows
// that an unknown value there is refused; the second, inside the object's own record, has no
// effect.
TEST(ModelFileTest, RepeatedKindByteIsIgnored) {
    ResetRandomSource();
    auto m = RichModel();
    Bytes bytes = Save(*m);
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
    // The copy's record starts right behind the CNTS tag. Everything before this offset is kept as
    // it was, so the main model itself is intact in each damaged file.
    const size_t copyStart = Find(valid, "CNTS") + 4;
    for (const DamageRow& row : kDamage) {
        // Apply the damage inside the copy's record, searching from its start.
        Bytes tail(valid.begin() + static_cast<std::ptrdiff_t>(copyStart), valid.end());
        if (std::string(row.what).find("response") != std::string::npos ||
            std::string(row.what).find("factor") != std::string::npos) {
            continue; // the copy has no responses and the default factors
        }
        row.damage(tail);
        Bytes bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(copyStart));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        std::unique_ptr<CQueuingSystem> m, c;
        // A damaged copy does not cost the user the model: the read succeeds, the main model is
        // returned, and only the copy pointer stays null.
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
    for (size_t size = 0; size < plain.size(); ++size) {
        std::unique_ptr<CQueuingSystem> m, c;
        // Each shorter length is refused, from the empty input up to the file that lacks only its
        // last byte. The buffer keeps its full size and only the stated length changes.
        ASSERT_EQ(ReadModelBytes(plain.data(), size, m, c), LoadResult::ReadError) << size;
    }
    const size_t copyStart = Find(both, "CNTS") + 4;
    for (size_t size = 0; size < both.size(); ++size) {
        std::unique_ptr<CQueuingSystem> m, c;
        const LoadResult result = ReadModelBytes(both.data(), size, m, c);
        EXPECT_EQ(c, nullptr) << size;
        // The border is the end of the CNTS tag. One byte less, with three of its letters left, is
        // still a read error; from the complete tag on, the main model is accepted and the cut-off
        // copy is dropped.
        EXPECT_EQ(result, size < copyStart ? LoadResult::ReadError : LoadResult::Ok) << size;
    }
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // directories. A directory left by an earlier process with the same id is removed before
        // use.
        dir_ = std::filesystem::temp_directory_path() /
               ("smo_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "model.qsf").string();
        ResetRandomSource();
        model_ = RichModel();
    }
    void TearDown() override {
        // Gives the owner full rights again, since a test may have made the directory read-only,
        // and an ordinary user could not delete the files in it then.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }
    // Reads the file as raw bytes. A file that cannot be opened gives an empty string, so a
    // vanished file shows up as a mismatch.
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteOld() const { std::ofstream(path_, std::ios::binary) << "old model"; }
    // Counts the direct entries, sub-directories included but not their contents. This is how the
    // tests notice a temporary file left beside the model.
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
    // Mode 0640 is set explicitly, so the check below does not depend on the umask under which the
    // old file was created.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    ASSERT_TRUE(SaveModelFile(path_, *model_, nullptr));
    const Bytes expected = Save(*model_);
    EXPECT_EQ(Contents(), std::string(expected.begin(), expected.end()));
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
    // By default SIGXFSZ ends the process when a write passes the limit. While it is ignored, the
    // write fails with EFBIG instead, and that is the error the save has to report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowers only the soft limit. The hard limit stays, so the old value can be restored
    // afterwards without privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int error = 0;
    const bool saved = SaveModelFile(path_, *model_, nullptr, &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the signal handling are restored before the first check, so that they do not
    // affect anything the test process writes later.
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Contents(), "old model");
    EXPECT_EQ(FilesInDir(), 1u);
    // The cause is the write's, not one of the clean-up after it.
    EXPECT_EQ(error, EFBIG);
}

TEST_F(SaveFileTest, UnwritableDirectoryOrDirectoryPathFails) {
    const std::string sub = (dir_ / "sub.qsf").string();
    std::filesystem::create_directory(sub);
    int error = 0;
    // The path exists but is a directory. The save has to refuse it with EISDIR and leave the
    // directory in place.
    EXPECT_FALSE(SaveModelFile(sub, *model_, nullptr, &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_FALSE(SaveModelFile((dir_ / "missing" / "m.qsf").string(), *model_, nullptr, &error));
    EXPECT_EQ(error, ENOENT);

    std::unique_ptr<CQueuingSystem> back, copy;
    EXPECT_EQ(LoadModelFile(sub, back, copy), LoadResult::CannotOpen);
    EXPECT_EQ(LoadModelFile((dir_ / "none.qsf").string(), back, copy), LoadResult::CannotOpen);
    EXPECT_EQ(back, nullptr);

    WriteOld();
    using std::filesystem::perms;
    // Mode 0555: the directory can be read and entered, but no entry can be created or replaced in
    // it. The old file itself stays writable, so the refusal comes from the directory.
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
            // The group is changed first, because a process that has given up its user id may no
            // longer change its group.
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!dropped ? 2 : SaveModelFile(path_, *model_, nullptr) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: no ordinary user";
    }
    EXPECT_EQ(Contents(), "old model");
    EXPECT_EQ(FilesInDir(), 2u); // the old file and the directory sub.qsf
}

// The user id of "nobody", who owns none of the test's files.
constexpr uid_t kOrdinaryUser = 65534;

// Runs body in a child process as an ordinary user (dropping the privileges of a privileged
// one) and returns its exit code; 100 when the privileges could not be dropped.
int AsOrdinaryUser(const std::function<int()>& body) {
    // The body's result travels as an exit code, so it must fit in 8 bits and must not be 100 or
    // -1, which have their own meaning. Checks made by GoogleTest macros inside the body would be
    // recorded only in the child, which is why the bodies return numbers. _exit leaves without
    // running the parent's exit handlers in the child.
    const pid_t child = ::fork();
    if (child == 0) {
        // The supplementary groups go first, then the group, then the user: each of the first two
        // steps needs the privileges that the last one gives up. An unprivileged process skips the
        // whole step and runs the body as itself.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 ||
                                 ::setuid(kOrdinaryUser) != 0)) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    // If the fork failed, the || stops before waitpid, which would otherwise wait for any child. A
    // child ended by a signal also gives -1, so it cannot be mistaken for an exit code.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

struct stat StatOf(const std::string& path) {
    // Uses lstat, so for a symbolic link it describes the link and not its target. After a failed
    // call the structure is all zeros and the test goes on, marked as failed.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(SaveFileTest, TargetTheUserMayNotWriteIsRefusedAndKept) {
    const bool privileged = ::geteuid() == 0;
    std::filesystem::permissions(dir_, std::filesystem::perms::all); // anyone may add files
    struct Case {
        mode_t mode;
        bool saved; // by an ordinary user who does not own the file (or owns it, unprivileged)
    };
    // With 0644 only the owner may write. If the test runs unprivileged, the child is the owner
    // and the save succeeds; if it runs privileged, the child is another user and is refused. 0444
    // and 0400 give nobody write permission, 0666 gives it to everyone.
    const Case cases[] = {{0444, false}, {0644, !privileged}, {0400, false}, {0666, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove(path_);
        WriteOld();
        // chmod sets the mode exactly, whereas the mode of a newly created file is reduced by the
        // umask.
        ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
        const struct stat before = StatOf(path_);
        const int code = AsOrdinaryUser([&] { return SaveModelFile(path_, *model_, nullptr); });
        ASSERT_NE(code, 100) << "no ordinary user";
        EXPECT_EQ(code, c.saved ? 1 : 0);
        const struct stat after = StatOf(path_);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (!c.saved) {
            EXPECT_EQ(Contents(), "old model");
            // The same inode means the old file was not replaced by another one with equal
            // content, and the unchanged time means it was not written to.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mtime, before.st_mtime);
        } else {
            const Bytes expected = Save(*model_);
            EXPECT_EQ(Contents(), std::string(expected.begin(), expected.end()));
        }
        EXPECT_EQ(FilesInDir(), 1u) << "no temporary file is left";
    }
}

// Any document (a report) is saved by the same rules; its bytes are made only for a target that
// will take them, so a refused target costs no work.
TEST_F(SaveFileTest, BytesAreMadeOnlyForATargetThatTakesThem) {
    const std::string sub = (dir_ / "sub.html").string();
    std::filesystem::create_directory(sub);
    int made = 0;
    // Counts its calls through the captured reference, which shows whether the save asked for the
    // bytes at all. Both refused targets, a directory and a path in a folder that does not exist,
    // have to leave the count at 0.
    const auto bytes = [&made] {
        ++made;
        return std::vector<uint8_t>{'<', 'p', '>'};
    };
    EXPECT_FALSE(SaveFileBytes(sub, bytes));
    EXPECT_FALSE(SaveFileBytes((dir_ / "missing" / "r.html").string(), bytes));
    EXPECT_EQ(made, 0);

    WriteOld();
    ASSERT_TRUE(SaveFileBytes(path_, bytes));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Contents(), "<p>");
    EXPECT_EQ(FilesInDir(), 2u) << "the document and the directory, no temporary file";
}

TEST_F(SaveFileTest, SaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    const std::string real = (dir_ / "real.qsf").string();
    std::filesystem::create_directory(dir_ / "sub");
    struct Case {
        const char* name;
        std::string link;   // created as a link to target
        // A relative target is resolved from the link's own folder, not from the working
        // directory. That is why the link in sub needs "../real.qsf" to reach the same file.
        std::string target; // as written in the link
        bool targetExists;
    };
    const Case cases[] = {
        {"relative", "link.qsf", "real.qsf", true},
        {"absolute", "link.qsf", real, true},
        {"from a sub-folder", "sub/link.qsf", "../real.qsf", true},
        {"dangling", "link.qsf", "real.qsf", false},
    };
    const Bytes expected = Save(*model_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind. The dangling case depends on this, as its
        // target must not exist when the save starts.
        std::filesystem::remove(real);
        std::filesystem::remove(dir_ / c.link);
        if (c.targetExists) {
            std::ofstream(real, std::ios::binary) << "old model";
            ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        }
        const std::string link = (dir_ / c.link).string();
        std::filesystem::create_symlink(c.target, link);
        ASSERT_TRUE(SaveModelFile(link, *model_, nullptr));
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        // The text of the link is compared unresolved, so a relative link that had been rewritten
        // as an absolute one would be noticed.
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.target);
        // Reads the real file and not the link. In the dangling case this shows that the save
        // created the missing target.
        std::ifstream in(real, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  std::string(expected.begin(), expected.end()));
        if (c.targetExists) {
            EXPECT_EQ(StatOf(real).st_mode & 07777, 0640u);
        }
        std::filesystem::remove(link);
        EXPECT_EQ(FilesInDir(), 2u) << "real.qsf and sub, nothing else";
    }
    // A loop of links has no file to replace: the save fails and the links stay.
    const std::string a = (dir_ / "a.qsf").string();
    std::filesystem::create_symlink("b.qsf", a);
    std::filesystem::create_symlink("a.qsf", dir_ / "b.qsf");
    EXPECT_FALSE(SaveModelFile(a, *model_, nullptr));
    EXPECT_EQ(std::filesystem::read_symlink(a).string(), "b.qsf");
    // The entries are real.qsf, sub and the two links, so the failed save added nothing.
    EXPECT_EQ(FilesInDir(), 4u);
}

TEST_F(SaveFileTest, OwnerGroupAndModeAreKeptWhereTheUserMay) {
    if (::geteuid() == 0) {
        // A privileged user keeps another user's owner and group.
        WriteOld();
        ASSERT_EQ(::chown(path_.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
        ASSERT_TRUE(SaveModelFile(path_, *model_, nullptr));
        const struct stat st = StatOf(path_);
        // The saving process is privileged and the file belongs to somebody else, so a replacement
        // that kept the saver's own ids would show up here.
        EXPECT_EQ(st.st_uid, kOrdinaryUser);
        EXPECT_EQ(st.st_gid, kOrdinaryUser);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        std::filesystem::remove(path_);
        // The child below runs as the ordinary user and has to create files here, so it needs the
        // directory. The old file is removed first for the child to make its own.
        ASSERT_EQ(::chown(dir_.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    // The owner of the file keeps its unusual permissions, also for a file made by the save.
    const std::string made = (dir_ / "made.qsf").string();
    const int code = AsOrdinaryUser([&] {
        WriteOld();
        // Mode 0604 lets others read but not the group, a combination that an ordinary umask does
        // not produce. If it is still there after the save, it was carried over on purpose.
        if (::chmod(path_.c_str(), 0604) != 0 || !SaveModelFile(path_, *model_, nullptr)) {
            return 1;
        }
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0 || (st.st_mode & 07777) != 0604 ||
            st.st_uid != ::getuid()) {
            return 2;
        }
        ::umask(027);
        // This file does not exist yet, so its mode comes from the umask: 0666 without the bits of
        // 027 is 0640. The umask was changed only in the child and does not reach the other tests.
        if (!SaveModelFile(made, *model_, nullptr) || ::stat(made.c_str(), &st) != 0 ||
            (st.st_mode & 07777) != 0640) {
            return 3;
        }
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: not saved, 2: permissions or owner changed, 3: new file's mode";
}

TEST_F(SaveFileTest, OtherHardLinksKeepTheOldContent) {
    WriteOld();
    const std::string other = (dir_ / "other.qsf").string();
    std::filesystem::create_hard_link(path_, other);
    ASSERT_TRUE(SaveModelFile(path_, *model_, nullptr));
    std::ifstream in(other, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old model");
    // A link count of 1 shows that the path now leads to a new file. Writing into the old one
    // would have left the count at 2 and changed the content seen through the other name.
    EXPECT_EQ(StatOf(path_).st_nlink, 1u);
    const Bytes expected = Save(*model_);
    EXPECT_EQ(Contents(), std::string(expected.begin(), expected.end()));
}

TEST_F(SaveFileTest, KilledSaveLeavesNoTemporaryFile) {
    // Asks the file system itself whether it supports unnamed files. Where it does not, a kill
    // could leave a named temporary file, so the test would not apply.
    const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the file system has no unnamed files; the save names its temporary file";
    }
    ::close(probe);
    model_->description.assign(size_t(1) << 20, 'x');
    ASSERT_TRUE(SaveModelFile(path_, *model_, nullptr));
    const std::string first = Contents();
    // The new content differs from the old in its letters and its length, so a partly replaced
    // file could not pass for the first one. The size computed next gives the points at which the
    // save is stopped.
    model_->description.assign(size_t(2) << 20, 'y');
    const size_t size = Save(*model_).size();
    // The file-size limit kills the child with SIGXFSZ (it is not ignored) exactly when the
    // save has written that many bytes: a kill at a known point of the write.
    for (const size_t written : {size_t(1), size / 4, size / 2, size - 1}) {
        SCOPED_TRACE(written);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Restores the default action, because the child inherits the parent's handling and
            // would survive the limit if the signal were ignored.
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = written;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            SaveModelFile(path_, *model_, nullptr);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have died from the signal. A normal exit would mean that the save got
        // through and the case tested no interruption.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        EXPECT_EQ(FilesInDir(), 1u) << "only the model file";
        EXPECT_TRUE(Contents() == first) << "the old file stays whole";
    }
    // And a kill at a moment nobody chose, while saves follow one another.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Saves without end until the parent kills the child after about 200 ms. The kill can fall
        // before, during or after a replacement, so the file may be the old or the new one, but it
        // has to load.
        for (;;) {
            SaveModelFile(path_, *model_, nullptr);
        }
    }
    ::usleep(200000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(FilesInDir(), 1u) << "only the model file";
    std::unique_ptr<CQueuingSystem> back, copy;
    EXPECT_EQ(LoadModelFile(path_, back, copy), LoadResult::Ok);
}

TEST(ModelFileTest, SeedCorpusFilesAreValidModelFiles) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SMO_FUZZ_CORPUS_DIR)) {
        std::unique_ptr<CQueuingSystem> model, copy;
        EXPECT_EQ(LoadModelFile(entry.path().string(), model, copy), LoadResult::Ok)
            << entry.path();
        ++files;
    }
    // An empty directory would pass the loop without checking anything, so at least one file is
    // required.
    EXPECT_GT(files, 0u);
}

// A failed save names its cause from the system's error: a file that could not be opened for
// writing keeps that message, one that could not be written in full says so.
TEST(ModelFileTest, SaveFailuresNameTheirCause) {
    struct Case {
        int error;
        std::string text;
    };
    const std::string open = "Невозможно открыть файл \"x.qsf\" для записи.";
    const std::string write = "Ошибка при записи файла \"x.qsf\".";
    // The error number selects the first line: lack of space, quota, file size and input/output
    // errors belong to the writing, the other codes listed to the opening. Error 0, no known
    // cause, gives the opening message without a second line.
    for (const Case& c : {Case{0, open}, Case{ENOSPC, write + "\nНа диске не осталось места."},
                          Case{EDQUOT, write + "\nИсчерпана дисковая квота."},
                          Case{EFBIG, write + "\nФайл больше, чем позволено записать."},
                          Case{EIO, write + "\nОшибка ввода-вывода на диске."},
                          Case{EROFS, open + "\nФайловая система доступна только для чтения."},
                          Case{EACCES, open + "\nНет прав на запись в этот файл или в его папку."},
                          Case{EPERM, open + "\nНет прав на запись в этот файл или в его папку."},
                          Case{ENOENT, open + "\nТакой папки нет."},
                          Case{EISDIR, open + "\nЭто папка, а не файл."}}) {
        EXPECT_EQ(SaveFailedMessage("x.qsf", c.error), c.text) << c.error;
    }
    // rfind with start position 0 returns 0 only if the message begins with this text. The rest is
    // the system's own wording, which can vary with the platform and language, so it is not
    // compared.
    EXPECT_EQ(SaveFailedMessage("x.qsf", ETXTBSY).rfind(open + "\nОшибка системы: ", 0), 0u);
}

TEST(ModelFileTest, MessagesNameThePath) {
    EXPECT_EQ(CannotOpenForReadingMessage("/a/м.qsf"),
              "Невозможно открыть файл \"/a/м.qsf\" для чтения.");
    EXPECT_EQ(ReadErrorMessage("x.qsf"), "Ошибка при чтении файла \"x.qsf\".");
    EXPECT_EQ(CannotOpenForWritingMessage("x.qsf"),
              "Невозможно открыть файл \"x.qsf\" для записи.");
}

} // namespace
