/*
 * Lets a layout table place, hide and query the child views of one container by id, turning each
 * request into a message for the view FindChild returns.
 */
#include "toolkit/paint/widgets/view_layout.h"

#include <cmath>

using namespace viewmsg;

LView* LViewLayoutOwner::FindChild(int32_t id) const
{
    if (!container)
        return nullptr;
    for (LView* v : container->Children())
        if (v->id == id)
            return v;
    return nullptr;
}

int32_t LViewLayoutOwner::GetAverageCharWidth(float)
{
    return container ? container->UnitsToPixelsX(1.0f) : 0;
}

float LViewLayoutOwner::GetLineHeight()
{
    return container ? float(container->UnitsToPixelsY(1.0f)) : 0.0f;
}

void LViewLayoutOwner::PlaceControl(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    LView* v = FindChild(id);
    if (!v)
        return;
    // The message takes corners, not a size: x 10 with width 50 becomes 10 and 60. The 16 is the
    // byte size of the four floats.
    float box[4] = {float(x), float(y), float(x + width), float(y + height)};
    LTypedValue m = LTypedValue::Record(kSetBounds, box, 16);
    v->HandleEvent(m);
}

void LViewLayoutOwner::ShowControl(int32_t id, bool show)
{
    if (LView* v = FindChild(id)) {
        LTypedValue m(kSetVisible, show ? 1 : 0, 0);
        v->HandleEvent(m);
    }
}

bool LViewLayoutOwner::IsControlShown(int32_t id)
{
    LView* v = FindChild(id);
    if (!v)
        return true;
    // The view writes its answer through this pointer; one that does not handle the query counts
    // as shown.
    uint8_t shown = 1;
    LTypedValue m(kGetVisible, uint64_t(reinterpret_cast<uintptr_t>(&shown)), 1);
    if (v->HandleEvent(m) != kHandled)
        return true;
    return shown != 0;
}
