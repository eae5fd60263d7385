#include "editor/commands/fades/crossfade_dialog.h"

#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/string_functions.h"
#include "core/text/time_text.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/drop_down_list.h"
#include "toolkit/paint/widgets/spin_edit.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/message_box.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

using namespace viewmsg;

namespace {

constexpr const char* kProduct = "Klangor";
constexpr const char* kCurveNames[4] = {"Linear", "Logarithmic", "Exponential", "Sinusoidal"};

// The entries of the preset list that are not user presets.
constexpr const char* kSelectEntry = "< Select Preset / Actions >";
constexpr const char* kSaveEntry = "Save Preset";
constexpr const char* kDeleteEntry = "Delete Preset";
constexpr const char* kActions[6] = {kSelectEntry,
                                     "Restore Defaults",
                                     "Use Last Saved",
                                     "Smooth Crossfade At Center",
                                     "Mirror Fade Of Fade Out",
                                     "Mirror Fade Of Fade In"};
constexpr int32_t kRestoreDefaults = 1, kUseLastSaved = 2, kSmoothAtCentre = 3, kMirrorFadeOut = 4,
                  kMirrorFadeIn = 5;

bool IsFixedEntry(const char* name)
{
    for (const char* entry : kActions)
        if (strcasecmp(entry, name) == 0)
            return true;
    return strcasecmp(kSaveEntry, name) == 0 || strcasecmp(kDeleteEntry, name) == 0;
}

void WriteInt(const char* section, const char* key, int32_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%d", value);
    WriteSettingString(kSettingsCurrentUser, section, key, text);
}

int64_t ReadTimeSetting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "0:00:00.000", text);
    int64_t ms = 0;
    ParseTimeMs(&ms, text);
    return ms;
}

void WriteTimeSetting(const char* section, const char* key, int64_t ms)
{
    char text[64];
    FormatTimeMs(ms < 0 ? 0 : ms, text);
    WriteSettingString(kSettingsCurrentUser, section, key, text);
}

// Checked when the text is neither empty nor "0".
bool ReadCheck(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", text);
    return text[0] && strcmp(text, "0") != 0;
}

void SendText(LView* v, uint32_t code, const char* text)
{
    if (!v)
        return;
    LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
    v->HandleEvent(m);
}

void SendValue(LView* v, uint32_t code, int64_t value)
{
    if (!v)
        return;
    LTypedValue m(code, uint64_t(value), 0);
    v->HandleEvent(m);
}

void PlaceView(LView* v, float x1, float y1, float x2, float y2)
{
    if (!v)
        return;
    float b[4] = {x1, y1, x2, y2};
    LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
    v->HandleEvent(m);
}

} // namespace

// ---- stored values ----

CrossfadeValues ReadCrossfadeValues(const char* section)
{
    CrossfadeValues v;
    v.fadeOutStartMs = ReadTimeSetting(section, "FadeOutStart");
    v.fadeInStartMs = ReadTimeSetting(section, "FadeInStart");
    v.fadeOutMs = ReadSettingInt(section, "FadeOutTimeMS", 1000);
    v.fadeInMs = ReadSettingInt(section, "FadeInTimeMS", 1000);
    v.gapMs = ReadSettingInt(section, "GapTimeMS", 0);
    v.fadeOutCurve = ReadSettingInt(section, "FadeOutInterPolation", 0);
    v.fadeInCurve = ReadSettingInt(section, "FadeInInterPolation", 0);
    return v;
}

void WriteCrossfadeValues(const char* section, const CrossfadeValues& v)
{
    WriteTimeSetting(section, "FadeOutStart", v.fadeOutStartMs);
    WriteTimeSetting(section, "FadeInStart", v.fadeInStartMs);
    WriteGapTimeSetting(v.gapMs, section);
    WriteFadeInTimeSetting(v.fadeInMs, section);
    WriteFadeOutTimeSetting(v.fadeOutMs, section);
    WriteFadeInInterpolationSetting(v.fadeInCurve, section);
    WriteFadeOutInterpolationSetting(v.fadeOutCurve, section);
}

