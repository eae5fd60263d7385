/*
 * Lets the user type a position as a time or as a sample number and returns it as a frame within
 * the sound. Create sets the ranges and shows the current cursor in both forms, SetTimeMode
 * enables one form and disables the other, OnCommand pulls a time past the end back, and OnOK
 * converts the active form. While updating_ is set, change reports from the time fields are not
 * checked against the length.
 */
#include "editor/commands/dialogs/jump_dialog.h"

#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/select_time_dialog.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kTimeIds[4] = {kJumpHoursId, kJumpMinutesId, kJumpSecondsId, kJumpMsId};

void LayoutJump(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kJumpTimeModeId, "Time based (HH:MM:SS.sss):", x + 18, y + 14, 444,
                               21);
    static const int kColumns[4] = {38, 118, 198, 278};
    for (int i = 0; i < 4; ++i)
        LInputUpDown::CreateAt(window, kTimeIds[i], 0, x + kColumns[i], y + 42, 72, 21);
    LButton::CreateRadioButton(window, kJumpSampleModeId, "Sample based:", x + 18, y + 80, 444, 21);
    LInputUpDown::CreateAt(window, kJumpSampleId, 0, x + 38, y + 108, 144, 21);
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 146, 444);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 162, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 162, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Jump", x + 362, y + 162, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(480 * s + 0.5), int(199 * s + 0.5));
}

} // namespace

void JumpToLocationDlg::Create()
{
    platform::View* v = view.get();
    updating_ = true;
    lengthMs_ = SelectTimeFramesToMs(length_, rate_);
    const double s = double(lengthMs_) / 1000.0;
    // The floor gives the last whole hour: a sound of 5400 s allows 0 to 1. Minutes and seconds
    // keep their full 59, so the fields together can still pass the end; OnCommand checks the sum.
    LInputUpDown::SetRange(v, kJumpHoursId, 0, std::floor(s / 3600));
    LInputUpDown::SetRange(v, kJumpMinutesId, 0, 59);
    LInputUpDown::SetRange(v, kJumpSecondsId, 0, 59);
    // A sound shorter than a second limits this field to its own length, such as 0 to 250 for 250
    // ms.
    LInputUpDown::SetRange(v, kJumpMsId, 0, s >= 1 ? 999 : double(lengthMs_));
    LInputUpDown::SetRange(v, kJumpSampleId, 0, double(length_));
    for (int32_t id : {kJumpHoursId, kJumpMinutesId, kJumpSecondsId, kJumpMsId, kJumpSampleId})
        LInputUpDown::SetStep(v, id, 1);
    const int64_t ms = SelectTimeFramesToMs(cursor_, rate_);
    ShowMs(ms);
    // The sample number comes from the milliseconds rather than from cursor_, so both forms name
    // the same position, even when the cursor lies between two milliseconds.
    LInputUpDown::SetValue(v, kJumpSampleId, double(SelectTimeMsToFrames(ms, rate_)));
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "StoredValues", "IsJumpTimeBased", "1", stored);
    updating_ = false;
    // This needs lengthMs_, which decides the enabled fields, so it comes after the length is
    // worked out.
    SetTimeMode(stored[0] != '0');
}

void JumpToLocationDlg::ShowMs(int64_t ms)
{
    platform::View* v = view.get();
    // The old flag is put back at the end, so a call from inside Create doesn't lift Create's own
    // guard early.
    const bool was = updating_;
    updating_ = true;
    // Hours are not wrapped, the smaller units are: 3725042 ms shows as 1, 2, 5 and 42.
    LInputUpDown::SetValue(v, kJumpHoursId, double(ms / 3600000));
    LInputUpDown::SetValue(v, kJumpMinutesId, double(ms / 60000 % 60));
    LInputUpDown::SetValue(v, kJumpSecondsId, double(ms / 1000 % 60));
    LInputUpDown::SetValue(v, kJumpMsId, double(ms % 1000));
    updating_ = was;
}

