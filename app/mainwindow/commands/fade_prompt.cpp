/*
 * Builds, runs and reads a small modal prompt for a fade length in milliseconds. The run function
 * puts the dialog object on the stack and hands the toolkit a layout callback; the callback
 * creates the controls with empty or neutral texts, and Create then fills in what depends on the
 * mode. On confirmation the typed text is checked first, then the stepper's number is sent to the
 * owner view as a message whose id carries the mode.
 */
#include "app/mainwindow/commands/fade_prompt.h"

#include "toolkit/controls/number_input.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <climits>

namespace {

void LayoutFadeLengthPrompt(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, 101, "Enter the length of the fade here.", style, x + 18, y + 14, 444, 21);
    LTextStatic::CreateAt(window, 103, "Or, click cancel to select the region on the waveform.", style,
                          x + 18, y + 38, 444, 21);
    LTextStatic::CreateAt(window, 104, "", style, x + 18, y + 62, 444, 21);
    LTextStatic::CreateAt(window, kFadeLengthLabelId, "", style, x + 18, y + 92, 250, 21);
    LInputUpDown::CreateAt(window, kFadeLengthStepperId, 0, x + 276, y + 92, 186, 21);
    if (!buttons)
        return;
    // The button row is placed from the bottom: 177 - 16 - 21 = 140, which puts the separator at
    // 124 and leaves 16 below the buttons.
    const int rowY = kFadeLengthPromptHeight - 16 - 21;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + rowY - 16, kFadeLengthPromptWidth - 36);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + rowY, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + kFadeLengthPromptWidth - 232, y + rowY, 100,
                                21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + kFadeLengthPromptWidth - 118, y + rowY, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    // The window size is in backing pixels, rounded to nearest: at scale 2 it is 960 by 354.
    LWindow::LayoutDialogButtons(window, int(kFadeLengthPromptWidth * s + 0.5),
                                 int((rowY + 21 + 16) * s + 0.5));
}

} // namespace

const char* FadeLengthLabel(uint32_t mode)
{
    static const char* const kLabels[3] = {
        "Fade in length (ms):", "Fade out length (ms):", "Crossfade length (ms):"};
    return mode < 3 ? kLabels[mode] : "";
}

bool IsFadeLengthText(const char* text)
{
    // Null and empty are refused here because the loop below would accept them. Signs, spaces and
    // points fail too: "1500" passes, "-5" and "1.5" do not.
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

void FadeLengthPromptDialog::Create()
{
    platform::View* v = view.get();
    // The range goes in before the value, so the starting 1000 ms is set against 0 to INT_MAX.
    LInputUpDown::SetRange(v, kFadeLengthStepperId, 0, INT_MAX);
    LInputUpDown::SetStep(v, kFadeLengthStepperId, 100);
    LInputUpDown::SetValue(v, kFadeLengthStepperId, 1000);
    LTextStatic::SetText(this, kFadeLengthLabelId, FadeLengthLabel(mode));
    LButton::SetText(v, kCmdOK, "Select");
    if (nsWindow && title && title[0])
        nsWindow->SetTitle(title);
}

bool FadeLengthPromptDialog::OnOK()
{
    char text[260];
    LTextField::GetText(this, kFadeLengthFieldId, text, sizeof text);
    // Returning false keeps the prompt open with the bubble on the field, and the owner is told
    // nothing.
    if (!IsFadeLengthText(text)) {
        ShowBubble(kFadeLengthFieldId, kFadeLengthNotNumeric);
        return false;
    }
    const int value = LInputUpDown::GetValue(view.get(), kFadeLengthStepperId);
    // Delivered before the call returns: the selection stands when the
    // prompt has closed.
    if (owner && mode < 3)
        SendInterWinMessage(owner, kFadeLengthFirstEvent + int32_t(mode), value, 0);
    return true;
}

bool RunFadeLengthPrompt(platform::View* owner, uint32_t mode, const char* title)
{
    FadeLengthPromptDialog dialog(mode, title, owner);
    LDialogGenData record;
    SetDialogGenData(&record, kFadeLengthPromptWidth, kFadeLengthPromptHeight, kFadeLengthPromptName, false,
                     LayoutFadeLengthPrompt);
    return dialog.RunDialog(owner, record);
}
