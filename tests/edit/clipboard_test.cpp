// Copying objects out of one model and pasting them into another: the links among the copied
// objects stay, the links to others go, request types are matched by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edit/clipboard.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

using Bytes = std::vector<uint8_t>;
using NamePair = std::pair<std::string, std::string>;

// The second model that LoadModelFile can fill is dropped; the tests need only the first.
std::unique_ptr<CQueuingSystem> Example(const std::string& file) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(LoadModelFile(std::string(EXAMPLES_DIR) + "/" + file, model, copy), LoadResult::Ok);
    return model;
}

// A model as the editor starts one: a request type, a generator and the refusal dispose.
std::unique_ptr<CQueuingSystem> Fresh() {
    // The generator becomes object 0 and the dispose object 1, so whatever is pasted starts at
    // index 2.
    auto model = std::make_unique<CQueuingSystem>();
    model->AddRequestType("Тип_заявки1");
    model->AddGenerator("Генератор1")->AddType(0);
    model->AddDispose("Сток отказов");
    model->SetRefusalDispose("Сток отказов");
    return model;
}

// Indices in the order of the names. A misspelt name gives kNone and fails here, with the name in
// the message.
std::vector<uint8_t> Indices(const CQueuingSystem& model, const std::vector<std::string>& names) {
    std::vector<uint8_t> indices;
    for (const std::string& name : names) {
        indices.push_back(model.ObjectIndex(name));
        EXPECT_NE(indices.back(), kNone) << name;
    }
    return indices;
}

// Links by name and not by index, because the same object has another index in the model it is
// pasted into.
std::set<NamePair> LinkPairs(const CQueuingSystem& model) {
    std::set<NamePair> pairs;
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        for (uint8_t r : model.Object(i)->receivers) {
            pairs.insert({model.Object(i)->name, model.Object(r)->name});
        }
    }
    return pairs;
}

// A round trip through the file format: the model after a paste must still be one that the reader
// accepts.
bool Readable(CQueuingSystem& model) {
    const Bytes bytes = WriteModelBytes(model, nullptr);
    std::unique_ptr<CQueuingSystem> read;
    std::unique_ptr<CQueuingSystem> copy;
    return ReadModelBytes(bytes.data(), bytes.size(), read, copy) == LoadResult::Ok;
}

TEST(CopyPaste, KeepsTheLinksAmongTheCopiedObjectsAndDropsTheOthers) {
    std::unique_ptr<CQueuingSystem> tandem = Example("tandem.qsf");
    // The middle of the line is copied without its two ends, so links into the first queue and out
    // of the second have nowhere to lead.
    const Bytes copied =
        CopyObjects(*tandem, Indices(*tandem, {"Очередь 1", "Фаза 1", "Очередь 2"}));
    std::unique_ptr<CQueuingSystem> target = Fresh();
    PasteObjectsCommand paste(copied, 0, 0);
    ASSERT_TRUE(paste.Apply(*target));
    // The target had objects 0 and 1, and the copies follow in the order they were given.
    EXPECT_EQ(paste.Pasted(), (std::vector<uint8_t>{2, 3, 4}));
    // The names are free in the other model, so they stay.
    EXPECT_EQ(LinkPairs(*target),
              (std::set<NamePair>{{"Очередь 1", "Фаза 1"}, {"Фаза 1", "Очередь 2"}}));
    // A channel also lists the objects it takes from, by index, so this list has to be renumbered
    // together with the links.
    const auto* phase = static_cast<const CChannel*>(target->FindObject("Фаза 1"));
    EXPECT_EQ(phase->sources, std::vector<uint8_t>{target->ObjectIndex("Очередь 1")});
    // The probabilities run parallel to the sources, one for each.
    EXPECT_EQ(phase->sourceProbs.size(), 1u);
    // The settings came along: the law of the first phase and the positions.
    const auto* original = static_cast<const CChannel*>(tandem->FindObject("Фаза 1"));
    // The law moves from place 0 to place 1: the target's own request type is first, so the copied
    // one gets index 1.
    EXPECT_EQ(phase->serviceLaws.at(1).kind, original->serviceLaws.at(0).kind);
    EXPECT_EQ(phase->serviceLaws.at(1).p1, original->serviceLaws.at(0).p1);
    EXPECT_EQ(phase->x, original->x);
    // The tandem's request type is added; the fresh model's own stays first.
    ASSERT_EQ(target->RequestTypeCount(), 2);
    EXPECT_EQ(target->RequestType(1)->name, "Деталь");
    EXPECT_EQ(target->RefusalDispose()->name, "Сток отказов");
    EXPECT_TRUE(Readable(*target));
}

