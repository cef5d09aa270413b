/*
 * Copies objects as the bytes of a small model file and merges such bytes back into a model.
 * CopyObjects strips a copy of the model down to the chosen objects; the readers of those bytes
 * each build a temporary model from them. PasteObjectsCommand::Apply brings the temporary model's
 * request types into line with the target's, shifts links, positions and names, and then carries
 * the objects over one record at a time. Revert works from what the last Apply stored, so it
 * expects the model as that Apply left it.
 */
#include "edit/clipboard.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

// Gives null for any load result but Ok. ReadModelBytes also fills an experiment copy, which is
// dropped here.
std::unique_ptr<CQueuingSystem> ReadCopied(const RecordBytes& copied) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> experimentCopy;
    if (ReadModelBytes(copied.data(), copied.size(), model, experimentCopy) != LoadResult::Ok) {
        return nullptr;
    }
    return model;
}

// Characters of a UTF-8 text; names are stored as one byte a character (CP1251).
size_t Characters(const std::string& text) {
    // In UTF-8 the bytes that continue a character have the form 10xxxxxx, so counting the others
    // counts characters: "Канал" has 10 bytes and 5 characters.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Cuts just before the byte that starts character n + 1, so no character is split. For "Канал" and
// n = 2 the starts at bytes 0 and 2 raise seen to 2, and the start at byte 4 returns the first 4
// bytes. A text of n characters or fewer comes back whole.
std::string FirstCharacters(const std::string& text, size_t n) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == n) {
            return text.substr(0, i);
        }
    }
    return text;
}

// The name a copy's name was made from: "Канал (копия 2)" was made from "Канал".
std::string CopiedFrom(const std::string& name) {
    static const std::string mark = " (копия";
    // The last mark counts, so "A (копия) (копия 2)" gives "A (копия)": one suffix is taken off at
    // a time.
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || name.back() != ')') {
        return name;
    }
    // What stands between the mark and the closing bracket: empty for "(копия)", " 2" for "(копия
    // 2)". The mark does not end in a bracket, so the length cannot go below zero.
    const std::string tail = name.substr(at + mark.size(), name.size() - 1 - at - mark.size());
    if (tail.empty()) {
        return name.substr(0, at);
    }
    // Only a space followed by digits is a copy number; a name such as "Канал (копия два)" is kept
    // whole.
    if (tail.size() > 1 && tail[0] == ' ' &&
        std::all_of(tail.begin() + 1, tail.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return name.substr(0, at);
    }
    return name;
}

// Slot k receives the old element order[k]: with order {2, 0, 1}, {a, b, c} becomes {c, a, b}.
// Elements are moved out, so order must name each index once. A vector of another length is left
// alone.
template <typename Vector> void PerType(Vector& values, const std::vector<uint8_t>& order) {
    if (values.size() != order.size()) {
        return;
    }
    Vector old = std::move(values);
    values.clear();
    for (uint8_t from : order) {
        values.push_back(std::move(old[from]));
    }
}

// Entry 0 holds all types; entry t + 1 type t.
template <typename Vector> void PerEntry(Vector& values, const std::vector<uint8_t>& order) {
    if (values.size() != order.size() + 1) {
        return;
    }
    Vector old = std::move(values);
    values.clear();
    // The entry for all types keeps its place, whatever the order: with order {1, 0}, {all, a, b}
    // becomes {all, b, a}.
    values.push_back(std::move(old[0]));
    for (uint8_t from : order) {
        values.push_back(std::move(old[size_t(from) + 1]));
    }
}

// Translates a stored type index from the old order to the new one; a value outside the table
// stays as it is.
void Renamed(uint8_t& type, const std::vector<uint8_t>& newIndex) {
    if (type < newIndex.size()) {
        type = newIndex[type];
    }
}

} // namespace

