/*
 * Edits the amplification record through two sets of controls, of which one is enabled at a time,
 * and builds the preview stream from that record. For the joint gain the percent window is the
 * hub: the dB edit and the preset list put a percentage into it and then run its command, which
 * stores the gain and refreshes the dB edit. The channel panel passes its rows' commands up to the
 * dialog, which reads the level back from the panel and stores it by channel number. Presets hold
 * the joint percentage alone.
 */
#include "effects/framework/dialogs/amplify_dialog.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "effects/framework/base/control_enable.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Rows 1 to 4 take their gain from the table below, so an entry added here needs its percentage
// there and a new kFactoryPresets; user presets start at the row after these.
constexpr const char* kFactoryNames[AmplifyDialog::kFactoryPresets] = {
    "Previously Used", "Quarter Volume", "Half Volume", "Double Volume", "Triple Volume",
};
// The percentages of the factory rows 1 to 4.
constexpr int32_t kFactoryPercents[] = {25, 50, 200, 300};

// Whole dB limits for the channel rows and the joint dB edit alike. Turned into percentages they
// give 1 (10^-2 x 100) and 398 (10^0.6 x 100, cut), so a level in this range fits the percent
// window's 1 to 400.
const LdB<signed char> kRowMinimum(-40), kRowMaximum(12);

} // namespace

std::string AmplifyChannelLabel(int channel, int count)
{
    static const char* const kStereo[] = {"Left Gain (dB):", "Right Gain (dB):"};
    static const char* const kSurround[] = {"FL Gain (dB)",  "FR Gain (dB)", "Center Gain (dB)",
                                            "LFE Gain (dB)", "RL Gain (dB)", "RR Gain (dB)",
                                            "SL Gain (dB)",  "SR Gain (dB)"};
    // Mono takes the first stereo name, so its single row reads Left Gain. The surround names
    // start at three channels, and index 8 is the first to get a number, Chan9.
    if (count < 3 && channel < 2)
        return kStereo[channel];
    if (channel < 8)
        return kSurround[channel];
    char text[64];
    std::snprintf(text, sizeof text, "Chan%d Gain (dB):", channel + 1);
    return text;
}

LdB<signed char> ChannelGainToDb(float gain, int channel, int count)
{
    if (channel >= count)
        return LdB<signed char>(LdB<signed char>::kSilence);
    return LdB<signed char>::FromAmplitude(gain);
}

int32_t DbToPercent(LdB<signed char> level)
{
    // 6 dB gives 199, since 10^0.3 x 100 is 199.5. Low levels share percentages: -39 dB is 1.12
    // and becomes 1, which shows again as -40 dB.
    return int32_t(std::trunc(std::pow(10.0, level.value / 20.0) * 100.0));
}

// ---- the channel panel ----

ChannelGainsPanel::~ChannelGainsPanel()
{
    if (view)
        DestroyWindow();
}

void ChannelGainsPanel::Create()
{
    const int count = settings ? settings->perChannel.channelCount : 0;
    rows_ = count;
    platform::View* v = view.get();
    for (int i = 0; i < count; ++i) {
        const std::string label = AmplifyChannelLabel(i, count);
        LTextStatic::CreateStyled(this, kAmplifyChannelLabelFirst + i, label.c_str(), LTextStaticStyle{});
        // The channel number is the offset from the first id; the dialog gets it back by the same
        // subtraction.
        const int32_t id = kAmplifyChannelEditFirst + i;
        AddPaintControlHost(this, id);
        LDBEdit::Create(this, id);
        LDBEdit::SetRange(v, id, &kRowMinimum, &kRowMaximum, nullptr);
        const LdB<signed char> level = ChannelGainToDb(settings->perChannel.gains[i], i, count);
        LDBEdit::SetValue(v, id, &level);
    }
    // The width matches the 60 characters the dialog's layout gives the panel, in the dialog's
    // character width when attached; the height is left at 0 here.
    const LWindow* owner = parent ? parent : this;
    SetSize(RoundAddHalfTruncate(60 * owner->charWidthPixels), 0);
}

void ChannelGainsPanel::OnCommand(int command, int extra)
{
    if (command >= kAmplifyChannelEditFirst && command <= kAmplifyChannelEditLast) {
        SendCommandToOwner(view.get(), command);
        return;
    }
    LWindow::OnCommand(command, extra);
}

void ChannelGainsPanel::EnableRows(bool enable)
{
    for (int i = 0; i < rows_; ++i) {
        EnableEffectControl(this, kAmplifyChannelLabelFirst + i, enable);
        EnableEffectControl(this, kAmplifyChannelEditFirst + i, enable);
    }
}