// The channel's reference to its reserve is an index too: it is renumbered when the reserve is
// copied along and becomes kNone when it is not.
TEST(CopyPaste, AReserveGoesWithItsChannelOnly) {
    std::unique_ptr<CQueuingSystem> source = Example("failures_reserve.qsf");
    for (const bool withReserve : {false, true}) {
        SCOPED_TRACE(withReserve ? "with the reserve" : "without the reserve");
        std::vector<std::string> names = {"Очередь", "Основной канал"};
        if (withReserve) {
            names.push_back("Резервный канал");
        }
        // A new target each time round, so the names taken are the same in both cases.
        std::unique_ptr<CQueuingSystem> target = Example("mm1.qsf");
        PasteObjectsCommand paste(CopyObjects(*source, Indices(*source, names)), 0, 0);
        ASSERT_TRUE(paste.Apply(*target));
        // "Очередь" is taken in the target.
        const auto* main = static_cast<const CChannel*>(target->FindObject("Основной канал"));
        ASSERT_NE(main, nullptr);
        // The queue was renamed on pasting, and the channel has to point to the copy, not to the
        // target's own queue of the original name.
        EXPECT_EQ(main->sources, std::vector<uint8_t>{target->ObjectIndex("Очередь (копия)")});
        EXPECT_EQ(main->reserve, withReserve ? target->ObjectIndex("Резервный канал") : kNone);
        if (withReserve) {
            // Its link to the source's "Выход" is gone, not turned into one to the target's.
            EXPECT_TRUE(target->FindObject("Резервный канал")->receivers.empty());
        }
        EXPECT_TRUE(Readable(*target));
    }
}

// The same objects built in models whose request types come in another order, with settings
// of their own for each type.
std::unique_ptr<CQueuingSystem> Typed(const std::vector<std::string>& order) {
    auto model = std::make_unique<CQueuingSystem>();
    for (const std::string& name : order) {
        model->AddRequestType(name);
    }
    // Turns a name into its index in this model, so each setting below lands on the same type
    // whatever the order.
    auto type = [&model](const char* name) { return model->RequestTypeIndex(name); };
    if (model->FindRequestType("z") != nullptr) {
        model->FindRequestType("z")->priority = 3;
    }
    CGenerator* generator = model->AddGenerator("Г");
    generator->AddType(type("y"));
    generator->AddType(type("z"));
    // In the order of the AddType calls, so y has 0.25 and z 0.75 in each model built here.
    generator->typeProbs = {0.25f, 0.75f};
    CQueue* queue = model->AddQueue("Н");
    queue->admitted[type("x")] = 0;
    // One law for each request type, made before the line below writes to one of them.
    queue->waitLimitLaws.assign(order.size(), DLaw{});
    queue->waitLimitLaws[type("z")] = DLaw{lkExponential, 3.0f, 0.0f};
    // The histogram switches are shifted by one: type t has place t + 1. With the order x, y, z
    // the type y has index 1 and place 2.
    queue->lengthHistOn[type("y") + 1u] = 1;
    queue->waitHistOn[type("z") + 1u] = 1;
    CChannel* channel = model->AddChannel("К");
    channel->accepted[type("y")] = 0;
    channel->serviceLaws[type("x")] = DLaw{lkUniform, 1.0f, 2.0f};
    channel->transformOn = 1;
    channel->transform.clear();
    // Each type first turns into itself; then x alone is made to turn into z. These values are
    // indices as well, so a paste has to translate both the places and what they hold.
    for (uint8_t t = 0; t < order.size(); ++t) {
        channel->transform.push_back(t);
    }
    channel->transform[type("x")] = type("z");
    CDispose* dispose = model->AddDispose("С");
    dispose->lifeHistOn[type("z") + 1u] = 1;
    // The indices follow the order of adding: generator 0, queue 1, channel 2, dispose 3.
    model->AddLink(0, 1);
    model->AddLink(1, 2);
    model->AddLink(2, 3);
    return model;
}