void WriteGapTimeSetting(int32_t ms, const char* section)
{
    WriteInt(section, "GapTimeMS", ms);
}

void WriteFadeInTimeSetting(int32_t ms, const char* section)
{
    WriteInt(section, "FadeInTimeMS", ms);
}

void WriteFadeOutTimeSetting(int32_t ms, const char* section)
{
    WriteInt(section, "FadeOutTimeMS", ms);
}

void WriteFadeInInterpolationSetting(int32_t curve, const char* section)
{
    WriteInt(section, "FadeInInterPolation", curve);
}

void WriteFadeOutInterpolationSetting(int32_t curve, const char* section)
{
    WriteInt(section, "FadeOutInterPolation", curve);
}

void MakeCrossfadePresetSection(char out[260], const char* name)
{
    FormatToBuffer(out, 260, "%s/%s", kCrossfadePresetRoot, name ? name : "");
}

bool FindCrossfadePreset(const char* name, char out[260])
{
    out[0] = '\0';
    if (!name || !name[0])
        return false;
    // The list shows names once whatever their case, so the stored spelling
    // of a name is the preset meant by it.
    char prefix[260], found[kSettingTextSize], after[kSettingTextSize] = "";
    FormatToBuffer(prefix, sizeof prefix, "%s/", kCrossfadePresetRoot);
    while (FindNextSettingsSubsection(kSettingsCurrentUser, prefix, after, found)) {
        if (strcasecmp(found, name) == 0) {
            char section[260], key[kSettingKeySize];
            MakeCrossfadePresetSection(section, found);
            MakeSettingKey(key, section, "FadeOutStart");
            if (!SettingExists(kSettingsCurrentUser, key))
                return false;
            FormatToBuffer(out, 260, "%s", found);
            return true;
        }
        FormatToBuffer(after, sizeof after, "%s", found);
    }
    return false;
}

bool CrossfadePresetExists(const char* name)
{
    char stored[260];
    return FindCrossfadePreset(name, stored);
}

// ---- the dialog ----

CrossfadeDialog::CrossfadeDialog(const char* sectionName)
{
    FormatToBuffer(section, sizeof section, "%s", sectionName ? sectionName : kCrossfadeSettingsSection);
    // The dark face the control views are drawn for.
    background = viewcolours::Rgb(0x22, 0x22, 0x28);
    timeText.Reserve(260);
}

platform::View* CrossfadeDialog::OwnerView() const
{
    return host ? host->view.get() : nullptr;
}

void CrossfadeDialog::ShowHelp()
{
    OpenHelpTopic("crossfade");
}

