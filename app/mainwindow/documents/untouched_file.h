#pragma once

// The quiet empty file the main window keeps behind a hidden document area
// when nothing is open: while nobody touched it, it is no open document (the
// start screen is offered over it and the next opened file takes its place).

class KRTabbedFileWindow;

// documentAreaHidden and active: what the documents answer to
// IsDocumentAreaHidden() and ActiveContainer().
bool HoldsOnlyUntouchedEmptyFile(bool documentAreaHidden, const KRTabbedFileWindow* active);
