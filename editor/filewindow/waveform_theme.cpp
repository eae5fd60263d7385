/*
 * Fills one table of colours, pens, images, fonts and message texts, and hands the same instance
 * to each caller in the process. The first call to SharedWaveformTheme runs BuildWaveformTheme,
 * which sets plain colours, then overrides some for the variant, and derives the clip-type tints
 * last so that they follow the final bases. AdjustWaveformThemeAtAttach writes into whatever table
 * it is given; the views pass the shared one, so a change there shows in all of them. At paint
 * time SetWaveformPen turns a table entry into the canvas's stroke state.
 */
#include "editor/filewindow/waveform_theme.h"

#include "core/settings/feature_flags.h"
#include "core/text/formatter.h"
#include "platform/graphics/canvas.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

WaveformPen Pen(uint8_t r, uint8_t g, uint8_t b, int32_t width = 1, bool dashed = false)
{
    WaveformPen p;
    p.dashed = dashed ? 1 : 0;
    p.colour = WaveColour(r, g, b);
    p.width = width;
    return p;
}

void CopyText(char out[260], const char* text)
{
    // The fixed "%s" format keeps percent signs in the text literal. A longer text is cut to 259
    // characters and still gets its terminator.
    std::snprintf(out, 260, "%s", text);
}

// The size each image role is drawn at; our own pictures come at these sizes.
struct ImageRole
{
    int id;
    int width, height;
};

} // namespace

// The result is the first index into clipTypes. A type without a table of its own, such as the 8
// that the view reports for silence, takes table 0.
int ClipTypeTableOf(uint32_t clipType)
{
    switch (clipType) {
    case 1:
        return kClipTableType1;
    case 2:
        return kClipTableType2;
    case 6:
        return kClipTableType6;
    default:
        return kClipTableDefault;
    }
}

uint8_t TintComponent(uint8_t c)
{
    // The weights 25 and 230 add up to 255, and multiplying by 257 before dividing by 65536 stands
    // in for a division by 255. For 34: 850 + 58650 = 59500, which gives 233. Results run from 230
    // for 0 to 255 for 255, so the cast to a byte loses nothing.
    return uint8_t(((uint32_t(c) * 25 + 255 * 230) * 257 + 257) / 65536);
}

LGuiColor TintOf(const LGuiColor& base)
{
    return WaveColour(TintComponent(base.rgb.Red8()), TintComponent(base.rgb.Green8()),
                      TintComponent(base.rgb.Blue8()));
}

LGuiColor BlendColourKeepLuminosity(const LGuiColor& base, const LGuiColor& colour)
{
    // The bytes go in as blue, green, red and a fourth byte of 255, and the result is unpacked in
    // that same order, so red is out[2]. Changing the order on one side only would swap red and
    // blue.
    const uint8_t pixel[4] = {base.rgb.Blue8(), base.rgb.Green8(), base.rgb.Red8(), 255};
    const uint8_t tint[4] = {colour.rgb.Blue8(), colour.rgb.Green8(), colour.rgb.Red8(), 255};
    const uint32_t v = BlendColorHue(pixel, tint);
    uint8_t out[4];
    std::memcpy(out, &v, 4);
    return WaveColour(out[2], out[1], out[0]);
}

bool LoadResourceImage(LGuiImage* image, int id, int width, int height)
{
    return image->LoadResourceById(id, width, height);
}

