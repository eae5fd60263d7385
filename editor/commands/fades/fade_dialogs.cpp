#include "editor/commands/fades/fade_dialogs.h"

#include "core/settings/settings_store.h"
#include "core/text/time_text.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <algorithm>
#include <climits>
#include <cstdio>

const char* const kFadeCurveNames[4] = {"Linear", "Logarithmic", "Exponential", "Sinusoidal"};

namespace {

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

void Buttons(LWindow* window, int x, int y, int width, int rowY, bool help, const char* okText)
{
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + rowY - 16, width - 36);
    if (help)
        LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + rowY, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + width - 232, y + rowY, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, okText, x + width - 118, y + rowY, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(width * s + 0.5), int((rowY + 21 + 16) * s + 0.5));
}

void FillCurves(platform::View* v, int32_t id, int selected)
{
    LPullDownList::DeleteAllItems(v, id);
    for (const char* name : kFadeCurveNames)
        LPullDownList::AddItem(v, id, name);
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

void LayoutFadePrompt(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, kFadePromptTextId, "Enter the duration of the fade.", style, x + 18, y + 14,
                          524, 21);
    LTextStatic::CreateAt(window, 102, "Or click Cancel to select a region on the waveform.", style, x + 18,
                          y + 38, 524, 21);
    static const struct
    {
        int32_t label, edit;
        const char* text;
    } kRows[3] = {{105, kFadeDurationId, "Fade Duration:"},
                  {108, kFadeStartId, "Start Time:"},
                  {111, kFadeEndId, "End Time:"}};
    for (int r = 0; r < 3; ++r) {
        LTextStatic::CreateAt(window, kRows[r].label, kRows[r].text, style, x + 18, y + 80 + 32 * r, 180, 21);
        LTextInput::CreateAt(window, kRows[r].edit, 0, x + 200, y + 78 + 32 * r, 160, 21);
    }
    LTextStatic::CreateAt(window, 114, "Select Fade Type:", style, x + 18, y + 176, 180, 21);
    LPullDownList::CreateAt(window, kFadePromptCurveListId, x + 200, y + 174, 222);
    if (buttons)
        Buttons(window, x, y, kFadePromptWidth, 264, true, "Fade");
}

void MoveUp(LWindow* window, int32_t id, int points)
{
    platform::View* control = LControl::Find(window->view.get(), id);
    if (!control || points == 0)
        return;
    const double s = GetBackingScaleFactor(window->view.get());
    const platform::Rect f = control->Frame();
    LWindow::MoveControl(window, id, int(f.x), int(f.y - points * s + 0.5), int(f.width), int(f.height));
}

bool Run(LLayoutWindow& dialog, platform::View* owner, int32_t width, int32_t height, const char* title,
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
    return text[0] && text[0] != '0';
}

int32_t StoredFadeType(int32_t kind)
{
    return ReadSettingInt("Effects", IsFadeIn(kind) ? "FadeInType" : "FadeOutType", 0);
}

// ---- Fade type

void FadeTypeDlg::Create()
{
    platform::View* v = view.get();
    FillCurves(v, kFadeTypeListId, 0);
    listShown = IsFadePromptOn(0) || IsFadePromptOn(3);
    if (!title_.empty() && nsWindow)
        nsWindow->SetTitle(title_);
    if (!listShown) {
        LWindow::ShowControls(this, kFadeTypeListId, kFadeTypeListId, false);
        return;
    }
    LPullDownList::SetSelectedIndex(v, kFadeTypeListId, std::clamp(StoredFadeType(kind_), 0, 3));
}

bool FadeTypeDlg::OnOK()
{
    const char* key = IsFadeIn(kind_) ? "FadeInType" : "FadeOutType";
    const int value = IsFadePromptOn(kind_) ? LPullDownList::GetSelectedIndex(view.get(), kFadeTypeListId)
                                            : StoredFadeType(kind_);
    WriteInt("Effects", key, value);
    return true;
}

// ---- Fade length

void FadeLengthDlg::Create()
{
    platform::View* v = view.get();
    LTextStatic::SetText(this, 103, kind_ == 0 ? "Fade in length (ms):" : "Fade out length (ms):");
    LInputUpDown::SetRange(v, kFadeLengthInputId, 0, INT_MAX);
    LInputUpDown::SetStep(v, kFadeLengthInputId, 100);
    LInputUpDown::SetValue(v, kFadeLengthInputId, 1000);
    FillCurves(v, kFadeLengthCurveListId, ReadSettingInt("Settings", "FadeInterPolation", 0));
    if (!trim_)
        return;
    LTextStatic::SetText(this, 109, "End trim length (ms)");
    LInputUpDown::SetRange(v, kFadeTrimInputId, 0, INT_MAX);
    LInputUpDown::SetStep(v, kFadeTrimInputId, 100);
    LInputUpDown::SetValue(v, kFadeTrimInputId, 1000);
}

bool FadeLengthDlg::OnOK()
{
    if (!params_)
        return true;
    platform::View* v = view.get();
    params_->lengthMs = LInputUpDown::GetValue(v, kFadeLengthInputId);
    params_->curve = LPullDownList::GetSelectedIndex(v, kFadeLengthCurveListId);
    if (trim_)
        params_->endTrimMs = LInputUpDown::GetValue(v, kFadeTrimInputId);
    return true;
}

// ---- Auto trim threshold

