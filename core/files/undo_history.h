#pragma once

// Undo for controls that keep their own edit history: records that undo and
// redo themselves, groups that act as one record, and a history that is a
// group with an undo position. Lists are intrusive and newest first.

#include <cstdint>

class LUndoRecord
{
public:
    LUndoRecord() = default;
    LUndoRecord(const LUndoRecord&) = delete;
    LUndoRecord& operator=(const LUndoRecord&) = delete;
    virtual ~LUndoRecord() = default;

    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // At most 259 characters and the terminating zero.
    virtual void GetName(char out[260]) = 0;

    LUndoRecord* next = nullptr;
};

class LUndoGroup : public LUndoRecord
{
public:
    LUndoGroup();
    ~LUndoGroup() override;

    // Newest member first.
    void Undo() override;
    // Oldest member first.
    void Redo() override;
    void GetName(char out[260]) override;
    virtual void DiscardRedo() {}

    // Takes ownership; the record becomes the newest member.
    void Push(LUndoRecord* record);
    void SetName(const char* name);
    uint64_t Count() const;

    char name[260];
    LUndoRecord* first = nullptr;
};

class LUndoHistory : public LUndoGroup
{
public:
    // The newest record not yet undone.
    void Undo() override;
    // The oldest undone record.
    void Redo() override;
    // Drops exactly the undone records; call before pushing a new edit.
    void DiscardRedo() override;

    uint64_t undoneCount = 0;
};
