/*
 * Carries a dialog view from creation to its end code. Creation builds the layout, picks a focus
 * and fits the content. After that, a plain Return or a child's command arrives at
 * OnStandardCommand, which asks the matching check before EndDialog passes the code to the host.
 * The command variant shares that path for the three standard words and lets the host handle the
 * rest.
 */
#include "toolkit/paint/dialogs/view_dialog.h"

#include "platform/ui/event_keys.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"

#include <cmath>

using namespace viewmsg;

namespace {

// Return without modifiers, as the key message or as its character (3: Enter).
bool IsPlainReturnPress(const LTypedValue& m)
{
    if (m.code != kKeyDown && m.code != kChar)
        return false;
    const LKey key = LKey::Raw(uint32_t(m.value));
    const bool isReturn =
        key.KeyCode() == platform::kKeyReturn || key.Character() == '\r' || key.Character() == 3;
    return isReturn && key.Modifiers() == 0;
}

bool Answers(LView* v, uint32_t query)
{
    // The view writes its reply through the address in the message. Starting at 0 makes a query
    // that is handled but never written count as no.
    uint8_t answer = 0;
    LTypedValue m(query, uint64_t(reinterpret_cast<uintptr_t>(&answer)), 1);
    return v->HandleEvent(m) == kHandled && answer != 0;
}

} // namespace

void LViewDialog::OnCreate()
{
    LViewWindow::OnCreate();
    BuildLayout();
    for (LView* child : Children()) {
        uint8_t can = 0;
        LTypedValue m(kCanTakeFocus, uint64_t(reinterpret_cast<uintptr_t>(&can)), 1);
        if (child->HandleEvent(m) == kHandled && can) {
            child->SetFocus(child->handle, true);
            break;
        }
    }
    FitToContent();
}

void LViewDialog::OnResized()
{
    LViewWindow::OnResized();
    FitToContent();
}

uint32_t LViewDialog::OnInput(LTypedValue& m)
{
    if (!IsPlainReturnPress(m))
        return LViewWindow::OnInput(m);
    LView* focused = table->Lookup(focusChild);
    // Asked before the base class sees the key, because handling it could change the focus. A view
    // that wants Return holds back the default button even if it then leaves the key unhandled.
    const bool wanted = focusChild && !IsSentinel(focused) && Answers(focused, kWantsReturn);
    const uint32_t answer = LViewWindow::OnInput(m);
    if (answer == kHandled || wanted)
        return answer;
    // Its character follows only a key left unanswered, so one Return
    // presses the button once.
    for (LView* child : Children())
        if (child->id == int32_t(kCmdOK) && child->visible && Answers(child, kGetEnabled)) {
            child->SendCommand();
            return kHandled;
        }
    return answer;
}

void LViewDialog::OnChildCommand(int32_t childId, uint64_t extra)
{
    OnStandardCommand(childId, extra);
}

void LViewDialog::OnStandardCommand(int32_t command, uint64_t)
{
    switch (command) {
    case kCmdHelp:
        ShowHelp();
        break;
    case kCmdOK:
        // A refusal records no code and leaves the dialog running.
        if (ValidateOK())
            EndDialog(uint32_t(kCmdOK));
        break;
    case kCmdCancel:
        if (ValidateCancel())
            EndDialog(uint32_t(kCmdCancel));
        break;
    default:
        break;
    }
}

void LViewDialog::EndDialog(uint32_t code)
{
    endCode = code;
    if (host)
        host->EndDialog(int(code));
}

void LViewDialog::SetClientSize(float width, float height)
{
    // Rounds sizes of 0 or more to the nearest pixel: 300.4 gives 300, 300.5 gives 301.
    int w = int(width + 0.5f), h = int(height + 0.5f);
    if (host)
        host->SetSize(w, h);
    float b[4] = {bounds.x1, bounds.y1, bounds.x1 + float(w), bounds.y1 + float(h)};
    LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
    HandleEvent(m);
}

void LViewCommandDialog::OnCreate()
{
    // Skips LViewDialog::OnCreate, which calls BuildLayout itself and would build the layout
    // twice.
    LViewWindow::OnCreate();
    BuildLayout();
}

void LViewCommandDialog::OnStandardCommand(int32_t command, uint64_t extra)
{
    if (command == kCmdHelp || command == kCmdOK || command == kCmdCancel) {
        LViewDialog::OnStandardCommand(command, extra);
        return;
    }
    if (!host)
        return;
    inCommand = true;
    // Only values of extra that fit an int arrive unchanged.
    host->OnCommand(command, int(extra));
    inCommand = false;
}
