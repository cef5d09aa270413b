/*
 * Edits of a model as commands that can be applied, undone and applied again. Apply checks its
 * arguments, keeps the state it is about to change, makes the change and sets the history text;
 * false means the edit was not made. Revert puts the kept state back and expects the model as
 * Apply left it, so commands must be undone in reverse order. Objects and request types are
 * addressed by index, which is why deletions also keep the references to them. ObjectEdit and
 * RequestTypeEdit pick the narrowest command for an edited record.
 */
#include "edit/commands.h"

#include <algorithm>
#include <utility>

#include "engine/queuing_system.h"
#include "stream/model_stream.h"

std::string Quoted(const std::string& name) {
    return "«" + name + "»";
}

namespace {

// Reads the name from the model, so it must be called while the objects are still there.
std::string ObjectsText(const char* verb, const CQueuingSystem& model,
                        const std::vector<uint8_t>& objects) {
    if (objects.size() == 1) {
        return std::string(verb) + " объекта " + Quoted(model.Object(objects[0])->name);
    }
    return std::string(verb) + " объектов (" + std::to_string(objects.size()) + ")";
}

std::string LinkText(const char* verb, const CQueuingSystem& model, uint8_t from, uint8_t to) {
    return std::string(verb) + " связи " + Quoted(model.Object(from)->name) + " → " +
           Quoted(model.Object(to)->name);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Objects

AddObjectCommand::AddObjectCommand(uint8_t kind, std::string name, int32_t x, int32_t y)
    : kind_(kind), name_(std::move(name)), x_(x), y_(y) {}

bool AddObjectCommand::Apply(CQueuingSystem& model) {
    CQSObject* object = nullptr;
    switch (kind_) {
    case okGenerator:
        object = model.AddGenerator(name_);
        break;
    case okChannel:
        object = model.AddChannel(name_);
        break;
    case okQueue:
        object = model.AddQueue(name_);
        break;
    case okDispose:
        object = model.AddDispose(name_);
        break;
    default:
        break;
    }
    // Null both for a kind not listed above and for an addition the model refused.
    if (object == nullptr) {
        return false;
    }
    object->x = x_;
    object->y = y_;
    added_ = object->index;
    text_ = "добавление объекта " + Quoted(name_);
    return true;
}

// Finds the object by the name Apply gave it, so a later renaming must have been undone first.
void AddObjectCommand::Revert(CQueuingSystem& model) {
    model.DeleteObject(name_);
}

DeleteObjectsCommand::DeleteObjectsCommand(std::vector<uint8_t> objects, bool cut)
    : objects_(std::move(objects)), cut_(cut) {
    // Sorted and without repeats, {4, 1, 4} becomes {1, 4}. Apply and Revert depend on this: the
    // last index is the largest, deletion runs downwards and insertion upwards.
    std::sort(objects_.begin(), objects_.end());
    objects_.erase(std::unique(objects_.begin(), objects_.end()), objects_.end());
}

bool DeleteObjectsCommand::Apply(CQueuingSystem& model) {
    // As the list is sorted, checking its last index covers them all.
    if (objects_.empty() || objects_.back() >= model.ObjectCount()) {
        return false;
    }
    // The text, the references and the records are all taken before the first deletion, while
    // names and indices still hold.
    text_ = ObjectsText(cut_ ? "вырезание" : "удаление", model, objects_);
    references_ = CaptureReferences(model);
    deleted_.clear();
    for (uint8_t i : objects_) {
        deleted_.push_back({i, model.Object(i)->kind, ObjectRecord(model, i)});
    }
    // From the last, so the indices still to come stay as they were.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        model.DeleteObject(model.Object(*it)->name);
    }
    return true;
}

void DeleteObjectsCommand::Revert(CQueuingSystem& model) {
    // Ascending order returns each object to its old place. After objects 1 and 3 of A B C D E are
    // deleted, A C E remains; inserting B at 1 and then D at 3 restores the row, while the
    // opposite order would put D after E.
    for (const Deleted& object : deleted_) {
        InsertObject(model, object.index, object.kind, object.record);
    }
    // References are indices, so they are restored once every object is back in its place.
    RestoreReferences(model, references_);
}

// ---------------------------------------------------------------------------------------------
// Links

bool AddLinkCommand::Apply(CQueuingSystem& model) {
    // result_ tells the caller why the link was refused: 1 for an index out of range, otherwise
    // the code from AddLink, where 0 is success.
    if (from_ >= model.ObjectCount() || to_ >= model.ObjectCount()) {
        result_ = 1;
        return false;
    }
    // A link leaves its mark at both ends, so both are captured before the change.
    fromLinks_ = CaptureLinks(model, from_);
    toLinks_ = CaptureLinks(model, to_);
    result_ = model.AddLink(from_, to_);
    if (result_ != 0) {
        return false;
    }
    text_ = LinkText("добавление", model, from_, to_);
    return true;
}

// Restores the captured links of both ends instead of calling RemoveLink, so they return exactly
// as they were.
void AddLinkCommand::Revert(CQueuingSystem& model) {
    RestoreLinks(model, from_, fromLinks_);
    RestoreLinks(model, to_, toLinks_);
}

bool RemoveLinkCommand::Apply(CQueuingSystem& model) {
    if (from_ >= model.ObjectCount() || to_ >= model.ObjectCount()) {
        return false;
    }
    // Captured before the removal, because the link's place and probabilities could not be worked
    // out afterwards.
    fromLinks_ = CaptureLinks(model, from_);
    toLinks_ = CaptureLinks(model, to_);
    if (model.RemoveLink(from_, to_) != 0) {
        return false;
    }
    text_ = LinkText("удаление", model, from_, to_);
    return true;
}

void RemoveLinkCommand::Revert(CQueuingSystem& model) {
    // The receiver's place among the receivers, its probability and the channel's source
    // probability come back as they were.
    RestoreLinks(model, from_, fromLinks_);
    RestoreLinks(model, to_, toLinks_);
}

// ---------------------------------------------------------------------------------------------
// Positions and names

MoveObjectsCommand::MoveObjectsCommand(std::vector<Position> positions)
    : to_(std::move(positions)) {}

// The first loop only checks and collects, and positions are written in the second, so a bad index
// in the middle of the list leaves every object where it was.
bool MoveObjectsCommand::Apply(CQueuingSystem& model) {
    from_.clear();
    bool moved = false;
    std::vector<uint8_t> objects;
    for (const Position& p : to_) {
        if (p.object >= model.ObjectCount()) {
            return false;
        }
        const CQSObject& object = *model.Object(p.object);
        from_.push_back({p.object, object.x, object.y});
        moved = moved || object.x != p.x || object.y != p.y;
        objects.push_back(p.object);
    }
    // Positions equal to the present ones are not an edit, so a move that ends where it began is
    // refused.
    if (!moved) {
        return false;
    }
    for (const Position& p : to_) {
        model.Object(p.object)->x = p.x;
        model.Object(p.object)->y = p.y;
    }
    text_ = ObjectsText("перемещение", model, objects);
    return true;
}

void MoveObjectsCommand::Revert(CQueuingSystem& model) {
    for (const Position& p : from_) {
        model.Object(p.object)->x = p.x;
        model.Object(p.object)->y = p.y;
    }
}

RenameObjectCommand::RenameObjectCommand(uint8_t object, std::string name)
    : object_(object), name_(std::move(name)) {}

bool RenameObjectCommand::Apply(CQueuingSystem& model) {
    // The search also finds the object itself, so its present name is refused like any other name
    // in use.
    if (object_ >= model.ObjectCount() || name_.empty() || model.FindObject(name_) != nullptr) {
        return false;
    }
    old_ = model.Object(object_)->name;
    // Links hold indices, not names, so nothing else has to change with the name.
    model.Object(object_)->name = name_;
    text_ = "переименование объекта " + Quoted(old_) + " в " + Quoted(name_);
    return true;
}

void RenameObjectCommand::Revert(CQueuingSystem& model) {
    model.Object(object_)->name = old_;
}

RenameRequestTypeCommand::RenameRequestTypeCommand(uint8_t type, std::string name)
    : type_(type), name_(std::move(name)) {}

bool RenameRequestTypeCommand::Apply(CQueuingSystem& model) {
    // The same conditions as for objects: the name must not be empty or belong to any type, this
    // one included.
    if (type_ >= model.RequestTypeCount() || name_.empty() ||
        model.FindRequestType(name_) != nullptr) {
        return false;
    }
    old_ = model.RequestType(type_)->name;
    model.RequestType(type_)->name = name_;
    text_ = "переименование типа заявки " + Quoted(old_) + " в " + Quoted(name_);
    return true;
}

void RenameRequestTypeCommand::Revert(CQueuingSystem& model) {
    model.RequestType(type_)->name = old_;
}

// ---------------------------------------------------------------------------------------------
// Whole settings

ChangeObjectCommand::ChangeObjectCommand(uint8_t object, RecordBytes record)
    : object_(object), after_(std::move(record)) {}

bool ChangeObjectCommand::Apply(CQueuingSystem& model) {
    if (object_ >= model.ObjectCount()) {
        return false;
    }
    // The record may bring a new name; the history text uses the one the object had before.
    const std::string name = model.Object(object_)->name;
    before_ = ObjectRecord(model, object_);
    // before_ is already filled here, but the text is set only if the new record was accepted.
    if (!ReplaceObject(model, object_, after_)) {
        return false;
    }
    text_ = "изменение свойств объекта " + Quoted(name);
    return true;
}

void ChangeObjectCommand::Revert(CQueuingSystem& model) {
    ReplaceObject(model, object_, before_);
}

ChangeRequestTypeCommand::ChangeRequestTypeCommand(uint8_t type, RecordBytes record)
    : type_(type), after_(std::move(record)) {}

bool ChangeRequestTypeCommand::Apply(CQueuingSystem& model) {
    if (type_ >= model.RequestTypeCount()) {
        return false;
    }
    // Kept before the replacement, which may change the name as well.
    const std::string name = model.RequestType(type_)->name;
    before_ = RequestTypeRecord(model, type_);
    if (!ReplaceRequestType(model, type_, after_)) {
        return false;
    }
    text_ = "изменение свойств типа заявки " + Quoted(name);
    return true;
}

void ChangeRequestTypeCommand::Revert(CQueuingSystem& model) {
    ReplaceRequestType(model, type_, before_);
}

// Null means there is nothing to apply: the index is out of range, the record equals the present
// one, or it does not read. Otherwise the caller gets a command that has not been applied yet.
std::unique_ptr<ModelCommand> ObjectEdit(CQueuingSystem& model, uint8_t object,
                                         const RecordBytes& record) {
    if (object >= model.ObjectCount()) {
        return nullptr;
    }
    const RecordBytes before = ObjectRecord(model, object);
    if (record == before) {
        return nullptr;
    }
    const std::string old = model.Object(object)->name;
    // Read into a separate object, so that its name can be compared while the model's object stays
    // as it is.
    std::unique_ptr<CQSObject> edited = ReadObjectRecord(model, model.Object(object)->kind, record);
    if (edited == nullptr) {
        return nullptr;
    }
    const std::string name = edited->name;
    if (name != old) {
        // Written again under the old name: the same bytes mean only the name changed.
        edited->name = old;
        edited->index = object;
        RecordBytes renamed;
        ModelWriter out(renamed);
        edited->Save(out);
        // If only the name went from A to B, the bytes written under A equal the old ones and a
        // renaming is enough. If a setting differs too, the whole record is used, which carries
        // the new name along.
        if (renamed == before) {
            return std::make_unique<RenameObjectCommand>(object, name);
        }
    }
    return std::make_unique<ChangeObjectCommand>(object, record);
}

// Works as ObjectEdit does, with the same reasons for null.
std::unique_ptr<ModelCommand> RequestTypeEdit(CQueuingSystem& model, uint8_t type,
                                              const RecordBytes& record) {
    if (type >= model.RequestTypeCount()) {
        return nullptr;
    }
    const RecordBytes before = RequestTypeRecord(model, type);
    if (record == before) {
        return nullptr;
    }
    CRequestType edited;
    // This type is built outside the model's list, so its owner is set by hand before loading.
    edited.model = &model;
    ModelReader in(record.data(), record.size());
    if (!edited.Load(in)) {
        return nullptr;
    }
    const std::string name = edited.name;
    if (name != model.RequestType(type)->name) {
        edited.name = model.RequestType(type)->name;
        RecordBytes renamed;
        ModelWriter out(renamed);
        edited.Save(out);
        // Equal bytes under the old name show that no setting was changed.
        if (renamed == before) {
            return std::make_unique<RenameRequestTypeCommand>(type, name);
        }
    }
    return std::make_unique<ChangeRequestTypeCommand>(type, record);
}

// ---------------------------------------------------------------------------------------------
// Request types

AddRequestTypeCommand::AddRequestTypeCommand(std::string name) : name_(std::move(name)) {}

bool AddRequestTypeCommand::Apply(CQueuingSystem& model) {
    if (model.RequestTypeCount() >= kMaxRequestTypes || model.FindRequestType(name_) != nullptr) {
        return false;
    }
    // Adding a type changes the per-type settings of the objects, so their records are taken
    // first. Clearing the list keeps a repeated Apply from adding to the records of the previous
    // one.
    objectRecords_.clear();
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        objectRecords_.push_back(ObjectRecord(model, i));
    }
    model.AddRequestType(name_);
    text_ = "добавление типа заявки " + Quoted(name_);
    return true;
}

