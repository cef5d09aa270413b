// Copying objects out of a model and pasting them into one, through the bytes of a model file
// that holds just them: another running copy of the program reads the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edit/commands.h"

class CQueuingSystem;

// A model file holding the chosen objects with their settings and the links among them (links
// to objects not chosen are dropped), and every request type of the model. No results, factor or
// responses go with them.
RecordBytes CopyObjects(CQueuingSystem& model, const std::vector<uint8_t>& objects);

// The top left corner of the copied objects together (their smallest x and y); false when the
// bytes hold no objects.
bool CopiedCorner(const RecordBytes& copied, int32_t& x, int32_t& y);

// How far to move the copied objects to set them beside where they were copied from: 24 pixels
// right and down, or further by 24 until no copy would stand exactly where an object of the
// model stands.
void BesideOffset(const CQueuingSystem& model, const RecordBytes& copied, int32_t& dx, int32_t& dy);

// A name for a copy that no object of the model has: the name itself when free, otherwise
// "name (копия)", "name (копия 2)"… (a copy of a copy counts on from the same name).
std::string CopyName(const CQueuingSystem& model, const std::string& name);

// Puts the request types of the model in a new order: order[k] is the index of the type that
// comes k-th. Every object's per-type settings, results and mix, the factor and the responses
// follow their types.
void ReorderRequestTypes(CQueuingSystem& model, const std::vector<uint8_t>& order);

// Adds the copied objects to the model, moved by (dx, dy) (no coordinate below 1), each under a
// free name (CopyName). Their settings for a request type go to the model's type of that name;
// the copied types the model lacks are added to it. Apply is false when the bytes do not read
// or the objects or types would pass the model's limits.
class PasteObjectsCommand final : public ModelCommand {
public:
    // duplicate: the history says "дублирование" instead of "вставка".
    PasteObjectsCommand(RecordBytes copied, int32_t dx, int32_t dy, bool duplicate = false);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;
    // After Apply: the pasted objects, in their order.
    std::vector<uint8_t> Pasted() const;
    // Why Apply failed: the objects or the request types would pass the limit.
    bool TooManyObjects() const { return tooManyObjects_; }
    bool TooManyTypes() const { return tooManyTypes_; }

private:
    RecordBytes copied_;
    int32_t dx_;
    int32_t dy_;
    bool duplicate_;
    uint8_t first_ = 0;
    uint8_t count_ = 0;
    uint8_t typesAdded_ = 0;
    bool tooManyObjects_ = false;
    bool tooManyTypes_ = false;
    // The objects' records before types were added to them.
    std::vector<RecordBytes> objectRecords_;
};
