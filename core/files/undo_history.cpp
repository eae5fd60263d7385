/*
 * Runs undo and redo over linked records that their group owns and deletes. A history replays one
 * member per step and keeps its place in undoneCount: that many records at the head of the list
 * are undone.
 */
#include "core/files/undo_history.h"

#include <cstring>
#include <vector>

LUndoGroup::LUndoGroup()
{
    name[0] = 0;
}

LUndoGroup::~LUndoGroup()
{
    while (first) {
        LUndoRecord* head = first;
        first = head->next;
        delete head;
    }
}

void LUndoGroup::Undo()
{
    for (LUndoRecord* r = first; r; r = r->next)
        r->Undo();
}

void LUndoGroup::Redo()
{
    // The list runs newest first, so the array is filled from its end to replay the oldest member
    // first.
    std::vector<LUndoRecord*> members(Count());
    size_t at = members.size();
    for (LUndoRecord* r = first; r; r = r->next)
        members[--at] = r;
    for (LUndoRecord* r : members)
        r->Redo();
}

void LUndoGroup::GetName(char out[260])
{
    size_t n = strnlen(name, 259);
    memcpy(out, name, n);
    out[n] = 0;
}

void LUndoGroup::Push(LUndoRecord* record)
{
    record->next = first;
    first = record;
}

void LUndoGroup::SetName(const char* text)
{
    size_t n = text ? strnlen(text, 259) : 0;
    memcpy(name, text, n);
    name[n] = 0;
}

uint64_t LUndoGroup::Count() const
{
    uint64_t n = 0;
    for (LUndoRecord* r = first; r; r = r->next)
        ++n;
    return n;
}

void LUndoHistory::Undo()
{
    if (Count() <= undoneCount)
        return;
    LUndoRecord* r = first;
    // With records C, B, A (newest first) and undoneCount 1, this skips C and undoes B; Redo then
    // lowers the count from 2 to 1 and lands on B again.
    for (uint64_t i = 0; i < undoneCount; ++i)
        r = r->next;
    r->Undo();
    ++undoneCount;
}

void LUndoHistory::Redo()
{
    if (undoneCount == 0)
        return;
    --undoneCount;
    LUndoRecord* r = first;
    for (uint64_t i = 0; i < undoneCount; ++i)
        r = r->next;
    r->Redo();
}

void LUndoHistory::DiscardRedo()
{
    for (; undoneCount > 0 && first; --undoneCount) {
        LUndoRecord* head = first;
        first = head->next;
        delete head;
    }
    undoneCount = 0;
}
