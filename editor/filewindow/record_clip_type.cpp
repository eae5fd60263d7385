#include "editor/filewindow/file_window.h"

bool KRFileWindow::SelectionHasOnlyClipType1()
{
    KREditDocument* d = Document();
    if (!d || !d->IsSelectionEffective() || d->sound.SegmentCount() == 0)
        return false;
    const LSoundTime s = d->selectionStart, e = d->selectionEnd;
    LSoundTime position = 0;
    for (const LCutListSegment& segment : d->sound.GetSegments()) {
        if (position > e)
            break;
        const LSoundTime end = position + segment.length;
        if (end >= s && mainView.GetSegmentClipType(segment.id) != 1)
            return false;
        position = end;
    }
    return true;
}
