// Calls on a model object through its kind: every call of the run on an object it knows only as
// a CQSObject goes through here. The object classes are final, so these are direct calls the
// compiler can inline. Each switch names every kind and has no default: a kind left out fails
// to compile (the engine builds with -Werror=switch), and a kind byte that names none stops a
// debug build at its first call.
#pragma once

#include <cassert>

#include "engine/channel.h"
#include "engine/dispose.h"
#include "engine/generator.h"
#include "engine/model_time.h"
#include "engine/queue.h"
#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

// After a switch over every kind: the kind byte named none.
[[noreturn]] inline void UnknownObjectKind() {
    assert(!"an object of no known kind");
    __builtin_unreachable();
}

inline ObjectKind KindOf(const CQSObject& object) {
    return ObjectKind(object.kind);
}

// Whether the object can take a request of this type now.
inline bool ObjectCanAccept(CQSObject& object, uint8_t type) {
    switch (KindOf(object)) {
    case okGenerator:
        return false; // no link leads to a generator
    case okChannel:
        return static_cast<CChannel&>(object).CanAccept(type);
    case okQueue:
        return static_cast<CQueue&>(object).CanAccept(type);
    case okDispose:
        return true;
    }
    UnknownObjectKind();
}

inline void ObjectReceive(CQSObject& object, Request request) {
    switch (KindOf(object)) {
    case okGenerator:
        return; // no link leads to a generator
    case okChannel:
        static_cast<CChannel&>(object).Receive(request);
        return;
    case okQueue:
        static_cast<CQueue&>(object).Receive(request);
        return;
    case okDispose:
        static_cast<CDispose&>(object).Receive(request);
        return;
    }
    UnknownObjectKind();
}

// Whether a source could give a request to a channel with these accepted flags (one per
// request type): only a queue holds requests for a channel to take.
inline bool ObjectCanGive(CQSObject& object, const std::vector<uint8_t>& accepted) {
    switch (KindOf(object)) {
    case okQueue:
        return static_cast<CQueue&>(object).CanGive(accepted);
    case okGenerator:
    case okChannel:
    case okDispose:
        return false;
    }
    UnknownObjectKind();
}

// ObjectCanGive for a channel that accepts every type.
inline bool ObjectCanGiveAny(CQSObject& object) {
    switch (KindOf(object)) {
    case okQueue:
        return static_cast<CQueue&>(object).CanGiveAny();
    case okGenerator:
    case okChannel:
    case okDispose:
        return false;
    }
    UnknownObjectKind();
}

// The request a source gives a channel with these accepted flags, after ObjectCanGive (or
// ObjectCanGiveAny) said it could; a type of kNone when none.
inline QueueRequest ObjectTakeRequest(CQSObject& object, const std::vector<uint8_t>& accepted,
                                      bool acceptsAll) {
    switch (KindOf(object)) {
    case okQueue:
        return static_cast<CQueue&>(object).TakeRequest(accepted, acceptsAll);
    case okGenerator:
    case okChannel:
    case okDispose:
        return QueueRequest{kNone, 0, 0.0f, 0.0f, 0.0f};
    }
    UnknownObjectKind();
}

// The requests the object holds now: waiting in a queue, or on a channel's devices.
inline uint32_t ObjectRequestCount(const CQSObject& object) {
    switch (KindOf(object)) {
    case okChannel:
        return static_cast<const CChannel&>(object).RequestCount();
    case okQueue:
        return static_cast<const CQueue&>(object).RequestCount();
    case okGenerator:
    case okDispose:
        return 0;
    }
    UnknownObjectKind();
}

// The requests a queue or channel took in since the statistics started, of every type, during
// a run; 0 for a generator or a dispose, whose counts never pass the model's arrivals.
inline uint64_t ObjectTakenIn(const CQSObject& object) {
    switch (KindOf(object)) {
    case okChannel:
        return static_cast<const CChannel&>(object).TakenIn();
    case okQueue:
        return static_cast<const CQueue&>(object).TakenIn();
    case okGenerator:
    case okDispose:
        return 0;
    }
    UnknownObjectKind();
}

// The object's own event at the model's current time; only for the head of the event list.
inline void ObjectProcessEvent(CQSObject& object) {
    switch (KindOf(object)) {
    case okGenerator:
        static_cast<CGenerator&>(object).ProcessEvent();
        return;
    case okChannel:
        static_cast<CChannel&>(object).ProcessEvent();
        return;
    case okQueue:
        static_cast<CQueue&>(object).ProcessEvent();
        return;
    case okDispose:
        return; // never listed
    }
    UnknownObjectKind();
}

// Where the object keeps the time of its next own event, which the event list reads.
inline const ModelTime* ObjectEventTime(const CQSObject& object) {
    // Disposes have no events of their own.
    static constexpr ModelTime kNoEventTime = 0.0f;
    switch (KindOf(object)) {
    case okGenerator:
        return &static_cast<const CGenerator&>(object).nextTime;
    case okChannel:
        return &static_cast<const CChannel&>(object).nextTime;
    case okQueue:
        return &static_cast<const CQueue&>(object).nextTimeout;
    case okDispose:
        return &kNoEventTime;
    }
    UnknownObjectKind();
}

// Whether the object can ever be in the event list: disposes never are, a queue only when its
// waiting requests leave at random deadlines of their own.
inline bool ObjectCanHaveEvents(const CQSObject& object) {
    switch (KindOf(object)) {
    case okGenerator:
    case okChannel:
        return true;
    case okQueue:
        return static_cast<const CQueue&>(object).UsesTimeoutEvents();
    case okDispose:
        return false;
    }
    UnknownObjectKind();
}

// Whether the event list takes the object in when a run starts: a generator with a request-type
// mix (a run without one has no arrivals), and then a channel with failures.
inline bool ObjectListedFirst(const CQSObject& object) {
    return object.kind == okGenerator && static_cast<const CGenerator&>(object).typeCount != 0;
}
inline bool ObjectListedWithArrivals(const CQSObject& object) {
    return object.kind == okChannel && static_cast<const CChannel&>(object).failuresOn;
}

// Routing in order without marks, the usual rule of a chain, is asked in line; every other rule
// is called.
inline uint8_t CQSObject::ChooseReceiver(uint8_t type) {
    if (!sender_.receivers.kept && (routing != crInOrder || sender_.marksKept))
        return SelectReceiver(type);
    const auto& all = model->objects;
    const uint8_t* const list = sender_.receivers.Of(receivers);
    for (uint8_t i = 0; i < receiverCount; ++i) {
        if (ObjectCanAccept(*all[list[i]], type))
            return list[i];
    }
    return kNone;
}

SMO_ENGINE_END