int64_t JumpToLocationDlg::FieldsMs() const
{
    platform::View* v = view.get();
    // Widening before the multiplication matters: 597 hours in milliseconds no longer fit 32 bits.
    return int64_t(LInputUpDown::GetValue(v, kJumpHoursId)) * 3600000 +
           int64_t(LInputUpDown::GetValue(v, kJumpMinutesId)) * 60000 +
           int64_t(LInputUpDown::GetValue(v, kJumpSecondsId)) * 1000 + LInputUpDown::GetValue(v, kJumpMsId);
}

void JumpToLocationDlg::SetTimeMode(bool timeMode)
{
    platform::View* v = view.get();
    timeMode_ = timeMode;
    // A unit the sound is too short to reach stays disabled; for 90 s that is only the hours.
    // Milliseconds are available at any length.
    const bool fields[4] = {lengthMs_ >= 3600000, lengthMs_ >= 60000, lengthMs_ >= 1000, true};
    for (int i = 0; i < 4; ++i)
        LInputUpDown::Enable(v, kTimeIds[i], timeMode && fields[i]);
    LInputUpDown::Enable(v, kJumpSampleId, !timeMode);
    LButton::SetState(v, kJumpTimeModeId, timeMode ? 1 : 0);
    LButton::SetState(v, kJumpSampleModeId, timeMode ? 0 : 1);
    // The mode is stored at the moment of switching, so Cancel does not bring the earlier one
    // back.
    WriteSettingString(kSettingsCurrentUser, "StoredValues", "IsJumpTimeBased", timeMode ? "1" : "0");
}

void JumpToLocationDlg::OnCommand(int command, int extra)
{
    if (command == kJumpTimeModeId || command == kJumpSampleModeId) {
        SetTimeMode(command == kJumpTimeModeId);
        return;
    }
    // The range covers ids 103 to 110, the four fields and the ids directly after them; the mode
    // buttons at 101 and 112 lie outside.
    const bool timeField =
        (command >= kJumpHoursId && command <= kJumpMsId + 1) || command == kJumpTimeChanged;
    if (timeField) {
        // A time past the end becomes the end itself: in a sound of 90 s, 1 min 45 s turns into 1
        // min 30 s. ShowMs raises updating_, so its own changes don't come back through here.
        if (!updating_ && FieldsMs() > lengthMs_)
            ShowMs(lengthMs_);
        return;
    }
    KRSmallParamDialog::OnCommand(command, extra);
}

bool JumpToLocationDlg::OnOK()
{
    LSoundTime p = timeMode_
                       ? SelectTimeMsToFrames(FieldsMs(), rate_)
                       : LSoundTime(std::llround(LInputUpDown::GetValueDouble(view.get(), kJumpSampleId)));
    // Holds either form to the sound, whatever the fields or the conversion give. The end itself
    // is a valid position; length_ must not be negative, as std::clamp needs ordered bounds.
    position = std::clamp<LSoundTime>(p, 0, length_);
    return true;
}

bool RunJumpToLocationDialog(platform::View* owner, LSoundTime length, int32_t rate, LSoundTime* cursor)
{
    // A null cursor starts the dialog at 0, and the chosen position is then dropped.
    JumpToLocationDlg dialog(length, rate, cursor ? *cursor : 0);
    LDialogGenData record;
    SetDialogGenData(&record, 480, 199, "Jump to Location", false, LayoutJump);
    if (!dialog.RunDialog(owner, record))
        return false;
    if (cursor)
        *cursor = dialog.position;
    return true;
}

bool RunJumpToLocationDialog(platform::View* owner, KRFileWindow* window)
{
    if (!window || !window->Document())
        return false;
    const KREditDocument& d = *window->Document();
    // The dialog works on a copy, so the document's cursor changes only through the window's
    // SetCursorPosition after "Jump".
    LSoundTime cursor = d.cursor;
    if (!RunJumpToLocationDialog(owner, d.sound.GetLength(), d.sound.GetRate(), &cursor))
        return false;
    window->SetCursorPosition(cursor, kSourceOther);
    return true;
}