void CrossfadeDialog::BuildControls()
{
    building = true;
    if (host)
        host->SetTitle("Crossfade");
    const LViewBox none{0, 0, 0, 0};
    auto label = [&](int32_t id, const char* text) {
        LViewLabel* v = AddLabelView(id, none);
        SendText(v, kSetCaption, text);
        // On the middle line of the field beside it.
        SendValue(v, kSetVerticalAlign, 1);
    };
    auto time = [&](int32_t id) {
        LViewTextEdit* edit = AddTextEditView(id, none);
        SendText(edit, kSetPlaceholder, "0:00:00.000");
    };
    auto number = [&](int32_t id, int32_t minimum) {
        auto* spin = AddChild<LViewIntSpinEdit>(id, none);
        SendValue(spin, kSpinSetMinimum, minimum);
        SendValue(spin, kSpinSetMaximum, INT_MAX);
        SendValue(spin, kSpinSetStep, 250);
    };
    auto curves = [&](int32_t id) {
        auto* list = AddChild<LViewDropDownList>(id, none);
        for (const char* name : kCurveNames)
            SendText(list, kDropDownAppendText, name);
    };
    label(kXfFadeOutTitleId, "Fade Out:");
    label(kXfFadeOutStartLabelId, "Start Time:");
    time(kXfFadeOutStartId);
    label(kXfFadeOutLengthLabelId, "Length (ms):");
    number(kXfFadeOutLengthId, 0);
    label(kXfFadeOutCurveLabelId, "Type:");
    curves(kXfFadeOutCurveId);
    label(kXfFadeInTitleId, "Fade In:");
    label(kXfFadeInStartLabelId, "Start Time:");
    time(kXfFadeInStartId);
    label(kXfFadeInLengthLabelId, "Length (ms):");
    number(kXfFadeInLengthId, 0);
    label(kXfFadeInCurveLabelId, "Type:");
    curves(kXfFadeInCurveId);
    label(kXfGapTitleId, "Gap:");
    label(kXfGapLabelId, "Length (ms):");
    // A negative gap overlaps the two regions.
    number(kXfGapId, INT_MIN);
    presetList = AddChild<LViewDropDownList>(kXfPresetListId, none);
    FillPresetList();
    LoadOwnSettings();
    AddSeparatorView(kXfSeparatorId, none);
    LViewButton* ok = AddButtonView(kCmdOK, none);
    SendText(ok, kSetCaption, "Crossfade");
    SetAccentButtonColours(ok);
    SendText(AddButtonView(kCmdCancel, none), kSetCaption, "Cancel");
    SendText(AddButtonView(kCmdHelp, none), kSetCaption, "Help");
    building = false;
}

void CrossfadeDialog::FitToContent()
{
    Layout();
}

void CrossfadeDialog::Layout()
{
    const float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
    if (cw <= 0 || lh <= 0)
        return;
    const float w = bounds.Width(), h = bounds.Height();
    const float left = 2 * cw, right = w - 2 * cw;
    const float labelX = left + 2 * cw, fieldX = left + 16 * cw, fieldRight = right;
    const float rowStep = lh * 1.75f, rowH = lh * 1.4f;
    float y = lh;
    auto find = [this](int32_t id) { return layoutOwner.FindChild(id); };
    auto title = [&](int32_t id) {
        PlaceView(find(id), left, y, right, y + rowH);
        y += rowStep;
    };
    auto row = [&](int32_t labelId, int32_t fieldId) {
        PlaceView(find(labelId), labelX, y, fieldX - cw, y + rowH);
        PlaceView(find(fieldId), fieldX, y, fieldRight, y + rowH);
        y += rowStep;
    };
    LayoutHookTop();
    title(kXfFadeOutTitleId);
    row(kXfFadeOutStartLabelId, kXfFadeOutStartId);
    row(kXfFadeOutLengthLabelId, kXfFadeOutLengthId);
    row(kXfFadeOutCurveLabelId, kXfFadeOutCurveId);
    title(kXfGapTitleId);
    row(kXfGapLabelId, kXfGapId);
    LayoutHookMiddle();
    title(kXfFadeInTitleId);
    row(kXfFadeInStartLabelId, kXfFadeInStartId);
    row(kXfFadeInLengthLabelId, kXfFadeInLengthId);
    row(kXfFadeInCurveLabelId, kXfFadeInCurveId);
    LayoutHookBottom();
    // The preset list above the separator and the button row at the bottom.
    const float buttonTop = h - lh * 2.2f, buttonBottom = buttonTop + rowH;
    const float separatorY = buttonTop - lh * 0.9f;
    PlaceView(find(kXfPresetListId), left, separatorY - lh * 0.9f - rowH, left + 32 * cw,
              separatorY - lh * 0.9f);
    PlaceView(find(kXfSeparatorId), left, separatorY, right, separatorY + 2);
    const float buttonW = 12 * cw;
    PlaceView(find(kCmdHelp), left, buttonTop, left + 8 * cw, buttonBottom);
    PlaceView(find(kCmdOK), right - buttonW, buttonTop, right, buttonBottom);
    PlaceView(find(kCmdCancel), right - 2 * buttonW - cw, buttonTop, right - buttonW - cw, buttonBottom);
}

