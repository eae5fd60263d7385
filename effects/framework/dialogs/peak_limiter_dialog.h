#pragma once

// The Peak Limiter dialog: the limit as a percentage of full scale (50..100,
// one decimal) and the same limit in whole dB (-6..0), kept in step; the
// preview limits at the percentage. The caller's percentage is edited in
// place.

#include "effects/framework/base/effect_dialog.h"
#include "toolkit/controls/number_input.h"

enum : int32_t
{
    kPeakPercentLabelId = 21001,
    kPeakPercentEditId = 21002,
    kPeakDbLabelId = 21004,
    kPeakDbEditId = 21005,
    kPeakDbChangedCommand = 21006,
};

// A limit of 100 % stays this far below full scale.
inline constexpr double kPeakLimiterFullScale = 0.999969482421875;

class PeakLimiterDialog : public KREffectDialog
{
public:
    PeakLimiterDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                      float* percent);
    ~PeakLimiterDialog() override;

    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    const char* GetPresetName() override { return "Peak Limiter"; }
    void LayoutControls() override;

    // The dB control shows the percentage.
    void ShowPercentAsDb();
    // The numeric edit changed.
    void OnPercentEdited();
    // The edit's value within its range (its stored minimum before it exists).
    double EditValue() const;

    // The limit the preview uses for a percentage.
    static float ThresholdFor(float percent);

    float* percent;
    bool updating = false;
    // The edit's range, step and places; BuildControls replaces the
    // construction values.
    double editMinimum = 0.002, editMaximum = 3600, editStep = 0.1;
    int editPlaces = 3;
    bool editCreated = false;

private:
    struct EditNotify : LDecimalInputControlNotify
    {
        explicit EditNotify(PeakLimiterDialog* d) : dialog(d) {}
        void OnValueChanged() override { dialog->OnPercentEdited(); }
        PeakLimiterDialog* dialog;
    };
    EditNotify notify_{this};
};
