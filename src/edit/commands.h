// The edits of a model as commands that can be made and taken back: every change the editor
// makes to a model goes through one of them, so the windows keep a history of them (undo, redo).
// A command is made once with Apply; after that Revert and Apply alternate, each on the model as
// the other left it, and each brings the model's bytes (as the model file writer writes them)
// back to what they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/records.h"

class CQueuingSystem;

class ModelCommand {
public:
    virtual ~ModelCommand() = default;
    // Makes the change; false when the model does not allow it, and then nothing changed.
    virtual bool Apply(CQueuingSystem& model) = 0;
    virtual void Revert(CQueuingSystem& model) = 0;
    // What the change is, as the history names it ("удаление объекта «Канал 2»"); known after
    // the first Apply.
    const std::string& Text() const { return text_; }

protected:
    std::string text_;
};

// «name» in the texts of the history.
std::string Quoted(const std::string& name);

// A new object of the kind (ObjectKind) with its defaults, at (x, y).
class AddObjectCommand final : public ModelCommand {
public:
    AddObjectCommand(uint8_t kind, std::string name, int32_t x, int32_t y);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;
    // The new object's index after Apply.
    uint8_t Added() const { return added_; }

private:
    uint8_t kind_;
    std::string name_;
    int32_t x_;
    int32_t y_;
    uint8_t added_ = 255;
};

// Deletes objects with their links, the reserve settings and responses that name them; the
// factor forgets them. The refusal dispose and the only generator are the caller's to keep.
class DeleteObjectsCommand final : public ModelCommand {
public:
    // cut: the history says "вырезание" for the objects that went to the clipboard.
    explicit DeleteObjectsCommand(std::vector<uint8_t> objects, bool cut = false);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    struct Deleted {
        uint8_t index;
        uint8_t kind;
        RecordBytes record;
    };
    std::vector<uint8_t> objects_;
    bool cut_;
    std::vector<Deleted> deleted_; // in index order
    ModelReferences references_;
};

// A link from one object to another; Result is the model's code (0, or why it was refused).
class AddLinkCommand final : public ModelCommand {
public:
    AddLinkCommand(uint8_t from, uint8_t to) : from_(from), to_(to) {}
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;
    uint8_t Result() const { return result_; }

private:
    uint8_t from_;
    uint8_t to_;
    uint8_t result_ = 0;
    ModelReferences::Links fromLinks_;
    ModelReferences::Links toLinks_;
};

class RemoveLinkCommand final : public ModelCommand {
public:
    RemoveLinkCommand(uint8_t from, uint8_t to) : from_(from), to_(to) {}
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    uint8_t from_;
    uint8_t to_;
    ModelReferences::Links fromLinks_;
    ModelReferences::Links toLinks_;
};

// New positions of objects.
class MoveObjectsCommand final : public ModelCommand {
public:
    struct Position {
        uint8_t object;
        int32_t x;
        int32_t y;
    };
    explicit MoveObjectsCommand(std::vector<Position> positions);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    std::vector<Position> to_;
    std::vector<Position> from_;
};

class RenameObjectCommand final : public ModelCommand {
public:
    RenameObjectCommand(uint8_t object, std::string name);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    uint8_t object_;
    std::string name_;
    std::string old_;
};

class RenameRequestTypeCommand final : public ModelCommand {
public:
    RenameRequestTypeCommand(uint8_t type, std::string name);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    uint8_t type_;
    std::string name_;
    std::string old_;
};

// The whole settings of an object, as its record: what a properties dialog's OK changes.
class ChangeObjectCommand final : public ModelCommand {
public:
    ChangeObjectCommand(uint8_t object, RecordBytes record);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    uint8_t object_;
    RecordBytes after_;
    RecordBytes before_;
};

class ChangeRequestTypeCommand final : public ModelCommand {
public:
    ChangeRequestTypeCommand(uint8_t type, RecordBytes record);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    uint8_t type_;
    RecordBytes after_;
    RecordBytes before_;
};

// The command for a dialog's OK that left the object with this record: a rename when only the
// name changed, nothing when nothing did.
std::unique_ptr<ModelCommand> ObjectEdit(CQueuingSystem& model, uint8_t object,
                                         const RecordBytes& record);
std::unique_ptr<ModelCommand> RequestTypeEdit(CQueuingSystem& model, uint8_t type,
                                              const RecordBytes& record);

// A new request type: every object takes it with its defaults.
class AddRequestTypeCommand final : public ModelCommand {
public:
    explicit AddRequestTypeCommand(std::string name);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    std::string name_;
    // Deleting the type again leaves settings that were absent present with their defaults, so
    // the objects' records before are kept.
    std::vector<RecordBytes> objectRecords_;
};

// Deletes a request type from the model and from every object's settings and mix.
class DeleteRequestTypeCommand final : public ModelCommand {
public:
    explicit DeleteRequestTypeCommand(uint8_t type) : type_(type) {}
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    uint8_t type_;
    RecordBytes typeRecord_;
    std::vector<RecordBytes> objectRecords_;
    FactorPlan factor_;
    FactorPlan usedFactor_;
    ResponseList responses_;
};

class ChooseRefusalDisposeCommand final : public ModelCommand {
public:
    explicit ChooseRefusalDisposeCommand(uint8_t dispose) : dispose_(dispose) {}
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    uint8_t dispose_;
    uint8_t old_ = 255;
};

// A change made elsewhere (the experiment window edits its plan on the model itself), kept as
// the model's bytes before and after it.
class ModelStateCommand final : public ModelCommand {
public:
    ModelStateCommand(ModelState before, ModelState after, std::string text);
    bool Apply(CQueuingSystem& model) override;
    void Revert(CQueuingSystem& model) override;

private:
    ModelState before_;
    ModelState after_;
};