TEST(CopyPaste, SettingsFollowTheRequestTypesByName) {
    std::unique_ptr<CQueuingSystem> source = Typed({"x", "y", "z"});
    const Bytes copied = CopyObjects(*source, {0, 1, 2, 3});
    struct Row {
        std::vector<std::string> target;   // the request types of the model pasted into
        std::vector<std::string> expected; // its types after the paste
    };
    // The same order, another order, one type present, and one type that the source does not know.
    // Types the target lacks go to the end in the source's order: y alone becomes y, x, z.
    const Row rows[] = {
        {{"x", "y", "z"}, {"x", "y", "z"}},
        {{"z", "x", "y"}, {"z", "x", "y"}},
        {{"y"}, {"y", "x", "z"}},
        {{"w", "z"}, {"w", "z", "x", "y"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.front() + "…");
        auto target = std::make_unique<CQueuingSystem>();
        for (const std::string& name : row.target) {
            target->AddRequestType(name);
        }
        PasteObjectsCommand paste(copied, 0, 0);
        ASSERT_TRUE(paste.Apply(*target));
        // Built directly with the final order of types, so it shows what the paste should have
        // arrived at.
        std::unique_ptr<CQueuingSystem> expected = Typed(row.expected);
        ASSERT_EQ(target->RequestTypeCount(), expected->RequestTypeCount());
        for (uint8_t t = 0; t < target->RequestTypeCount(); ++t) {
            EXPECT_EQ(target->RequestType(t)->name, row.expected[t]);
        }
        // A type the target had keeps its own settings; an added one brings the copied ones.
        const bool zAdded =
            row.target.end() == std::find(row.target.begin(), row.target.end(), "z");
        // Typed gives z the priority 3, while a z the target already had keeps its 0.
        EXPECT_EQ(target->FindRequestType("z")->priority, zAdded ? 3 : 0);
        // The target had no objects, so the pasted ones have the same indices as those built
        // directly, and whole records can be compared.
        for (uint8_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ObjectRecord(*target, i), ObjectRecord(*expected, i))
                << target->Object(i)->name;
        }
        EXPECT_TRUE(Readable(*target));
    }
}

TEST(CopyPaste, PastedTwiceIntoTheSameModelTheCopiesGetTheirOwnNames) {
    std::unique_ptr<CQueuingSystem> model = Example("mm1.qsf");
    const Bytes copied = CopyObjects(*model, Indices(*model, {"Очередь", "Прибор"}));
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(CopiedCorner(copied, x, y));
    // The corner is the smallest coordinate among the copied objects, not the place of the first
    // one.
    EXPECT_EQ(x, std::min(model->FindObject("Очередь")->x, model->FindObject("Прибор")->x));
    PasteObjectsCommand first(copied, 24, 24);
    ASSERT_TRUE(first.Apply(*model));
    // Far up and left: no coordinate goes below 1.
    PasteObjectsCommand second(copied, -5000, -5000);
    ASSERT_TRUE(second.Apply(*model));
    EXPECT_NE(model->FindObject("Очередь (копия)"), nullptr);
    EXPECT_NE(model->FindObject("Прибор (копия 2)"), nullptr);
    EXPECT_EQ(model->FindObject("Прибор (копия)")->x, model->FindObject("Прибор")->x + 24);
    // The shift of -5000 would put the object far below zero; both coordinates stop at 1.
    EXPECT_EQ(model->FindObject("Прибор (копия 2)")->x, 1);
    EXPECT_EQ(model->FindObject("Прибор (копия 2)")->y, 1);
    const std::set<NamePair> pairs = LinkPairs(*model);
    // The second pair is linked within itself, and its channel has no link to the exit, which was
    // not copied.
    EXPECT_TRUE(pairs.count({"Очередь (копия 2)", "Прибор (копия 2)"}));
    EXPECT_FALSE(pairs.count({"Прибор (копия 2)", "Выход"}));
    EXPECT_TRUE(Readable(*model));
}