void AddRequestTypeCommand::Revert(CQueuingSystem& model) {
    // The type goes first: the records were written without it and fit the objects only after it
    // is gone.
    model.DeleteRequestType(name_);
    for (uint8_t i = 0; i < model.ObjectCount() && i < objectRecords_.size(); ++i) {
        ReplaceObject(model, i, objectRecords_[i]);
    }
}

bool DeleteRequestTypeCommand::Apply(CQueuingSystem& model) {
    if (type_ >= model.RequestTypeCount()) {
        return false;
    }
    const std::string name = model.RequestType(type_)->name;
    typeRecord_ = RequestTypeRecord(model, type_);
    objectRecords_.clear();
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        objectRecords_.push_back(ObjectRecord(model, i));
    }
    // Both factor plans and the responses name request types by index, so they are kept along with
    // the objects.
    factor_ = model.factor;
    usedFactor_ = model.usedFactor;
    responses_ = CaptureResponses(model);
    model.DeleteRequestType(name);
    text_ = "удаление типа заявки " + Quoted(name);
    return true;
}

void DeleteRequestTypeCommand::Revert(CQueuingSystem& model) {
    // Every object's per-type settings and its mix name the types by place, so the objects are
    // read again from their records once the type is back in its place.
    model.requestTypes.insert(model.requestTypes.begin() + type_, std::make_unique<CRequestType>());
    // The type is inserted directly into the list, so the separate count has to be brought up to
    // date here.
    model.requestTypeCount = uint8_t(model.requestTypes.size());
    // The types after the inserted one moved up by one place, so all are numbered again; the new
    // one also gets its owner.
    for (uint8_t t = 0; t < model.requestTypeCount; ++t) {
        model.requestTypes[t]->model = &model;
        model.requestTypes[t]->index = t;
    }
    // The inserted type is blank until its record is read into it; this comes before the objects,
    // whose settings refer to it.
    ReplaceRequestType(model, type_, typeRecord_);
    for (uint8_t i = 0; i < model.ObjectCount() && i < objectRecords_.size(); ++i) {
        ReplaceObject(model, i, objectRecords_[i]);
    }
    // Put back last, when the type indices inside them mean the same types as at the time of
    // Apply.
    model.factor = factor_;
    model.usedFactor = usedFactor_;
    RestoreResponses(model, responses_);
}

