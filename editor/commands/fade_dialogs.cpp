/*
 * Runs the small modal dialogs for fade type, fade length and trim threshold. Each public Run
 * function makes a dialog object on the stack and pairs it with a layout function that creates the
 * controls by id. Create then fills those controls and OnOK reads them back, into the user
 * settings or, for fade lengths, into the caller's FadeParams.
 */
#include "editor/commands/fade_dialogs.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <algorithm>
#include <climits>
#include <cstdio>

// The position in this array is the value saved as the fade type and returned in FadeParams, so
// reordering the names changes what stored settings mean.
const char* const kFadeCurveNames[4] = {"Linear", "Logarithmic", "Exponential", "Sinusoidal"};

namespace {

// Kinds 0 to 2 share the fade-in settings; every other value, negative ones included, falls to the
// fade-out settings.
bool IsFadeIn(int32_t kind)
{
    return kind >= 0 && kind <= 2;
}

void WriteInt(const char* section, const char* key, int value)
{
    char text[32];
    snprintf(text, sizeof text, "%d", value);
    WriteSettingString(kSettingsCurrentUser, section, key, text);
}

// rowY is the top of the button row, counted from y. The separator sits 16 above it.
void Buttons(LWindow* window, int x, int y, int width, int rowY, bool help, const char* okText)
{
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + rowY - 16, width - 36);
    if (help)
        LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + rowY, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + width - 232, y + rowY, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, okText, x + width - 118, y + rowY, 100, 21);
    // The key bindings and the scale below need a view; without one the buttons are left as
    // created.
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    // The size is passed in backing pixels, rounded to nearest. A width of 480 with rowY 60 at
    // scale 2 gives 960 by 194, from (60 + 21 + 16) * 2.
    LWindow::LayoutDialogButtons(window, int(width * s + 0.5), int((rowY + 21 + 16) * s + 0.5));
}

void FillCurves(plat::View* v, int32_t id, int selected)
{
    // Emptying the list first keeps a second fill from doubling the names.
    LPullDownList::DeleteAllItems(v, id);
    for (const char* name : kFadeCurveNames)
        LPullDownList::AddItem(v, id, name);
    // The selection may come straight from the settings, so it is forced into the list: a stored 7
    // selects entry 3.
    LPullDownList::SetSelectedIndex(v, id, std::clamp(selected, 0, 3));
}

void LayoutFadeType(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, 102, "Select Fade Type:", LTextStaticStyle{}, x + 18, y + 16, 221, 21);
    LPullDownList::CreateAt(window, kFadeTypeListId, x + 240, y + 14, 222);
    if (buttons)
        Buttons(window, x, y, 480, 60, false, "OK");
}

void LayoutFadeLength(LWindow* window, int x, int y, bool buttons, bool trim)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, 103, "", LTextStaticStyle{}, x + 18, y + 16, 219, 21);
    LInputUpDown::CreateAt(window, kFadeLengthInputId, 0, x + 243, y + 14, 219, 21);
    LTextStatic::CreateAt(window, 107, "Select Fade Type:", LTextStaticStyle{}, x + 18, y + 46, 219, 21);
    LPullDownList::CreateAt(window, kFadeLengthCurveListId, x + 240, y + 44, 222);
    if (trim) {
        LTextStatic::CreateAt(window, 109, "", LTextStaticStyle{}, x + 18, y + 78, 219, 21);
        LInputUpDown::CreateAt(window, kFadeTrimInputId, 0, x + 243, y + 76, 219, 21);
    }
    if (buttons)
        Buttons(window, x, y, 480, trim ? 124 : 92, true, "Select");
}

// The build callback has no trim argument, so this wrapper and the next one fix it.
void LayoutFadeLengthOnly(LWindow* window, int x, int y, bool buttons)
{
    LayoutFadeLength(window, x, y, buttons, false);
}

void LayoutFadeLengthTrim(LWindow* window, int x, int y, bool buttons)
{
    LayoutFadeLength(window, x, y, buttons, true);
}

void LayoutAutoTrim(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, 104, "Threshold:", LTextStaticStyle{}, x + 18, y + 16, 212, 21);
    LInputUpDown::CreateAt(window, kTrimThresholdInputId, 0, x + 238, y + 14, 112, 21);
    if (buttons)
        Buttons(window, x, y, 368, 62, true, "OK");
}

// The height has to match the layout's button row: rowY plus 21 for the buttons and 16 below, so
// 60 gives 97, 92 gives 129, 124 gives 161 and 62 gives 99. Change both together.
bool Run(LLayoutWindow& dialog, plat::View* owner, int32_t width, int32_t height, const char* title,
         LDialogBuildFunction build)
{
    LDialogGenData record;
    SetDialogGenData(&record, width, height, title, false, build);
    return dialog.RunDialog(owner, record);
}

} // namespace

bool IsFadePromptOn(int32_t kind)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Effects", IsFadeIn(kind) ? "FadeInPrompt" : "FadeOutPrompt", "",
                      text);
    // The first character decides: an empty or missing setting is off, and so is text that starts
    // with 0.
    return text[0] && text[0] != '0';
}

