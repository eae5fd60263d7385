// Binding the caption tool bar's search box to the main window.

#include "toolkit/controls/styledtext/styled_text_editor.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

void LAppSearchBar::Attach(LWindow* w, int boxId, int redraw, int change)
{
    if (!w)
        return;
    const double lineHeight = w->charHeightPixels;
    window = w;
    id = controlId = boxId;
    // The drop-down's height: ten lines, to the nearest pixel.
    length = int(std::lround(10 * lineHeight));
    editor.owner = w;
    editor.redrawMessage = redraw;
    editor.changeMessage = change;
    const int size = int(std::lround(0.75 * lineHeight));
    std::copy(layout.GetStartAttributes(), layout.GetStartAttributes() + 6, attributes);
    needsUpdate = true;
    // Every size change goes up to one at the largest position, which stays
    // with what follows it.
    LStyledText& text = layout.text;
    LStyledTextChange** link = &text.changes;
    while (*link) {
        LStyledTextChange* c = *link;
        if (c->kind == kStyleSize && c->position == kStyledTextNone)
            break;
        if (c->kind == kStyleSize) {
            *link = c->next;
            delete c;
            continue;
        }
        link = &c->next;
    }
    text.AddChange(0, kStyleSize, uint32_t(2 * size));
    layout.dirty = true;
    needsUpdate = true;
}

void LAppSearchBar::RunFeatureSearch()
{
    if (featureSearch && resultList)
        RunViewDialogModal(featureSearch, resultList, 100, 30);
}