// Cuts down a copy, so the caller's model keeps its objects. The result is empty when that copy
// cannot be made.
RecordBytes CopyObjects(CQueuingSystem& model, const std::vector<uint8_t>& objects) {
    std::unique_ptr<CQueuingSystem> copy = CopyThroughBytes(model);
    if (copy == nullptr) {
        return {};
    }
    // Indices past the last object are ignored, and a repeated index just sets its flag again.
    std::vector<bool> chosen(model.ObjectCount(), false);
    for (uint8_t i : objects) {
        if (i < chosen.size()) {
            chosen[i] = true;
        }
    }
    // Runs from the last object because a deletion moves the later ones down; this way the indices
    // still to be checked agree with chosen.
    for (int i = int(chosen.size()) - 1; i >= 0; --i) {
        if (!chosen[size_t(i)]) {
            copy->DeleteObject(copy->Object(uint8_t(i))->name);
        }
    }
    // State of the model as a whole stays behind. Pasting uses only the objects and the request
    // types.
    copy->refusalDispose = nullptr;
    copy->factor = FactorPlan{};
    copy->usedFactor = FactorPlan{};
    copy->responses.Clear();
    copy->factorRun = 0;
    copy->resultsPresent = 0;
    copy->description.clear();
    return WriteModelBytes(*copy, nullptr);
}

// The smallest x and y are taken separately, so the corner may belong to no object: objects at
// (10, 50) and (40, 20) give (10, 20). On false x and y are not written.
bool CopiedCorner(const RecordBytes& copied, int32_t& x, int32_t& y) {
    const std::unique_ptr<CQueuingSystem> model = ReadCopied(copied);
    if (model == nullptr || model->ObjectCount() == 0) {
        return false;
    }
    x = model->Object(0)->x;
    y = model->Object(0)->y;
    for (uint8_t i = 1; i < model->ObjectCount(); ++i) {
        x = std::min(x, model->Object(i)->x);
        y = std::min(y, model->Object(i)->y);
    }
    return true;
}

void BesideOffset(const CQueuingSystem& model, const RecordBytes& copied, int32_t& dx,
                  int32_t& dy) {
    constexpr int32_t kStep = 24;
    // One step is also the answer when the bytes do not read.
    dx = kStep;
    dy = kStep;
    const std::unique_ptr<CQueuingSystem> copy = ReadCopied(copied);
    if (copy == nullptr) {
        return;
    }
    // Tests the places where the copies would really land, with the same lower bound of 1 as in
    // PasteObjectsCommand::Apply. One occupied place is enough to reject the shift for the whole
    // group.
    const auto taken = [&](int32_t shift) {
        for (uint8_t j = 0; j < copy->ObjectCount(); ++j) {
            const int32_t x = std::max(1, copy->Object(j)->x + shift);
            const int32_t y = std::max(1, copy->Object(j)->y + shift);
            for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
                if (model.Object(i)->x == x && model.Object(i)->y == y) {
                    return true;
                }
            }
        }
        return false;
    };
    // Bounded: past that many copies in one place a further one may as well sit on the last.
    for (int n = 0; n < 100 && taken(dx); ++n) {
        // With the original at (100, 100) and an earlier copy at (124, 124), 24 is taken and 48 is
        // chosen. The largest possible result is 24 + 100 × 24 = 2424.
        dx += kStep;
    }
    dy = dx;
}

std::string CopyName(const CQueuingSystem& model, const std::string& name) {
    if (model.FindObject(name) == nullptr) {
        return name;
    }
    const std::string base = CopiedFrom(name);
    // Each n gives a different name and the model holds a finite number of them, so the loop ends.
    // If "Канал" and "Канал (копия)" exist, a copy of either becomes "Канал (копия 2)".
    for (int n = 1;; ++n) {
        const std::string suffix =
            n == 1 ? std::string(" (копия)") : " (копия " + std::to_string(n) + ")";
        // A name longer than a model file keeps would be cut and could meet another one.
        const size_t room = 255 - std::min<size_t>(255, Characters(suffix));
        // Lengths are in characters, not bytes. The suffix " (копия)" takes 8, leaving 247 for the
        // base; the base is cut rather than the suffix, which keeps the candidates distinct.
        const std::string candidate =
            (Characters(base) > room ? FirstCharacters(base, room) : base) + suffix;
        if (model.FindObject(candidate) == nullptr) {
            return candidate;
        }
    }
}

