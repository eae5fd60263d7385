#pragma once

// The quick-action buttons of the main waveform view (one-click fixes the
// background analysis suggests) and the region colour palette every view
// carries. Which buttons show follows the ".audinfo" results of the sound's
// cache files, read under a shared lock that gives up after 3000 ms.

#include "core/settings/auto_action_setting.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <string>
#include <vector>

class KRWaveformView;

// The seven buttons, in their table order.
enum QuickActionIndex : int
{
    kQuickDereverb = 0,
    kQuickDenoise = 1,
    kQuickClipping = 2,
    kQuickTranscript = 3,
    kQuickMultipleFiles = 4,
    kQuickEnhancer = 5,
    kQuickExport = 6,
    kQuickActionCount = 7,
};

// Where a button sits: n/d of the visible width across, row numerator and
// denominator of the lane pitch down.
struct QuickActionLayoutRecord
{
    int32_t n = 0, d = 1, rowNumerator = 0, rowDenominator = 1;
};

// Sizes from the host window's dialog units, each nearest(x) = trunc(x + 0.5).
struct QuickActionMetrics
{
    int32_t boxWidth = 0;  // 10 dux
    int32_t boxHeight = 0; // 8 dux
    int32_t rowHeight = 0; // duy
    int32_t icon = 0;      // 5.5 dux
    int32_t closeSize = 0; // 1.5 dux
    int32_t markSize = 0;  // 1.25 dux
    int32_t titleFont = 0; // 0.7 duy
    float dux = 0, duy = 0;
};
QuickActionMetrics MakeQuickActionMetrics(float dux, float duy);

// One row of the button table.
struct QuickActionSpec
{
    const char* setting;
    const char* label;
    const char* tip;
    QuickActionLayoutRecord layout;
    int32_t closeCommand;
    int32_t clickCommand;
};
extern const QuickActionSpec kQuickActionSpecs[kQuickActionCount];

// Pixel rectangles contain left and top, not right and bottom.
inline bool RectangleHolds(const LRectangle& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

struct QuickActionButton
{
    // The record's "shown" flag is the setting's availability; its enabled
    // flag is the setting's state when the view was attached.
    AutoActionSetting setting;
    uint8_t visible = 0;
    uint8_t pressed = 0;
    uint8_t insideBox = 0, insideArea = 0, insideClose = 0, insideMark = 0;
    LRectangle box, area, close, mark;
    QuickActionMetrics metrics;
    LGuiColor boxColour;
    QuickActionLayoutRecord layout;
    const LGuiImage* icon = nullptr;
    std::string label;
    std::string tip;
    KRWaveformView* owner = nullptr;
    int32_t closeCommand = 0;
    int32_t clickCommand = 0;
    // Anchored buttons sit at a sample instead of a fraction of the width.
    bool anchored = false;
    int64_t anchor = 0;
    bool allowsSeveralSegments = false;
    // The user dismissed the suggestion for this file.
    uint8_t dismissed = 0;

    void Init(const AutoActionSetting& record, const LGuiImage* image, const char* text, const char* toolTip,
              const QuickActionLayoutRecord& place, int32_t closeId, int32_t clickId);
    // False without an owner, in the overview, on a sound of several
    // segments (unless allowed), while hidden, pressed or dismissed; then the setting.
    bool IsShown() const;
    // The four rectangles from the owner's columns and lane pitch.
    void Layout();
    // Layout, then the box is invalidated in the owner.
    void Redraw();
    // Hover: the tip follows the whole area, the flags their rectangles;
    // true when something changed.
    bool TrackMouse(int32_t x, int32_t y);
};

// Region colours: the Tango palette, keyed by the file window's commands.
constexpr int32_t kRegionColourFirst = 135;
constexpr int32_t kRegionColourLast = 141;
constexpr int32_t kRegionColourFallback = 137; // "Chocolate"

struct RegionColourEntry
{
    int32_t id = 0;
    std::string name;
    const LGuiImage* image = nullptr;
    // Dark, middle, middle, light.
    LGuiColor colours[4];
};
// Adds the seven entries, replacing any with the same id.
void AddTangoRegionColours(std::vector<RegionColourEntry>* list);
// The entry with the id, else "Chocolate", else null.
const RegionColourEntry* FindRegionColour(const std::vector<RegionColourEntry>& list, int32_t id);

// Feature variants of the buttons, each decided once per process.
bool IsNoiseVariantOn();
bool IsEnhancerThemeVariantOn();
bool IsVariantVPOgOn();
bool IsDenoiseThemeVariantOn(); // "TMCk"
bool IsClippingVariantOn();     // "QRje"
// Tests: forget the decided variants.
void ResetQuickActionVariantsForTesting();

// The visibility rules from the analysis values.
bool DereverbButtonShown(bool readGood, uint32_t clipType, float reverb);
bool DenoiseButtonShown(bool readGood, int32_t noise);
