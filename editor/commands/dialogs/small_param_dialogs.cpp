/*
 * Shows five small modal dialogs that ask for editing parameters. Each runner creates its dialog
 * object on the stack and hands it to one shared helper, together with the layout function that
 * builds its controls. Create then gives those controls their ranges and starting values,
 * OnCommand reacts to presets and switches, and OnOK reads the controls back. Results leave either
 * through the pointer given to the constructor or through the settings store. A layout and its
 * dialog class are tied only by control ids, so both must change together.
 */
#include "editor/commands/dialogs/small_param_dialogs.h"

#include "audio/stream/decibel.h"
#include "core/settings/settings_store.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Height of a dialog is its button row plus 21 for the buttons plus 16 below them: 62 + 37 = 99
// with one row, 92 + 37 = 129 with two. The heights passed to Run at the end repeat these sums as
// plain numbers, so moving a row means changing them too.
constexpr int32_t kButtonRowY = 62; // one-row dialogs
constexpr int32_t kTwoRowButtonY = kButtonRowY + 30;

// Positions are in unscaled units and the two push buttons are placed from the right edge. With
// width 480 and x 0, Cancel covers 248 to 348 and OK 362 to 462, which leaves the same margin of
// 18 as on the left.
void CreateButtons(LWindow* window, int x, int y, int width, int rowY, const char* okText)
{
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + rowY - 16, width - 36);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + rowY, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + width - 232, y + rowY, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, okText, x + width - 118, y + rowY, 100, 21);
    // The key bindings and the scale factor below are taken from the view, so without one only the
    // creation calls above are made.
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    // The row with the bezel allowances of the standard dialog buttons.
    const double s = GetBackingScaleFactor(window->view.get());
    // This call takes sizes multiplied by the backing scale, and adding 0.5 rounds to the nearest
    // whole number: a height of 99 at scale 1.5 is 148.5 and becomes 149.
    LWindow::LayoutDialogButtons(window, int(width * s + 0.5), int((rowY + 21 + 16) * s + 0.5));
}

// x and y shift the whole group of controls. With buttons false only the label and the input are
// created, without separator, button row or key bindings.
void LayoutInsertSilence(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kParamLabelId, "Silence Time (ms):", LTextStaticStyle{}, x + 18, y + 14,
                          324, 21);
    LInputUpDown::CreateAt(window, kParamInputId, 0, x + 350, y + 14, 112, 21);
    if (buttons)
        CreateButtons(window, x, y, 480, kButtonRowY, "Insert Silence");
}

void LayoutRepeatLoop(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kParamLabelId, "Repeat Number of Times:", LTextStaticStyle{}, x + 18,
                          y + 14, 214, 21);
    LInputUpDown::CreateAt(window, kParamInputId, 0, x + 240, y + 14, 222, 21);
    if (buttons)
        CreateButtons(window, x, y, 480, kButtonRowY, "Repeat");
}

void LayoutNoiseProportion(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kParamLabelId, "Silence to Audio Proportion (%):", LTextStaticStyle{},
                          x + 18, y + 14, 236, 21);
    LInputUpDown::CreateAt(window, kParamInputId, 0, x + 262, y + 14, 200, 21);
    LTextStatic::CreateAt(window, kParamPresetLabelId, "Preset:", LTextStaticStyle{}, x + 18, y + 44, 236,
                          21);
    // The list sits 30 below the input, which is why this dialog uses the two-row button position.
    LPullDownList::CreateAt(window, kParamPresetListId, x + 262, y + 44, 200);
    if (buttons)
        CreateButtons(window, x, y, 480, kTwoRowButtonY, "Reduce Noise");
}

