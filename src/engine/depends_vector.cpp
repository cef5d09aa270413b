/*
 * Edits the list of experiment responses, in which object, request type and indicator together
 * identify an entry. Deleting an object or a request type also renumbers the entries that remain.
 * The methods keep count equal to the number of items, and they steer capacity by a rule of their
 * own, apart from what the vector really allocates.
 */
#include "engine/depends_vector.h"

SMO_ENGINE_BEGIN

int CDependsVector::Find(uint8_t object, uint8_t requestType, uint8_t indicator) const {
    for (uint32_t i = 0; i < count; ++i) {
        const CDependInfo& item = *items[i];
        if (item.object == object && item.requestType == requestType && item.indicator == indicator)
            return int(i);
    }
    return -1;
}

CDependInfo* CDependsVector::Add(uint8_t object, uint8_t requestType, uint8_t indicator) {
    if (Find(object, requestType, indicator) >= 0)
        return nullptr;
    if (count == capacity) {
        // With growth 15, the first entry sets capacity to 15 and the sixteenth to 30.
        capacity += growth;
        items.reserve(capacity);
    }
    auto item = std::make_unique<CDependInfo>();
    item->object = object;
    item->requestType = requestType;
    item->indicator = indicator;
    items.push_back(std::move(item));
    ++count;
    // The pointer survives later growth, since the vector moves the owning pointers and not the
    // entries; it ends with the entry's removal.
    return items.back().get();
}

void CDependsVector::RemoveAt(uint32_t position) {
    if (position >= count)
        return;
    items.erase(items.begin() + position);
    // count is still the old one here. With growth 15 and capacity 30, going from 16 to 15 entries
    // keeps 30; going from 15 to 14 cuts it to 14.
    if (!(capacity - count < growth))
        capacity = count - 1;
    --count;
}

int CDependsVector::Remove(uint8_t object, uint8_t requestType, uint8_t indicator) {
    const int position = Find(object, requestType, indicator);
    if (position >= 0)
        RemoveAt(uint32_t(position));
    return position;
}

template <typename Field> void CDependsVector::RemoveIndex(uint8_t deleted, Field field) {
    std::vector<std::unique_ptr<CDependInfo>> kept;
    kept.reserve(items.size());
    for (auto& item : items) {
        uint8_t& value = field(*item);
        if (value == deleted)
            continue;
        // 255 is no index and stays. Deleting 2 leaves 1 alone and turns 3 into 2.
        if (value != 255 && value > deleted)
            --value;
        kept.push_back(std::move(item));
    }
    items = std::move(kept);
    count = uint32_t(items.size());
    // The same limit as in RemoveAt, but tested after count has dropped, hence > and not >=.
    if (capacity - count > growth)
        capacity = count;
}

void CDependsVector::RemoveObject(uint8_t object) {
    RemoveIndex(object, [](CDependInfo& item) -> uint8_t& { return item.object; });
}

void CDependsVector::RemoveRequestType(uint8_t requestType) {
    RemoveIndex(requestType, [](CDependInfo& item) -> uint8_t& { return item.requestType; });
}

void CDependsVector::Clear() {
    items.clear();
    count = 0;
    capacity = 0;
    levels = 0;
}

SMO_ENGINE_END
