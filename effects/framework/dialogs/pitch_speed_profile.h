#pragma once

// The pitch and speed profile as its dialog edits it: a curve over the
// sound whose height spans double speed (y = 0), unchanged speed (the middle)
// and half speed (y = H); its factory shapes; the editor's height for a
// screen density; the profile file kept between runs of the program; and
// the dialog that draws it.

#include "audio/stream/variable_resample.h"
#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/curve_points.h"
#include "effects/framework/graphs/curve_graph.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kPitchSpeedProfileFile = "pitchspeedprofile.dat";
// The preset pull-down's built-in entries: "Select Preset" and six shapes.
inline constexpr int32_t kPitchSpeedBuiltInPresets = 7;

// v = y / H: 2 - 2v below the middle, else 1.5 - v (H/2 is 1.0, H/4 1.5,
// 3H/4 0.75). 1.0 for a zero height.
double ProfileSpeedFactor(uint16_t y, uint16_t height);
// trunc(x / W x L); 0 for a zero width.
int64_t ProfileFrame(uint16_t x, uint16_t width, int64_t length);

struct ProfilePoint
{
    int64_t frame;
    double factor;
};
// One point per curve point in order for an editor of width x height over a
// sound of length frames; empty without a size, a sound or points.
std::vector<ProfilePoint> CollectProfilePoints(const KRCurvePoints& curve, uint16_t width, uint16_t height,
                                               int64_t length);

// Entry index of the preset pull-down (0 "Select Preset", the flat line, also
// "Set Flat"; 1-6 the factory shapes): exactly two points in the curve's box.
// False for other indices (the curve is left alone).
bool ApplyFactoryProfile(KRCurvePoints* curve, int32_t index);
const char* FactoryProfileName(int32_t index);

// The editor's height in points for a backing scale: by d = trunc(scale x 72)
// 250 below 96, 390 below 120, 270 below 144, else 176.
int32_t ProfileEditorHeightPoints(double backingScale);

// A user preset's "PointsX"/"PointsY" arrays into the curve: as many points
// as the shorter array holds, at most the record's 254 places.
void SetProfilePresetPoints(KRCurvePoints* curve, const std::vector<int32_t>& xs, const std::vector<int32_t>& ys);

// The file in the application support folder; empty when it cannot be had.
std::string PitchSpeedProfilePath();
// Reads the file into the curve in its current box (at most 64 points, x
// never running back); a missing or unreadable file gives the flat line.
void LoadPitchSpeedProfile(KRCurvePoints* curve);
// Writes the count byte and the points; a file locked elsewhere is left
// alone (false), as is one that cannot be written.
bool SavePitchSpeedProfile(const KRCurvePoints& curve);

// ---- the dialog ----

enum : int32_t
{
    kProfilePresetLabelId = 1005,
    kProfileEditorId = 16001,
    kProfileFlatButtonId = 16002,
    kProfilePresetComboId = 16005,
    kProfilePitchAndSpeedId = 16006,
    kProfilePitchId = 16007,
    kProfileSpeedId = 16008,
    kProfileModeGroupId = 16009,
};

inline constexpr const char* kPitchSpeedProfileTitle = "Pitch & Speed Profile";
inline constexpr const char* kPitchSpeedProfileEffectName = "PitchSpeedProfile";
inline constexpr float kPitchSpeedProfileWidthUnits = 90.0f;
// The window grows to the editor's height for the screen.
inline constexpr float kPitchSpeedProfileHeightUnits = 30.0f;

// The curve over the selection's waveform, a mode (0 pitch and speed, 1
// pitch, 2 speed) and the profile it makes: (frame, speed factor) nodes,
// rebuilt whenever the curve is read. OK writes the curve to the profile
// file; the caller keeps the mode and the record between runs.
class PitchSpeedProfileDialog : public KREffectDialog
{
public:
    PitchSpeedProfileDialog(const LSoundSource& playInput, const LSoundSource& waveformInput,
                            LSoundPlayer* player, int32_t* mode, LRatePointList* profile,
                            KRCurvePoints* points);
    ~PitchSpeedProfileDialog() override;

    void OnReady() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    // Worker thread: the editor's picture of the selection's waveform.
    void SetPreviewSound(const LSoundSource& sound, LTaskContext* task) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kPitchSpeedProfileEffectName; }
    int32_t GetPresetComboId() override { return kProfilePresetComboId; }
    int32_t GetFactoryPresetCount() override { return kPitchSpeedBuiltInPresets; }
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    // The caller's profile from the record, in frames of the dialog's sound.
    void CollectProfilePoints();
    // The pull-down's entry: a factory shape, or the user preset.
    void ApplyFactoryProfile();
    uint16_t EditorWidth() const { return uint16_t(editor.graphWidth); }
    uint16_t EditorHeight() const { return uint16_t(editor.graphHeight); }
    // The editor's height in points for the window's screen.
    int32_t EditorHeightPoints() const;

    KRRatioGraph editor;
    int32_t* mode;
    LRatePointList* profile;
    KRCurvePoints* points;

private:
    void RedrawEditor();
};
