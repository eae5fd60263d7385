#pragma once

// Short forms of two messages dialogs built from views send to their
// children: a text (caption, link text, placeholder, long text) and new
// bounds. A null view is ignored.

#include "toolkit/paint/views/view.h"

inline void SendViewText(LView* v, uint32_t code, const char* text)
{
    if (!v)
        return;
    LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
    v->HandleEvent(m);
}

// The box (x1, y1)-(x2, y2) in the parent's pixels.
inline void PlaceView(LView* v, float x1, float y1, float x2, float y2)
{
    if (!v)
        return;
    float b[4] = {x1, y1, x2, y2};
    LTypedValue m = LTypedValue::Record(viewmsg::kSetBounds, b, 16);
    v->HandleEvent(m);
}
