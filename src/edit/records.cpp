/*
 * Saves parts of a model, or all of it, outside the model and puts them back, which is what lets
 * an edit be undone. Objects and request types travel as bytes through their own Save and Load;
 * links, factor plans and responses travel as plain copies that name objects by index. Anything
 * read from bytes is built aside first and moved into the model only when it read completely.
 * After objects are inserted or replaced wholesale, their indices, owner pointers and the raw
 * pointer to the refusal dispose have to be brought back in line, and the functions here do that.
 */
#include "edit/records.h"

#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stream/model_stream.h"

namespace {

// An unknown kind gives null, which ReadObjectRecord passes on as a record that does not read.
std::unique_ptr<CQSObject> NewObject(uint8_t kind) {
    switch (kind) {
    case okGenerator:
        return std::make_unique<CGenerator>();
    case okChannel:
        return std::make_unique<CChannel>();
    case okQueue:
        return std::make_unique<CQueue>();
    case okDispose:
        return std::make_unique<CDispose>();
    default:
        return nullptr;
    }
}

// Index and count mirror the vector. After an insert at 1 into three objects, the old objects 1
// and 2 become 2 and 3 and the count becomes 4.
void Renumber(CQueuingSystem& model) {
    model.objectCount = uint8_t(model.objects.size());
    for (uint8_t k = 0; k < model.objectCount; ++k) {
        model.objects[k]->index = k;
    }
}

} // namespace

RecordBytes ObjectRecord(CQueuingSystem& model, uint8_t object) {
    RecordBytes bytes;
    ModelWriter out(bytes);
    model.Object(object)->Save(out);
    return bytes;
}

std::unique_ptr<CQSObject> ReadObjectRecord(CQueuingSystem& model, uint8_t kind,
                                            const RecordBytes& record) {
    std::unique_ptr<CQSObject> object = NewObject(kind);
    if (object == nullptr) {
        return nullptr;
    }
    // The owner is set before Load, so the object already has its model while it reads.
    object->model = &model;
    ModelReader in(record.data(), record.size());
    // The record must be used up exactly: even one byte left over means it does not fit this kind
    // or these request types, and it is refused.
    if (!object->Load(in) || in.Remaining() != 0) {
        return nullptr;
    }
    return object;
}

bool ReplaceObject(CQueuingSystem& model, uint8_t i, const RecordBytes& record) {
    if (i >= model.ObjectCount()) {
        return false;
    }
    std::unique_ptr<CQSObject> object = ReadObjectRecord(model, model.Object(i)->kind, record);
    if (object == nullptr) {
        return false;
    }
    // ReadObjectRecord gives the object no index; InsertObject gets it from Renumber, here it is
    // set directly.
    object->index = i;
    // The refusal dispose is a raw pointer. It must move to the new object before the assignment
    // below destroys the old one.
    if (model.refusalDispose == model.objects[i].get()) {
        model.refusalDispose = object.get();
    }
    model.objects[i] = std::move(object);
    return true;
}

bool InsertObject(CQueuingSystem& model, uint8_t i, uint8_t kind, const RecordBytes& record) {
    // An index equal to the count is allowed and appends the object. The model must still have
    // room for one more.
    if (i > model.ObjectCount() || model.ObjectCount() >= kMaxObjects) {
        return false;
    }
    std::unique_ptr<CQSObject> object = ReadObjectRecord(model, kind, record);
    if (object == nullptr) {
        return false;
    }
    // Only the owning pointers shift inside the vector; the objects stay at their addresses, so
    // model.refusalDispose remains valid.
    model.objects.insert(model.objects.begin() + i, std::move(object));
    Renumber(model);
    return true;
}

RecordBytes RequestTypeRecord(CQueuingSystem& model, uint8_t type) {
    RecordBytes bytes;
    ModelWriter out(bytes);
    model.RequestType(type)->Save(out);
    return bytes;
}

bool ReplaceRequestType(CQueuingSystem& model, uint8_t type, const RecordBytes& record) {
    if (type >= model.RequestTypeCount()) {
        return false;
    }
    // Read into a separate request type, so a record that fails halfway leaves the model's own one
    // untouched.
    auto read = std::make_unique<CRequestType>();
    read->model = &model;
    read->index = type;
    ModelReader in(record.data(), record.size());
    if (!read->Load(in) || in.Remaining() != 0) {
        return false;
    }
    model.requestTypes[type] = std::move(read);
    return true;
}

ResponseList CaptureResponses(const CQueuingSystem& model) {
    ResponseList list;
    list.capacity = model.responses.capacity;
    list.growth = model.responses.growth;
    list.levels = model.responses.levels;
    for (const auto& item : model.responses.items) {
        // Copied by value: the list shares nothing with the model and outlives changes to its
        // responses.
        list.items.push_back(*item);
    }
    return list;
}

void RestoreResponses(CQueuingSystem& model, const ResponseList& list) {
    CDependsVector& responses = model.responses;
    responses.items.clear();
    for (const CDependInfo& item : list.items) {
        responses.items.push_back(std::make_unique<CDependInfo>(item));
    }
    // The count follows from the items, while capacity, growth and levels come back as they were
    // captured.
    responses.count = uint32_t(responses.items.size());
    responses.capacity = list.capacity;
    responses.growth = list.growth;
    responses.levels = list.levels;
}

