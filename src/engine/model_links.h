// The checks of a model just read that need the whole model: indices, names and links.
#pragma once

#include <cstdint>

#include "engine/model_time.h"

SMO_ENGINE_BEGIN

class CQueuingSystem;

// Whether an index names an object of the model, or is kNone where none is allowed.
bool IndexOrNone(uint8_t index, uint8_t count);

// The checks that need the whole model: unique names, links under the model's link rules,
// channel sources that match the links into the channel, reserves that are channels.
bool LinksValid(const CQueuingSystem& model);

// Whether every count kept beside an array equals the array's length: the model's objects,
// request types and responses, each object's receivers, a generator's mix, a channel's sources
// and, during a run, its dependents. Asserted when a run starts.
bool CountsMatchSizes(const CQueuingSystem& model);

SMO_ENGINE_END
