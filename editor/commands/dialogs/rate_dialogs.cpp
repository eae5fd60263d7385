/*
 * Asks for a target sample rate and writes it to the caller's variable when it is accepted. Create
 * fills the list and shows the current rate; OnOK reads the text back and passes it to
 * CheckSampleRateText, which refuses, accepts or asks. That check works on any dialog of the base
 * type and any control id, so it is not bound to this combo box.
 */
#include "editor/commands/dialogs/rate_dialogs.h"

#include "toolkit/controls/combo_box.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMinRate = 6000, kMaxRate = 192000;
// The common rates as the list shows them.
constexpr const char* kCommonRates[15] = {"6000",  "8000",  "11025", "12000",  "16000",
                                          "22050", "24000", "32000", "44100",  "48000",
                                          "64000", "88200", "96000", "176400", "192000"};

void LayoutConvertRate(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kRateLabelId, "Sample Rate:", LTextStaticStyle{}, x + 18, y + 16, 188, 21);
    LComboBox::CreateAt(window, kRateComboId, x + 206, y + 14, 144);
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 46, 332);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 62, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 136, y + 62, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Convert", x + 250, y + 62, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    // Pixel size of the 368 x 99 dialog at the screen's scale, rounded to nearest.
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(368 * s + 0.5), int(99 * s + 0.5));
}

} // namespace

bool CheckSampleRateText(KRSmallParamDialog* dialog, int32_t id, const char* text, int32_t* rate)
{
    // strtol stops at the first character that is no digit and gives 0 for text without a number.
    // So "44100 Hz" reads as 44100 and goes on to the question below, while "abc" reads as 0 and
    // is refused. A number too large for long is held at the limit of long and is refused too.
    const long value = strtol(text, nullptr, 10);
    // The caller gets 0 for a rate out of range, and the number itself even if the question is
    // then answered with "No".
    if (rate)
        *rate = value >= kMinRate && value <= kMaxRate ? int32_t(value) : 0;
    if (value < kMinRate || value > kMaxRate) {
        char message[260];
        snprintf(message, sizeof message, "Sample rates must be between %d and %d samples per second.",
                 kMinRate, kMaxRate);
        // The text is also kept in the dialog, next to the bubble that shows it.
        dialog->lastMessage = message;
        LWindow::ShowControlBubbleTip(dialog, &dialog->bubbleTip, id, message);
        return false;
    }
    // Only the list's own text passes without asking: " 44100" asks.
    for (const char* item : kCommonRates)
        if (strcmp(item, text) == 0)
            return true;
    char message[400];
    // A long text is cut to the buffer by snprintf.
    snprintf(message, sizeof message, "%s is not a common sample rate. Do you wish to proceed?", text);
    LMessageBox box(dialog->view.get(), message, "Uncommon Sample Rate");
    box.style = 0;
    strcpy(box.button1, "Proceed");
    strcpy(box.button2, "No");
    // Only the result 1 counts as consent; another way of closing the box refuses the rate.
    return box.Show() == 1;
}

void ConvertSampleRateDlg::Create()
{
    platform::View* v = view.get();
    for (const char* item : kCommonRates)
        LComboBox::AddItem(v, kRateComboId, item);
    char text[32];
    // Without a variable to start from, the dialog shows 44100.
    snprintf(text, sizeof text, "%d", rate_ ? *rate_ : 44100);
    LComboBox::SelectItemWithText(v, kRateComboId, text);
    // Setting the text as well shows a rate that the list does not hold, such as 50000.
    LComboBox::SetText(this, kRateComboId, text);
}

bool ConvertSampleRateDlg::OnOK()
{
    // Zeroed first, so the buffer is a valid empty string before the control's text is read.
    char text[260] = {};
    LComboBox::GetText(view.get(), kRateComboId, text);
    int32_t rate = 0;
    // Stored only when taken, so a refusal followed by Cancel changes nothing.
    if (!CheckSampleRateText(this, kRateComboId, text, &rate))
        return false;
    if (rate_)
        *rate_ = rate;
    return true;
}

bool RunSampleRateDialog(platform::View* owner, int32_t* rate)
{
    ConvertSampleRateDlg dialog(rate);
    LDialogGenData record;
    SetDialogGenData(&record, 368, 99, "Convert Sample Rate", false, LayoutConvertRate);
    return dialog.RunDialog(owner, record);
}