// Control ids are unique only within one dialog: 101 is the Auto box here but the number input or
// the level edit elsewhere, and 104 is the click length here but the preset list elsewhere.
void LayoutClickPop(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LButton::CreateCheckBox(window, kClickAutoId, "Auto", x + 18, y + 14, 540, 21);
    LTextStatic::CreateAt(window, 103, "Click Sensitivity (%):", LTextStaticStyle{}, x + 18, y + 44, 250, 21);
    LTrackBar::CreateAt(window, kClickSensitivityId, LTrackBarFlags{}, x + 276, y + 44, 282);
    LTextStatic::CreateAt(window, kClickLengthLabelId, "Maximum Click Length (ms) :", LTextStaticStyle{},
                          x + 18, y + 74, 250, 21);
    LInputUpDown::CreateAt(window, kClickLengthId, 0, x + 276, y + 74, 120, 21);
    if (!buttons)
        return;
    // The third row of fields pushes the buttons down to 122, and 122 + 21 + 16 gives the 159 that
    // the runner passes as height. The row is built here because of its extra Restore button,
    // which CreateButtons doesn't have.
    const int rowY = 122;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + rowY - 16, 540);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + rowY, 21, 21);
    LButton::CreatePushButtonAt(window, kClickRestoreId, "Restore Defaults", x + 170, y + rowY, 160, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 344, y + rowY, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Remove Clicks", x + 458, y + rowY, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    // 576 is the 540 wide content plus a margin of 18 on both sides. The extra button's id is
    // passed along so that it is laid out with the standard ones.
    LWindow::LayoutDialogButtonsWithExtra(window, kClickRestoreId, 0, 0, int(576 * s + 0.5),
                                          int((rowY + 21 + 16) * s + 0.5));
}

void LayoutNoiseGateLevel(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kGateLevelLabelId, "Noise Gate Level:", LTextStaticStyle{}, x + 18, y + 16,
                          172, 21);
    // The host view has to exist under this id first, because Find looks it up for placing and
    // LDBEdit::Create then uses the same id.
    AddPaintControlHost(window, kGateLevelId);
    if (window->view) {
        const double s = GetBackingScaleFactor(window->view.get());
        // The host is placed in scaled units, unlike the CreateAt calls around it. At scale 2 with
        // x and y 0, the position 198, 14 becomes 396, 28 and the size 320 by 25 becomes 640 by
        // 50.
        window->PlaceSubview(LControl::Find(window->view.get(), kGateLevelId), int((x + 198) * s + 0.5),
                             int((y + 14) * s + 0.5), int(320 * s + 0.5), int(25 * s + 0.5));
    }
    LDBEdit::Create(window, kGateLevelId);
    LTextStatic::CreateAt(window, kParamPresetLabelId, "Preset:", LTextStaticStyle{}, x + 18, y + 48, 172,
                          21);
    LPullDownList::CreateAt(window, kParamPresetListId, x + 198, y + 46, 320);
    if (buttons)
        CreateButtons(window, x, y, 536, kTwoRowButtonY, "Reduce Noise");
}

// Blocks until the dialog ends, so the dialog object and the record can live on the stack. Width
// and height must fit what the build function lays out.
bool Run(LLayoutWindow& dialog, platform::View* owner, int32_t width, int32_t height, const char* title,
         LDialogBuildFunction build)
{
    LDialogGenData record;
    SetDialogGenData(&record, width, height, title, false, build);
    return dialog.RunDialog(owner, record);
}

} // namespace

void KRSmallParamDialog::ShowHelp()
{
    OpenHelpTopic(helpTopic);
}

// The text is kept in lastMessage as well as shown, and the bubble points at the control with the
// given id.
void KRSmallParamDialog::ShowBubble(int32_t id, const char* text)
{
    lastMessage = text;
    LWindow::ShowControlBubbleTip(this, &bubbleTip, id, text);
}

// ---- Insert Silence

void InsertSilenceDlg::Create()
{
    platform::View* v = view.get();
    LInputUpDown::SetRange(v, kParamInputId, 0, INT_MAX);
    LInputUpDown::SetStep(v, kParamInputId, 1);
    // Without a target the input starts at 0, and OnOK then checks the value but stores it
    // nowhere.
    LInputUpDown::SetValue(v, kParamInputId, ms_ ? *ms_ : 0);
}

bool InsertSilenceDlg::OnOK()
{
    const int value = LInputUpDown::GetValue(view.get(), kParamInputId);
    // The input's range begins at 0, so an untouched 0 can arrive here. Returning false refuses OK
    // and leaves the caller's value as it was.
    if (value <= 0) {
        lastMessage = kInvalidSilenceTimeText;
        ShowWarningMessage(view.get(), kInvalidSilenceTimeText, "Invalid Silence Time");
        return false;
    }
    if (ms_)
        *ms_ = value;
    return true;
}

// ---- Repeat Loop

