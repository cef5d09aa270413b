/*
 * Checks that the parts of a model refer to each other correctly, which can only be judged once
 * all its objects and request types are in place. LinksValid walks the objects once, testing each
 * one's name and receivers, then a channel's sources and reserve, and finishes with the request
 * type names. CountsMatchSizes is a separate pass over stored counts and array lengths. Both stop
 * at the first mismatch and change nothing in the model.
 */
#include "engine/model_links.h"

#include <set>
#include <string>

#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

bool IndexOrNone(uint8_t index, uint8_t count) {
    return index == kNone || index < count;
}

namespace {

bool ReceiversValid(const CQueuingSystem& model, const CQSObject& object) {
    if (object.receivers.size() != object.receiverCount ||
        object.receiverProbs.size() != object.receiverCount) {
        return false;
    }
    if (object.kind == okDispose && object.receiverCount > 0) {
        return false;
    }
    std::set<uint8_t> seen;
    for (uint8_t to : object.receivers) {
        // The range test must come first, since the index is used to fetch the object below. A
        // repeated receiver fails the insert: in 3, 5, 3 the second 3 is refused.
        if (to >= model.objectCount || !seen.insert(to).second) {
            return false;
        }
        const uint8_t toKind = model.Object(to)->kind;
        if (toKind == okGenerator || (object.kind == okQueue && toKind == okQueue)) {
            return false;
        }
    }
    return true;
}

// A channel's sources are exactly the objects linked to it: taking a request from an unlinked
// object, or missing one, would break link removal and the pull of requests.
bool ChannelValid(const CQueuingSystem& model, const CChannel& channel, uint8_t self) {
    if (channel.sources.size() != channel.sourceCount ||
        channel.sourceProbs.size() != channel.sourceCount) {
        return false;
    }
    std::set<uint8_t> sources;
    for (uint8_t from : channel.sources) {
        if (from >= model.objectCount || !sources.insert(from).second) {
            return false;
        }
    }
    std::set<uint8_t> linked;
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        if (model.Object(i)->FindReceiver(self) >= 0) {
            linked.insert(i);
        }
    }
    // Compared as sets, so the order of the sources is free. With links from objects 0, 2 and 4,
    // sources 2, 0, 4 pass and 0, 2 fail.
    if (sources != linked) {
        return false;
    }
    return channel.reserve == kNone || (channel.reserve < model.objectCount &&
                                        model.Object(channel.reserve)->kind == okChannel);
}

} // namespace

bool LinksValid(const CQueuingSystem& model) {
    std::set<std::string> names;
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        const CQSObject& object = *model.Object(i);
        if (!names.insert(object.name).second || !ReceiversValid(model, object)) {
            return false;
        }
        // The kind decides the class an object is created with, so it must be tested before the
        // cast.
        if (object.kind == okChannel &&
            !ChannelValid(model, static_cast<const CChannel&>(object), i)) {
            return false;
        }
    }
    // Cleared between the two passes, so a request type may share its name with an object, but not
    // with another request type.
    names.clear();
    for (uint8_t t = 0; t < model.requestTypeCount; ++t) {
        if (!names.insert(model.RequestType(t)->name).second) {
            return false;
        }
    }
    return true;
}

// The dependents make this check stricter than LinksValid, which does not look at them.
bool CountsMatchSizes(const CQueuingSystem& model) {
    if (model.objects.size() != model.objectCount ||
        model.requestTypes.size() != model.requestTypeCount ||
        model.responses.items.size() != model.responses.count) {
        return false;
    }
    for (const auto& object : model.objects) {
        if (object->receivers.size() != object->receiverCount ||
            object->receiverProbs.size() != object->receiverCount) {
            return false;
        }
        if (object->kind == okGenerator) {
            const auto& generator = static_cast<const CGenerator&>(*object);
            if (generator.types.size() != generator.typeCount ||
                generator.typeProbs.size() != generator.typeCount) {
                return false;
            }
        } else if (object->kind == okChannel) {
            const auto& channel = static_cast<const CChannel&>(*object);
            if (channel.sources.size() != channel.sourceCount ||
                channel.sourceProbs.size() != channel.sourceCount ||
                channel.dependents.size() != channel.dependentCount) {
                return false;
            }
        }
    }
    return true;
}

SMO_ENGINE_END
