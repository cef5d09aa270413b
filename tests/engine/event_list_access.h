// What the event list keeps to itself that its tests reach: both of its forms, its whole order
// and the renumbering of its placing sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/event_list.h"

SMO_ENGINE_BEGIN

struct EventListTestAccess {
    // Up to `limit` objects that can have events, Init starts the linked list; beyond, the tree.
    // 255 always gives the linked list, 0 the tree.
    static void SetScanLimit(CEventList& list, uint8_t limit) { list.scanLimit_ = limit; }
    // Lowered, the tree numbers its equal times afresh often.
    static void SetSequenceLimit(CEventList& list, uint32_t limit) { list.sequenceLimit_ = limit; }
    static bool Listed(const CEventList& list, uint8_t object) { return list.Listed(object); }
    // The listed objects from the head on.
    static std::vector<uint8_t> Order(const CEventList& list) { return list.Order(); }
};

SMO_ENGINE_END