ModelReferences::Links CaptureLinks(const CQueuingSystem& model, uint8_t i) {
    const CQSObject& object = *model.Object(i);
    ModelReferences::Links links;
    links.receivers = object.receivers;
    links.receiverProbs = object.receiverProbs;
    links.receiverCount = object.receiverCount;
    // For other kinds the channel fields keep their defaults, and RestoreLinks does not look at
    // them.
    if (object.kind == okChannel) {
        const auto& channel = static_cast<const CChannel&>(object);
        links.sources = channel.sources;
        links.sourceProbs = channel.sourceProbs;
        links.sourceCount = channel.sourceCount;
        links.reserve = channel.reserve;
    }
    return links;
}

ModelReferences CaptureReferences(const CQueuingSystem& model) {
    ModelReferences references;
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        references.links.push_back(CaptureLinks(model, i));
    }
    references.factor = model.factor;
    references.usedFactor = model.usedFactor;
    references.responses = CaptureResponses(model);
    // Kept as an index, because the object itself may be deleted and made anew before the restore,
    // which would leave a pointer dangling.
    references.refusalDispose =
        model.refusalDispose != nullptr ? model.refusalDispose->index : uint8_t(kNone);
    return references;
}

void RestoreLinks(CQueuingSystem& model, uint8_t i, const ModelReferences::Links& links) {
    CQSObject& object = *model.Object(i);
    object.receivers = links.receivers;
    object.receiverProbs = links.receiverProbs;
    object.receiverCount = links.receiverCount;
    if (object.kind == okChannel) {
        auto& channel = static_cast<CChannel&>(object);
        channel.sources = links.sources;
        channel.sourceProbs = links.sourceProbs;
        channel.sourceCount = links.sourceCount;
        channel.reserve = links.reserve;
    }
}

void RestoreReferences(CQueuingSystem& model, const ModelReferences& references) {
    for (uint8_t i = 0; i < model.ObjectCount() && i < references.links.size(); ++i) {
        RestoreLinks(model, i, references.links[i]);
    }
    model.factor = references.factor;
    model.usedFactor = references.usedFactor;
    RestoreResponses(model, references.responses);
    // An index outside the model, as stored when there was no refusal dispose, gives null.
    model.refusalDispose = references.refusalDispose < model.ObjectCount()
                               ? model.Object(references.refusalDispose)
                               : nullptr;
}

ModelState CaptureModel(CQueuingSystem& model) {
    return {WriteModelBytes(model, nullptr), model.responses.capacity};
}

bool RestoreModel(CQueuingSystem& model, const ModelState& state) {
    const RecordBytes& bytes = state.bytes;
    std::unique_ptr<CQueuingSystem> read;
    std::unique_ptr<CQueuingSystem> copy;
    // Everything is read into a separate model first; the target is not touched until this has
    // succeeded.
    if (ReadModelBytes(bytes.data(), bytes.size(), read, copy) != LoadResult::Ok ||
        read == nullptr) {
        return false;
    }
    CQueuingSystem& from = *read;
    model.objects = std::move(from.objects);
    model.requestTypes = std::move(from.requestTypes);
    // The moved objects still point to the temporary model, which is destroyed on return, so they
    // get their new owner here; the request types follow below.
    for (const auto& object : model.objects) {
        object->model = &model;
    }
    for (const auto& type : model.requestTypes) {
        type->model = &model;
    }
    Renumber(model);
    model.requestTypeCount = uint8_t(model.requestTypes.size());
    // Still a valid pointer: moving the vector handed over ownership without moving the objects
    // themselves.
    model.refusalDispose = from.refusalDispose;
    from.refusalDispose = nullptr;
    // The temporary model's counts are brought in line with its emptied vectors before it is
    // destroyed.
    from.objectCount = 0;
    from.requestTypeCount = 0;
    model.responses.items = std::move(from.responses.items);
    model.responses.count = from.responses.count;
    model.responses.capacity = state.responseCapacity;
    model.responses.growth = from.responses.growth;
    model.responses.levels = from.responses.levels;
    model.factor = from.factor;
    model.usedFactor = from.usedFactor;
    model.name = from.name;
    model.description = from.description;
    model.factorRun = from.factorRun;
    model.resultsPresent = from.resultsPresent;
    model.stopByTime = from.stopByTime;
    model.timeLimit = from.timeLimit;
    model.arrivalLimit = from.arrivalLimit;
    model.collectCountHistogram = from.collectCountHistogram;
    model.countHistogram = from.countHistogram;
    model.now = from.now;
    model.entered = from.entered;
    model.avgInSystem = from.avgInSystem;
    model.maxInSystem = from.maxInSystem;
    return true;
}

// Unlike RestoreModel, this does not put back the response list's capacity.
std::unique_ptr<CQueuingSystem> CopyThroughBytes(CQueuingSystem& model) {
    const RecordBytes bytes = WriteModelBytes(model, nullptr);
    std::unique_ptr<CQueuingSystem> read;
    std::unique_ptr<CQueuingSystem> copy;
    if (ReadModelBytes(bytes.data(), bytes.size(), read, copy) != LoadResult::Ok) {
        return nullptr;
    }
    return read;
}
