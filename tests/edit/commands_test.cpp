// Every kind of edit, made, taken back and made again on the example models: the model's bytes
// as the model file writer writes them must come back exactly each time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "edit/clipboard.h"
#include "edit/commands.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Loads an example, and with withResults also runs it so that the written bytes hold results.
// Returns null when loading fails, which callers must check before use. The second model that the
// loader hands back is dropped on return.
std::unique_ptr<CQueuingSystem> Example(const std::string& file, bool withResults) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    if (LoadModelFile(std::string(EXAMPLES_DIR) + "/" + file, model, copy) != LoadResult::Ok) {
        return nullptr;
    }
    if (withResults) {
        // Results put every object's result arrays into its record.
        model->stopByTime = 0;
        model->arrivalLimit = 300;
        model->Run();
    }
    return model;
}

// Writing can change the model in memory, because it makes the histograms a file always holds. The
// model is therefore taken as non-const.
Bytes BytesOf(CQueuingSystem& model) {
    return WriteModelBytes(model, nullptr);
}

::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // Finds the first offset that differs. If one sequence is the start of the other, the offset
    // is the shorter size: {1, 2, 3} against {1, 2} reports offset 2 with sizes 3 and 2.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << "the bytes differ from offset " << at << " (sizes "
                                         << actual.size() << " and " << expected.size() << ")";
}

::testing::AssertionResult Readable(const Bytes& bytes) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    // Only the result code counts, and both loaded models are thrown away. A comparison of bytes
    // alone would not show that an edit left a file that loads.
    if (ReadModelBytes(bytes.data(), bytes.size(), model, copy) == LoadResult::Ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the model file does not read back";
}

using Command = std::unique_ptr<ModelCommand>;
// The k-th command of a kind for the model as it is, or null when there are no more.
using Maker = std::function<Command(CQueuingSystem&, int k)>;

// One kind of edit. The tests ask make for k = 0, 1, 2 and so on until it gives null, so the cases
// must be numbered without gaps; name labels the failures.
struct Kind {
    const char* name;
    Maker make;
};

// The links as (sender index, receiver index), ordered by sender and then by its receivers list.
// That fixed order is what gives the k-th link a meaning.
std::vector<std::pair<uint8_t, uint8_t>> Links(const CQueuingSystem& model) {
    std::vector<std::pair<uint8_t, uint8_t>> links;
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        for (uint8_t r : model.Object(i)->receivers) {
            links.emplace_back(i, r);
        }
    }
    return links;
}

// An object's record after a change of every kind of setting a dialog has.
Bytes EditedRecord(CQueuingSystem& model, uint8_t i, bool rename) {
    // The edits go into a copy, as a dialog's would, so the model stays untouched until the
    // command made from the record is applied.
    std::unique_ptr<CQueuingSystem> copy = CopyThroughBytes(model);
    CQSObject& object = *copy->Object(i);
    object.description = "изменено";
    // The other settings change in both cases, so the flag decides only whether a new name comes
    // along with them. A record with just a new name would become a rename command instead.
    if (rename) {
        object.name += " новое";
    }
    switch (object.kind) {
    case okGenerator:
        static_cast<CGenerator&>(object).intervalLaw = DLaw{lkExponential, 3.0f, 0.0f};
        break;
    case okChannel: {
        auto& channel = static_cast<CChannel&>(object);
        // Counting up from the present value gives a different number whatever the example holds,
        // while a fixed number might already be there. The sum is an int, hence the conversion
        // back.
        channel.deviceCount = uint8_t(channel.deviceCount + 1);
        channel.failuresOn = 1;
        break;
    }
    case okQueue: {
        auto& queue = static_cast<CQueue&>(object);
        queue.lengthLimited = 1;
        queue.lengthLimit = 7;
        queue.selectionRule = srLifo;
        break;
    }
    // The cast relies on every kind not named above being a dispose; a further kind would need its
    // own case before this one.
    default:
        // One flag for all types together and one for each type: two request types make three
        // flags.
        static_cast<CDispose&>(object).lifeHistOn.assign(copy->RequestTypeCount() + 1u, 1);
        break;
    }
    return ObjectRecord(*copy, i);
}