void CrossfadeDialog::FillPresetList()
{
    if (!presetList)
        return;
    SendValue(presetList, kDropDownDeleteAll, 0);
    for (const char* action : kActions)
        SendText(presetList, kDropDownAppendText, action);
    SendValue(presetList, kDropDownAppendSeparator, 0);
    char prefix[260], name[kSettingTextSize];
    FormatToBuffer(prefix, sizeof prefix, "%s/", kCrossfadePresetRoot);
    bool any = false;
    char after[kSettingTextSize] = "";
    while (FindNextSettingsSubsection(kSettingsCurrentUser, prefix, after, name)) {
        SendText(presetList, kDropDownAppendText, name);
        any = true;
        FormatToBuffer(after, sizeof after, "%s", name);
    }
    if (any)
        SendValue(presetList, kDropDownAppendSeparator, 0);
    SendText(presetList, kDropDownAppendText, kSaveEntry);
    SendText(presetList, kDropDownAppendText, kDeleteEntry);
    SendValue(presetList, kDropDownSetSelected, 0);
}

void CrossfadeDialog::SetTimeField(int32_t id, int64_t ms)
{
    char text[64];
    FormatTimeMs(ms < 0 ? 0 : ms, text);
    timeText.Assign(text);
    SendText(layoutOwner.FindChild(id), kSetText, timeText.Text());
}

int64_t CrossfadeDialog::GetTimeField(int32_t id)
{
    LView* v = layoutOwner.FindChild(id);
    if (!v)
        return 0;
    char text[260] = {};
    LTypedValue m = LTypedValue::Record(kGetText, text, sizeof text);
    v->HandleEvent(m);
    // Characters at or below the space go at both ends.
    const char* start = text;
    while (*start && static_cast<unsigned char>(*start) <= ' ')
        ++start;
    size_t n = strlen(start);
    while (n > 0 && static_cast<unsigned char>(start[n - 1]) <= ' ')
        --n;
    std::string trimmed(start, n);
    if (!IsTimeText(trimmed.c_str()))
        return 0;
    int64_t ms = 0;
    ParseTimeMs(&ms, trimmed.c_str());
    return ms;
}

int32_t CrossfadeDialog::GetNumber(int32_t id)
{
    LView* v = layoutOwner.FindChild(id);
    if (!v)
        return 0;
    int32_t value = 0;
    LTypedValue m = LTypedValue::Record(kSpinGetValue, &value, 4);
    v->HandleEvent(m);
    return value;
}

void CrossfadeDialog::SetNumber(int32_t id, int32_t value)
{
    SendValue(layoutOwner.FindChild(id), kSpinSetValue, value);
}

int32_t CrossfadeDialog::GetListIndex(int32_t id)
{
    auto* list = dynamic_cast<LViewDropDownList*>(layoutOwner.FindChild(id));
    return list ? list->selected : 0;
}

void CrossfadeDialog::SetListIndex(int32_t id, int32_t index)
{
    // An index outside the four curves selects nothing.
    SendValue(layoutOwner.FindChild(id), kDropDownSetSelected, index >= 0 && index <= 3 ? index : -1);
}

CrossfadeValues CrossfadeDialog::ShownValues()
{
    CrossfadeValues v;
    v.fadeOutStartMs = GetTimeField(kXfFadeOutStartId);
    v.fadeInStartMs = GetTimeField(kXfFadeInStartId);
    v.gapMs = GetNumber(kXfGapId);
    v.fadeInMs = GetNumber(kXfFadeInLengthId);
    v.fadeOutMs = GetNumber(kXfFadeOutLengthId);
    // A list without a choice stores Linear, a curve the crossfade can use.
    const int32_t in = GetListIndex(kXfFadeInCurveId), out = GetListIndex(kXfFadeOutCurveId);
    v.fadeInCurve = in >= 0 && in <= 3 ? in : 0;
    v.fadeOutCurve = out >= 0 && out <= 3 ? out : 0;
    return v;
}

