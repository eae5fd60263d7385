#include "promo/launcher/launch_tiles_paint.h"

#include "toolkit/window/paint/paint_context.h"

#include <cmath>

namespace {

LRGBColor Colour(const TileRGB& c)
{
    return LRGBColor::FromBytes(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
}

LFontSpec Font(float size, bool bold)
{
    LFontSpec spec;
    spec.size = size;
    spec.style = bold ? kFontStyleBold : 0;
    return spec;
}

void Text(LPaintContext& context, const char* text, const TileRGB& colour, int horizontal, int vertical, float x,
          float y, float w, float h)
{
    context.textColour.rgb = Colour(colour);
    context.textColour.alpha = 255;
    context.DrawText(text, horizontal, vertical, 1, 2, true, x, y, w, h);
}

} // namespace

TileMeasure MeasureTilesWith(LPaintContext& context, const TilePaintArea& area)
{
    return [&context, area](const RelatedProgramNode& node, int column) {
        TileTextHeights h;
        context.SelectFont(Font(area.baseFontSize + 4, true));
        h.name = context.TextHeightForWidth(node.program->displayName, column);
        context.SelectFont(Font(area.baseFontSize, false));
        h.description = context.TextHeightForWidth(node.program->description, column);
        return h;
    };
}

void PaintTileGrid(LPaintContext& context, const SuiteTaskList& list, const TileMetrics& m, const TilePaintArea& area)
{
    context.FillRectRGBA(uint16_t(kTileBackground.r << 8), uint16_t(kTileBackground.g << 8),
                         uint16_t(kTileBackground.b << 8), 255, 0, 0, float(area.width), float(area.height));
    const float textLeft = float(std::lround(1.5 * m.charWidth));
    const float column = float(m.gridWidth - std::lround(19 * m.charWidth));
    const int spacing = int(std::lround(0.7 * m.charHeight));
    TileMeasure measure = MeasureTilesWith(context, area);
    for (const auto& node : list.programs) {
        const int top = node->tile.y - area.scrollOffset;
        if (top + node->tile.height <= 0 || top >= area.height)
            continue;
        const TileTextHeights h = measure(*node, int(column));
        const float textTop = float(top + spacing / 2);
        context.SelectFont(Font(area.baseFontSize + 4, true));
        Text(context, node->program->displayName, kTileNameColour, 0, 0, textLeft, textTop, column, float(h.name));
        context.SelectFont(Font(area.baseFontSize, false));
        Text(context, node->program->description, kTileDescriptionColour, 0, 0, textLeft, textTop + float(h.name),
             column, float(h.description + 1));

        const SuiteRect& b = node->button;
        if (b.height <= 0)
            continue;
        const TileButtonShade shade = ShadeTileButton(node->installed, node->pressed, node->hovered);
        const int y = b.y - area.scrollOffset;
        context.FillGradient({Colour(shade.top), 255}, {Colour(shade.bottom), 255}, true, b.x, y, b.width, b.height);
        context.SelectFont(Font(area.baseFontSize + 2, false));
        Text(context, TileButtonTitle(node->installed), {255, 255, 255}, 1, 1, float(b.x), float(y), float(b.width),
             float(b.height));
    }
}