// Indexes from `from` upwards in steps of `step`. With five objects, Every(m, 2) is {0, 2, 4} and
// Every(m, 1, 1) is {1, 2, 3, 4}. The counter is an int, so a step cannot wrap round within a
// byte.
std::vector<uint8_t> Every(const CQueuingSystem& model, int step, int from = 0) {
    std::vector<uint8_t> objects;
    for (int i = from; i < model.ObjectCount(); i += step) {
        objects.push_back(uint8_t(i));
    }
    return objects;
}

// The table is built once and its makers keep no state: each works out case k from the model it is
// given. The order matters to the history test, where each kind meets the model as the kinds
// before it left it.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"add an object",
         [](CQueuingSystem&, int k) -> Command {
             // k itself serves as the object kind, so this covers each value from 0 to okDispose.
             if (k > okDispose) {
                 return nullptr;
             }
             return std::make_unique<AddObjectCommand>(uint8_t(k), "Новый объект", 120, 80);
         }},
        {"delete one object",
         [](CQueuingSystem& m, int k) -> Command {
             if (k >= m.ObjectCount()) {
                 return nullptr;
             }
             return std::make_unique<DeleteObjectsCommand>(std::vector<uint8_t>{uint8_t(k)});
         }},
        {"delete a selection",
         [](CQueuingSystem& m, int k) -> Command {
             // Every other object, then all but the first, then all.
             const std::vector<std::vector<uint8_t>> selections = {Every(m, 2), Every(m, 1, 1),
                                                                   Every(m, 1)};
             if (k >= int(selections.size())) {
                 return nullptr;
             }
             // The second case sets the flag that makes the deletion a cut, so both forms go
             // through the round trip.
             return std::make_unique<DeleteObjectsCommand>(selections[size_t(k)], k == 1);
         }},
        {"add a link",
         [](CQueuingSystem& m, int k) -> Command {
             int found = 0;
             for (uint8_t from = 0; from < m.ObjectCount(); ++from) {
                 for (uint8_t to = 0; to < m.ObjectCount(); ++to) {
                     const uint8_t a = m.Object(from)->kind;
                     const uint8_t b = m.Object(to)->kind;
                     // Passes over pairs that cannot be linked: an object with itself, out of a
                     // dispose, into a generator, queue to queue, or a link that is already there.
                     // The test asserts that Apply succeeds, so such a pair must not count as a
                     // case.
                     if (from == to || a == okDispose || b == okGenerator ||
                         (a == okQueue && b == okQueue) || m.Object(from)->FindReceiver(to) >= 0) {
                         continue;
                     }
                     // found goes up only for usable pairs. For k = 2 the first two raise it to 1
                     // and 2, and the third matches.
                     if (found++ == k) {
                         return std::make_unique<AddLinkCommand>(from, to);
                     }
                 }
             }
             return nullptr;
         }},
        {"remove a link",
         [](CQueuingSystem& m, int k) -> Command {
             const auto links = Links(m);
             if (k >= int(links.size())) {
                 return nullptr;
             }
             return std::make_unique<RemoveLinkCommand>(links[size_t(k)].first,
                                                        links[size_t(k)].second);
         }},
        {"move objects",
         [](CQueuingSystem& m, int k) -> Command {
             if (k > 1) {
                 return nullptr;
             }
             std::vector<MoveObjectsCommand::Position> positions;
             // Case 0 moves all objects and case 1 every other one. The shift must not be zero,
             // because a move to the present position is refused.
             for (uint8_t i : Every(m, k + 1)) {
                 positions.push_back({i, m.Object(i)->x + 10, m.Object(i)->y + 5});
             }
             return std::make_unique<MoveObjectsCommand>(positions);
         }},
        {"rename an object",
         [](CQueuingSystem& m, int k) -> Command {
             if (k >= m.ObjectCount()) {
                 return nullptr;
             }
             // The new name must not occur in an example, since a name already taken is refused.
             // The same one serves every k because each case starts from a freshly loaded model.
             return std::make_unique<RenameObjectCommand>(uint8_t(k), "Другое имя");
         }},
        {"rename a request type",
         [](CQueuingSystem& m, int k) -> Command {
             if (k >= m.RequestTypeCount()) {
                 return nullptr;
             }
             return std::make_unique<RenameRequestTypeCommand>(uint8_t(k), "Другой тип");
         }},
        {"a properties dialog's OK",
         [](CQueuingSystem& m, int k) -> Command {
             // Two cases for each object: an even k keeps the name, an odd k changes it too. So k
             // = 5 is object 2 with a new name.
             if (k >= 2 * m.ObjectCount()) {
                 return nullptr;
             }
             const auto i = uint8_t(k / 2);
             // ObjectEdit gives null when the record equals the object's own, and the test would
             // take that for the end of the cases. EditedRecord must therefore always change
             // something.
             return ObjectEdit(m, i, EditedRecord(m, i, k % 2 == 1));
         }},
        {"a request type's OK",
         [](CQueuingSystem& m, int k) -> Command {
             if (k >= m.RequestTypeCount()) {
                 return nullptr;
             }
             std::unique_ptr<CQueuingSystem> copy = CopyThroughBytes(m);
             copy->RequestType(uint8_t(k))->priority = 9;
             // The longer name differs from the old one even where the priority is already 9, so
             // the edit is never empty.
             copy->RequestType(uint8_t(k))->name += "!";
             return RequestTypeEdit(m, uint8_t(k), RequestTypeRecord(*copy, uint8_t(k)));
         }},
        {"add a request type",
         [](CQueuingSystem&, int k) -> Command {
             return k == 0 ? std::make_unique<AddRequestTypeCommand>("Новый тип") : nullptr;
         }},
        {"delete a request type",
         [](CQueuingSystem& m, int k) -> Command {
             if (k >= m.RequestTypeCount()) {
                 return nullptr;
             }
             return std::make_unique<DeleteRequestTypeCommand>(uint8_t(k));
         }},
        {"choose the refusal dispose",
         [](CQueuingSystem& m, int k) -> Command {
             int found = 0;
             for (uint8_t i = 0; i < m.ObjectCount(); ++i) {
                 // The count comes last in the condition, so found goes up only for a dispose that
                 // is not the refusal dispose already. Each example thus needs a second dispose to
                 // have a case here.
                 if (m.Object(i)->kind == okDispose && m.Object(i) != m.RefusalDispose() &&
                     found++ == k) {
                     return std::make_unique<ChooseRefusalDisposeCommand>(i);
                 }
             }
             return nullptr;
         }},
        {"the experiment plan",
         [](CQueuingSystem& m, int k) -> Command {
             if (k > 0) {
                 return nullptr;
             }
             std::unique_ptr<CQueuingSystem> copy = CopyThroughBytes(m);
             // Switching the stop rule over makes the plan differ even if the two values below
             // equal the example's.
             copy->stopByTime = copy->stopByTime ? 0 : 1;
             copy->timeLimit = 1234.5f;
             copy->factor.levels = 3;
             // The command holds the model's state before and after. The first is captured here,
             // so the command must be applied to the model as it is now.
             return std::make_unique<ModelStateCommand>(CaptureModel(m), CaptureModel(*copy),
                                                        "изменения плана");
         }},
        {"paste",
         [](CQueuingSystem& m, int k) -> Command {
             // One object at a time, then every other one, then all of them.
             std::vector<uint8_t> objects;
             // With four objects, k = 0 to 3 copies one object each, k = 4 copies {0, 2}, k = 5
             // copies all four, and k = 6 ends the cases.
             if (k < m.ObjectCount()) {
                 objects = {uint8_t(k)};
             } else if (k == m.ObjectCount()) {
                 objects = Every(m, 2);
             } else if (k == m.ObjectCount() + 1) {
                 objects = Every(m, 1);
             } else {
                 return nullptr;
             }
             // The last argument turns a paste into a duplication, so even cases duplicate and odd
             // ones paste.
             return std::make_unique<PasteObjectsCommand>(CopyObjects(m, objects), 30, -20,
                                                          k % 2 == 0);
         }},
    };
    return kinds;
}

