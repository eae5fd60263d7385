/*
 * Edits one limit through two linked controls, and `*percent` is the value both of them write. A
 * change in either control is stored there first, then pushed to the other control, then announced
 * with ValuesChanged. While one side is being refreshed by code, `updating` is set, so the refresh
 * is not taken for a user's edit and does not bounce back. The preview reads `*percent`, not the
 * controls.
 */
#include "effects/framework/dialogs/peak_limiter_dialog.h"

#include "audio/stream/peak_limiter.h"
#include "core/formats/rounding.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>

PeakLimiterDialog::PeakLimiterDialog(const LSoundSource& play, const LSoundSource& waveform,
                                     LSoundPlayer* player, float* percent)
    : KREffectDialog(play, waveform, player, "Peak Limiter", true), percent(percent)
{
    promptHelpTopicForPresets = "peaklimiter";
}

PeakLimiterDialog::~PeakLimiterDialog()
{
    // The window goes while the members still exist, because the percent edit was given the
    // address of notify_.
    if (IsAlive())
        DestroyWindow();
}

float PeakLimiterDialog::ThresholdFor(float percent)
{
    // 100 % gives 0.99997 and 50 % gives about 0.49998.
    return float(percent / 100.0 * kPeakLimiterFullScale);
}

double PeakLimiterDialog::EditValue() const
{
    if (!editCreated)
        return editMinimum;
    // std::clamp needs a lower bound no greater than the upper one, which the inner max ensures.
    // With the range 50..100, a typed 30 reads as 50.
    return std::clamp(LInputUpDown::GetValueDouble(view.get(), kPeakPercentEditId), editMinimum,
                      std::max(editMinimum, editMaximum));
}

bool PeakLimiterDialog::OnOK()
{
    *percent = float(EditValue());
    return true;
}

void PeakLimiterDialog::ShowHelp()
{
    OpenHelpTopic("peaklimiter");
}

void PeakLimiterDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    PeakLimiterProcess limiter(ThresholdFor(*percent));
    limiter.CreateStream(out, input ? *input : LSoundSource());
}

void PeakLimiterDialog::BuildControls()
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, kPeakPercentLabelId, "Limit Peak to (%)", LTextStaticStyle{});
    LInputUpDown::Create(this, kPeakPercentEditId, 0);
    editCreated = LControl::Find(v, kPeakPercentEditId) != nullptr;
    if (editCreated) {
        editMinimum = 50;
        editMaximum = 100;
        editStep = 0.1;
        editPlaces = 1;
        LInputUpDown::SetRange(v, kPeakPercentEditId, editMinimum, editMaximum);
        LInputUpDown::SetStep(v, kPeakPercentEditId, editStep);
        LInputUpDown::SetDecimalPlaces(v, kPeakPercentEditId, editPlaces);
    }
    // The starting value goes in under the guard and before notify_ is attached, so filling the
    // edit does not count as a change.
    updating = true;
    LInputUpDown::SetValue(v, kPeakPercentEditId, *percent);
    updating = false;
    LInputUpDown::SetNotify(v, kPeakPercentEditId, &notify_);

    LTextStatic::CreateStyled(this, kPeakDbLabelId, "Limit Peak to dB", LTextStaticStyle{});
    AddPaintControlHost(this, kPeakDbEditId);
    LDBEdit::Create(this, kPeakDbEditId);
    const LdB<signed char> lo(-6), hi(0);
    LDBEdit::SetRange(v, kPeakDbEditId, &lo, &hi, nullptr);
    LDBEdit::SetCommand(v, kPeakDbEditId, kPeakDbChangedCommand);
    ShowPercentAsDb();
}

void PeakLimiterDialog::ShowPercentAsDb()
{
    updating = true;
    // 100 % is amplitude 1.0, or 0 dB; 50 % is about -6.02 dB. `*percent` is left alone, so its
    // finer value survives the whole-dB display.
    const LdB<signed char> level = LdB<signed char>::FromAmplitude(*percent / 100.0);
    LDBEdit::SetValue(view.get(), kPeakDbEditId, &level);
    updating = false;
}

void PeakLimiterDialog::OnCommand(int command, int extra)
{
    if (command != kPeakDbChangedCommand) {
        KREffectDialog::OnCommand(command, extra);
        return;
    }
    if (updating)
        return;
    updating = true;
    LdB<signed char> level;
    LDBEdit::GetValue(&level, view.get(), kPeakDbEditId);
    // Values under -126 become the one silence value before the conversion to amplitude.
    if (level.value < -126)
        level = LdB<signed char>(LdB<signed char>::kSilence);
    *percent = level.Amplitude() * 100.0f;
    // The percentage follows the whole dB step: -6 dB gives about 50.1, -1 dB about 89.1.
    LInputUpDown::SetValue(view.get(), kPeakPercentEditId, *percent);
    updating = false;
    ValuesChanged();
}

void PeakLimiterDialog::OnPercentEdited()
{
    if (updating)
        return;
    *percent = float(EditValue());
    ShowPercentAsDb();
    ValuesChanged();
}

void PeakLimiterDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    AddLabelControlRow(this, table, kPeakPercentLabelId, kPeakPercentEditId);
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    AddLabelControlRow(this, table, kPeakDbLabelId, kPeakDbEditId);
}
