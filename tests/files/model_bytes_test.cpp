// The whole file of a small model, compared byte by byte with a sequence built item by item from
// the record layouts, independently of the writer.
#include <bit>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian items, encoded here rather than by ModelWriter.
struct Expected {
    // Each method appends at the end, so the order of the calls is the order of the bytes in the
    // file, and a call moved by one line describes a different layout.
    Bytes b;
    void Tag(std::string_view tag) { b.insert(b.end(), tag.begin(), tag.end()); }
    void U8(uint8_t v) { b.push_back(v); }
    // The lowest byte goes first by shifting, so the result does not depend on the byte order of
    // the machine: 500 is 0x1F4 and gives F4 01 00 00.
    void U32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            b.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // The bit pattern goes through U32, not the numeric value, which would turn 0.5f into 0. For
    // 1.0f the pattern is 0x3F800000, giving 00 00 80 3F.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Raw(std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
    // Twelve bytes for a law of any kind: the kind is padded with three zeros to four bytes, then
    // come two parameters, even where the second one is 0.
    void Law(uint8_t kind, float p1, float p2) {
        Raw({kind, 0, 0, 0});
        F32(p1);
        F32(p2);
    }
    void DefaultLaw() { Law(lkDeterministic, 1.0f, 0.0f); }
    // A real histogram with the defaults: 0 to 8, 8 intervals, no array.
    void DefaultReal() {
        // 18 bytes in the order lower bound, upper bound, intervals, number of values, interval
        // width, array flag. The width stays 0 as long as there is no array.
        F32(0.0f);
        F32(8.0f);
        U8(8);
        U32(0);
        F32(0.0f);
        U8(0);
    }
    // An integer histogram with the defaults: 0 to 7, 8 intervals, no array.
    void DefaultInteger() {
        // The same 18 bytes, but bounds and width are integers. Both bounds belong to the range: 0
        // to 7 is eight values, one for each of the 8 intervals.
        I32(0);
        I32(7);
        U8(8);
        U32(0);
        I32(0);
        U8(0);
    }
    void DefaultFactor() {
        // 28 bytes. The first two are 255 for no object and no request type, the third is the
        // parameter and the fourth is padding. The 8 is the number of levels, also padded to four
        // bytes.
        Raw({255, 255, 0, 0});
        F32(1.0f);
        F32(1.0f);
        Raw({8, 0, 0, 0});
        I32(0);
        F32(0.0f);
        F32(0.0f);
    }
};

