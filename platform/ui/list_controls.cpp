/*
 * Keeps the state of pop-up buttons and steppers and turns clicks into value changes followed by a
 * subclass hook. Setters store the value and then report through ControlChanged, while the hooks
 * for a user's choice, ItemPicked and Action, run only on the CloseMenu and Step paths.
 */
#include "platform/ui/list_controls.h"

#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

namespace platform {

void PopUpButton::SelectItem(int position)
{
    selected_ = position >= 0 && position < int(items.size()) ? position : -1;
    SetNeedsDisplay();
    ControlChanged(this);
}

void PopUpButton::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    SetNeedsDisplay();
    ControlChanged(this);
}

void PopUpButton::OpenMenu()
{
    if (menuOpen_ || !enabled_)
        return;
    // The hook may release the last outside reference to this view, and menuOpen_ is still written
    // after it.
    Ref<View> keep(this);
    MenuWillOpen();
    menuOpen_ = true;
}

void PopUpButton::CloseMenu(int picked)
{
    if (!menuOpen_)
        return;
    Ref<View> keep(this);
    // In pull-down mode position 0 is the title, so picking it closes the menu like -1 does.
    bool pickable = picked >= 0 && picked < int(items.size()) && !items[size_t(picked)].separator &&
                    items[size_t(picked)].enabled && !(pullsDown && picked == 0);
    // The selection changes before MenuDidClose, so that hook already sees the new item;
    // ItemPicked comes last, with the menu marked closed.
    if (pickable)
        SelectItem(picked);
    menuOpen_ = false;
    MenuDidClose();
    if (pickable)
        ItemPicked();
}

void PopUpButton::MouseDown(const Event&)
{
    // Without a backend menu the press opens and closes the menu unchanged.
    OpenMenu();
    CloseMenu(-1);
}

void Stepper::SetValue(double v)
{
    // std::clamp needs its upper bound not below the lower one; a maxValue under minValue
    // therefore pins the value to minValue.
    value = std::clamp(v, minValue, std::max(minValue, maxValue));
    SetNeedsDisplay();
    ControlChanged(this);
}

void Stepper::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    ControlChanged(this);
}

void Stepper::SizeToFit()
{
    Rect f = Frame();
    SetFrameSize({13, std::min(22.0, f.height)});
}

void Stepper::Step(double delta)
{
    if (!enabled_)
        return;
    double v = value + delta;
    double hi = std::max(minValue, maxValue);
    // Wrapping jumps to the opposite end and drops the remainder: in 0 to 59, a step of 10 from 55
    // gives 0, not 5. Without wrapping SetValue stops at the limit.
    if (valueWraps) {
        if (v > hi)
            v = minValue;
        else if (v < minValue)
            v = hi;
    }
    SetValue(v);
    Ref<View> keep(this);
    Action();
}

void Stepper::ClickUp()
{
    Step(increment);
}

void Stepper::ClickDown()
{
    Step(-increment);
}

void Stepper::MouseDown(const Event& e)
{
    Point p = ConvertPointFromWindow(e.location);
    if (p.y < Bounds().height / 2)
        ClickUp();
    else
        ClickDown();
}

} // namespace platform
