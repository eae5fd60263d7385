#pragma once

// The step the main window takes on a document's saved-state mark before it
// copies the present state into the undo slot before the mark.

class KREditDocument;

// False when there is nothing to copy into: the mark stands just past the
// newest slot, or there is no mark and the slot before the newest is unused.
// A mark on a used slot stays; otherwise the mark moves to the newest slot,
// then back (wrapping from 0 to 31) past slots whose state was modified.
bool StepUndoMark(KREditDocument* document);