TEST(CopyPaste, BesideTheOriginalsEachPasteFindsFreePlaces) {
    std::unique_ptr<CQueuingSystem> model = Example("mm1.qsf");
    const Bytes copied = CopyObjects(*model, Indices(*model, {"Очередь", "Прибор"}));
    const int32_t x = model->FindObject("Прибор")->x;
    // Each paste takes the place just found, so the next one goes another 24 further: 24, 48, 72.
    for (const int32_t expected : {24, 48, 72}) {
        int32_t dx = 0;
        int32_t dy = 0;
        BesideOffset(*model, copied, dx, dy);
        EXPECT_EQ(dx, expected);
        EXPECT_EQ(dy, expected);
        ASSERT_TRUE(PasteObjectsCommand(copied, dx, dy).Apply(*model));
    }
    // Offsets count from the positions in the copied bytes, which are the originals', so the third
    // copy is 72 away and not 24 + 48 + 72.
    EXPECT_EQ(model->FindObject("Прибор (копия 3)")->x, x + 72);
}

TEST(CopyPaste, AtTheLimitNothingIsPasted) {
    std::unique_ptr<CQueuingSystem> model = Fresh();
    // Stops with room for exactly one more object.
    for (int i = 0; model->ObjectCount() < kMaxObjects - 1; ++i) {
        model->AddQueue("Q" + std::to_string(i));
    }
    const Bytes before = WriteModelBytes(*model, nullptr);
    // Two objects do not fit. The paste is refused as a whole, and the model's bytes show that not
    // even the first object or a request type was added.
    PasteObjectsCommand paste(CopyObjects(*model, {0, 1}), 10, 10);
    EXPECT_FALSE(paste.Apply(*model));
    EXPECT_TRUE(paste.TooManyObjects());
    EXPECT_EQ(WriteModelBytes(*model, nullptr), before);
    // One object brings the model exactly to the limit, which is still allowed.
    PasteObjectsCommand one(CopyObjects(*model, {0}), 10, 10);
    EXPECT_TRUE(one.Apply(*model));
    // Bytes that are no model file paste nothing.
    EXPECT_FALSE(PasteObjectsCommand(Bytes{1, 2, 3}, 0, 0).Apply(*model));
}

TEST(CopyNames, CountOnFromTheOriginalName) {
    CQueuingSystem model;
    for (const char* name : {"Канал 2", "Канал 2 (копия)", "Очередь (копия 3)", "Сток (копия x)"}) {
        model.AddQueue(name);
    }
    // A free name stays as it is. From a taken one the mark is removed and the first free mark put
    // on: "Канал 2 (копия)" goes back to "Канал 2" and gets 2, while the queue's plain mark is
    // still free although 3 is taken. An x in place of the number makes it part of the name, so a
    // mark is added after it.
    const std::pair<const char*, const char*> rows[] = {
        {"Свободное", "Свободное"},
        {"Канал 2", "Канал 2 (копия 2)"},
        {"Канал 2 (копия)", "Канал 2 (копия 2)"},
        {"Очередь (копия 3)", "Очередь (копия)"},
        {"Сток (копия x)", "Сток (копия x) (копия)"},
    };
    for (const auto& [name, copy] : rows) {
        EXPECT_EQ(CopyName(model, name), copy) << name;
    }
    // A name at the length a file keeps is shortened to make room for the mark.
    const std::string longName(255, 'a');
    model.AddQueue(longName);
    const std::string copy = CopyName(model, longName);
    // The mark is 8 characters but 13 bytes in UTF-8, as its five Cyrillic letters take two each.
    // The name gives up 8 letters, leaving 247 + 13 = 260 bytes, or 255 characters.
    EXPECT_EQ(copy.size(), 255u - 8u + std::string(" (копия)").size());
    EXPECT_EQ(copy.substr(copy.size() - std::string(" (копия)").size()), " (копия)");
}

} // namespace