void CrossfadeDialog::LoadSettings(const char* fromSection)
{
    const CrossfadeValues v = ReadCrossfadeValues(fromSection);
    SetTimeField(kXfFadeOutStartId, v.fadeOutStartMs);
    SetTimeField(kXfFadeInStartId, v.fadeInStartMs);
    SetNumber(kXfFadeOutLengthId, v.fadeOutMs);
    SetNumber(kXfFadeInLengthId, v.fadeInMs);
    SetNumber(kXfGapId, v.gapMs);
    SetListIndex(kXfFadeInCurveId, v.fadeInCurve);
    SetListIndex(kXfFadeOutCurveId, v.fadeOutCurve);
}

bool CrossfadeDialog::StoreSettings()
{
    WriteCrossfadeValues(section, ShownValues());
    return true;
}

void CrossfadeDialog::RestoreDefaults()
{
    SetTimeField(kXfFadeOutStartId, ReadTimeSetting(section, "FadeOutStart"));
    SetTimeField(kXfFadeInStartId, ReadTimeSetting(section, "FadeInStart"));
    SetNumber(kXfFadeOutLengthId, 1000);
    SetNumber(kXfFadeInLengthId, 1000);
    SetNumber(kXfGapId, 0);
    SetListIndex(kXfFadeOutCurveId, 0);
    SetListIndex(kXfFadeInCurveId, 0);
}

void CrossfadeDialog::RedrawFields()
{
    for (int32_t id : {kXfFadeOutStartId, kXfFadeOutLengthId, kXfGapId, kXfFadeInStartId, kXfFadeInLengthId})
        if (LView* v = layoutOwner.FindChild(id))
            v->Invalidate();
}

void CrossfadeDialog::OnChildCommand(int32_t childId, uint64_t extra)
{
    if (childId == kXfPresetListId) {
        OnPresetSelected();
        return;
    }
    LViewDialog::OnChildCommand(childId, extra);
}

void CrossfadeDialog::OnPresetSelected()
{
    if (!presetList || building)
        return;
    const int32_t index = presetList->selected;
    if (index == 0)
        return;
    const int32_t previous = lastPresetIndex;
    lastPresetIndex = index;
    switch (index) {
    case kRestoreDefaults:
        RestoreDefaults();
        break;
    case kUseLastSaved:
        LoadOwnSettings();
        break;
    case kSmoothAtCentre:
        SendValue(layoutOwner.FindChild(kXfBeatMatchId), kSetToggled, 0);
        SendValue(layoutOwner.FindChild(kXfPhaseMatchId), kSetToggled, 0);
        SetNumber(kXfGapId, 0);
        break;
    case kMirrorFadeOut:
        SetNumber(kXfFadeInLengthId, GetNumber(kXfFadeOutLengthId));
        break;
    case kMirrorFadeIn:
        SetNumber(kXfFadeOutLengthId, GetNumber(kXfFadeInLengthId));
        break;
    default: {
        const LViewDropDownItem* item = presetList->items.At(index);
        const std::string text = item ? item->text : "";
        if (text == kSaveEntry)
            SavePreset();
        else if (text == kDeleteEntry)
            DeletePreset(previous);
        else
            LoadPreset(text.c_str());
        return;
    }
    }
    RedrawFields();
}

