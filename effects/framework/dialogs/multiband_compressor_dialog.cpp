/*
 * Edits a four-band compressor record that belongs to the caller, through one shared threshold
 * type and a threshold, gain and ratio per band. The kMbcBands table ties control ids to record
 * bands and drives building, layout, filling and reading alike. ShowSettings copies the record
 * into the controls and ReadControls copies the controls back; presets, restores, the preview and
 * OK are built on these two. The record holds a slope rather than a list row, so two helpers
 * convert between them. Create makes the dB edits, which BuildControls expects to exist.
 */
#include "effects/framework/dialogs/multiband_compressor_dialog.h"

#include "core/formats/rounding.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"

#include <cmath>
#include <cstring>

// Rows are filled by position, so the columns must follow the field order of MbcBandIds. The three
// command numbers of a row must stay between kMbcFirstCommand and kMbcLastCommand, because
// OnCommand recognises a band change by that range alone.
const MbcBandIds kMbcBands[4] = {
    {3, 105, 106, 107, 110, 111, 113, 114, 1001, 1002, 1003,
     "Low Frequency (20Hz-200Hz) - Control proximity effect, room noise"},
    {2, 115, 116, 117, 120, 121, 123, 124, 1004, 1005, 1006,
     "Low-Mid Frequency (200Hz-600Hz) - Fundamental voice frequencies"},
    {1, 125, 126, 127, 130, 131, 133, 134, 1007, 1008, 1009,
     "Mid-High Frequency (600Hz-5kHz) - Presence without harshness"},
    {0, 135, 136, 137, 140, 141, 143, 144, 1010, 1011, 1012,
     "High Frequency (5kHz+) - Air and sibilant control"},
};

namespace {

// Rows pair with kSlopes by position. A new ratio needs an entry in both arrays and a higher limit
// than 6 in the two conversion functions.
constexpr const char* kRatioRows[] = {"1:1", "2:1", "3:1", "3:2", "4:1", "5:1", "7:1"};
// Each slope is 1 - 1/ratio, cut to six decimals: 4:1 gives 1 - 1/4 = 0.75, and 3:2 gives 1 - 2/3
// = 0.333333. The slopes do not rise steadily, because 3:2 comes after 3:1 in the list.
constexpr double kSlopes[] = {0.0, 0.5, 0.666666, 0.333333, 0.75, 0.8, 0.857142};
// The null entry ends the list, since BuildPresetRow is given no count. ApplyFactoryPreset
// compares against entries 0 and 1, so their order is tied to the tables chosen there.
constexpr const char* kFactoryNames[] = {"Voice Recording in Studio", "Clear Voice Equalizer", nullptr};
const LdB<signed char> kThresholdMin(-60), kThresholdMax(0), kGainMin(0), kGainMax(9);

struct FactoryBand
{
    signed char threshold, gain;
    // An index into kSlopes, not the ratio itself: 1 means 2:1, 3 means 3:2 and 6 means 7:1.
    int ratio;
};
// Bands 0 to 3.
constexpr FactoryBand kStudio[4] = {{-39, 0, 1}, {-27, 0, 1}, {-21, 4, 1}, {-15, 3, 6}};
constexpr FactoryBand kClearVoice[4] = {{-12, 4, 1}, {-9, 4, 1}, {-6, 8, 3}, {-3, 6, 6}};

// Taking the table as a reference to an array of four makes the compiler reject a table of any
// other length.
MultibandCompressorSettings FromTable(bool absolute, const FactoryBand (&bands)[4])
{
    MultibandCompressorSettings s;
    s.absolute = absolute;
    for (int b = 0; b < 4; ++b) {
        s.bands[b].threshold = LdB<signed char>(bands[b].threshold);
        s.bands[b].gain = LdB<signed char>(bands[b].gain);
        s.bands[b].slope = kSlopes[bands[b].ratio];
    }
    return s;
}

} // namespace

// Index 0 and any index outside the list, such as -1, give 0.0, the slope of 1:1, so callers can
// pass a list selection without checking it.
double MultibandRatioSlope(int index)
{
    return index >= 1 && index <= 6 ? kSlopes[index] : 0.0;
}

// The tolerance only absorbs the last bit of a double. 0.75 gives 4, while 0.6 matches nothing and
// gives 0; ShowSettings then selects 1:1, and the next ReadControls stores 0.0 for that band.
int MultibandRatioIndex(double slope)
{
    for (int i = 1; i <= 6; ++i)
        if (std::fabs(slope - kSlopes[i]) <= 2.220446049250313e-16)
            return i;
    return 0;
}

MultibandCompressorSettings MultibandDialogDefaults()
{
    return FromTable(false, kClearVoice);
}

