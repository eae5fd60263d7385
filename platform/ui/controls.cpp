#include "platform/ui/controls.h"

#include "platform/ui/event_keys.h"

namespace plat {

namespace {
ControlChangeObserver& Observer()
{
    static ControlChangeObserver observer;
    return observer;
}
} // namespace

void SetControlChangeObserver(ControlChangeObserver observer)
{
    Observer() = std::move(observer);
}

void ControlChanged(View* control)
{
    ModelChanged();
    if (Observer())
        Observer()(control);
}

void Button::SetEnabled(bool e)
{
    if (enabled == e)
        return;
    enabled = e;
    SetNeedsDisplay();
    ControlChanged(this);
}

void Button::PerformClick()
{
    if (!enabled || IsHiddenOrHasHiddenAncestor() || !action)
        return;
    Ref<View> keep(this);
    action(this);
}

bool Button::PerformKeyEquivalent(const Event& e)
{
    if (!keyEquivalent.empty() && e.type == EventType::KeyDown && enabled && !IsHiddenOrHasHiddenAncestor()) {
        std::u16string key(keyEquivalent.begin(), keyEquivalent.end());
        if (e.charactersIgnoringModifiers == key) {
            PerformClick();
            return true;
        }
    }
    return View::PerformKeyEquivalent(e);
}

void Button::MouseUp(const Event& e)
{
    if (Bounds().Contains(ConvertPointFromWindow(e.location)))
        PerformClick();
}

} // namespace plat