// Request type "Т1"; generator "Г1" -> queue "Н1" -> channel "К1" -> dispose "С1", which is
// the refusal dispose. Every field is set away from its default where the record can show it.
std::unique_ptr<CQueuingSystem> TinyModel(bool results) {
    auto m = std::make_unique<CQueuingSystem>();
    m->name = "Модель";
    m->description = "Д\r\n";
    // The result values below are set in both cases and only this flag differs, so a file without
    // results proves that the writer goes by the flag and not by the values.
    m->resultsPresent = results ? 1 : 0;
    m->stopByTime = 1;
    m->timeLimit = 100.0f;
    m->arrivalLimit = 500;
    m->collectCountHistogram = 1;
    m->now = 100.5f;
    m->entered = 42;
    m->avgInSystem = 1.75f;
    m->maxInSystem = 4;
    // Values 0 to 3 in 2 intervals of width 2, that is 0..1 and 2..3. The two weights give the
    // record an array, so its flag becomes 1.
    m->countHistogram.upper = 3;
    m->countHistogram.intervals = 2;
    m->countHistogram.valueCount = 9;
    m->countHistogram.width = 2;
    m->countHistogram.weights = {1.5f, 2.5f};

    CRequestType* t = m->AddRequestType("Т1");
    t->priority = 5;
    t->collectCountHistogram = 1;
    t->entered = 40;
    t->inSystem = 2;
    t->avgInSystem = 1.25f;
    t->maxInSystem = 3;

    CGenerator* g = m->AddGenerator("Г1");
    CQueue* q = m->AddQueue("Н1");
    CChannel* c = m->AddChannel("К1");
    CDispose* d = m->AddDispose("С1");
    // Objects are numbered in the order of adding: generator 0, queue 1, channel 2, dispose 3. The
    // links, the factor and the responses below refer to these numbers.
    EXPECT_EQ(m->AddLink(0, 1), 0);
    EXPECT_EQ(m->AddLink(1, 2), 0);
    EXPECT_EQ(m->AddLink(2, 3), 0);
    EXPECT_EQ(m->SetRefusalDispose("С1"), 0);

    g->AddType(0);
    g->typeProbs = {1.0f};
    // One probability, because the links above gave the generator one receiver.
    g->receiverProbs = {1.0f};
    g->routing = crRandom;
    g->intervalLaw = DLaw{lkExponential, 2.0f, 0.0f};
    g->firstTime = 0.5f;
    g->reservedCount = 3;
    g->reservedFlag = 1;
    g->x = 10;
    g->y = -20;
    // Arrays like this have n + 1 entries for n request types: entry 0 belongs to no single type
    // and entry t + 1 to type t. Every array gets numbers of its own, so a swapped field or entry
    // shows up in the comparison.
    g->inputCounts = {11, 12};

    q->description = "ж";
    q->receiverProbs = {1.0f};
    q->selectionRule = srLifo;
    q->usePriority = 1;
    q->lengthLimited = 1;
    q->waitLimitRule = wlRandom;
    q->waitLimit = 4.0f;
    q->lengthLimit = 6;
    q->waitLimitLaws = {DLaw{lkUniform, 1.0f, 2.0f}};
    // The two flag arrays have opposite patterns, so writing one in place of the other changes the
    // bytes.
    q->lengthHistOn = {1, 0};
    q->waitHistOn = {0, 1};
    q->inputCounts = {21, 22};
    q->refusals = {0.5f, 0.25f};
    q->waitTime = {1.5f, 1.25f};
    q->minWaitTime = {0.125f, 0.0625f};
    q->maxWaitTime = {3.5f, 3.25f};
    q->avgLength = {0.75f, 0.375f};
    q->maxLength = {31, 32};
    q->inQueue = {33, 34};
    q->zeroWaitCount = {35, 36};

    c->receiverProbs = {1.0f};
    c->sourceProbs = {1.0f};
    c->deviceCount = 2;
    c->transformOn = 1;
    c->transform = {0};
    c->serviceLaws = {DLaw{lkNormal, 0.5f, 0.125f}};
    c->failuresOn = 1;
    c->workLaw = DLaw{lkExponential, 0.25f, 0.0f};
    c->repairLaw = DLaw{lkDeterministic, 3.0f, 0.0f};
    c->failureRule = frRestartInReserve;
    c->sourceRule = crByCount;
    c->collectIdleHistogram = 1;
    c->utilisation = 0.625f;
    c->avgIdle = 1.5f;
    c->maxIdle = 2.5f;
    c->idleHistogram.upper = 4.0f;
    c->idleHistogram.intervals = 2;
    c->idleHistogram.valueCount = 7;
    c->idleHistogram.width = 2.0f;
    c->idleHistogram.counts = {3, 4};
    c->avgService = 0.75f;
    c->minService = 0.125f;
    c->maxService = 1.25f;
    c->reservedCounts = {41, 42};
    c->inputCounts = {43, 44};
    // New objects start at 1, 1, so 0, 0 has to be set by hand.
    c->x = 0;
    c->y = 0;

    d->lifeHistOn = {1, 1};
    d->inputCounts = {51, 52};
    d->lifeTime = {5.5f, 5.25f};
    d->minLifeTime = {0.5f, 0.25f};
    d->maxLifeTime = {9.5f, 9.25f};

    // The two plans differ only in their last three fields, which is enough to reveal PLFC and
    // USFC being exchanged.
    m->factor = FactorPlan{2, 0, fpServiceMean, 0.5f, 0.25f, 2, -1, 0.5f, 0.125f};
    m->usedFactor = FactorPlan{2, 0, fpServiceMean, 0.5f, 0.25f, 2, 0, 0.0f, 0.0f};
    m->AddResponse(2, kNone, 9)->values = {0.375f, 0.4375f};
    // This response keeps an empty list of values, stored as a count of 0.
    m->AddResponse(kNone, kNone, 23);
    // No experiment runs here, so the number of levels is set by hand. It must equal the two
    // values given to the first response.
    m->responses.levels = 2;
    return m;
}

