// Whole records of objects and request types as the model file writes them, and everything of the
// model that names an object, kept so that an edit can be taken back exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/depends_vector.h"

class CQSObject;
class CQueuingSystem;

using RecordBytes = std::vector<uint8_t>;

// The object's record as a model file holds it after the kind byte; it reads back only into a
// model with the same request types.
RecordBytes ObjectRecord(CQueuingSystem& model, uint8_t object);
// A new object of the kind, of the model, read from such a record; null when it does not read.
std::unique_ptr<CQSObject> ReadObjectRecord(CQueuingSystem& model, uint8_t kind,
                                            const RecordBytes& record);
// Object i becomes the one the record describes (of the same kind); the refusal dispose follows
// it. False, and nothing changed, when the record does not read.
bool ReplaceObject(CQueuingSystem& model, uint8_t i, const RecordBytes& record);
// The record's object comes in at index i and the later objects move up. The links of the other
// objects are left as they are: the caller restores them (ModelReferences).
bool InsertObject(CQueuingSystem& model, uint8_t i, uint8_t kind, const RecordBytes& record);

RecordBytes RequestTypeRecord(CQueuingSystem& model, uint8_t type);
bool ReplaceRequestType(CQueuingSystem& model, uint8_t type, const RecordBytes& record);

// The response list with its counts as the file stores them.
struct ResponseList {
    uint32_t capacity = 0;
    uint32_t growth = 15;
    uint8_t levels = 0;
    std::vector<CDependInfo> items;
};

// Every link of every object and whatever else of the model names objects by their index: what
// deleting objects changes outside the objects deleted.
struct ModelReferences {
    struct Links {
        std::vector<uint8_t> receivers;
        std::vector<float> receiverProbs;
        uint8_t receiverCount = 0;
        // Channels only.
        std::vector<uint8_t> sources;
        std::vector<float> sourceProbs;
        uint8_t sourceCount = 0;
        uint8_t reserve = 255;
    };
    std::vector<Links> links; // one per object, in index order
    FactorPlan factor;
    FactorPlan usedFactor;
    ResponseList responses;
    uint8_t refusalDispose = 255;
};

ModelReferences CaptureReferences(const CQueuingSystem& model);
// Only for a model with the objects it had at the capture, in their places.
void RestoreReferences(CQueuingSystem& model, const ModelReferences& references);
// The links of one object alone.
ModelReferences::Links CaptureLinks(const CQueuingSystem& model, uint8_t object);
void RestoreLinks(CQueuingSystem& model, uint8_t object, const ModelReferences::Links& links);

ResponseList CaptureResponses(const CQueuingSystem& model);
void RestoreResponses(CQueuingSystem& model, const ResponseList& responses);

// The whole model as its file holds it, and the response list's capacity, which the file stores
// but its reader does not take back.
struct ModelState {
    RecordBytes bytes;
    uint32_t responseCapacity = 0;
};
ModelState CaptureModel(CQueuingSystem& model);
// The model becomes the one captured, staying at its address; the settings a file does not hold
// (name prefixes, the request bound, the warm-up) stay. False, and nothing changed, when the bytes
// do not read.
bool RestoreModel(CQueuingSystem& model, const ModelState& state);
// A separate copy of the model through its file bytes; null when they do not read back.
std::unique_ptr<CQueuingSystem> CopyThroughBytes(CQueuingSystem& model);
