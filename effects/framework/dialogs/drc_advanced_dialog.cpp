/*
 * Edits the compressor settings that lie outside the curve: level sensing, four times, three
 * side-chain bands and make-up gain. Two range tables tie a control id to its setting key, default
 * and limits, and both loading and storing run over them. Create takes its values from the public
 * fields when usePreset is set and from the store otherwise, then builds a layout table that
 * replaces the fixed places of the layout procedure. OnOK reads the controls and writes the store,
 * so preset values become permanent there and not before.
 */
#include "effects/framework/dialogs/drc_advanced_dialog.h"

#include "core/formats/rounding.h"

#include "audio/stream/decibel.h"
#include "core/settings/settings_store.h"
#include "effects/framework/base/drc_settings.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One numeric setting: the control that shows it, its key in the store, the default for an absent
// key, and the inclusive limits applied on both reading and writing.
struct Range
{
    int32_t id;
    const char* key;
    int32_t def, lo, hi;
};

// Create pairs these rows by index with its presetTimes array, so a row added, removed or moved
// here needs the same change there.
const Range kTimes[] = {
    {kDRCAdvAttackId, "Attack", 20, 0, 1000},
    {kDRCAdvReleaseId, "Release", 500, 0, 5000},
    {kDRCAdvWindowId, "RMSWindowLength", 20, 10, 50},
    {kDRCAdvLookaheadId, "LookAhead", 0, 0, 100},
};
// Levels in dB, paired by index with presetBands in Create. The limits must stay within a signed
// byte, the type the dB control works with.
const Range kBands[] = {
    {kDRCAdvLowId, "LowBandFilter", 0, -20, 20},
    {kDRCAdvMidId, "MidBandFilter", 0, -20, 20},
    {kDRCAdvHighId, "HighBandFilter", 0, -20, 20},
};

// An empty or absent text counts as on unless the default says otherwise.
bool StoredFlag(const char* key, bool emptyMeans)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kDRCSettingsSection, key, "", text);
    if (!text[0])
        return emptyMeans;
    // Any first character but '0' means on, so "1" and "yes" are alike.
    return text[0] != '0';
}

// The host view has to exist before the dB edit is created on it. Neither call takes a rectangle,
// so the control is moved to its place afterwards.
void AddDbControlAt(LWindow* w, int32_t id, int x, int y, int width, int height)
{
    AddPaintControlHost(w, id);
    LDBEdit::Create(w, id);
    LWindow::MoveControl(w, id, x, y, width, height);
}

} // namespace

void CreateDRCAdvancedControls(LWindow* w, int x, int y, bool addButtons)
{
    if (!w)
        return;
    // The coordinates below are fixed offsets from x and y. In the dialog they are starting
    // places, since Create ends with a layout pass.
    ApplyDarkTheme(w);
    const LTextStaticStyle plain{};
    LGroup::CreateAt(w, kDRCAdvResponseGroupId, "Input Level Sensing", x + 18, y + 14, 532, 56);
    LButton::CreateRadioButton(w, kDRCAdvPeakId, "Peak", x + 30, y + 40, 250, 21);
    LButton::CreateRadioButton(w, kDRCAdvRmsId, "RMS", x + 286, y + 40, 250, 21);
    LGroup::CreateAt(w, kDRCAdvTimesGroupId, "Compressor Response", x + 18, y + 80, 532, 94);
    LTextStatic::CreateAt(w, kDRCAdvAttackLabelId, "Attack (ms):", plain, x + 30, y + 108, 170, 21);
    LInputUpDown::CreateAt(w, kDRCAdvAttackId, 0, x + 208, y + 106, 72, 22);
    LTextStatic::CreateAt(w, kDRCAdvReleaseLabelId, "Release (ms):", plain, x + 286, y + 108, 170, 21);
    LInputUpDown::CreateAt(w, kDRCAdvReleaseId, 0, x + 464, y + 106, 72, 22);
    LTextStatic::CreateAt(w, kDRCAdvWindowLabelId, "Window Length (ms):", plain, x + 30, y + 140, 170, 21);
    LInputUpDown::CreateAt(w, kDRCAdvWindowId, 0, x + 208, y + 138, 72, 22);
    LTextStatic::CreateAt(w, kDRCAdvLookaheadLabelId, "Lookahead (ms):", plain, x + 286, y + 140, 170, 21);
    LInputUpDown::CreateAt(w, kDRCAdvLookaheadId, 0, x + 464, y + 138, 72, 22);
    LGroup::CreateAt(w, kDRCAdvBandsGroupId, "Side-Chain Equalizer", x + 18, y + 184, 532, 126);
    LTextStatic::CreateAt(w, kDRCAdvLowLabelId, "Bass:", plain, x + 30, y + 212, 254, 21);
    AddDbControlAt(w, kDRCAdvLowId, x + 284, y + 210, 252, 25);
    LTextStatic::CreateAt(w, kDRCAdvMidLabelId, "Mid Range:", plain, x + 30, y + 244, 254, 21);
    AddDbControlAt(w, kDRCAdvMidId, x + 284, y + 242, 252, 25);
    LTextStatic::CreateAt(w, kDRCAdvHighLabelId, "Treble:", plain, x + 30, y + 276, 254, 21);
    AddDbControlAt(w, kDRCAdvHighId, x + 284, y + 274, 252, 25);
    LGroup::CreateAt(w, kDRCAdvMakeupGroupId, "Auto Makeup Gain", x + 18, y + 320, 532, 56);
    LButton::CreateCheckBox(w, kDRCAdvMakeupId, "Enable", x + 30, y + 346, 506, 21);
    if (!addButtons)
        return;
    LButton::CreatePushButtonAt(w, kCmdHelp, "", x + 18, y + 386, 21, 21);
    LButton::CreatePushButtonAt(w, kCmdOK, "OK", x + 450, y + 386, 100, 21);
    LButton::CreatePushButtonAt(w, kCmdCancel, "Cancel", x + 336, y + 386, 100, 21);
    if (w->view) {
        LButton::SetDefaultKey(w->view.get(), kCmdOK);
        LButton::SetCancelKey(w->view.get());
    }
}