void ChannelGainsPanel::OnLayout(int, int, int width, int)
{
    const LWindow* owner = parent ? parent : this;
    const double a = owner->charWidthPixels, line = owner->charHeightPixels;
    const double m = 2 * a;
    double y = 0.94 * line;
    for (int i = 0; i < rows_; ++i) {
        const int labelH = RoundAddHalfTruncate(1.23 * line), editH = RoundAddHalfTruncate(1.29 * line);
        PlaceSubview(LControl::Find(view.get(), kAmplifyChannelLabelFirst + i), RoundAddHalfTruncate(m),
                     RoundAddHalfTruncate(y), RoundAddHalfTruncate(20 * a), labelH);
        // The edit takes what the label and three margins leave: width less 26 characters, or 34
        // in a panel of 60. The floor of 1 keeps the width positive in a narrower panel.
        PlaceSubview(LControl::Find(view.get(), kAmplifyChannelEditFirst + i),
                     RoundAddHalfTruncate(20 * a + 2 * m), RoundAddHalfTruncate(y),
                     std::max(1, RoundAddHalfTruncate(width - 20 * a - 3 * m)), editH);
        if (LDBEdit* edit = LDBEdit::Get(view.get(), kAmplifyChannelEditFirst + i))
            edit->UpdateSizeFromView();
        y += std::max(labelH, editH) + 0.94 * line;
    }
}

// ---- the dialog ----

AmplifyDialog::AmplifyDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                             AmplifySettings* settings)
    : KREffectDialog(play, waveform, player, "Amplify", true), settings(settings), channelPanel(settings)
{
    promptHelpTopicForPresets = "amplify";
}

AmplifyDialog::~AmplifyDialog()
{
    // Has to happen here: the percent window and the panel are members and are already gone when
    // the base destructor runs.
    if (IsAlive())
        DestroyWindow();
}

void AmplifyDialog::Destroy()
{
    if (percentWindow.view)
        percentWindow.DestroyWindow();
    if (channelPanel.view)
        channelPanel.DestroyWindow();
    KREffectDialog::Destroy();
}

void AmplifyDialog::ShowHelp()
{
    OpenHelpTopic("amplify");
}

int32_t AmplifyDialog::JointPercent() const
{
    return settings->joint.ShownPercent();
}

void AmplifyDialog::ShowPercentAsDb()
{
    // Reads the input field, not the record, so both controls show the same whole percentage: 50
    // gives 0.5 and -6 dB.
    const int32_t value = LInputUpDown::GetValue(percentWindow.view.get(), kSliderPanelInput);
    const LdB<signed char> level = LdB<signed char>::FromAmplitude(value / 100.0);
    LDBEdit::SetValue(view.get(), kAmplifyDbEditId, &level);
}

void AmplifyDialog::BuildControls()
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, kAmplifyPercentLabelId, "Gain (%):", LTextStaticStyle{});
    percentWindow.CreateAtPlaceholder(this, kAmplifyPercentId);
    LTextStatic::CreateStyled(this, kAmplifyDbLabelId, "Gain (dB):", LTextStaticStyle{});
    AddPaintControlHost(this, kAmplifyDbEditId);
    LDBEdit::Create(this, kAmplifyDbEditId);
    LDBEdit::SetRange(v, kAmplifyDbEditId, &kRowMinimum, &kRowMaximum, nullptr);
    LDBEdit::SetCommand(v, kAmplifyDbEditId, kAmplifyDbChangedCommand);
    LTextStatic::CreateStyled(this, kAmplifyPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kAmplifyPresetComboId);
    // Factory entries must come before the user's: OnCommand tells them apart by row number alone.
    for (const char* name : kFactoryNames)
        LPullDownList::AddItem(v, kAmplifyPresetComboId, name);
    LPullDownList::SetSelectedIndex(v, kAmplifyPresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kAmplifyPresetComboId, kEffectPresetChangedCommand);
    if (offersPresets)
        AddUserPresets();

    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kAmplifyJointRadioId, "Amplify Volume Joint", 0, 0, 240, 20);
    LButton::CreateRadioButton(this, kAmplifySeparateRadioId, "Amplify Channels Separately", 0, 0, 240, 20);
    LButton::SetState(v, kAmplifyJointRadioId, settings->separate ? 0 : 1);
    LButton::SetState(v, kAmplifySeparateRadioId, settings->separate ? 1 : 0);

    percentWindow.SetValue(JointPercent());
    // Attached first, because Create measures its width by the parent.
    channelPanel.AttachToParent(this);
    channelPanel.Create();
    channelPanel.isOpen = true;
    ShowPercentAsDb();
}

void AmplifyDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t label = RoundAddHalfTruncate(17 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    // Native inputs stand taller than a line: a gap keeps the rows apart.
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    AddLabelWindowRowWeighted(table, this, kAmplifyPercentLabelId, label, &percentWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kAmplifyDbLabelId, label, kAmplifyDbEditId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kAmplifyPresetLabelId, label, kAmplifyPresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap();
    for (int32_t id : {kAmplifyJointRadioId, kAmplifySeparateRadioId}) {
        table->BeginRow();
        table->AddCell(new LGUILayoutControlCell(id, 0, RoundAddHalfTruncate(1.23 * line), 100, 0));
        table->EndRow();
    }
    table->BeginRow();
    table->AddCell(new LGUILayoutWindowCell(&channelPanel, RoundAddHalfTruncate(60 * a),
                                            RoundAddHalfTruncate(8 * line), 100, 0));
    table->EndRow();
}

void AmplifyDialog::UpdateControls()
{
    KREffectDialog::UpdateControls();
    const bool joint = settings->separate == 0;
    percentWindow.EnableControls(joint);
    for (int32_t id : {kAmplifyPercentLabelId, kAmplifyDbLabelId, kAmplifyDbEditId, kAmplifyPresetLabelId,
                       kAmplifyPresetComboId})
        EnableEffectControl(this, id, joint);
    channelPanel.EnableRows(!joint);
}

void AmplifyDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    if (command >= kAmplifyChannelEditFirst && command <= kAmplifyChannelEditLast) {
        LdB<signed char> level;
        // The row edits live in the panel's view, so the level is read there and not from the
        // dialog's. Command 16102 sets channel 2, counted from 0.
        LDBEdit::GetValue(&level, channelPanel.view.get(), command);
        settings->perChannel.SetGain(&level, command - kAmplifyChannelEditFirst);
        ValuesChanged();
        return;
    }
    switch (command) {
    case kAmplifyPercentId:
        // The dB edit and the presets come through here too: after setting the window they call
        // OnCommand with this id, so that the gain and the dB edit follow.
        settings->joint.gain = float(percentWindow.GetValue() / 100.0);
        ShowPercentAsDb();
        ValuesChanged();
        return;
    case kAmplifyDbChangedCommand: {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, v, kAmplifyDbEditId);
        percentWindow.SetValue(DbToPercent(level));
        OnCommand(kAmplifyPercentId, 0);
        return;
    }
    case kEffectPresetChangedCommand: {
        // Row and count are taken before the base runs, because saving or deleting there can
        // change the list. With one user preset there are 8 items, and rows 6 and 7 are the
        // base's.
        const int row = LPullDownList::GetSelectedIndex(v, kAmplifyPresetComboId);
        const int items = LPullDownList::GetItemCount(v, kAmplifyPresetComboId);
        KREffectDialog::OnCommand(command, extra);
        // "Save Preset..." and "Delete Preset" are the base's alone.
        if (row >= items - 2)
            return;
        if (row == 0) {
            settings->joint.gain = 1.0f;
            percentWindow.SetValue(100);
            OnCommand(kAmplifyPercentId, 0);
        } else if (row >= 1 && row < kFactoryPresets) {
            percentWindow.SetValue(kFactoryPercents[row - 1]);
            OnCommand(kAmplifyPercentId, 0);
        } else if (row >= kFactoryPresets) {
            ApplySelectedPreset();
        }
        return;
    }
    case kAmplifyJointRadioId:
        // Compared as shown percentages, so a gain that already matches keeps its fraction: 0.505
        // shows as 51 and is not replaced by 0.51. The two can differ after a one-channel preview,
        // which puts the row's gain into the joint record.
        if (percentWindow.GetValue() != JointPercent())
            settings->joint.gain = float(percentWindow.GetValue() / 100.0);
        // Stored before UpdateControls, which picks the enabled side from it.
        settings->separate = uint8_t(LButton::GetState(v, kAmplifySeparateRadioId));
        UpdateControls();
        ValuesChanged();
        return;
    case kAmplifySeparateRadioId:
        settings->separate = uint8_t(LButton::GetState(v, kAmplifySeparateRadioId));
        UpdateControls();
        ValuesChanged();
        return;
    default:
        KREffectDialog::OnCommand(command, extra);
    }
}

void AmplifyDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    if (settings->separate && settings->perChannel.channelCount > 1) {
        settings->perChannel.CreateStream(out, in);
        return;
    }
    // A single separate channel goes through the joint process with its row's level: -6 dB gives a
    // gain of 0.501. This overwrites the joint gain; choosing the joint button later restores it
    // from the percent window.
    if (settings->separate) {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, channelPanel.view.get(), kAmplifyChannelEditFirst);
        settings->joint.gain = level.Amplitude();
    }
    settings->joint.CreateStream(out, in);
}

void AmplifyDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "Gain", percentWindow.GetValue());
}

void AmplifyDialog::ReadPresetValues(const char* name)
{
    // Copied first, as the section is built from it; a null name becomes empty and a long one is
    // cut at 259 bytes.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // A preset without a stored gain leaves the current joint percentage.
    percentWindow.SetValue(ReadSettingInt(section, "Gain", JointPercent()));
    OnCommand(kAmplifyPercentId, 0);
}