void CrossfadeDialog::SavePreset()
{
    auto backToFirst = [this] {
        SendValue(presetList, kDropDownSetSelected, 0);
        lastPresetIndex = 0;
    };
    for (;;) {
        char name[260] = "";
        if (!AskForText(name, "Enter Preset Name", OwnerView(), nullptr, nullptr, "OK")) {
            backToFirst();
            return;
        }
        TrimSpaces(name);
        if (!name[0]) {
            ShowWarningMessage(OwnerView(), "Please input a valid name.", "Invalid Preset Name");
            backToFirst();
            return;
        }
        // The name becomes a settings level below the preset root; one the
        // level cannot hold would be listed but never found again.
        if (!IsSettingsLevelName(name) ||
            strlen(kCrossfadePresetRoot) + strlen(name) + 2 >= size_t(kSettingTextSize)) {
            ShowWarningMessage(OwnerView(), "Please input a valid name.", "Invalid Preset Name");
            continue;
        }
        if (IsFixedEntry(name)) {
            char text[700];
            FormatToBuffer(
                text, sizeof text,
                "You are not allowed to have a user preset name '%s' same as %s's given preset name", name,
                kProduct);
            ShowWarningMessage(OwnerView(), text, "Invalid Preset Name");
            continue;
        }
        char stored[260];
        const bool exists = FindCrossfadePreset(name, stored);
        if (exists) {
            char text[700];
            FormatToBuffer(text, sizeof text, "The preset '%s' already exists. Do you want to overwrite it?",
                           name);
            LMessageBox box(OwnerView(), text, "Preset Already Exists");
            box.style = 0;
            strcpy(box.button1, "Overwrite");
            strcpy(box.button2, "No");
            if (box.Show() != 1)
                continue;
        }
        const char* saved = exists ? stored : name;
        char presetSection[260];
        MakeCrossfadePresetSection(presetSection, saved);
        WriteCrossfadeValues(presetSection, ShownValues());
        if (!exists)
            FillPresetList();
        SendText(presetList, kDropDownSelectText, saved);
        lastPresetIndex = presetList->selected;
        return;
    }
}

void CrossfadeDialog::DeletePreset(int32_t previous)
{
    SendValue(presetList, kDropDownSetSelected, 0);
    lastPresetIndex = 0;
    const LViewDropDownItem* item = presetList->items.At(previous);
    // Only a user preset selected before names something to delete.
    char stored[260];
    if (!item || previous < int32_t(std::size(kActions)) || !FindCrossfadePreset(item->text, stored))
        return;
    const std::string name = stored;
    char text[700];
    FormatToBuffer(text, sizeof text, "Delete preset '%s'?", name.c_str());
    LMessageBox box(OwnerView(), text, "Delete Preset");
    box.style = 0;
    strcpy(box.button1, "Delete");
    strcpy(box.button2, "Cancel");
    if (box.Show() != 1)
        return;
    char presetSection[260];
    MakeCrossfadePresetSection(presetSection, name.c_str());
    DeleteSettingsSection(kSettingsCurrentUser, presetSection);
    FillPresetList();
}

void CrossfadeDialog::LoadPreset(const char* name)
{
    char stored[260];
    if (!FindCrossfadePreset(name, stored))
        return;
    char presetSection[260];
    MakeCrossfadePresetSection(presetSection, stored);
    const CrossfadeValues v = ReadCrossfadeValues(presetSection);
    // The start times stay as they are.
    SetNumber(kXfFadeOutLengthId, v.fadeOutMs);
    SetNumber(kXfFadeInLengthId, v.fadeInMs);
    SetNumber(kXfGapId, v.gapMs);
    SetListIndex(kXfFadeOutCurveId, v.fadeOutCurve);
    SetListIndex(kXfFadeInCurveId, v.fadeInCurve);
    if (LView* beat = layoutOwner.FindChild(kXfBeatMatchId))
        SendValue(beat, kSetToggled, ReadCheck(presetSection, "BeatMatch") ? 1 : 0);
    if (LView* phase = layoutOwner.FindChild(kXfPhaseMatchId))
        SendValue(phase, kSetToggled, ReadCheck(presetSection, "PhaseMatch") ? 1 : 0);
    RedrawFields();
}

bool RunCrossfadeDialog(LWindow* owner, const char* section)
{
    CrossfadeDialog dialog(section);
    return RunViewDialogModal(&dialog, owner, 48, 25);
}