void RepeatLoopDlg::Create()
{
    platform::View* v = view.get();
    LInputUpDown::SetRange(v, kParamInputId, 0, maximum_);
    LInputUpDown::SetStep(v, kParamInputId, 1);
    const int32_t stored = ReadSettingInt("StoredValues", "RepeatNumTimes", 1);
    // The stored count may come from a run with a higher maximum, so it is cut down: 12 stored
    // with a maximum of 5 shows 5. A stored count below 1 shows 0, which OnOK refuses until the
    // user picks a number.
    LInputUpDown::SetValue(v, kParamInputId, stored >= 1 ? std::min(stored, maximum_) : 0);
}

bool RepeatLoopDlg::OnOK()
{
    // The input's range holds the count between 0 and the maximum.
    const int n = LInputUpDown::GetValue(view.get(), kParamInputId);
    if (n < 1) {
        char text[260];
        snprintf(text, sizeof text,
                 "Unable to repeat a loop %d times. Please choose a number of loops higher than 0", n);
        ShowBubble(kParamInputId, text);
        return false;
    }
    char value[32];
    snprintf(value, sizeof value, "%d", n);
    // Written only after the check, so a refused count never replaces the remembered one. The
    // caller gets no count from the dialog itself, just the true result.
    WriteSettingString(kSettingsCurrentUser, "StoredValues", "RepeatNumTimes", value);
    return true;
}

// ---- Noise proportion

void NoiseProportionDlg::Create()
{
    platform::View* v = view.get();
    LInputUpDown::SetRange(v, kParamInputId, 1, 50);
    LInputUpDown::SetStep(v, kParamInputId, 1);
    LInputUpDown::SetValue(v, kParamInputId, percent_ ? *percent_ : 1);
    // Emptying the list first keeps the item indexes at 0, 1 and 2, which OnCommand relies on.
    LPullDownList::DeleteAllItems(v, kParamPresetListId);
    for (const char* item : {"Select Preset", "Apply to Voice", "Apply to Music"})
        LPullDownList::AddItem(v, kParamPresetListId, item);
    LPullDownList::SetSelectedIndex(v, kParamPresetListId, 0);
}

void NoiseProportionDlg::OnCommand(int command, int extra)
{
    // Both the change command and the list's own id count as a preset choice. Everything else must
    // go on to the base class.
    if (command != kParamPresetChanged && command != kParamPresetListId) {
        KRSmallParamDialog::OnCommand(command, extra);
        return;
    }
    const int item = LPullDownList::GetSelectedIndex(view.get(), kParamPresetListId);
    // Index 1 puts 20 in the input and index 2 puts 10. Index 0 is the heading and leaves the
    // number alone.
    if (item == 1)
        LInputUpDown::SetValue(view.get(), kParamInputId, 20);
    else if (item == 2)
        LInputUpDown::SetValue(view.get(), kParamInputId, 10);
}

bool NoiseProportionDlg::OnOK()
{
    // The range 1 to 50 set in Create lets the value fit in 8 bits. Only the number is returned,
    // not which preset was chosen.
    if (percent_)
        *percent_ = uint8_t(LInputUpDown::GetValue(view.get(), kParamInputId));
    return true;
}

// ---- Click/pop removal

