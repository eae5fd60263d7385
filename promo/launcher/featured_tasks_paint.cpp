#include "promo/launcher/featured_tasks_paint.h"

#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/paint/paint_context.h"

#include <cmath>
#include <cstring>

namespace {

LFontSpec Font(float size, int style)
{
    LFontSpec spec;
    spec.size = size;
    spec.style = style;
    return spec;
}

void Text(LPaintContext& context, const char* text, const TileRGB& c, float x, float y, float w, float h)
{
    context.textColour.rgb = LRGBColor::FromBytes(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
    context.textColour.alpha = 255;
    context.DrawText(text, 0, 1, 0, 0, true, x, y, w, h);
}

float Width(LPaintContext& context, const char* text)
{
    float w = 0, h = 0;
    context.MeasureTextN(&w, &h, text, strlen(text));
    return w;
}

} // namespace

FeaturedMetrics MeasureFeaturedWith(LPaintContext& context, const FeaturedPaintArea& area, double charWidth,
                                    FeaturedMeasure* measure)
{
    FeaturedMetrics m;
    m.charWidth = charWidth;
    context.SelectFont(Font(area.baseFontSize + 2, kFontStyleBold));
    float w = 0, h = 0;
    context.MeasureTextN(&w, &h, "Featured Tasks", 14);
    m.headerHeight = int(std::ceil(h)) + 4;
    context.SelectFont(Font(area.baseFontSize - 2, 0));
    context.MeasureTextN(&w, &h, "Ag", 2);
    m.lineHeight = int(std::ceil(h)) + 2;
    *measure = [&context, area](const char* text) {
        context.SelectFont(Font(area.baseFontSize - 2, 0));
        return int(std::ceil(Width(context, text)));
    };
    return m;
}

void PaintFeaturedList(LPaintContext& context, const std::vector<RelatedTaskNode*>& lines, const FeaturedMetrics& m,
                       const FeaturedPaintArea& area)
{
    const uint8_t* fill = dark::kBackground;
    context.FillRectRGBA(uint16_t(fill[0] << 8), uint16_t(fill[1] << 8), uint16_t(fill[2] << 8), 255, 0, 0,
                         float(area.width), float(area.height));
    context.StrokeRectangle(uint16_t(kFeaturedBorder.r << 8), uint16_t(kFeaturedBorder.g << 8),
                            uint16_t(kFeaturedBorder.b << 8), 0.5f, 0.5f, float(area.width - 1),
                            float(area.height - 1));
    const float left = float(std::lround(m.charWidth));
    context.SelectFont(Font(area.baseFontSize + 2, kFontStyleBold));
    Text(context, "Featured Tasks", {255, 255, 255}, left, 2, float(area.width) - 2 * left, float(m.headerHeight));
    const float openGap = float(std::lround(3.3 * m.charWidth));
    for (RelatedTaskNode* line : lines) {
        const SuiteRect& r = line->rect;
        const float y = float(r.y), h = float(r.height);
        // The bullet: a small dot in the task colour.
        const float dot = h / 3;
        context.FillRectRGBA(uint16_t(kFeaturedTaskColour.r << 8), uint16_t(kFeaturedTaskColour.g << 8),
                             uint16_t(kFeaturedTaskColour.b << 8), 255, float(r.x) + (h - dot) / 2,
                             y + (h - dot) / 2, dot, dot);
        const float textLeft = float(r.x + r.height) + float(std::lround(0.5 * m.charWidth));
        const char* text = FeaturedLineText(*line);
        context.SelectFont(Font(area.baseFontSize - 2, line->hovered ? kFontStyleUnderline : 0));
        const float textWidth = std::ceil(Width(context, text));
        Text(context, text, kFeaturedTaskColour, textLeft, y, textWidth + 2, h);
        context.SelectFont(Font(area.baseFontSize - 2, kFontStyleUnderline));
        const float openLeft = textLeft + textWidth + openGap;
        Text(context, "Open App", kFeaturedOpenColour, openLeft, y, float(r.x + r.width) - openLeft + 2, h);
    }
}