int32_t StoredFadeType(int32_t kind)
{
    return ReadSettingInt("Effects", IsFadeIn(kind) ? "FadeInType" : "FadeOutType", 0);
}

// ---- Fade type

void FadeTypeDlg::Create()
{
    plat::View* v = view.get();
    FillCurves(v, kFadeTypeListId, 0);
    listShown = IsFadePromptOn(0) || IsFadePromptOn(3);
    if (!title_.empty() && nsWindow)
        nsWindow->SetTitle(title_);
    if (!listShown) {
        LWindow::ShowControls(this, kFadeTypeListId, kFadeTypeListId, false);
        return;
    }
    // Runs after FillCurves, which has selected entry 0, and replaces that with the stored type
    // for this kind.
    LPullDownList::SetSelectedIndex(v, kFadeTypeListId, std::clamp(StoredFadeType(kind_), 0, 3));
}

bool FadeTypeDlg::OnOK()
{
    const char* key = IsFadeIn(kind_) ? "FadeInType" : "FadeOutType";
    // The list counts while this kind's own prompt is on; otherwise the stored type is read and
    // written back unchanged.
    const int value = IsFadePromptOn(kind_) ? LPullDownList::GetSelectedIndex(view.get(), kFadeTypeListId)
                                            : StoredFadeType(kind_);
    WriteInt("Effects", key, value);
    return true;
}

// ---- Fade length

void FadeLengthDlg::Create()
{
    plat::View* v = view.get();
    LTextStatic::SetText(this, 103, kind_ == 0 ? "Fade in length (ms):" : "Fade out length (ms):");
    LInputUpDown::SetRange(v, kFadeLengthInputId, 0, INT_MAX);
    LInputUpDown::SetStep(v, kFadeLengthInputId, 100);
    LInputUpDown::SetValue(v, kFadeLengthInputId, 1000);
    FillCurves(v, kFadeLengthCurveListId, ReadSettingInt("Settings", "FadeInterPolation", 0));
    // The trim controls exist in the trim layout alone, so trim_ must agree with the layout
    // function given to Run.
    if (!trim_)
        return;
    LTextStatic::SetText(this, 109, "End trim length (ms)");
    LInputUpDown::SetRange(v, kFadeTrimInputId, 0, INT_MAX);
    LInputUpDown::SetStep(v, kFadeTrimInputId, 100);
    LInputUpDown::SetValue(v, kFadeTrimInputId, 1000);
}

bool FadeLengthDlg::OnOK()
{
    // Without a target, OK still closes the dialog and the input is dropped.
    if (!params_)
        return true;
    plat::View* v = view.get();
    params_->lengthMs = LInputUpDown::GetValue(v, kFadeLengthInputId);
    params_->curve = LPullDownList::GetSelectedIndex(v, kFadeLengthCurveListId);
    // Without the trim field, endTrimMs keeps the value the caller put there.
    if (trim_)
        params_->endTrimMs = LInputUpDown::GetValue(v, kFadeTrimInputId);
    return true;
}

// ---- Auto trim threshold

void AutoTrimThresholdDlg::Create()
{
    plat::View* v = view.get();
    LInputUpDown::SetRange(v, kTrimThresholdInputId, kTrimThresholdMin, kTrimThresholdMax);
    LInputUpDown::SetStep(v, kTrimThresholdInputId, 1);
    // A stored threshold outside the allowed range is shown as the nearest limit, and OK then
    // saves that limit.
    const int32_t stored = ReadSettingInt("Settings", "AutoTrimThreshold", kTrimThresholdDefault);
    LInputUpDown::SetValue(v, kTrimThresholdInputId,
                           std::clamp(stored, kTrimThresholdMin, kTrimThresholdMax));
}

bool AutoTrimThresholdDlg::OnOK()
{
    WriteInt("Settings", "AutoTrimThreshold", LInputUpDown::GetValue(view.get(), kTrimThresholdInputId));
    return true;
}

bool RunFadeTypeDialog(plat::View* owner, int32_t kind, const char* title)
{
    FadeTypeDlg dialog(kind, title);
    return Run(dialog, owner, 480, 97, title && title[0] ? title : "Fade Settings", LayoutFadeType);
}

bool RunFadeLengthDialog(plat::View* owner, int32_t kind, FadeParams* params)
{
    FadeLengthDlg dialog(kind, params, false);
    return Run(dialog, owner, 480, 129, "Fade Setting", LayoutFadeLengthOnly);
}

bool RunFadeLengthTrimDialog(plat::View* owner, int32_t kind, FadeParams* params)
{
    FadeLengthDlg dialog(kind, params, true);
    return Run(dialog, owner, 480, 161, "Fade Setting", LayoutFadeLengthTrim);
}

bool RunAutoTrimThresholdDialog(plat::View* owner)
{
    AutoTrimThresholdDlg dialog;
    return Run(dialog, owner, 368, 99, "Auto Trim Threshold", LayoutAutoTrim);
}