void ClickPopDlg::Create()
{
    platform::View* v = view.get();
    LTrackBar::SetRange(v, kClickSensitivityId, 1, 99);
    LTrackBar::SetValue(v, kClickSensitivityId,
                        std::clamp(ReadSettingInt("Settings", "ClickSensitivity", 50), 1, 100));
    LInputUpDown::SetRange(v, kClickLengthId, 1, 200);
    LInputUpDown::SetStep(v, kClickLengthId, 1);
    LInputUpDown::SetValue(v, kClickLengthId, ReadSettingInt("Settings", "MaxClickLength", 8));
    char automatic[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ClickAuto", "", automatic);
    // Only a text starting with '0' clears Auto; anything else ticks it. UpdateControls must
    // follow, so that the manual fields open in the matching state.
    LButton::SetState(v, kClickAutoId, automatic[0] == '0' ? 0 : 1);
    UpdateControls();
}

// Enables the slider, the length input and both their labels only while Auto is off. It reads the
// box each time, so it has to run after every change of that state.
void ClickPopDlg::UpdateControls()
{
    platform::View* v = view.get();
    const bool manual = LButton::GetState(v, kClickAutoId) != 1;
    LControl::EnableView(LControl::Find(v, kClickSensitivityId), manual);
    LControl::Enable(this, 103, manual);
    LInputUpDown::Enable(v, kClickLengthId, manual);
    LControl::Enable(this, kClickLengthLabelId, manual);
}

void ClickPopDlg::OnCommand(int command, int extra)
{
    if (command == kClickAutoId) {
        UpdateControls();
        return;
    }
    if (command == kClickRestoreId) {
        // Restoring changes only the two fields: Auto stays as it is, and the settings are
        // untouched until OK. The values 8 and 50 equal the fallbacks in Create and should stay in
        // step with them.
        LInputUpDown::SetValue(view.get(), kClickLengthId, 8);
        LTrackBar::SetValue(view.get(), kClickSensitivityId, 50);
        return;
    }
    KRSmallParamDialog::OnCommand(command, extra);
}

bool ClickPopDlg::OnOK()
{
    platform::View* v = view.get();
    const bool automatic = LButton::GetState(v, kClickAutoId) == 1;
    WriteSettingString(kSettingsCurrentUser, "Settings", "ClickAuto", automatic ? "1" : "0");
    // With Auto on, the sensitivity and length are not written, so the last manual values are
    // still there when Auto is switched off later.
    if (automatic)
        return true;
    char text[32];
    snprintf(text, sizeof text, "%d", LTrackBar::GetValue(v, kClickSensitivityId));
    WriteSettingString(kSettingsCurrentUser, "Settings", "ClickSensitivity", text);
    snprintf(text, sizeof text, "%d", LInputUpDown::GetValue(v, kClickLengthId));
    WriteSettingString(kSettingsCurrentUser, "Settings", "MaxClickLength", text);
    return true;
}

// ---- Noise gate level

void NoiseGateLevelDlg::Create()
{
    platform::View* v = view.get();
    const LdB<signed char> low(-40), high(0);
    LDBEdit::SetRange(v, kGateLevelId, &low, &high, nullptr);
    const int level = db_ ? *db_ : 0;
    // Levels below -126 are turned into the silence value, while -126 itself and higher pass
    // unchanged. Without a target the edit is given 0 dB.
    const LdB<signed char> value(static_cast<signed char>(level < -126 ? LdB<signed char>::kSilence : level));
    LDBEdit::SetValue(v, kGateLevelId, &value);
    LPullDownList::DeleteAllItems(v, kParamPresetListId);
    for (const char* item : {"Select Preset", "Remove Hum and Hiss"})
        LPullDownList::AddItem(v, kParamPresetListId, item);
    LPullDownList::SetSelectedIndex(v, kParamPresetListId, 0);
}

void NoiseGateLevelDlg::OnCommand(int command, int extra)
{
    if (command != kParamPresetChanged && command != kParamPresetListId) {
        KRSmallParamDialog::OnCommand(command, extra);
        return;
    }
    // Index 1 sets the gate to -20 dB; the heading at index 0 changes nothing.
    if (LPullDownList::GetSelectedIndex(view.get(), kParamPresetListId) == 1) {
        const LdB<signed char> level(-20);
        LDBEdit::SetValue(view.get(), kGateLevelId, &level);
    }
}

bool NoiseGateLevelDlg::OnOK()
{
    LdB<signed char> level;
    LDBEdit::GetValue(&level, view.get(), kGateLevelId);
    if (db_)
        *db_ = int8_t(std::clamp<int>(level.value, -127, 127));
    return true;
}

// No pointer is passed, so the choices reach the caller only through the settings that OnOK
// writes.
bool RunClickPopDialog(platform::View* owner)
{
    ClickPopDlg dialog;
    return Run(dialog, owner, 576, 159, "Parametric Click/Pop Removal", LayoutClickPop);
}

bool RunNoiseGateLevelDialog(platform::View* owner, int8_t* db)
{
    NoiseGateLevelDlg dialog(db);
    return Run(dialog, owner, 536, 129, "Multi-Band Noise Reduction", LayoutNoiseGateLevel);
}

bool RunInsertSilenceDialog(platform::View* owner, int32_t* ms)
{
    InsertSilenceDlg dialog(ms);
    return Run(dialog, owner, 480, 99, "Insert Silence", LayoutInsertSilence);
}

bool RunRepeatLoopDialog(platform::View* owner, int32_t maximum)
{
    RepeatLoopDlg dialog(maximum);
    return Run(dialog, owner, 480, 99, "Repeat Loop", LayoutRepeatLoop);
}

bool RunNoiseProportionDialog(platform::View* owner, uint8_t* percent)
{
    NoiseProportionDlg dialog(percent);
    return Run(dialog, owner, 480, 129, "Auto Spectral Noise Reduction", LayoutNoiseProportion);
}
