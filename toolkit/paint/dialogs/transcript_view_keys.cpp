/*
 * Turns Return, Escape, Tab and the arrows into dialog actions before the base class sees them.
 * Except for Escape, the focused child is asked first through ChildWants, and a key it claims goes
 * to LViewDialog::OnInput. Other keys and other messages go there too.
 */
#include "toolkit/paint/dialogs/transcript_view_keys.h"

#include "platform/ui/event_keys.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/focus_traversal.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"

using namespace viewmsg;

namespace {

// Whether the child wants the key for itself; a child that does not answer does not.
bool ChildWants(LView* child, uint32_t query)
{
    if (LView::IsSentinel(child))
        return false;
    // The child writes its answer into this byte, so it starts as no and counts only if the
    // message was also handled.
    uint8_t answer = 0;
    LTypedValue m(query, uint64_t(reinterpret_cast<uintptr_t>(&answer)), 1);
    return child->HandleEvent(m) == kHandled && answer != 0;
}

} // namespace

uint32_t LTranscriptKeyView::OnInput(LTypedValue& m)
{
    // Key messages only: down, up and repeat.
    if ((m.code & 0x3C00) != 0x1800)
        return LViewDialog::OnInput(m);
    const LKey key = LKey::Raw(uint32_t(m.value), m.size != 0);
    const bool down = m.code == kKeyDown;
    const uint8_t modifiers = key.Modifiers();
    LView* focused = table->Lookup(focusChild);
    const uint8_t code = key.KeyCode();

    if (code == platform::kKeyReturn && modifiers == 0) {
        if (ChildWants(focused, kWantsReturn))
            return LViewDialog::OnInput(m);
        // Acts on the first press alone; release and repeat are swallowed, so holding Return
        // cannot confirm twice.
        if (down && ValidateOK())
            OnStandardCommand(kCmdOK, 0);
        return kHandled;
    }
    const uint8_t shift = uint8_t(kLKeyShift >> 16);
    // Shift just reverses the direction; Tab with another modifier goes to the base class.
    if (code == platform::kKeyTab && (modifiers == 0 || modifiers == shift)) {
        if (ChildWants(focused, kWantsTab))
            return LViewDialog::OnInput(m);
        if (down)
            MoveFocus(this, modifiers == 0, false);
        return kHandled;
    }
    // Escape counts with any modifiers, and stays handled even when ValidateCancel refuses.
    if (code == platform::kKeyEscape) {
        if (down && ValidateCancel())
            OnStandardCommand(kCmdCancel, 0);
        return kHandled;
    }
    const bool arrow =
        code == platform::kKeyLeft || code == platform::kKeyRight || code == platform::kKeyUp || code == platform::kKeyDown;
    if (arrow && modifiers == 0) {
        if (ChildWants(focused, kWantsArrows))
            return LViewDialog::OnInput(m);
        // Right and Down go forward, Left and Up back.
        if (down)
            MoveFocus(this, code == platform::kKeyRight || code == platform::kKeyDown, false);
        return kHandled;
    }
    return LViewDialog::OnInput(m);
}
