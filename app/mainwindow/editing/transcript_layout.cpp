/*
 * Builds rows for the transcript editor's pop-up menus and works out where its buttons go,
 * converting character units to pixels through the view itself. Nothing is kept between calls: the
 * functions work on the menu or view they are handed.
 */
#include "app/mainwindow/editing/transcript_layout.h"

#include "toolkit/paint/dialogs/popup_menu.h"
#include "toolkit/window/menus/menu.h"

#include <cstdio>

using namespace viewmsg;

LMenuItemRecord* AddMenuItemWithShortcut(LMenuRecord* menu, const LKeyToCommandMap* keys, size_t keyCount,
                                         int32_t commandId, const char* text)
{
    if (!menu)
        return nullptr;
    auto* item = new LMenuItemRecord;
    item->kind = kMenuItemCommand;
    item->command = commandId;
    std::snprintf(item->text, sizeof item->text, "%s", text ? text : "");
    if (const LKeyToCommandMap* entry = keys ? FindShortcutForCommand(keys, keyCount, commandId) : nullptr)
        FormatShortcutText(entry->key, item->rightText);
    // Following the address of the next pointer makes an empty menu and a filled one the same
    // case: the new row goes into the first null slot.
    LMenuItemRecord** at = &menu->first;
    while (*at)
        at = &(*at)->next;
    *at = item;
    return item;
}

bool PlaceChildAtPoint(LViewContainer* view, int32_t childId, int32_t x, int32_t y)
{
    if (!view)
        return false;
    for (LView* child : view->Children()) {
        if (!child || child->id != childId)
            continue;
        const float w = float(view->UnitsToPixelsX(kTranscriptButtonWidth));
        const float h = float(view->UnitsToPixelsY(kTranscriptButtonHeight));
        float box[4] = {float(x), float(y), float(x) + w, float(y) + h};
        LTypedValue m = LTypedValue::Record(kSetBounds, box, sizeof box);
        child->HandleEvent(m);
        return true;
    }
    return false;
}

void GetBottomRightButtonPosition(int32_t* x, int32_t* y, LView* view, int n)
{
    // At 10 pixels a character the step is 155, so in a view 800 pixels wide n = 1 gives x = 645
    // and n = 2 gives 490.
    const int32_t step = view->UnitsToPixelsX(kTranscriptButtonWidth + kTranscriptButtonGap);
    const int32_t up = view->UnitsToPixelsY(0.7f + 1.5f);
    *x = int32_t(view->bounds.Width()) - n * step;
    *y = int32_t(view->bounds.Height()) - up;
}
