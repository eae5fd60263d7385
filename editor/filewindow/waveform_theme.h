#pragma once

// The one table of pens, brushes, images, fonts and texts that every
// waveform view draws with. It is built once per process by the first view
// and shared; attaching a view only re-colours the two wave pens.

#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

class LPaintContext;

struct WaveformPen
{
    uint8_t dashed = 0;
    LGuiColor colour;
    int32_t width = 1;
};

inline LGuiColor WaveColour(uint8_t r, uint8_t g, uint8_t b)
{
    return LGuiColor{LRGBColor::FromBytes(r, g, b)};
}

inline bool SameColour(const LGuiColor& a, const LGuiColor& b)
{
    return a.rgb.Red8() == b.rgb.Red8() && a.rgb.Green8() == b.rgb.Green8() && a.rgb.Blue8() == b.rgb.Blue8();
}

// One colour pair of a clip-type table: the wave colour and the selected one.
struct ClipTypeColours
{
    LGuiColor base;
    LGuiColor tint;
};

// Which table a clip type takes: 1, 2 and 6 have their own, everything else
// the default one.
enum ClipTypeTable : int
{
    kClipTableDefault = 0,
    kClipTableType1 = 1,
    kClipTableType2 = 2,
    kClipTableType6 = 3,
    kClipTableCount = 4,
};
constexpr int kClipTypePairs = 10;
int ClipTypeTableOf(uint32_t clipType);

struct WaveformTheme
{
    LGuiImage cursorHead;
    LGuiImage cursorHeadAtTop;
    LGuiColor selectionBrush;
    LGuiColor outsideSelectionBrush;
    LGuiColor bookmarkFlagBrush;
    LGuiColor beatTriangleBrush;
    WaveformPen wave;
    WaveformPen otherPen1;
    WaveformPen selectedWave;
    WaveformPen otherPen2;
    WaveformPen dbLine;
    WaveformPen fullScaleLimit;
    WaveformPen positiveDbLine;
    WaveformPen cursor;
    WaveformPen cursorLevel;
    WaveformPen overRange;
    WaveformPen levelMark;
    WaveformPen mutedWave;
    WaveformPen mutedSelectedWave;
    WaveformPen playPosition;
    WaveformPen menuBorder;
    WaveformPen frameGrid;
    WaveformPen outsideWave;
    WaveformPen outsideSelectedWave;
    WaveformPen windowFrame;
    WaveformPen overviewFrame;
    WaveformPen otherPen3;
    WaveformPen channel0;
    WaveformPen channel0Selected;
    WaveformPen channel1;
    WaveformPen channel1Selected;
    WaveformPen bookmarkOutline;
    WaveformPen beatOutline;
    WaveformPen bookmarkBoxEdge;
    WaveformPen bookmarkLine;
    WaveformPen beatLine;
    WaveformPen regionEdge;
    WaveformPen activeRegionEdge;
    WaveformPen editMarker;
    WaveformPen editMarkerInSelection;
    WaveformPen suggestionEdge;
    WaveformPen suggestionBandEdge;
    LGuiColor suggestionBand;
    LGuiImage suggestionIcon;   // 858
    LGuiImage startHandle;      // 859
    LGuiImage endHandle;        // 860
    LGuiImage normaliseIcon;    // 303
    LGuiImage normaliseHandle;  // 301
    LGuiImage otherImages[8];   // 308, 309, 864, 673, 674, 865, 866, 863
    LGuiImage closeIcon;        // 672
    LGuiImage hoverIcon;        // 671
    LGuiImage guideImages[7];   // 848 to 854
    LGuiFont dbLabelFont;
    LGuiFont bookmarkFont;
    LGuiFont messageFont;
    char messageLine1[260] = {};
    char messageLine2[260] = {};
    char messageLine3[260] = {};
    // Four tables of ten pairs; only the first pair of each is drawn.
    ClipTypeColours clipTypes[kClipTableCount][kClipTypePairs];
};

// Each 8-bit component mixed with white at 230/255.
uint8_t TintComponent(uint8_t c);
LGuiColor TintOf(const LGuiColor& base);
// The colour's hue and saturation at the base's luminosity (0.3/0.59/0.11).
LGuiColor BlendColourKeepLuminosity(const LGuiColor& base, const LGuiColor& colour);
// An image resource by its decimal id at the given size; false leaves it empty.
bool LoadResourceImage(LGuiImage* image, int id, int width, int height);

// Fills the table; `variantFPJf` re-colours it for that variant. Images come
// from the resource folder; a missing one stays empty.
void BuildWaveformTheme(WaveformTheme* theme, bool variantFPJf);
// The process's table, built on the first call.
WaveformTheme& SharedWaveformTheme();
// The attach step of a view: the wave pens and, for the overview, nothing
// more here (its background is the view's own).
void AdjustWaveformThemeAtAttach(WaveformTheme* theme, bool overview, bool variantFPJf);

// Answered once per process and then kept.
bool IsVariantFPJfOn();
bool IsVariantQwaiOn();

// Sets the pen on the context: colour opaque, width, dash 3 on 2 off.
void SetWaveformPen(LPaintContext& context, const WaveformPen& pen);
