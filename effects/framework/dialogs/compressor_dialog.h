#pragma once

// The "Dynamic Range Compressor" effect dialog: the compressor settings
// panel in the effect dialog frame. The panel stores every change at once;
// the dialog hears 101, marks the waveform stale and swaps the playing
// preview in place. Preview and Apply build the compressor from what is
// stored ("DRCPoints" and "DRCSettings"), never from the controls.

#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/dialogs/drc_settings_panel.h"

#include <cstdint>

inline constexpr const char* kCompressorDialogTitle = "Dynamic Range Compressor";
// The dialog's size in dialog units (average character widths, line heights).
inline constexpr float kCompressorDialogWidthUnits = 70.5f;
inline constexpr float kCompressorDialogHeightUnits = 35.0f;

class CompressorDialog : public KREffectDialog
{
public:
    // curve: the caller's record, read from "DRCPoints", edited by the panel.
    CompressorDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                     DRCCurve* curve);
    ~CompressorDialog() override;

    void Destroy() override;
    // Stores the chosen preset row.
    bool OnOK() override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    // 101: the panel stored a change.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void LayoutControls() override;

    DRCSettingsPanel panel;
};

// The compressor over input with the stored curve and settings.
void MakeStoredCompressorStream(LSoundSource& out, const LSoundSource& input);