// Results of the image loads are ignored, so one failed picture does not stop the rest of the
// table from being filled.
void BuildWaveformTheme(WaveformTheme* t, bool variantFPJf)
{
    // 1. Cursor heads, brushes and pens.
    LoadResourceImage(&t->cursorHead, pictures::kCursorHead, 13, 9);
    LoadResourceImage(&t->cursorHeadAtTop, pictures::kCursorHeadAtTop, 13, 9);
    t->selectionBrush = WaveColour(57, 59, 69);
    t->outsideSelectionBrush = WaveColour(55, 55, 61);
    t->bookmarkFlagBrush = WaveColour(0, 191, 255);
    t->beatTriangleBrush = WaveColour(255, 157, 66);
    t->wave = Pen(34, 177, 159);
    t->otherPen1 = Pen(199, 203, 209);
    t->selectedWave = Pen(34, 234, 208);
    t->otherPen2 = Pen(41, 181, 163);
    t->dbLine = Pen(138, 153, 169);
    t->fullScaleLimit = Pen(255, 0, 0, 2);
    t->positiveDbLine = Pen(255, 0, 0);
    t->cursor = Pen(255, 0, 0);
    t->cursorLevel = Pen(138, 31, 35);
    t->overRange = Pen(255, 0, 0);
    t->levelMark = Pen(255, 0, 0, 2);
    t->mutedWave = Pen(75, 75, 75);
    t->mutedSelectedWave = Pen(115, 115, 115);
    t->playPosition = Pen(126, 116, 124);
    t->menuBorder = Pen(255, 255, 255);
    t->frameGrid = Pen(255, 153, 51, 1, true);
    t->outsideWave = Pen(34, 177, 159);
    t->outsideSelectedWave = Pen(34, 234, 208);
    t->windowFrame = Pen(36, 36, 36);
    t->overviewFrame = Pen(192, 215, 224);
    t->otherPen3 = Pen(36, 36, 36);
    t->channel0 = Pen(82, 99, 126);
    t->channel0Selected = Pen(102, 128, 145);
    t->channel1 = Pen(119, 88, 139);
    t->channel1Selected = Pen(159, 128, 173);
    t->bookmarkOutline = Pen(0, 191, 255);
    t->beatOutline = Pen(255, 157, 66);
    t->bookmarkBoxEdge = Pen(0, 0, 0);
    t->bookmarkLine = Pen(0, 191, 255, 1, true);
    t->beatLine = Pen(255, 157, 66, 1, true);
    t->regionEdge = Pen(205, 52, 186, 1, true);
    t->activeRegionEdge = Pen(235, 82, 216, 1, true);
    t->editMarker = Pen(128, 128, 128, 1, true);
    t->editMarkerInSelection = Pen(0, 0, 0, 1, true);
    t->suggestionEdge = Pen(173, 127, 168, 1, true);
    t->suggestionBandEdge = Pen(161, 203, 255);
    t->suggestionBand = WaveColour(36, 37, 44);
    t->dbLabelFont = SystemGuiFont();
    t->bookmarkFont = SystemGuiFont();
    t->messageFont = SystemGuiFont();

    // 2. The message texts.
    CopyText(t->messageLine1, "Push F5 to start recording");
    char shortcut[kMenuTitleSize];
    FormatShortcutText(LKey::Raw(kLKeyCommand | 'V'), shortcut);
    char line2[260];
    FormatToBuffer(line2, sizeof line2, "press %s to Paste Audio", shortcut);
    CopyText(t->messageLine2, line2);
    CopyText(t->messageLine3, "or Drag and Drop files here");

    // 3. The images, in their loading order.
    for (int i = 0; i < pictures::kGuideMarkCount; ++i)
        LoadResourceImage(&t->guideImages[i], pictures::kFirstGuideMark + i, 16, 16);
    using namespace pictures;
    static const ImageRole kRoles[] = {
        {kCloseMark, 12, 12}, {kHoverMark, 12, 12},       {kSuggestionIcon, 16, 16}, {kStartHandle, 9, 16},
        {kEndHandle, 9, 16},  {kNormaliseHandle, 12, 12}, {kNormaliseIcon, 16, 16}};
    // Entry i receives the picture described by kRoles[i], so both lists must keep the same order
    // and length; the loop below counts kRoles only.
    LGuiImage* const roleImages[] = {&t->closeIcon,  &t->hoverIcon,       &t->suggestionIcon, &t->startHandle,
                                     &t->endHandle,  &t->normaliseHandle, &t->normaliseIcon};
    for (size_t i = 0; i < sizeof kRoles / sizeof kRoles[0]; ++i)
        LoadResourceImage(roleImages[i], kRoles[i].id, kRoles[i].width, kRoles[i].height);
    for (int i = 0; i < 8; ++i)
        LoadResourceImage(&t->otherImages[i], kWaveformOtherPictures[i], 16, 16);

    // The clip-type tables: the first pair of each is drawn.
    static const uint8_t kBases[kClipTableCount][3] = {
        {34, 234, 208}, {34, 234, 134}, {34, 184, 234}, {103, 31, 237}};
    // All ten pairs of a table get the same base, so every entry holds a defined colour even where
    // just the first is drawn.
    for (int table = 0; table < kClipTableCount; ++table)
        for (int pair = 0; pair < kClipTypePairs; ++pair)
            t->clipTypes[table][pair].base = WaveColour(kBases[table][0], kBases[table][1], kBases[table][2]);

    // 4. The variant's colours, before the tints are made from the bases.
    if (variantFPJf) {
        const LGuiColor blue = WaveColour(106, 189, 255);
        // Only the default table is recoloured; the tables for types 1, 2 and 6 keep their bases.
        // Each base is read and then overwritten, so running this twice would blend an already
        // blended colour.
        for (int pair = 0; pair < kClipTypePairs; ++pair)
            t->clipTypes[kClipTableDefault][pair].base =
                BlendColourKeepLuminosity(t->clipTypes[kClipTableDefault][pair].base, blue);
        const LGuiColor blended = BlendColourKeepLuminosity(WaveColour(34, 234, 208), WaveColour(99, 142, 229));
        // 64/255 of the way towards the overview's background.
        auto towards = [](uint8_t from, uint8_t to) {
            // Adding 127 before the division rounds to the nearest value. From 200 towards 34:
            // (38200 + 2176 + 127) / 255 gives 158.
            return uint8_t((int(from) * (255 - 64) + int(to) * 64 + 127) / 255);
        };
        t->outsideWave.colour = WaveColour(towards(blended.rgb.Red8(), 34), towards(blended.rgb.Green8(), 34),
                                           towards(blended.rgb.Blue8(), 40));
        t->outsideSelectedWave.colour = WaveColour(148, 156, 173);
        t->channel0Selected.colour = WaveColour(116, 132, 158);
    }

    // 5. Every tint from its base.
    for (auto& table : t->clipTypes)
        for (auto& pair : table)
            pair.tint = TintOf(pair.base);
}

