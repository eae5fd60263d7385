// The cursor and selection of the active file follow audio inserted or
// removed at a position.

#include "editor/commands/editor_frame.h"

#include "editor/filewindow/file_window.h"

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
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document() || length == 0)
        return;
    const KREditDocument& d = *window->Document();
    SetActiveSelection(window, Shifted(d.selectionStart, position, length),
                       Shifted(d.selectionEnd, position, length), Shifted(d.cursor, position, length));
}
