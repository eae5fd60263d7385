#pragma once

// The Envelope dialog: a volume curve drawn over the selection's waveform
// (top a gain of 2, the middle 1, the bottom silence), one of four shapes
// between its points, factory and user presets. OK hands the curve to the
// caller's fade effect as (frame, gain) nodes and remembers it in the
// "envelope" curve file. Fade Advanced is the same dialog opening on the
// "Fade Out" curve.

#include "audio/stream/fade.h"
#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/curve_points.h"
#include "effects/framework/graphs/curve_graph.h"

#include <cstdint>

enum : int32_t
{
    kEnvelopePresetComboId = 103,
    kEnvelopePresetLabelId = 1005,
    kEnvelopeEditorId = 16001,
    kEnvelopeFlatButtonId = 16002,
    kEnvelopeShapeLabelId = 16006,
    kEnvelopeLinearId = 16007,
    kEnvelopeLogarithmicId = 16008,
    kEnvelopeExponentialId = 16009,
    kEnvelopeSinusoidalId = 16010,
};

inline constexpr const char* kEnvelopeDialogTitle = "Envelope";
inline constexpr const char* kFadeAdvancedDialogTitle = "Fade Advanced";
inline constexpr const char* kEnvelopePresetSection = "EffectPresets\\Envelope";
inline constexpr float kEnvelopeDialogWidthUnits = 80.0f;
inline constexpr float kEnvelopeDialogHeightUnits = 40.0f;
// The editor reports that a point was added or removed.
inline constexpr int32_t kCurveChangedMessage = 68;

class EnvelopeDialog : public KREffectDialog
{
public:
    static constexpr int32_t kFixedRows = 4;

    EnvelopeDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                   FadeEffect* effect, KRCurvePoints* points);
    ~EnvelopeDialog() override;

    void OnReady() override;
    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    // Worker thread: the editor's picture of the selection's waveform.
    void SetPreviewSound(const LSoundSource& sound, LTaskContext* task) override;
    void BuildControls() override;
    const char* GetPresetName() override { return kEnvelopeDialogTitle; }
    void LayoutControls() override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return kEnvelopePresetComboId; }
    int32_t GetFactoryPresetCount() override { return kFixedRows; }

    // The curve of the selected pull-down row (Set Flat, factory rows, or
    // the selected user preset), then redraw and report the change.
    void ApplyFactoryPreset();
    void SetInterpolation(uint32_t shape);
    // The points into the effect's nodes in frames of the dialog's sound.
    void FillEffect();
    // The editor's drawing size.
    uint16_t EditorWidth() const { return uint16_t(editor.graphWidth); }
    uint16_t EditorHeight() const { return uint16_t(editor.graphHeight); }

    KREnvelopeGraph editor;
    KRCurvePoints* points;
    FadeEffect* effect;
    uint16_t referenceWidth = 0;
    uint16_t referenceHeight = 0;

protected:
    void SetCurve(std::initializer_list<KRCurvePoint> curve);
    void RedrawEditor();
    // Brings the record to the editor's size when they differ.
    bool FitToEditor();
};

// Opens on the "Fade Out" curve, titled "Fade Advanced".
class FadeAdvancedDialog : public EnvelopeDialog
{
public:
    using EnvelopeDialog::EnvelopeDialog;
    ~FadeAdvancedDialog() override;

    void OnReady() override;
};