// The common part of an object record, up to "XYDT" (receivers only for non-disposes).
void Common(Expected& e, uint8_t kind, std::initializer_list<uint8_t> name, const Bytes& desc,
            bool results, uint32_t in0, uint32_t in1, int receiver, uint8_t routing, int32_t x,
            int32_t y) {
    // The kind is stored twice, each time after its own tag, and both copies belong to the layout.
    e.Tag("OBJT");
    e.U8(kind);
    e.Tag("OBJT");
    e.U8(kind);
    e.Tag("NAME");
    // A name has a length of one byte, a description one of four bytes, so a name cannot exceed
    // 255 bytes.
    e.U8(static_cast<uint8_t>(name.size()));
    e.Raw(name);
    e.Tag("DESC");
    e.U32(static_cast<uint32_t>(desc.size()));
    e.b.insert(e.b.end(), desc.begin(), desc.end());
    // Objects have this tag only with results, whereas the request type and the model below write
    // theirs in both cases.
    if (results) {
        e.Tag("INCT");
        e.U32(in0);
        e.U32(in1);
    }
    if (kind != okDispose) {
        e.Tag("RCDT");
        // A count, the receiver's index, then its probability. For the dispose the caller passes 0
        // as receiver and routing, and neither is used.
        e.U8(1);
        e.U8(static_cast<uint8_t>(receiver));
        e.F32(1.0f);
        e.Tag("RCCH");
        e.U8(routing);
    }
    e.Tag("XYDT");
    e.I32(x);
    e.I32(y);
}

