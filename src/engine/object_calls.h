// Calls on a model object through its kind. The object classes are final, so these are direct
// calls the compiler can inline, where a call through the base class is a virtual one.
#pragma once

#include "engine/channel.h"
#include "engine/dispose.h"
#include "engine/generator.h"
#include "engine/queue.h"
#include "engine/queuing_system.h"

inline bool ObjectCanAccept(CQSObject& object, uint8_t type) {
    switch (object.kind) {
    case okChannel:
        return static_cast<CChannel&>(object).CanAccept(type);
    case okQueue:
        return static_cast<CQueue&>(object).CanAccept(type);
    case okDispose:
        return static_cast<CDispose&>(object).CanAccept(type);
    default:
        return object.CanAccept(type);
    }
}

inline void ObjectReceive(CQSObject& object, Request request) {
    switch (object.kind) {
    case okChannel:
        static_cast<CChannel&>(object).Receive(request);
        break;
    case okQueue:
        static_cast<CQueue&>(object).Receive(request);
        break;
    case okDispose:
        static_cast<CDispose&>(object).Receive(request);
        break;
    default:
        object.Receive(request);
        break;
    }
}

inline bool ObjectCanGive(CQSObject& object, const std::vector<uint8_t>& accepted) {
    if (object.kind == okQueue)
        return static_cast<CQueue&>(object).CanGive(accepted);
    return object.CanGive(accepted);
}

inline uint32_t ObjectRequestCount(const CQSObject& object) {
    switch (object.kind) {
    case okChannel:
        return static_cast<const CChannel&>(object).RequestCount();
    case okQueue:
        return static_cast<const CQueue&>(object).RequestCount();
    default:
        return object.RequestCount();
    }
}

// The receiver a request of this type goes to, as SelectReceiver chooses it. Routing in order
// without marks, the usual rule of a chain, is asked in line; every other rule is called.
inline uint8_t ChooseReceiver(CQSObject& sender, uint8_t type) {
    if (!sender.inlineReceivers.kept && (sender.routing != crInOrder || sender.openReceiversKept))
        return sender.SelectReceiver(type);
    const auto& all = sender.model->objects;
    const uint8_t* const receivers = sender.inlineReceivers.Of(sender.receivers);
    for (uint8_t i = 0; i < sender.receiverCount; ++i) {
        if (ObjectCanAccept(*all[receivers[i]], type))
            return receivers[i];
    }
    return kNone;
}