WaveformTheme& SharedWaveformTheme()
{
    // Built by the first view and kept until the process ends.
    static WaveformTheme* theme = [] {
        auto* t = new WaveformTheme();
        BuildWaveformTheme(t, IsVariantFPJfOn());
        return t;
    }();
    return *theme;
}

// Nothing here restores the earlier colours: once an overview has attached, the wave pen keeps its
// new colour for every user of the table. The values are fixed, so repeated attaches give the same
// result in any order.
void AdjustWaveformThemeAtAttach(WaveformTheme* theme, bool overview, bool variantFPJf)
{
    if (overview)
        theme->wave.colour = variantFPJf ? WaveColour(106, 189, 255) : WaveColour(34, 234, 208);
    theme->selectedWave.colour = WaveColour(255, 255, 255);
}

bool IsVariantFPJfOn()
{
    // The static keeps the first answer, so the table built from it and later attaches agree on
    // the variant.
    static const bool on = IsFeatureVariantOn("FPJf");
    return on;
}

bool IsVariantQwaiOn()
{
    static const bool on = IsFeatureVariantOn("Qwai");
    return on;
}

void SetWaveformPen(LPaintContext& context, const WaveformPen& pen)
{
    if (!context.canvas)
        return;
    platform::Canvas& c = *context.canvas;
    // Byte components become fractions, so 255 maps to 1.0.
    c.SetStrokeColour(platform::Colour{pen.colour.rgb.Red8() / 255.0, pen.colour.rgb.Green8() / 255.0,
                                       pen.colour.rgb.Blue8() / 255.0, 1.0});
    c.SetLineWidth(pen.width);
    if (pen.dashed) {
        static const double kDash[2] = {3, 2};
        c.SetLineDash(0, kDash, 2);
    } else {
        // The dash pattern stays in the canvas state, so a solid pen has to clear it; otherwise
        // lines drawn after a dashed pen would be dashed too.
        c.SetLineDash(0, nullptr, 0);
    }
}