Bytes ExpectedTinyModel(bool results, uint32_t capacity) {
    // The capacity is a parameter because it is the one field that a round trip changes.
    Expected e;
    e.Tag("NAME");
    e.Raw({6, 0xCC, 0xEE, 0xE4, 0xE5, 0xEB, 0xFC}); // "Модель" in CP1251
    e.Tag("DESC");
    // The length 3 in four bytes, then 0xC4 for "Д" and the line end, kept as two bytes.
    e.Raw({3, 0, 0, 0, 0xC4, '\r', '\n'});
    e.Tag("FCCF");
    e.U8(0);
    e.Tag("STCR");
    e.U8(results ? 1 : 0);

    e.Tag("RQDS");
    e.U8(1);
    e.Tag("NAME");
    e.Raw({2, 0xD2, '1'});
    e.Tag("DESC");
    e.U32(0);
    e.Tag("PRIO");
    e.U8(5);
    e.Tag("QDFL");
    e.U8(1);
    e.Tag("INCT");
    e.U32(40);
    e.Tag("RQCT");
    e.U32(2);
    e.Tag("AVGC");
    e.F32(1.25f);
    e.Tag("MAXC");
    e.U32(3);
    e.Tag("QTYD");
    e.DefaultInteger();
    e.Tag("ENDR");

    e.Tag("OBDS");
    e.U8(4);
    // Generator: the default position is 1, 1; this one was moved.
    Common(e, okGenerator, {0xC3, '1'}, {}, results, 11, 12, 1, crRandom, 10, -20);
    e.Tag("RQDT");
    // The mix of types is laid out like the receivers: a count, the type's index, its probability.
    e.U8(1);
    e.U8(0);
    e.F32(1.0f);
    e.Tag("EFDL");
    e.Law(lkExponential, 2.0f, 0.0f);
    e.Tag("EQDL");
    e.DefaultLaw();
    e.Tag("FEDL");
    e.F32(0.5f);
    e.Tag("ECLM");
    e.U32(3);
    e.Tag("CLMF");
    e.U8(1);
    e.Tag("ENDG");

    // Queue.
    Common(e, okQueue, {0xCD, '1'}, {0xE6}, results, 21, 22, 2, crInOrder, 1, 1);
    e.Tag("RQCH");
    e.U8(srLifo);
    e.Tag("APRF");
    e.U8(1);
    e.Tag("CLMF");
    e.U8(1);
    e.Tag("WTRL");
    e.U8(wlRandom);
    e.Tag("WTLM");
    e.F32(4.0f);
    e.Tag("RQCL");
    e.U32(6);
    e.Tag("RQAC");
    e.U8(1);
    e.Tag("WLDL");
    e.Law(lkUniform, 1.0f, 2.0f);
    e.Tag("QLTF");
    e.Raw({1, 0});
    e.Tag("WTFL");
    e.Raw({0, 1});
    // Each of these tags carries both entries, entry 0 first, before the next tag starts.
    if (results) {
        e.Tag("RFCF");
        e.F32(0.5f);
        e.F32(0.25f);
        e.Tag("AWTM");
        e.F32(1.5f);
        e.F32(1.25f);
        e.Tag("MIWT");
        e.F32(0.125f);
        e.F32(0.0625f);
        e.Tag("MAWT");
        e.F32(3.5f);
        e.F32(3.25f);
        e.Tag("AQLT");
        e.F32(0.75f);
        e.F32(0.375f);
        e.Tag("MAQL");
        e.U32(31);
        e.U32(32);
        e.Tag("RQCT");
        e.U32(33);
        e.U32(34);
        e.Tag("NINC");
        e.U32(35);
        e.U32(36);
    }
    // Entry 1 had no histograms yet: they are written with the defaults.
    e.Tag("WTMD");
    e.DefaultReal();
    e.DefaultReal();
    e.Tag("QLTD");
    e.DefaultInteger();
    e.DefaultInteger();
    e.Tag("ENDQ");

    // Channel, at 0, 0 (not placed on the drawing).
    Common(e, okChannel, {0xCA, '1'}, {}, results, 43, 44, 3, crInOrder, 0, 0);
    e.Tag("DVCT");
    e.U8(2);
    e.Tag("SRDT");
    // The channel's sources mirror the receivers: one source, which is object 1, the queue, with
    // its probability.
    e.U8(1);
    e.U8(1);
    e.F32(1.0f);
    e.Tag("RTTF");
    e.U8(1);
    e.Tag("RQAC");
    e.U8(1);
    e.Tag("RQPT");
    e.Law(lkNormal, 0.5f, 0.125f);
    e.Tag("TRQT");
    e.U8(0);
    e.Tag("FLAL");
    e.U8(1);
    e.Tag("WKTM");
    e.Law(lkExponential, 0.25f, 0.0f);
    e.Tag("RPTM");
    e.Law(lkDeterministic, 3.0f, 0.0f);
    e.Tag("FLRL");
    e.U8(frRestartInReserve);
    e.Tag("RSCH");
    // 255 means no reserve. The failure rule before it is stored as it stands, whether or not a
    // reserve is set.
    e.U8(255);
    e.Tag("SRCH");
    e.U8(crByCount);
    e.Tag("DWTF");
    e.U8(1);
    e.Tag("PRTF");
    e.U8(0);
    // Unlike those of the queue and the dispose, these channel results are written even when the
    // model has no results.
    e.Tag("USEC");
    e.F32(0.625f);
    e.Tag("ADWT");
    e.F32(1.5f);
    e.Tag("MDWT");
    e.F32(2.5f);
    e.Tag("DWTD");
    // A histogram with its array: 0 to 4 in 2 intervals, 7 values, width 2, flag 1, then one
    // integer count for each interval, 3 + 4 = 7.
    e.F32(0.0f);
    e.F32(4.0f);
    e.U8(2);
    e.U32(7);
    e.F32(2.0f);
    e.U8(1);
    e.U32(3);
    e.U32(4);
    e.Tag("APRT");
    e.F32(0.75f);
    e.Tag("MIPT");
    e.F32(0.125f);
    e.Tag("MAPT");
    e.F32(1.25f);
    e.Tag("PRTD");
    e.DefaultReal();
    // Not a result: stored whenever the array exists.
    e.Tag("RQCT");
    e.U32(41);
    e.U32(42);
    e.Tag("ENDC");

    // Dispose.
    Common(e, okDispose, {0xD1, '1'}, {}, results, 51, 52, 0, 0, 1, 1);
    if (results) {
        e.Tag("ALFT");
        e.F32(5.5f);
        e.F32(5.25f);
        e.Tag("MILT");
        e.F32(0.5f);
        e.F32(0.25f);
        e.Tag("MALT");
        e.F32(9.5f);
        e.F32(9.25f);
    }
    e.Tag("LFTF");
    e.Raw({1, 1});
    e.Tag("LFTD");
    e.DefaultReal();
    e.DefaultReal();
    e.Tag("ENDD");

    e.Tag("DSPN");
    e.U8(3);
    e.Tag("TLMF");
    e.U8(1);
    e.Tag("TMLM");
    e.F32(100.0f);
    e.Tag("ICLM");
    e.U32(500);
    e.Tag("RQQF");
    e.U8(1);
    e.Tag("CRTM");
    e.F32(100.5f);
    e.Tag("INCT");
    e.U32(42);
    e.Tag("ARQC");
    e.F32(1.75f);
    e.Tag("MARC");
    e.U32(4);
    e.Tag("RQCD");
    e.I32(0);
    e.I32(3);
    e.U8(2);
    e.U32(9);
    // In an integer histogram the width is an integer, while the weights after the flag are
    // floats.
    e.I32(2);
    e.U8(1);
    e.F32(1.5f);
    e.F32(2.5f);
    e.Tag("PLFC");
    e.Raw({2, 0, fpServiceMean, 0});
    e.F32(0.5f);
    e.F32(0.25f);
    e.Raw({2, 0, 0, 0});
    e.I32(-1);
    e.F32(0.5f);
    e.F32(0.125f);
    e.Tag("USFC");
    e.Raw({2, 0, fpServiceMean, 0});
    e.F32(0.5f);
    e.F32(0.25f);
    e.Raw({2, 0, 0, 0});
    e.I32(0);
    e.F32(0.0f);
    e.F32(0.0f);
    e.Tag("DPVC");
    // The list starts with count, capacity, growth step and levels. Each response is object, type,
    // indicator, number of values and the values, with 255 for kNone.
    e.U32(2);
    e.U32(capacity);
    e.U32(15);
    e.U8(2);
    e.Raw({2, 255, 9, 2});
    e.F32(0.375f);
    e.F32(0.4375f);
    e.Raw({255, 255, 23, 0});
    return e.b;
}

