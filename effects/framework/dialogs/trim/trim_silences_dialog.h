#pragma once

// The Trim Silences dialog: a property sheet with "Trim Basics" (threshold,
// what to trim) and "Advanced" (the five lengths), both over the shared
// preview strip. The pages change the caller's settings in place; the eight
// stored keys are written only when the sheet ends with its "Trim" button.

#include "effects/framework/dialogs/trim/trim_preview_page.h"

#include <cstdint>
#include <memory>

class KRSliderDecimalDialog;
namespace platform {
class View;
}

enum : int32_t
{
    // "Trim Basics"
    kTrimThresholdId = 22600,
    kTrimThresholdLabelId = 22601,
    kTrimRelativeListId = 22603,
    kTrimRelativeLabelId = 22604,
    kTrimRemoveAllId = 22605,
    kTrimEdgesOnlyId = 22606,
    kTrimBasicsGroupId = 22608,
    kTrimBasicsSummaryId = 22610,
    kTrimBasicsDefaultsId = 22611,
    kTrimThresholdCommand = 300,
    kTrimRelativeCommand = 301,
    // "Advanced": each slider's label is its id + 1.
    kTrimShortestId = 23600,
    kTrimNewLengthId = 23602,
    kTrimFractionId = 23604,
    kTrimStartMarginId = 23606,
    kTrimEndMarginId = 23608,
    kTrimAdvancedGroupId = 23611,
    kTrimAdvancedSummaryId = 23613,
    kTrimAdvancedDefaultsId = 23614,
};

inline constexpr int32_t kTrimBasicsWidth = 604, kTrimBasicsHeight = 354;
inline constexpr int32_t kTrimAdvancedWidth = 604, kTrimAdvancedHeight = 352;

// The sheets' control builders (points from the page origin).
void BuildTrimBasicsControls(LWindow* window, int x, int y, bool buttons);
void BuildTrimAdvancedControls(LWindow* window, int x, int y, bool buttons);

class KRTrimBasicsPage : public KRTrimPreviewPage
{
public:
    KRTrimBasicsPage(TrimPreviewContext* context);

    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void RestoreDefaults();
};

// One slider row of "Advanced": placeholder, label, range and where its
// value goes.
struct TrimLengthRow
{
    int32_t id;
    const char* label;
    double minimum, maximum;
    bool fineStep; // 0.1 instead of a thirty-second of the range
};
extern const TrimLengthRow kTrimLengthRows[5];

class KRTrimAdvancedPage : public KRTrimPreviewPage
{
public:
    KRTrimAdvancedPage(TrimPreviewContext* context);
    ~KRTrimAdvancedPage() override;

    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void RestoreDefaults();
    // The row's control value into the settings (clamped to its range).
    void StoreRow(int index);
    KRSliderDecimalDialog& Slider(int index) { return *sliders_[index]; }
    // The page's table: the five rows, the preview group and Restore
    // Defaults, from the font's character width and line height.
    void LayOutRows();
    // The page grows to what its rows need; it never scrolls.
    void OnLayout(int x, int y, int width, int height) override;

private:
    std::unique_ptr<KRSliderDecimalDialog> sliders_[5];
};

// The settings' value the row shows (seconds, or the fraction).
double TrimRowValue(const AutoTrimSettings& settings, int index);
// Stores a value of the row, clamped to the row's range, into the settings.
void StoreTrimRowValue(AutoTrimSettings* settings, int index, double value);

// Runs the sheet modally under the owner over a copy of the sound; true when
// the user accepted (the settings were then stored). The settings change in
// place either way; the sound is never modified.
bool RunTrimSilencesDialog(platform::View* ownerView, AutoTrimSettings* settings, const LCutListAudio* sound,
                           LSoundPlayer* player);