void AutoTrimThresholdDlg::Create()
{
    platform::View* v = view.get();
    LInputUpDown::SetRange(v, kTrimThresholdInputId, kTrimThresholdMin, kTrimThresholdMax);
    LInputUpDown::SetStep(v, kTrimThresholdInputId, 1);
    const int32_t stored = ReadSettingInt("Settings", "AutoTrimThreshold", kTrimThresholdDefault);
    LInputUpDown::SetValue(v, kTrimThresholdInputId,
                           std::clamp(stored, kTrimThresholdMin, kTrimThresholdMax));
}

bool AutoTrimThresholdDlg::OnOK()
{
    WriteInt("Settings", "AutoTrimThreshold", LInputUpDown::GetValue(view.get(), kTrimThresholdInputId));
    return true;
}

// ---- Fade prompt

const char* FadePromptTitle(int32_t kind)
{
    static const char* const kTitles[kFadeKindCount] = {"Fade In",  "Fade In and Trim",  "Fade In Clip Start",
                                                        "Fade Out", "Fade Out and Trim", "Fade Out Clip End"};
    return kind >= 0 && kind < kFadeKindCount ? kTitles[kind] : "Fade Selection";
}

FadePromptCloseUp ComputeFadePromptCloseUp(int32_t kind, bool curveShown, double fh)
{
    FadePromptCloseUp r;
    const int a = int(1.29 * fh + 0.5), b = int(0.59 * fh + 0.5);
    r.hiddenTimeRows = (kind == 1 || kind == 4) ? 1 : 2;
    r.curveShift = r.hiddenTimeRows * (a + b);
    const int c = 1 + r.hiddenTimeRows + (curveShown ? 0 : 1);
    r.buttonShift = c * a;
    r.heightLoss = b + (c + 1) * a;
    return r;
}

void FadePromptDlg::Create()
{
    platform::View* v = view.get();
    const bool curveShown = IsFadePromptOn(kind);
    if (curveShown)
        FillCurves(v, kFadePromptCurveListId, StoredFadeType(kind));
    else
        LWindow::ShowControls(this, kFadePromptCurveListId, 114, false);
    char zero[64], end[64];
    snprintf(zero, sizeof zero, "%lld:%.2d:%.2d.%.3d", 0LL, 0, 0, 0);
    FormatTimeMsLong(endMs, end);
    LTextField::SetText(this, kFadeDurationId, zero);
    LTextField::SetText(this, kFadeStartId, zero);
    LTextField::SetText(this, kFadeEndId, end);
    if (nsWindow)
        nsWindow->SetTitle(FadePromptTitle(kind));
    const bool trim = kind == 1 || kind == 4;
    if (trim)
        LTextStatic::SetText(this, kFadePromptTextId, "Enter the duration and the start time of the fade.");
    LWindow::ShowControls(this, kFadeEndId, 111, false);
    if (!trim)
        LWindow::ShowControls(this, kFadeStartId, 108, false);
    applied = ComputeFadePromptCloseUp(kind, curveShown, charHeightPoints);
    for (int32_t id : {kFadePromptCurveListId, 114})
        MoveUp(this, id, applied.curveShift);
    for (int32_t id : {kDialogSeparatorId, kCmdHelp, kCmdOK, kCmdCancel})
        MoveUp(this, id, applied.buttonShift);
    if (nsWindow) {
        const double s = GetBackingScaleFactor(v);
        const platform::Rect f = v->Frame();
        nsWindow->SetContentSize({f.width / s, f.height / s - applied.heightLoss});
    }
}

bool FadePromptDlg::OnOK()
{
    const char* key = IsFadeIn(kind) ? "FadeInType" : "FadeOutType";
    const int value = IsFadePromptOn(kind)
                          ? LPullDownList::GetSelectedIndex(view.get(), kFadePromptCurveListId)
                          : StoredFadeType(kind);
    WriteInt("Effects", key, value);
    char text[260];
    LTextField::GetText(this, kFadeDurationId, text, sizeof text);
    ParseTimeMs(&durationMs, text);
    LTextField::GetText(this, kFadeStartId, text, sizeof text);
    ParseTimeMs(&startMs, text);
    return true;
}

bool RunFadePromptDialog(platform::View* owner, int32_t kind, int64_t endMs, int64_t* startMs,
                         int64_t* durationMs)
{
    FadePromptDlg dialog(kind, endMs);
    if (!Run(dialog, owner, kFadePromptWidth, kFadePromptHeight, "Fade Selection", LayoutFadePrompt))
        return false;
    if (startMs)
        *startMs = dialog.startMs;
    if (durationMs)
        *durationMs = dialog.durationMs;
    return true;
}

bool RunFadeTypeDialog(platform::View* owner, int32_t kind, const char* title)
{
    FadeTypeDlg dialog(kind, title);
    return Run(dialog, owner, 480, 97, title && title[0] ? title : "Fade Settings", LayoutFadeType);
}

bool RunFadeLengthDialog(platform::View* owner, int32_t kind, FadeParams* params)
{
    FadeLengthDlg dialog(kind, params, false);
    return Run(dialog, owner, 480, 129, "Fade Setting", LayoutFadeLengthOnly);
}

bool RunFadeLengthTrimDialog(platform::View* owner, int32_t kind, FadeParams* params)
{
    FadeLengthDlg dialog(kind, params, true);
    return Run(dialog, owner, 480, 161, "Fade Setting", LayoutFadeLengthTrim);
}

bool RunAutoTrimThresholdDialog(platform::View* owner)
{
    AutoTrimThresholdDlg dialog;
    return Run(dialog, owner, 368, 99, "Auto Trim Threshold", LayoutAutoTrim);
}
