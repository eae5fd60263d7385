// The cursor, selection and bookmarks of a file follow audio inserted or
// removed at a position.

#include "editor/commands/editor_frame.h"
#include "editor/commands/marker_shift.h"

#include "editor/filewindow/file_window.h"
#include "effects/processors/silence_tools.h"

#include <algorithm>

namespace {

// A bound after position moves by length; a removal never takes it before position.
LSoundTime Shifted(LSoundTime bound, LSoundTime position, int64_t length)
{
    if (bound <= position)
        return bound;
    return std::max(position, bound + length);
}

} // namespace

void KREditorFrame::ShiftCursorAndSelection(LSoundTime position, int64_t length)
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document() || length == 0)
        return;
    const KREditDocument& d = *window->Document();
    SetActiveSelection(window, Shifted(d.selectionStart, position, length),
                       Shifted(d.selectionEnd, position, length), Shifted(d.cursor, position, length));
}

void ShiftMarkersAfterTrim(KREditorFrame* frame, KRFileWindow* window, const std::vector<SilenceRegion>& spans,
                           LSoundTime base)
{
    if (!frame || !window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    // Each cut moves the later spans too: offset is what went before them.
    int64_t offset = 0;
    for (const SilenceRegion& span : spans) {
        const int64_t change = span.newLength - (span.end - span.start);
        if (change == 0)
            continue;
        const LSoundTime position = base + span.start + offset;
        d.ShiftBookmarks(position, change);
        frame->EditorProjectRegions().ShiftProjectRegions(position, change);
        offset += change;
    }
    window->RefreshBookmarks();
}