bool ChooseRefusalDisposeCommand::Apply(CQueuingSystem& model) {
    // Only a sink can be chosen, and choosing the present one again is not an edit.
    if (dispose_ >= model.ObjectCount() || model.Object(dispose_)->kind != okDispose ||
        model.RefusalDispose() == model.Object(dispose_)) {
        return false;
    }
    // Kept as an index, not a pointer, because undoing a deletion puts a new object in the old
    // one's place. kNone records that no sink was chosen.
    old_ = model.RefusalDispose() != nullptr ? model.RefusalDispose()->index : uint8_t(kNone);
    model.refusalDispose = model.Object(dispose_);
    text_ = "выбор стока отказов " + Quoted(model.Object(dispose_)->name);
    return true;
}

void ChooseRefusalDisposeCommand::Revert(CQueuingSystem& model) {
    // kNone fails the bound check and so brings back the state with no refusal sink.
    model.refusalDispose = old_ < model.ObjectCount() ? model.Object(old_) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The model's bytes

ModelStateCommand::ModelStateCommand(ModelState before, ModelState after, std::string text)
    : before_(std::move(before)), after_(std::move(after)) {
    text_ = std::move(text);
}

bool ModelStateCommand::Apply(CQueuingSystem& model) {
    // Equal bytes mean there is no edit, and the model is then not restored at all.
    return before_.bytes != after_.bytes && RestoreModel(model, after_);
}

void ModelStateCommand::Revert(CQueuingSystem& model) {
    RestoreModel(model, before_);
}
