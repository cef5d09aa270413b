/*
 * Builds small models, edits them by name or index, and checks that the parts which refer to one
 * another still agree afterwards. Objects and request types are known by their position, so a
 * deletion moves the later ones down by one, and the links, reserves, factors, responses and
 * per-type arrays must follow. One fixture supplies a densely linked model for the deletion and
 * count tests, while the other tests build their own. Expected return codes are written as plain
 * numbers, with 0 for success, so a changed code shows up here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>

#include "engine/model_links.h"
#include "test_models.h"

namespace {

// G(0) Q(1) A(2) B(3) C(4): C hands on to A and B; B's reserve is C, C's reserve is A.
class DeletionTest : public ::testing::Test {
protected:
    // The order of creation fixes the indices, and the links, reserves and responses below use
    // them as bare numbers. Adding an object anywhere but at the end means renumbering them.
    void SetUp() override {
        g = m.AddGenerator("G");
        q = m.AddQueue("Q");
        a = m.AddChannel("A");
        b = m.AddChannel("B");
        c = m.AddChannel("C");
        m.AddLink(4, 2);
        m.AddLink(4, 3);
        c->receiverProbs = {0.25f, 0.75f};
        m.AddLink(1, 3);
        // B's sources are now C, then Q, in the order the links were made.
        m.AddLink(4, 1); // C -> Q
        // Both reserves matter when A goes: B's points past A and has to shift, C's points at A
        // itself and has to be cleared.
        b->reserve = 4;
        c->reserve = 2;
        m.factor.object = 4;
        m.usedFactor.object = 2;
        // One response on the object that gets deleted, one on a later object, and one with 255 in
        // place of an object, which must not be shifted although it is larger than the deleted
        // index.
        m.AddResponse(2, 255, 5);
        m.AddResponse(3, 255, 5);
        m.AddResponse(255, 255, 25);
    }

    CQueuingSystem m;
    CGenerator* g;
    CQueue* q;
    CChannel *a, *b, *c;
};

TEST_F(DeletionTest, DeletingAnObjectRenumbersEveryReference) {
    ASSERT_EQ(m.DeleteObject("A"), 0);
    ASSERT_EQ(m.ObjectCount(), 4);
    EXPECT_EQ(c->index, 3);
    // C's receivers were A, B and Q, that is {2, 3, 1}. A's entry drops out, B's 3 becomes 2, and
    // Q's 1 lies before the gap and stays.
    EXPECT_EQ(c->receivers, (std::vector<uint8_t>{2, 1}));
    // A's 0.25 leaves with its link and the rest is not scaled back to 1. The 0.0 belongs to C ->
    // Q, which was linked after the probabilities had been set.
    EXPECT_EQ(c->receiverProbs, (std::vector<float>{0.75f, 0.0f}));
    EXPECT_EQ(c->receiverCount, 2);
    EXPECT_EQ(b->sources, (std::vector<uint8_t>{3, 1}));
    EXPECT_EQ(b->sourceCount, 2);
    EXPECT_EQ(b->reserve, 3);
    EXPECT_EQ(c->reserve, kNone);
    EXPECT_EQ(m.factor.object, 3);
    EXPECT_EQ(m.usedFactor.object, kNone);
    ASSERT_EQ(m.ResponseCount(), 2u);
    EXPECT_EQ(m.Response(0)->object, 2);
    EXPECT_EQ(m.Response(1)->object, 255);
    // With a factor run switched on and no object for the factor, Run has to give 1, the code
    // AddLink also gives for an index without an object.
    m.factorRun = 1;
    m.factor.object = kNone;
    EXPECT_EQ(m.Run(), 1);
}

// A run reads the counts kept beside the arrays, and the arrays only as far as the counts go.
TEST_F(DeletionTest, EveryEditKeepsTheCountsBesideTheArrays) {
    m.AddRequestType("T1");
    // The steps run in this order on one model, each starting from what the last one left. Setting
    // the mix to types 1 and 0 needs T2 to be there, and deleting T1 then takes the last type out
    // of G's mix.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"the model as built", [] {}},
        {"a link removed", [&] { m.RemoveLink(4, 2); }},
        {"a link added", [&] { m.AddLink(0, 2); }},
        {"a type in the mix", [&] { g->AddType(0); }},
        {"a request type added", [&] { m.AddRequestType("T2"); }},
        {"the mix set whole",
         [&] {
             g->SetMix({1, 0}, {0.5f, 0.5f});
         }},
        {"a type out of the mix", [&] { g->RemoveType(1); }},
        {"a request type deleted", [&] { m.DeleteRequestType("T1"); }},
        {"an object deleted", [&] { m.DeleteObject("A"); }},
        {"a response removed", [&] { m.RemoveResponse(255, 255, 25); }},
        {"a run started", [&] { m.InitRun(); }},
        {"the run ended", [&] { m.FinishRun(); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        edit();
        EXPECT_TRUE(CountsMatchSizes(m));
    }
    CQueuingSystem copy;
    copy.Copy(m, true);
    EXPECT_TRUE(CountsMatchSizes(copy));
}

TEST_F(DeletionTest, ACountThatDisagreesWithItsArrayIsFound) {
    c->failuresOn = 1; // so that it stands among the dependents of its reserve A
    m.InitRun();
    ASSERT_EQ(a->dependentCount, 1);
    // Pointers straight into the model, so that a count can be changed without its array. They
    // hold because nothing is added or deleted while they are in use.
    const std::vector<std::pair<const char*, uint8_t*>> counts = {
        {"objectCount", &m.objectCount},      {"requestTypeCount", &m.requestTypeCount},
        {"receiverCount", &c->receiverCount}, {"typeCount", &g->typeCount},
        {"sourceCount", &b->sourceCount},     {"dependentCount", &a->dependentCount},
    };
    for (const auto& [name, count] : counts) {
        SCOPED_TRACE(name);
        // One count at a time is made too large by one and then put back, so a failure points to
        // that count alone. The second check shows that the model is whole again before the next.
        ++*count;
        EXPECT_FALSE(CountsMatchSizes(m));
        --*count;
        EXPECT_TRUE(CountsMatchSizes(m));
    }
    ++m.responses.count;
    EXPECT_FALSE(CountsMatchSizes(m));
    --m.responses.count;
    m.FinishRun();
}

TEST_F(DeletionTest, DeletingAnUnknownNameChangesNothing) {
    EXPECT_EQ(m.DeleteObject("X"), 1);
    EXPECT_EQ(m.DeleteRequestType("X"), 2);
    EXPECT_EQ(m.ObjectCount(), 5);
}

TEST(ModelEditTest, LinkRulesAndResultCodes) {
    CQueuingSystem m;
    m.AddGenerator("G");
    m.AddQueue("Q1");
    m.AddQueue("Q2");
    auto* ch = m.AddChannel("K");
    m.AddDispose("D");
    EXPECT_EQ(m.AddLink(0, 1), 0);
    // The refusals in turn: the same link twice is 16, queue to queue 19, a generator as receiver
    // 15, a dispose as sender 14, and index 5 in a model of five objects 1.
    EXPECT_EQ(m.AddLink(0, 1), 16);
    EXPECT_EQ(m.AddLink(1, 2), 19);
    EXPECT_EQ(m.AddLink(3, 0), 15);
    EXPECT_EQ(m.AddLink(4, 3), 14);
    EXPECT_EQ(m.AddLink(0, 5), 1);
    EXPECT_EQ(m.AddLink(1, 3), 0);
    EXPECT_EQ(m.AddLink(2, 3), 0);
    EXPECT_EQ(ch->sources, (std::vector<uint8_t>{1, 2}));
    // Both objects exist but no link joins them, which gives 17, unlike the missing object 9 in
    // the next line.
    EXPECT_EQ(m.RemoveLink(2, 1), 17);
    EXPECT_EQ(m.RemoveLink(9, 1), 1);
    EXPECT_EQ(m.RemoveLink(1, 3), 0);
    EXPECT_EQ(ch->sources, (std::vector<uint8_t>{2}));
    EXPECT_EQ(ch->sourceProbs.size(), 1u);
    EXPECT_TRUE(m.Object(1)->receivers.empty());
    EXPECT_EQ(m.Object(1)->receiverCount, 0);
}

TEST(ModelEditTest, DefaultNamesTakeTheSmallestFreeNumber) {
    CQueuingSystem m;
    m.AddGenerator("Генератор1");
    m.AddGenerator("Генератор3");
    // The gap between 1 and 3 is filled. Numbers are counted per kind, so the first queue still
    // gets 1.
    EXPECT_EQ(m.DefaultObjectName(okGenerator), "Генератор2");
    EXPECT_EQ(m.DefaultObjectName(okQueue), "Накопитель1");
    m.AddRequestType("Тип_заявки1");
    EXPECT_EQ(m.DefaultRequestTypeName(), "Тип_заявки2");
}

TEST(ModelEditTest, LimitsAndNamesInUse) {
    CQueuingSystem m;
    for (int i = 0; i < 250; ++i)
        ASSERT_NE(m.AddQueue("Q" + std::to_string(i)), nullptr);
    EXPECT_EQ(m.AddDispose("extra"), nullptr);
    // A default name is still offered when the model is full and no object could take it.
    EXPECT_EQ(m.DefaultObjectName(okQueue), "Накопитель1");
    for (int i = 0; i < 250; ++i)
        ASSERT_NE(m.AddRequestType("T" + std::to_string(i)), nullptr);
    EXPECT_EQ(m.AddRequestType("extra"), nullptr);
    EXPECT_EQ(m.AddRequestType("T0"), nullptr);
    CQueuingSystem small;
    small.AddQueue("X");
    // A name is unique across kinds of object, and the lookups below match it exactly, by case and
    // trailing space.
    EXPECT_EQ(small.AddChannel("X"), nullptr);
    EXPECT_EQ(small.ObjectIndex("X"), 0);
    EXPECT_EQ(small.ObjectIndex("x"), kNone);
    EXPECT_EQ(small.FindObject("X "), nullptr);
}

TEST(ModelEditTest, RefusalDisposeMustBeADisposeAndIsForgottenWhenDeleted) {
    CQueuingSystem m;
    m.AddQueue("Q");
    m.AddDispose("D");
    // An object of the wrong kind and an unknown name give the same code, and neither sets a
    // refusal dispose.
    EXPECT_EQ(m.SetRefusalDispose("Q"), 1);
    EXPECT_EQ(m.SetRefusalDispose("none"), 1);
    EXPECT_EQ(m.RefusalDispose(), nullptr);
    EXPECT_EQ(m.SetRefusalDispose("D"), 0);
    EXPECT_EQ(m.RefusalDispose(), m.Object(1));
    m.DeleteObject("D");
    EXPECT_EQ(m.RefusalDispose(), nullptr);
}

TEST(ModelEditTest, RequestTypesExtendAndShrinkEveryObject) {
    TestModel t(3);
    CQueuingSystem& m = t.m;
    auto* g = m.AddGenerator("G");
    auto* ch = m.AddChannel("K");
    auto* q = m.AddQueue("Q");
    EXPECT_EQ(g->typeCount, 0);
    EXPECT_EQ(g->AddType(2), 0);
    EXPECT_EQ(g->AddType(0), 0);
    // Adding a type already in the mix reports success but leaves the count at 2. Type 3 does not
    // exist yet, hence the 2 in the next line.
    EXPECT_EQ(g->AddType(2), 0);
    EXPECT_EQ(g->AddType(3), 2);
    EXPECT_EQ(g->typeCount, 2);
    EXPECT_EQ(g->RemoveType(1), 18);
    g->typeProbs = {0.4f, 0.6f};
    EXPECT_EQ(ch->accepted, (std::vector<uint8_t>{1, 1, 1}));
    ch->transformOn = 1;
    ch->transform = {1, 2, 0};
    ch->serviceLaws[2] = Det(7.0f);
    q->admitted[2] = 0;
    // The histogram arrays have one slot more than there are types, and type t sits at t + 1, so
    // slot 3 is type 2.
    q->waitHistOn[3] = 1;
    q->waitHist[3] = std::make_unique<CFDistribution>();
    m.factor.requestType = 2;
    m.AddResponse(255, 1, 26);
    m.AddResponse(255, 2, 26);

    ASSERT_NE(m.AddRequestType("D"), nullptr);
    EXPECT_EQ(ch->accepted.size(), 4u);
    // The new type is transformed into itself, and the existing entries keep their values.
    EXPECT_EQ(ch->transform, (std::vector<uint8_t>{1, 2, 0, 3}));
    EXPECT_EQ(q->admitted, (std::vector<uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(q->waitLimitLaws.size(), 4u);
    EXPECT_EQ(q->lengthHistOn.size(), 5u);
    EXPECT_EQ(t.refusal->lifeHistOn.size(), 5u);

    ASSERT_EQ(m.DeleteRequestType("B"), 0);
    // The mix was {2, 0}. Deleting type 1 renames 2 to 1, and the shares stay with their types.
    EXPECT_EQ(g->types, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(g->typeProbs, (std::vector<float>{0.4f, 0.6f}));
    // Type 0 pointed at the deleted type and now keeps its own type.
    EXPECT_EQ(ch->transform, (std::vector<uint8_t>{0, 0, 2}));
    EXPECT_EQ(ch->serviceLaws[1].p1, 7.0f);
    EXPECT_EQ(q->admitted, (std::vector<uint8_t>{1, 0, 1}));
    // Type 1's slot 2 is taken out, so the flag and the histogram of the former type 2 move
    // together from slot 3 to slot 2.
    EXPECT_EQ(q->waitHistOn, (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_NE(q->waitHist[2], nullptr);
    EXPECT_EQ(t.refusal->lifeHist.size(), 4u);
    EXPECT_EQ(m.factor.requestType, 1);
    ASSERT_EQ(m.ResponseCount(), 1u);
    EXPECT_EQ(m.Response(0)->requestType, 1);

    ASSERT_EQ(m.DeleteRequestType("A"), 0);
    EXPECT_EQ(g->types, (std::vector<uint8_t>{0}));
    // The remaining share stays 0.4; deleting a type does not rescale the mix.
    EXPECT_EQ(g->typeProbs, (std::vector<float>{0.4f}));
}

struct ValidateCase {
    float p1, p2;
    // The codes expected from Validate for Q's receivers, G's mix and K's sources, in that order;
    // 0 means the sum is accepted.
    uint8_t receivers, mix, sources;
};

// Readable test names.
void PrintTo(const ValidateCase& c, std::ostream* os) {
    *os << "probabilities " << c.p1 << " " << c.p2;
}

class ValidateTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTest, ProbabilitySumsWithinTwoHundredths) {
    const ValidateCase& c = GetParam();
    CQueuingSystem m;
    m.AddRequestType("A");
    m.AddRequestType("B");
    auto* g = m.AddGenerator("G");
    auto* k = m.AddChannel("K");
    auto* q = m.AddQueue("Q");
    m.AddLink(0, 1);
    m.AddLink(0, 2);
    m.AddLink(2, 1);
    g->AddType(0);
    g->AddType(1);
    g->typeProbs = {c.p1, c.p2};
    g->routing = crRandom;
    // G's own receivers add up to exactly 1, so its result depends on the mix alone.
    g->receiverProbs = {0.5f, 0.5f};
    q->routing = crRandom;
    // Q has a single receiver, so it gets the whole sum as one probability and is judged on the
    // same total as the others.
    q->receiverProbs = {c.p1 + c.p2};
    k->sourceRule = crRandom;
    k->sourceProbs = {c.p1, c.p2};
    EXPECT_EQ(g->Validate(), c.mix);
    EXPECT_EQ(k->Validate(), c.sources);
    EXPECT_EQ(q->Validate(), c.receivers);
    // The same probabilities pass once routing is in order, even at 0.97 or 1.03, because the sum
    // counts only for random routing.
    q->routing = crInOrder;
    EXPECT_EQ(q->Validate(), 0);
}

// Sums of 0.98 and 1.02 lie on the edge and pass; 0.97 and 1.03 fail in all three places, each
// with its own code.
INSTANTIATE_TEST_SUITE_P(Sums, ValidateTest,
                         ::testing::Values(ValidateCase{0.49f, 0.49f, 0, 0, 0},
                                           ValidateCase{0.5f, 0.52f, 0, 0, 0},
                                           ValidateCase{0.5f, 0.47f, 12, 11, 13},
                                           ValidateCase{0.5f, 0.53f, 12, 11, 13}));

} // namespace