// The record is borrowed and must outlive the dialog. The copy in opening is taken here, before
// any control can write to the record, and is what RestorePreviouslyUsed returns to.
MultibandCompressorDialog::MultibandCompressorDialog(const LSoundSource& play, const LSoundSource& waveform,
                                                     LSoundPlayer* player,
                                                     MultibandCompressorSettings* settings)
    : KRPresetEffectDialog(play, waveform, player, kMultibandDialogTitle, true, kMbcRestoreButtonId),
      settings(settings), opening(*settings)
{
    promptHelpTopicForPresets = "multibandcompressor";
}

// The window has to go while this part of the object still exists: once the base destructor runs,
// virtual calls no longer reach the overrides of this class.
MultibandCompressorDialog::~MultibandCompressorDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void MultibandCompressorDialog::Create()
{
    // BuildControls sets ranges, values and commands on these edits but does not create them, so
    // they are made before the base's Create runs.
    if (view)
        for (const MbcBandIds& b : kMbcBands)
            for (int32_t id : {b.threshold, b.gain}) {
                AddPaintControlHost(this, id);
                LDBEdit::Create(this, id);
            }
    KRPresetEffectDialog::Create();
    LButton::SetText(view.get(), kCmdOK, "OK");
}

void MultibandCompressorDialog::ShowHelp()
{
    OpenHelpTopic("multibandcompressor");
}

void MultibandCompressorDialog::BuildControls()
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, kMbcTypeLabelId, "Threshold Type:", LTextStaticStyle{});
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kMbcAbsoluteId, "Absolute", 0, 0, 120, 20);
    LButton::CreateRadioButton(this, kMbcRelativeId, "Relative", 0, 0, 120, 20);
    for (const MbcBandIds& b : kMbcBands) {
        LTextStatic::CreateStyled(this, b.title, b.text, LTextStaticStyle{});
        LTextStatic::CreateStyled(this, b.thresholdLabel, "Threshold:", LTextStaticStyle{});
        LTextStatic::CreateStyled(this, b.gainLabel, "Makeup Gain:", LTextStaticStyle{});
        LTextStatic::CreateStyled(this, b.ratioLabel, "Ratio:", LTextStaticStyle{});
        LDBEdit::SetRange(v, b.threshold, &kThresholdMin, &kThresholdMax, nullptr);
        LDBEdit::SetRange(v, b.gain, &kGainMin, &kGainMax, nullptr);
        LPullDownList::Create(this, b.ratio);
        // Items are added in kRatioRows order, so the selected index can be used directly as an
        // index into kSlopes.
        for (const char* row : kRatioRows)
            LPullDownList::AddItem(v, b.ratio, row);
    }
    ShowSettings();
    BuildPresetRow(kFactoryNames);
    // Commands are attached only after ShowSettings has filled the edits and lists. The first fill
    // therefore cannot reach OnCommand as a band change and make ReadControls run on half-filled
    // controls.
    for (const MbcBandIds& b : kMbcBands) {
        LDBEdit::SetCommand(v, b.threshold, b.thresholdCommand);
        LDBEdit::SetCommand(v, b.gain, b.gainCommand);
        LPullDownList::SetSelectionChangeCommand(v, b.ratio, b.ratioCommand);
    }
}

void MultibandCompressorDialog::LayoutControls()
{
    // Sizes are multiples of the character width and height, so the layout follows the font in
    // use.
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t high = RoundAddHalfTruncate(1.23 * line);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&](double lines) {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(lines * line), 100, 0));
        table->EndRow();
    };
    LGUILayoutTable* type = table->AddNestedTable(this);
    type->AddCell(new LGUILayoutControlCell(kMbcTypeLabelId, RoundAddHalfTruncate(18 * a), high, 0, 0));
    type->AddCell(new LGUILayoutControlCell(kMbcAbsoluteId, RoundAddHalfTruncate(14 * a), high, 50, 0));
    type->AddCell(new LGUILayoutControlCell(kMbcRelativeId, RoundAddHalfTruncate(14 * a), high, 50, 0));
    for (const MbcBandIds& b : kMbcBands) {
        gap(0.94);
        table->BeginRow();
        table->AddCell(new LGUILayoutControlCell(b.title, 0, high, 100, 0));
        table->EndRow();
        gap(0.4);
        LGUILayoutTable* threshold = table->AddNestedTable(this);
        threshold->AddCell(
            new LGUILayoutControlCell(b.thresholdLabel, RoundAddHalfTruncate(14 * a), high, 0, 0));
        threshold->AddStandardSpacing();
        threshold->AddCell(new LGUILayoutControlCell(b.threshold, 0, high, 100, 0));
        gap(0.4);
        LGUILayoutTable* row = table->AddNestedTable(this);
        row->AddCell(new LGUILayoutControlCell(b.gainLabel, RoundAddHalfTruncate(14 * a), high, 0, 0));
        row->AddStandardSpacing();
        row->AddCell(new LGUILayoutControlCell(b.gain, RoundAddHalfTruncate(16 * a), high, 50, 0));
        row->AddStandardSpacing();
        row->AddCell(new LGUILayoutControlCell(b.ratioLabel, RoundAddHalfTruncate(7 * a), high, 0, 0));
        row->AddCell(new LGUILayoutControlCell(b.ratio, RoundAddHalfTruncate(12 * a), high, 50, 0));
    }
    gap(0.59);
}

