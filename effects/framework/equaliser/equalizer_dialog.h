#pragma once

// The Equalizer effect's dialog: the editor panel (Visual curve, Graphic and
// Parametric banks) over a working copy of the caller's curve, a preset row
// with the eight built-in shapes, the user presets, "Settings..." for the
// chosen shape and "Set Flat", and the preview. OK copies the working curve
// into the caller's; Cancel leaves it and rewrites "EQPoints" from it.

#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/equaliser/eq_editor_panel.h"
#include "effects/framework/equaliser/eq_presets.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/equalizer.h"

#include <cstdint>
#include <functional>

enum : int32_t
{
    kEQPresetLabelId = 1005,
    kEQPresetListId = 16002,
    kEQSettingsButtonId = 16004,
    kEQSetFlatButtonId = 16005,
};

inline constexpr const char* kEqualizerDialogTitle = "Equalizer";
// The launcher's window in dialog units.
inline constexpr float kEqualizerDialogWidthUnits = 150.0f;
inline constexpr float kEqualizerDialogHeightUnits = 35.0f;
// Messages from the editor and the preview.
inline constexpr int32_t kEQCurveChangedMessage = 68;

class EqualizerDialog : public KREffectDialog
{
public:
    // stored: the caller's curve, changed only by OK; the tab comes from
    // "Settings"/"EQDisplay".
    EqualizerDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                    LEQCurve* stored);
    ~EqualizerDialog() override;

    void Destroy() override;
    bool OnOK() override;
    bool CanClose() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void OnReady() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    const char* GetPresetName() override { return kEqualizerDialogTitle; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return kEQPresetListId; }
    int32_t GetFactoryPresetCount() override { return kEQBuiltInPresetCount; }

    // The built-in shape of the list's selection (1..8) into the active tab.
    void ApplyBuiltInPreset();
    // Runs the option dialog of the list's selection (1..8) modally.
    void ShowPresetOptions();
    void SetFlat();
    int SelectedPreset() const;
    void SelectPreset(int index);
    // The rate the option dialogs get: the input's, 44100 without one.
    double SoundRate() const;

    // Runs once the dialog is shown (tests drive it from here).
    static std::function<void(EqualizerDialog&)>& ReadyHookForTesting();

    EQEditorPanel panel;
    EQPresetOptionDialogs options;
    // The built-in preset last accepted in an option dialog (1..8), 0 at first.
    int32_t rememberedPreset = 0;

private:
    void RelayoutPanel();
    void RedrawGraphWhenVisual();
};
