/*
 * Builds and runs a small confirmation dialog that shows a new BPM value and asks whether to store
 * it. RunBpmUpdatedDialog hands the builder to the dialog record, the builder creates the value
 * label empty, and Create fills it from the text copied in the constructor. Only the answer is
 * returned; no metadata is written here.
 */
#include "editor/commands/dialogs/bpm_dialog.h"

#include "platform/ui/controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

void BuildBpmUpdateDialog(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, 102, "BPM Updated: ", style, x + 18, y + 14, 110, 21);
    LTextStatic::CreateAt(window, kBpmValueId, "", style, x + 130, y + 14, 252, 21);
    LTextStatic::CreateAt(window, 104, "Would you like to update the BPM metadata?", style, x + 18, y + 40,
                          364, 21);
    // Without buttons the caller gets just the three texts, with no separator and no key bindings.
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 66, 364);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 168, y + 82, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Update", x + 282, y + 82, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    // The size repeats the 400 x 119 of the dialog record, in pixels. Adding 0.5 rounds to
    // nearest: at a scale of 1.25, 148.75 becomes 149.
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(400 * s + 0.5), int(119 * s + 0.5));
}

void BpmUpdatedDlg::Create()
{
    LTextStatic::SetText(this, kBpmValueId, value_.c_str());
    // The system font's size; bold so the new value stands out.
    if (auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(view.get(), kBpmValueId))) {
        label->bold = true;
        label->pointSize = 0;
        label->SetNeedsDisplay();
    }
}

bool RunBpmUpdatedDialog(platform::View* owner, const char* value)
{
    BpmUpdatedDlg dialog(value);
    LDialogGenData record;
    SetDialogGenData(&record, 400, 119, "BPM Updated", false, BuildBpmUpdateDialog);
    return dialog.RunDialog(owner, record);
}