// order must hold each index from 0 to n - 1 exactly once; an order of another length changes
// nothing.
void ReorderRequestTypes(CQueuingSystem& model, const std::vector<uint8_t>& order) {
    const size_t n = model.requestTypes.size();
    if (order.size() != n) {
        return;
    }
    // The inverse of order, from old index to new: order {2, 0, 1} gives {1, 2, 0}. Vectors laid
    // out by type are rearranged with order, while type indices stored as values are translated
    // with newIndex.
    std::vector<uint8_t> newIndex(n, kNone);
    for (size_t k = 0; k < n; ++k) {
        newIndex[order[k]] = uint8_t(k);
    }
    PerType(model.requestTypes, order);
    for (uint8_t t = 0; t < n; ++t) {
        model.requestTypes[t]->index = t;
    }
    for (const auto& object : model.objects) {
        PerEntry(object->inputCounts, order);
        switch (object->kind) {
        case okGenerator: {
            auto& generator = static_cast<CGenerator&>(*object);
            for (uint8_t& type : generator.types) {
                Renamed(type, newIndex);
            }
            break;
        }
        case okChannel: {
            auto& channel = static_cast<CChannel&>(*object);
            PerType(channel.accepted, order);
            PerType(channel.serviceLaws, order);
            // The slot is a type and so is the value, hence both steps. With order {1, 0}, {1, 1}
            // (type 0 turns into 1, type 1 stays) is first rearranged and then translated to {0,
            // 0}, which says the same in the new numbering.
            PerType(channel.transform, order);
            for (uint8_t& type : channel.transform) {
                Renamed(type, newIndex);
            }
            PerEntry(channel.reservedCounts, order);
            break;
        }
        case okQueue: {
            auto& queue = static_cast<CQueue&>(*object);
            PerType(queue.admitted, order);
            PerType(queue.waitLimitLaws, order);
            // Emptied instead of rearranged, so no entry in the old order remains.
            queue.classOfType.clear();
            PerEntry(queue.inQueue, order);
            PerEntry(queue.maxLength, order);
            PerEntry(queue.zeroWaitCount, order);
            PerEntry(queue.waitTime, order);
            PerEntry(queue.minWaitTime, order);
            PerEntry(queue.maxWaitTime, order);
            PerEntry(queue.lengthHistOn, order);
            PerEntry(queue.waitHistOn, order);
            PerEntry(queue.refusals, order);
            PerEntry(queue.waitHist, order);
            PerEntry(queue.avgLength, order);
            PerEntry(queue.lengthHist, order);
            break;
        }
        // Every kind not named above is cast to CDispose, so a new kind of object needs its own
        // case.
        default: {
            auto& dispose = static_cast<CDispose&>(*object);
            PerEntry(dispose.lifeTime, order);
            PerEntry(dispose.minLifeTime, order);
            PerEntry(dispose.maxLifeTime, order);
            PerEntry(dispose.lifeHistOn, order);
            PerEntry(dispose.lifeHist, order);
            break;
        }
        }
    }
    Renamed(model.factor.requestType, newIndex);
    Renamed(model.usedFactor.requestType, newIndex);
    for (const auto& response : model.responses.items) {
        Renamed(response->requestType, newIndex);
    }
}

PasteObjectsCommand::PasteObjectsCommand(RecordBytes copied, int32_t dx, int32_t dy, bool duplicate)
    : copied_(std::move(copied)), dx_(dx), dy_(dy), duplicate_(duplicate) {}

// Pasted objects are appended, so they form one run: first_ = 5 and count_ = 3 give 5, 6, 7.
std::vector<uint8_t> PasteObjectsCommand::Pasted() const {
    std::vector<uint8_t> pasted;
    for (uint8_t k = 0; k < count_; ++k) {
        pasted.push_back(uint8_t(first_ + k));
    }
    return pasted;
}