// The parameters are the example's file name and whether it is run first, so that edits also have
// to carry result arrays along.
class CommandsOnExamples : public ::testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(CommandsOnExamples, ApplyRevertAndApplyAgainGiveTheSameBytes) {
    const auto [file, withResults] = GetParam();
    for (const Kind& kind : Kinds()) {
        for (int k = 0;; ++k) {
            // Loaded anew for each case, so k counts over the same objects and links every time
            // and nothing is left over from the case before.
            std::unique_ptr<CQueuingSystem> model = Example(file, withResults);
            ASSERT_NE(model, nullptr);
            Command command = kind.make(*model, k);
            if (command == nullptr) {
                // Every kind has at least one case on every example.
                EXPECT_GT(k, 0) << kind.name;
                break;
            }
            SCOPED_TRACE(std::string(kind.name) + ", case " + std::to_string(k));
            const Bytes before = BytesOf(*model);
            ASSERT_TRUE(command->Apply(*model));
            EXPECT_FALSE(command->Text().empty());
            const Bytes after = BytesOf(*model);
            // A command that changed nothing would pass every comparison below.
            EXPECT_NE(after, before);
            EXPECT_TRUE(Readable(after));
            command->Revert(*model);
            EXPECT_TRUE(SameBytes(BytesOf(*model), before));
            // The second Apply works from what the command kept through the first round, so it
            // fails if Revert used up or spoiled that data. The Revert after it checks the same
            // for the data taking back needs.
            ASSERT_TRUE(command->Apply(*model));
            EXPECT_TRUE(SameBytes(BytesOf(*model), after));
            command->Revert(*model);
            EXPECT_TRUE(SameBytes(BytesOf(*model), before));
        }
    }
}

