/*
 * Finds a dialog's standard buttons among the container's children and moves each to its slot,
 * counted from the right edge, by sending it a bounds event.
 */
#include "toolkit/paint/views/dialog_button_row.h"

#include "toolkit/paint/views/typed_value.h"
#include "toolkit/paint/views/view_container.h"
#include "toolkit/window/base/command_routing.h"

namespace {

// In the view hierarchy's units.
constexpr float kButtonWidth = 13.5f;
constexpr float kButtonHeight = 1.8f;
constexpr float kGapAfter = 2.0f;
constexpr float kBottomMargin = 0.7f;

LView* FindChild(LViewContainer* container, uint32_t id)
{
    // Null entries are skipped, and the first of several children with the same id wins.
    for (LView* child : container->Children())
        if (child && uint32_t(child->id) == id)
            return child;
    return nullptr;
}

} // namespace

LViewPoint GetButtonRowOrigin(LViewContainer* container, int n)
{
    const float W = container->bounds.x2 - container->bounds.x1;
    const float H = container->bounds.y2 - container->bounds.y1;
    // Each conversion is whole pixels before the sums.
    const float slot = float(container->UnitsToPixelsX(kButtonWidth)) + float(container->UnitsToPixelsX(kGapAfter));
    const float rise = float(container->UnitsToPixelsY(kButtonHeight)) + float(container->UnitsToPixelsY(kBottomMargin));
    // Each slot includes the gap to the button's right. With a slot of 124 pixels and a width of
    // 500, slot 1 starts at 376 and slot 2 at 252.
    return {W - float(n) * slot, H - rise};
}

void PlaceButtonView(LViewContainer* container, uint32_t id, LViewPoint p)
{
    LView* button = FindChild(container, id);
    if (!button)
        return;
    // Left, top, right, bottom, using the same conversions as the slot, so that button and gap
    // fill it exactly.
    float box[4] = {p.x, p.y, p.x + float(container->UnitsToPixelsX(kButtonWidth)),
                    p.y + float(container->UnitsToPixelsY(kButtonHeight))};
    LTypedValue m = LTypedValue::Record(viewmsg::kSetBounds, box, sizeof box);
    button->HandleEvent(m);
}

void LayoutDialogButtonRow(LViewContainer* container)
{
    int n = 1;
    for (int32_t id : {kCmdHelp, kCmdCancel, kCmdOK}) {
        if (!FindChild(container, uint32_t(id)))
            continue;
        PlaceButtonView(container, uint32_t(id), GetButtonRowOrigin(container, n));
        // Advances only for a button that exists: without Help, Cancel takes slot 1 and OK slot 2.
        ++n;
    }
}