// The limits are checked before the model is touched. The bytes are read anew on each call,
// because the steps below rewrite the temporary model.
bool PasteObjectsCommand::Apply(CQueuingSystem& model) {
    tooManyObjects_ = false;
    tooManyTypes_ = false;
    const std::unique_ptr<CQueuingSystem> copy = ReadCopied(copied_);
    if (copy == nullptr || copy->ObjectCount() == 0) {
        return false;
    }
    if (size_t(model.ObjectCount()) + copy->ObjectCount() > kMaxObjects) {
        tooManyObjects_ = true;
        return false;
    }
    std::vector<std::string> extra;
    for (uint8_t t = 0; t < copy->RequestTypeCount(); ++t) {
        if (model.FindRequestType(copy->RequestType(t)->name) == nullptr) {
            extra.push_back(copy->RequestType(t)->name);
        }
    }
    if (size_t(model.RequestTypeCount()) + extra.size() > kMaxRequestTypes) {
        tooManyTypes_ = true;
        return false;
    }
    // The copy takes the model's types it lacks and then their order, its own extra types last,
    // so that its records read into the model once the extra types are added there.
    for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
        if (copy->FindRequestType(model.RequestType(t)->name) == nullptr) {
            copy->AddRequestType(model.RequestType(t)->name);
        }
    }
    // Lists the copy's indices in the target's order. If the model has A, B and the copy C, B,
    // then A is added to the copy, and the order A, B, C makes its indices match those the model
    // will have.
    std::vector<uint8_t> order;
    for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
        order.push_back(copy->RequestTypeIndex(model.RequestType(t)->name));
    }
    for (const std::string& name : extra) {
        order.push_back(copy->RequestTypeIndex(name));
    }
    ReorderRequestTypes(*copy, order);

    objectRecords_.clear();
    // Adding a type affects the objects already there, so their records are taken first; without
    // extra types Revert has nothing to restore in them.
    if (!extra.empty()) {
        for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
            objectRecords_.push_back(ObjectRecord(model, i));
        }
    }
    typesAdded_ = uint8_t(extra.size());
    for (const std::string& name : extra) {
        // After the reordering this index is the same in the copy and in the model, so the record
        // goes to the type just added.
        const uint8_t at = copy->RequestTypeIndex(name);
        CRequestType& type = *copy->RequestType(at);
        // A type comes with its settings, not with the results of the model it was copied from.
        type.entered = 0;
        type.inSystem = 0;
        type.avgInSystem = 0.0f;
        type.maxInSystem = 0;
        model.AddRequestType(name);
        ReplaceRequestType(model, at, RequestTypeRecord(*copy, at));
    }

    first_ = model.ObjectCount();
    count_ = 0;
    const uint8_t count = copy->ObjectCount();
    for (uint8_t j = 0; j < count; ++j) {
        CQSObject& object = *copy->Object(j);
        // Links in the copy count from its own first object. With first_ = 5, receiver 1 becomes
        // 6. This is done before the record is written, so the record already uses the target's
        // numbering.
        for (uint8_t& receiver : object.receivers) {
            receiver = uint8_t(receiver + first_);
        }
        if (object.kind == okChannel) {
            auto& channel = static_cast<CChannel&>(object);
            for (uint8_t& source : channel.sources) {
                source = uint8_t(source + first_);
            }
            // kNone means no reserve and must not be shifted into an index.
            if (channel.reserve != kNone) {
                channel.reserve = uint8_t(channel.reserve + first_);
            }
        }
        object.x = std::max(1, object.x + dx_);
        object.y = std::max(1, object.y + dy_);
        // The model already holds the objects pasted before this one, so names stay distinct
        // within the group too.
        object.name = CopyName(model, object.name);
        std::unique_ptr<CQSObject> pasted =
            ReadObjectRecord(model, object.kind, ObjectRecord(*copy, j));
        if (pasted == nullptr) {
            // Takes back the objects adopted so far and the added types; count_ does not yet
            // include the object that failed.
            Revert(model);
            return false;
        }
        model.AdoptObject(std::move(pasted));
        ++count_;
    }
    std::string text;
    if (count_ == 1) {
        text = " объекта " + Quoted(model.Object(first_)->name);
    } else {
        text = " объектов (" + std::to_string(count_) + ")";
    }
    text_ = (duplicate_ ? "дублирование" : "вставка") + text;
    return true;
}

void PasteObjectsCommand::Revert(CQueuingSystem& model) {
    // From the last: nothing of the model before the paste names a pasted object.
    for (uint8_t k = count_; k > 0; --k) {
        model.DeleteObject(model.Object(uint8_t(first_ + k - 1))->name);
    }
    // The added types stand last, so they are removed from the end. The objects' old records
    // follow, since they were written for the smaller set of types.
    for (uint8_t k = 0; k < typesAdded_; ++k) {
        model.DeleteRequestType(model.RequestType(uint8_t(model.RequestTypeCount() - 1))->name);
    }
    for (uint8_t i = 0; i < objectRecords_.size() && i < model.ObjectCount(); ++i) {
        ReplaceObject(model, i, objectRecords_[i]);
    }
}