// The experiment copy of a model without request types or objects.
void AppendEmptyModel(Expected& e) {
    e.Tag("NAME");
    e.U8(0);
    e.Tag("DESC");
    e.U32(0);
    e.Tag("FCCF");
    e.U8(0);
    e.Tag("STCR");
    e.U8(0);
    e.Tag("RQDS");
    e.U8(0);
    e.Tag("OBDS");
    e.U8(0);
    e.Tag("DSPN");
    e.U8(255);
    e.Tag("TLMF");
    e.U8(0);
    e.Tag("TMLM");
    e.F32(10000.0f);
    e.Tag("ICLM");
    e.U32(10000);
    e.Tag("RQQF");
    e.U8(0);
    e.Tag("CRTM");
    e.F32(0.0f);
    e.Tag("INCT");
    e.U32(0);
    e.Tag("ARQC");
    e.F32(0.0f);
    e.Tag("MARC");
    e.U32(0);
    e.Tag("RQCD");
    e.DefaultInteger();
    e.Tag("PLFC");
    e.DefaultFactor();
    e.Tag("USFC");
    e.DefaultFactor();
    e.Tag("DPVC");
    e.U32(0);
    // Nothing was ever added to this list, so its capacity is 0 before and after a round trip and
    // needs no parameter.
    e.U32(0);
    e.U32(15);
    e.U8(0);
}

Bytes ExpectedFile(bool results, bool withCopy, uint32_t capacity) {
    Expected e;
    e.b = ExpectedTinyModel(results, capacity);
    if (withCopy) {
        e.Tag("CNTS");
        AppendEmptyModel(e);
    }
    // One end tag closes the file, after the copy if there is one. The copy has no end tag of its
    // own.
    e.Tag("ENDF");
    return e.b;
}

// Index of the first differing byte, for a readable failure.
size_t FirstDifference(const Bytes& a, const Bytes& b) {
    // Stops at the shorter length when one sequence is the beginning of the other, and at the full
    // length when they are equal.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return i;
}

TEST(ModelBytesTest, FileOfOneObjectOfEachKindIsExactlyTheRecordLayout) {
    for (const bool results : {false, true}) {
        for (const bool withCopy : {false, true}) {
            SCOPED_TRACE(std::string(results ? "with" : "without") + " results, " +
                         (withCopy ? "with" : "without") + " experiment copy");
            auto model = TinyModel(results);
            CQueuingSystem copy;
            const Bytes written = WriteModelBytes(*model, withCopy ? &copy : nullptr);
            // 15 is the list's growth step, reached as capacity with the first response added.
            const Bytes expected = ExpectedFile(results, withCopy, 15);
            EXPECT_EQ(written, expected)
                << "first difference at byte " << FirstDifference(written, expected);

            // The reader takes exactly these bytes, and writes them back with the response
            // list's capacity set to its count.
            std::unique_ptr<CQueuingSystem> back, backCopy;
            // Reads the hand-built bytes, not the written ones, so that an error shared by writer
            // and reader cannot cancel out.
            ASSERT_EQ(ReadModelBytes(expected.data(), expected.size(), back, backCopy),
                      LoadResult::Ok);
            ASSERT_EQ(backCopy != nullptr, withCopy);
            const Bytes rewritten = WriteModelBytes(*back, backCopy.get());
            const Bytes normalised = ExpectedFile(results, withCopy, 2);
            EXPECT_EQ(rewritten, normalised)
                << "first difference at byte " << FirstDifference(rewritten, normalised);
        }
    }
}

} // namespace