LDialogGenData DRCAdvancedDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, kDRCAdvancedWidth, kDRCAdvancedHeight, "Advanced Compressor Settings", false,
                     CreateDRCAdvancedControls);
    return record;
}

DRCAdvancedDialog::~DRCAdvancedDialog()
{
    // Done in this destructor, while the dialog's own members and overrides still exist; in the
    // base destructor the overrides would no longer be reached.
    if (IsAlive())
        DestroyWindow();
}

std::function<void(DRCAdvancedDialog&)>& DRCAdvancedDialog::ReadyHookForTesting()
{
    // One hook shared by all dialogs of the process. It is returned by reference so a caller can
    // set or clear it.
    static std::function<void(DRCAdvancedDialog&)> hook;
    return hook;
}

void DRCAdvancedDialog::OnReady()
{
    // Calling an empty std::function throws, so the hook is tested first.
    if (ReadyHookForTesting())
        ReadyHookForTesting()(*this);
}

void DRCAdvancedDialog::ShowHelp()
{
    OpenHelpTopic("compressor");
}

void DRCAdvancedDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // 1. Response.
    const bool peak = usePreset ? peakResponse : StoredFlag("PeakNotRMSResponse", true);
    // The two radio buttons are set to opposite states here; OnOK reads only the peak button.
    LButton::SetState(v, kDRCAdvPeakId, peak ? 1 : 0);
    LButton::SetState(v, kDRCAdvRmsId, peak ? 0 : 1);
    // 2, 3. The times.
    const int32_t presetTimes[] = {attackMs, releaseMs, rmsWindowMs, lookaheadMs};
    for (size_t i = 0; i < std::size(kTimes); ++i) {
        const Range& r = kTimes[i];
        // The range is set before the value. The value is clamped as well, so a stored window
        // length of 5 shows as 10 and one of 80 as 50.
        LInputUpDown::SetRange(v, r.id, r.lo, r.hi);
        LInputUpDown::SetStep(v, r.id, 1);
        const int32_t value = usePreset ? presetTimes[i] : ReadSettingInt(kDRCSettingsSection, r.key, r.def);
        LInputUpDown::SetValue(v, r.id, std::clamp(value, r.lo, r.hi));
    }
    // 4. The bands.
    const int32_t presetBands[] = {lowBandDb, midBandDb, highBandDb};
    const LdB<signed char> lo(-20), hi(20);
    for (size_t i = 0; i < std::size(kBands); ++i) {
        const Range& r = kBands[i];
        LDBEdit::SetRange(v, r.id, &lo, &hi, nullptr);
        const int32_t value = usePreset ? presetBands[i] : ReadSettingInt(kDRCSettingsSection, r.key, r.def);
        // Clamping comes before the narrowing cast: a stored 300 becomes 20, whereas cast directly
        // to a signed byte it would wrap to 44.
        const LdB<signed char> level(static_cast<signed char>(std::clamp(value, r.lo, r.hi)));
        LDBEdit::SetValue(v, r.id, &level);
    }
    // 5. Make-up gain.
    const bool makeup = usePreset ? makeupGain : StoredFlag("MakeupGain", false);
    LButton::SetState(v, kDRCAdvMakeupId, makeup ? 1 : 0);

    // 6. The layout table.
    const double C = charWidthPixels, L = charHeightPixels;
    const int line = RoundAddHalfTruncate(1.23 * L), inputH = RoundAddHalfTruncate(1.29 * L);
    // 72 points turned into pixels: with characters 6 points and 8 pixels wide the field becomes
    // 96 pixels. Without a known width in points the factor is 1, which also avoids dividing by
    // zero.
    const int input = RoundAddHalfTruncate(72 * (charWidthPoints > 0 ? C / charWidthPoints : 1.0));
    const int label = RoundAddHalfTruncate(16 * C);
    // Cells go straight into the open row: AddControl would start a row of its own.
    auto cell = [&](LGUILayoutTable* t, int32_t id, int w, int h, int hWeight) {
        t->AddCell(new LGUILayoutControlCell(id, w, h, hWeight, 0, 0, 1));
    };
    LGUILayoutTable* root =
        rootTable.ResetWithMargins(RoundAddHalfTruncate(2 * C), RoundAddHalfTruncate(0.94 * L),
                                   RoundAddHalfTruncate(2 * C), RoundAddHalfTruncate(0.94 * L));
    // An empty row of fixed height that separates two groups. It goes into the root table, so the
    // group before it must have been ended.
    auto gap = [&] {
        root->BeginRow();
        root->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 100, 0));
        root->EndRow();
    };

    LGroupBoxTable* group = AddSubTableRow(root, kDRCAdvResponseGroupId);
    group->Begin(this);
    group->BeginRow();
    cell(group, kDRCAdvRmsId, LButton::GetCheckBoxIdealWidth(this, kDRCAdvRmsId), line, 0);
    // The weighted empty cell takes the spare width and keeps the two buttons apart.
    group->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    cell(group, kDRCAdvPeakId, LButton::GetCheckBoxIdealWidth(this, kDRCAdvPeakId), line, 0);
    group->End();
    gap();

    group = AddSubTableRow(root, kDRCAdvTimesGroupId);
    group->Begin(this);
    const int32_t timeRows[2][4] = {
        {kDRCAdvAttackLabelId, kDRCAdvAttackId, kDRCAdvReleaseLabelId, kDRCAdvReleaseId},
        {kDRCAdvWindowLabelId, kDRCAdvWindowId, kDRCAdvLookaheadLabelId, kDRCAdvLookaheadId},
    };
    for (int r = 0; r < 2; ++r) {
        // The spacer row belongs between the two rows of fields, so the first pass skips it.
        if (r) {
            group->BeginRow();
            group->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 0, 0));
            group->EndRow();
        }
        group->BeginRow();
        // The two label columns share the spare width equally at 50 each, while the number fields
        // keep their width.
        cell(group, timeRows[r][0], label, line, 50);
        group->AddStandardSpacing();
        cell(group, timeRows[r][1], input, inputH, 0);
        group->AddStandardSpacing();
        cell(group, timeRows[r][2], label, line, 50);
        group->AddStandardSpacing();
        cell(group, timeRows[r][3], input, inputH, 0);
        group->EndRow();
    }
    group->End();
    gap();

    group = AddSubTableRow(root, kDRCAdvBandsGroupId);
    group->Begin(this);
    const int32_t bandRows[3][2] = {{kDRCAdvLowLabelId, kDRCAdvLowId},
                                    {kDRCAdvMidLabelId, kDRCAdvMidId},
                                    {kDRCAdvHighLabelId, kDRCAdvHighId}};
    // Here the dB control has the weight, so it grows with the dialog.
    for (const auto& band : bandRows)
        AddLabelLineControlRowWeighted(group, this, band[0], label, band[1], inputH, 100);
    group->End();
    gap();

    group = AddSubTableRow(root, kDRCAdvMakeupGroupId);
    group->Begin(this);
    group->BeginRow();
    cell(group, kDRCAdvMakeupId, LButton::GetCheckBoxIdealWidth(this, kDRCAdvMakeupId), line, 100);
    group->End();
    gap();
    root->AddDialogButtonRow(true, true, true, 0, -1, -1, -1);
    root->CloseRow();

    int w = 0, h = 0;
    // The table is applied once by hand at the present size, since it was built after the window
    // had been given that size.
    GetSize(&w, &h);
    OnLayout(0, 0, w, h);
    // The layout moves the views; the dB edits then have to take over the new size from them.
    for (const Range& r : kBands)
        if (LDBEdit* edit = LDBEdit::Get(v, r.id))
            edit->UpdateSizeFromView();
}

bool DRCAdvancedDialog::OnOK()
{
    platform::View* v = view.get();
    // Without a view there is nothing to read, so the dialog may close and the store stays as it
    // was.
    if (!v)
        return true;
    WriteSettingString(kSettingsCurrentUser, kDRCSettingsSection, "PeakNotRMSResponse",
                       LButton::GetState(v, kDRCAdvPeakId) == 1 ? "1" : "0");
    // Clamped again on the way out, so the store receives values within the table's limits
    // whatever the field returns.
    for (const Range& r : kTimes)
        WriteSettingInt(kDRCSettingsSection, r.key, std::clamp(LInputUpDown::GetValue(v, r.id), r.lo, r.hi));
    for (const Range& r : kBands) {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, v, r.id);
        // The level comes back as a signed byte and is widened to int32_t for the clamp.
        WriteSettingInt(kDRCSettingsSection, r.key, std::clamp<int32_t>(level.value, r.lo, r.hi));
    }
    WriteSettingString(kSettingsCurrentUser, kDRCSettingsSection, "MakeupGain",
                       LButton::GetState(v, kDRCAdvMakeupId) == 1 ? "1" : "0");
    return true;
}
