#include "editor/filewindow/undo_mark.h"

#include "editor/filewindow/edit_document.h"

bool StepUndoMark(KREditDocument* document)
{
    if (!document)
        return false;
    KREditDocument& d = *document;
    const uint64_t latest = d.undoIndex % kUndoRingSize;
    if (d.revertTarget == latest + 1)
        return false;
    if (d.revertTarget < kUndoRingSize && d.undoRing[d.revertTarget].HoldsState())
        return true;
    const uint64_t before = latest == 0 ? kUndoRingSize - 1 : latest - 1;
    if (!d.undoRing[before].HoldsState())
        return false;
    // One turn at most: a ring whose slots are all modified leaves the mark on the newest.
    uint64_t mark = latest;
    for (uint32_t step = 0; step < kUndoRingSize && d.undoRing[mark].modified != 0; ++step)
        mark = mark == 0 ? kUndoRingSize - 1 : mark - 1;
    d.revertTarget = mark;
    return true;
}
