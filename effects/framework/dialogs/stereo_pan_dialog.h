#pragma once

// The Stereo Pan dialog: how the sound moves between left (top, -100) and
// right (bottom, +100) over the selection, drawn in a curve editor over its
// waveform, with six factory and the user's presets. OK hands the caller
// (frame, pan) nodes and remembers the curve in the "stereopan" curve file;
// a later run selects the preset whose points equal the curve.

#include "audio/stream/stereo_pan.h"
#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/curve_points.h"
#include "effects/framework/graphs/curve_graph.h"

#include <cstdint>
#include <vector>

enum : int32_t
{
    kPanPresetLabelId = 1005,
    kPanEditorId = 16001,
    kPanFlatButtonId = 16002,
    kPanPresetComboId = 16005,
};

inline constexpr const char* kStereoPanDialogTitle = "Stereo Pan";
inline constexpr const char* kStereoPanEffectTitle = "StereoPan";
inline constexpr float kStereoPanDialogWidthUnits = 75.0f;
inline constexpr float kStereoPanDialogHeightUnits = 30.0f;

// The pan of a point at y in an editor h high: trunc(y / h x 200 - 100).
int32_t StereoPanOfY(double y, double h);
// The x of the "Quickly Pan" presets' middle point: 3 s into a sound of
// frames at rate, in an editor w wide; 1 .. w/2, 1 without a sound.
uint16_t QuickPanPointX(int64_t frames, int32_t rate, uint16_t w);

class StereoPanDialog : public KREffectDialog
{
public:
    static constexpr int32_t kFixedRows = 7;

    StereoPanDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                    std::vector<PositionValue>* panList, KRCurvePoints* points);
    ~StereoPanDialog() override;

    void OnReady() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    // Worker thread: the editor's picture of the selection's waveform.
    void SetPreviewSound(const LSoundSource& sound, LTaskContext* task) override;
    void BuildControls() override;
    const char* GetPresetName() override { return kStereoPanEffectTitle; }
    void LayoutControls() override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return kPanPresetComboId; }
    int32_t GetFactoryPresetCount() override { return kFixedRows; }

    void ApplyFactoryPreset();
    void FillPanList();
    // The points of factory row i (0 .. 6) in the editor's size.
    std::vector<KRCurvePoint> FactoryPoints(int row) const;
    // The row whose points equal the record's: centre, factory rows, user
    // presets; 0 when none does.
    int MatchingRow();
    // After a point was released: keeps the row while the points still
    // equal it, otherwise "Select Preset".
    void CheckPresetChoice();
    uint16_t EditorWidth() const { return uint16_t(editor.graphWidth); }
    uint16_t EditorHeight() const { return uint16_t(editor.graphHeight); }
    int SelectedRow() const;

    KRPanGraph editor;
    KRCurvePoints* points;
    std::vector<PositionValue>* panList;
    uint16_t referenceWidth = 0;
    uint16_t referenceHeight = 0;

private:
    bool PointsEqual(const std::vector<KRCurvePoint>& curve) const;
    std::vector<KRCurvePoint> StoredPoints(const char* name);
    void SelectRow(int row);
};