void MultibandCompressorDialog::ShowSettings()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // Both radio buttons are set explicitly, one on and one off. ReadControls looks only at the
    // Absolute button, so the two must stay opposite.
    LButton::SetState(v, kMbcAbsoluteId, settings->absolute ? 1 : 0);
    LButton::SetState(v, kMbcRelativeId, settings->absolute ? 0 : 1);
    for (const MbcBandIds& b : kMbcBands) {
        // The record is indexed by the row's band, not by its place in the table: the first row
        // shown is bands[3].
        const MultibandCompressorBand& band = settings->bands[b.band];
        LDBEdit::SetValue(v, b.threshold, &band.threshold);
        LDBEdit::SetValue(v, b.gain, &band.gain);
        LPullDownList::SetSelectedIndex(v, b.ratio, MultibandRatioIndex(band.slope));
    }
    // Presets and restores come through here, while this class calls ValuesChanged only for edits
    // made in the controls, so the waveform is marked out of date at this point.
    waveformStale = true;
}

void MultibandCompressorDialog::ReadControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    settings->absolute = LButton::GetState(v, kMbcAbsoluteId) != 0;
    for (const MbcBandIds& b : kMbcBands) {
        MultibandCompressorBand& band = settings->bands[b.band];
        LDBEdit::GetValue(&band.threshold, v, b.threshold);
        LDBEdit::GetValue(&band.gain, v, b.gain);
        // The list position becomes a slope again here; row 2, "3:1", is stored as 0.666666.
        band.slope = MultibandRatioSlope(LPullDownList::GetSelectedIndex(v, b.ratio));
    }
}

void MultibandCompressorDialog::OnCommand(int command, int extra)
{
    if ((command >= kMbcFirstCommand && command <= kMbcLastCommand) || command == kMbcAbsoluteId ||
        command == kMbcRelativeId) {
        // The caller's record is updated on each edit, before ValuesChanged, so whatever reacts to
        // the change finds the new values. The command then still goes on to the base.
        ReadControls();
        ValuesChanged();
    }
    KRPresetEffectDialog::OnCommand(command, extra);
}

bool MultibandCompressorDialog::OnOK()
{
    // Reading the controls once more picks up values that no command has reported yet, so the
    // saved settings match what is shown.
    ReadControls();
    WriteMultibandCompressorSettings(*settings, "Settings");
    return true;
}

void MultibandCompressorDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    ReadControls();
    MultibandCompressorProcess process(settings, kMultibandPreviewWindowMs);
    // A null input is replaced by an empty source, so callers without one can still ask for a
    // stream.
    process.CreateStream(out, input ? *input : LSoundSource());
}

void MultibandCompressorDialog::RestoreDefaults()
{
    *settings = MultibandDialogDefaults();
    ShowSettings();
}

// Goes back to the values the record had when the dialog was constructed, not to the last saved
// ones. The record itself is overwritten, then the controls are refilled from it.
void MultibandCompressorDialog::RestorePreviouslyUsed()
{
    *settings = opening;
    ShowSettings();
}

void MultibandCompressorDialog::WritePresetValues(const char* key)
{
    ReadControls();
    WriteMultibandCompressorSettings(*settings, key);
}

void MultibandCompressorDialog::ReadPresetValues(const char* key)
{
    // The record is loaded first and then shown. Without the second step the old control values
    // would overwrite the preset at the next ReadControls.
    ReadMultibandCompressorSettings(*settings, key);
    ShowSettings();
}

void MultibandCompressorDialog::ApplyFactoryPreset(const char* name)
{
    if (!name)
        return;
    // The name selects both the table and the threshold type: the studio preset uses absolute
    // thresholds, the clear voice one relative. An unknown name leaves the record and the controls
    // as they were.
    if (std::strcmp(name, kFactoryNames[0]) == 0)
        *settings = FromTable(true, kStudio);
    else if (std::strcmp(name, kFactoryNames[1]) == 0)
        *settings = FromTable(false, kClearVoice);
    else
        return;
    ShowSettings();
}