// Commands of every kind one after another, then taken back from the last and made again from
// the first, as the history does.
TEST_P(CommandsOnExamples, AHistoryGoesBackAndForth) {
    const auto [file, withResults] = GetParam();
    std::unique_ptr<CQueuingSystem> model = Example(file, withResults);
    ASSERT_NE(model, nullptr);
    std::vector<Command> done;
    // states[i] is the model before done[i] and states[i + 1] the model after it, so there is
    // always one state more than there are commands.
    std::vector<Bytes> states = {BytesOf(*model)};
    for (const Kind& kind : Kinds()) {
        Command command = kind.make(*model, 0);
        // Earlier edits may leave a kind without a case or make its command refused. It is then
        // skipped with no state stored, which is right only because a refused Apply leaves the
        // model alone.
        if (command == nullptr || !command->Apply(*model)) {
            continue;
        }
        done.push_back(std::move(command));
        states.push_back(BytesOf(*model));
    }
    // Keeps the skipping above from emptying the test: at least 11 of the 15 kinds must have taken
    // part.
    ASSERT_GT(done.size(), 10u);
    // i runs from the size down to 1 and is used as i - 1, because an unsigned index cannot drop
    // below zero to end the loop.
    for (size_t i = done.size(); i > 0; --i) {
        done[i - 1]->Revert(*model);
        ASSERT_TRUE(SameBytes(BytesOf(*model), states[i - 1])) << done[i - 1]->Text();
    }
    for (size_t i = 0; i < done.size(); ++i) {
        ASSERT_TRUE(done[i]->Apply(*model));
        ASSERT_TRUE(SameBytes(BytesOf(*model), states[i + 1])) << done[i]->Text();
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CommandsOnExamples,
                         ::testing::Combine(::testing::Values("mm1.qsf", "mm3_limited_queue.qsf",
                                                              "tandem.qsf", "priorities.qsf",
                                                              "failures_reserve.qsf",
                                                              "factor_devices.qsf"),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<CommandsOnExamples::ParamType>& info) {
                             // Test names may not contain a dot, so the extension is cut off:
                             // "mm1.qsf" gives "mm1" and "mm1_with_results".
                             std::string name = std::get<0>(info.param);
                             name = name.substr(0, name.find('.'));
                             return name + (std::get<1>(info.param) ? "_with_results" : "");
                         });

TEST(CommandTexts, NameWhatTheyChange) {
    std::unique_ptr<CQueuingSystem> model = Example("tandem.qsf", false);
    ASSERT_NE(model, nullptr);
    const uint8_t phase = model->ObjectIndex("Фаза 2");
    const uint8_t queue = model->ObjectIndex("Очередь 2");
    // All commands are built against the unedited model before the first is applied. A single
    // object is called by its name, several are given as a number.
    const std::pair<Command, const char*> rows[] = {
        {std::make_unique<DeleteObjectsCommand>(std::vector<uint8_t>{phase}),
         "удаление объекта «Фаза 2»"},
        {std::make_unique<DeleteObjectsCommand>(std::vector<uint8_t>{phase, queue}, true),
         "вырезание объектов (2)"},
        {std::make_unique<RemoveLinkCommand>(queue, phase),
         "удаление связи «Очередь 2» → «Фаза 2»"},
        {std::make_unique<AddObjectCommand>(okChannel, "Канал 2", 5, 5),
         "добавление объекта «Канал 2»"},
        {std::make_unique<RenameObjectCommand>(phase, "Сборка"),
         "переименование объекта «Фаза 2» в «Сборка»"},
        {std::make_unique<ChangeObjectCommand>(phase, ObjectRecord(*model, phase)),
         "изменение свойств объекта «Фаза 2»"},
        {std::make_unique<DeleteRequestTypeCommand>(0), "удаление типа заявки «Деталь»"},
        {std::make_unique<PasteObjectsCommand>(CopyObjects(*model, {phase}), 0, 0),
         "вставка объекта «Фаза 2 (копия)»"},
        {std::make_unique<PasteObjectsCommand>(CopyObjects(*model, {phase, queue}), 0, 0, true),
         "дублирование объектов (2)"},
    };
    for (const auto& [command, text] : rows) {
        ASSERT_TRUE(command->Apply(*model)) << text;
        // The text is read after Apply because several commands are built from indexes alone and
        // can learn the names only from the model.
        EXPECT_EQ(command->Text(), text);
        // Puts back the names and indexes on which the remaining rows were built.
        command->Revert(*model);
    }
}

TEST(DialogEdits, OnlyANewNameIsARenameAndNoChangeIsNoCommand) {
    std::unique_ptr<CQueuingSystem> model = Example("mm1.qsf", false);
    ASSERT_NE(model, nullptr);
    const uint8_t channel = model->ObjectIndex("Прибор");
    // A record equal to the object's own gives no command, so pressing OK without a change adds
    // nothing to the history.
    EXPECT_EQ(ObjectEdit(*model, channel, ObjectRecord(*model, channel)), nullptr);
    EXPECT_EQ(RequestTypeEdit(*model, 0, RequestTypeRecord(*model, 0)), nullptr);

    std::unique_ptr<CQueuingSystem> copy = CopyThroughBytes(*model);
    copy->Object(channel)->name = "Касса";
    Command rename = ObjectEdit(*model, channel, ObjectRecord(*copy, channel));
    EXPECT_NE(dynamic_cast<RenameObjectCommand*>(rename.get()), nullptr);
    // The copy still has the new name, so now the name and a setting differ together, and that
    // must be a change of properties and not a rename.
    static_cast<CChannel*>(copy->Object(channel))->deviceCount = 2;
    Command change = ObjectEdit(*model, channel, ObjectRecord(*copy, channel));
    EXPECT_NE(dynamic_cast<ChangeObjectCommand*>(change.get()), nullptr);

    copy->RequestType(0)->name = "Клиент";
    Command renameType = RequestTypeEdit(*model, 0, RequestTypeRecord(*copy, 0));
    EXPECT_NE(dynamic_cast<RenameRequestTypeCommand*>(renameType.get()), nullptr);
}

TEST(RefusedCommands, ChangeNothing) {
    std::unique_ptr<CQueuingSystem> model = Example("mm1.qsf", false);
    ASSERT_NE(model, nullptr);
    const Bytes before = BytesOf(*model);
    const uint8_t queue = model->ObjectIndex("Очередь");
    const uint8_t channel = model->ObjectIndex("Прибор");
    AddLinkCommand again(queue, channel);
    EXPECT_FALSE(again.Apply(*model));
    // Result tells the causes of a refusal apart: 16 for a link that exists, 15 for one into a
    // generator.
    EXPECT_EQ(again.Result(), 16);
    AddLinkCommand toGenerator(channel, model->ObjectIndex("Поток"));
    EXPECT_FALSE(toGenerator.Apply(*model));
    EXPECT_EQ(toGenerator.Result(), 15);
    // Links have a direction: this one runs from the queue to the channel, so the reversed pair
    // names no link.
    EXPECT_FALSE(RemoveLinkCommand(channel, queue).Apply(*model));
    // Both this name and the one in the next check belong to objects of the model already.
    EXPECT_FALSE(RenameObjectCommand(queue, "Прибор").Apply(*model));
    EXPECT_FALSE(AddObjectCommand(okQueue, "Очередь", 1, 1).Apply(*model));
    EXPECT_FALSE(MoveObjectsCommand({{queue, model->Object(queue)->x, model->Object(queue)->y}})
                     .Apply(*model));
    EXPECT_FALSE(ChooseRefusalDisposeCommand(queue).Apply(*model));
    EXPECT_FALSE(AddRequestTypeCommand(model->RequestType(0)->name).Apply(*model));
    // Nothing was reverted above, so this one comparison covers all the refusals together.
    EXPECT_TRUE(SameBytes(BytesOf(*model), before));
}

} // namespace
