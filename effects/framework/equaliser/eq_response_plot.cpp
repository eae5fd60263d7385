/*
 * Draws the frame of a response plot in one pass, with the axes on top of grid and ticks. Paint
 * first measures "0dB" to get the margin, and two local mappings then turn the scale's frequencies
 * and levels into pixels around it, so the measuring has to precede the drawing. The context's
 * font and text colour are swapped for the labels and put back at the end.
 */
#include "effects/framework/equaliser/eq_response_plot.h"

#include "effects/framework/equaliser/frequency_graph_scale.h"
#include "effects/processors/eq_curve.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const LGuiColorAlpha kGridColour{LRGBColor::FromBytes(125, 160, 170), 255};
const LGuiColorAlpha kTickColour{LRGBColor::FromBytes(211, 226, 255), 255};
const LGuiColorAlpha kAxisColour{LRGBColor::FromBytes(0, 0, 0), 255};

} // namespace

void EQResponsePlot::Paint(LPaintContext& c)
{
    if (!host || !scale)
        return;
    const int W = host->width, H = host->height;
    platform::View* view = host->window ? host->window->view.get() : nullptr;

    // 1. Labels in 0.8 of the system size (times the backing scale), white.
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    LGuiFont font;
    const double backing = view ? GetBackingScaleFactor(view) : 1.0;
    LGuiFont::CreateVariant(&font, nullptr, nullptr, 0, 0, 0, 0, float(0.8 * backing));
    c.font = font;
    c.textColour = {LRGBColor::FromBytes(255, 255, 255), 255};
    // Whole pixels, rounded up so a label never loses its last column.
    auto measure = [&](const char* text, int32_t* w, int32_t* h) {
        float fw = 0, fh = 0;
        c.MeasureTextN(&fw, &fh, text, std::strlen(text));
        *w = int32_t(std::ceil(fw));
        *h = int32_t(std::ceil(fh));
    };

    // 2. The margin.
    int32_t zw = 0, zh = 0;
    measure("0dB", &zw, &zh);
    // This width is kept free on the left, where the level labels go, and at the top and bottom of
    // the level range. It goes into the member so the host can fit its curve to the same frame.
    margin = zw;
    const int m = margin;
    auto xOf = [&](double f) {
        int32_t x = 0;
        // The sizes are passed as 16 bits; without the clamp a negative one would wrap to a large
        // value.
        CurveToScreen(f, 0, logarithmic != 0, uint16_t(std::clamp(W, 0, 65535)),
                      uint16_t(std::clamp(H, 0, 65535)), uint16_t(std::clamp(m, 0, 65535)), &x, nullptr);
        return x;
    };
    auto yOf = [&](double d) {
        // +20 dB lands at m and -60 dB at H - m. With H 240 and m 20, hp is 200 and 0 dB falls at
        // 20 + (200 - 150) = 70.
        const int hp = H - 2 * m;
        return m + int(std::trunc(hp - (d + 60.0) / 80.0 * hp));
    };
    const LGuiSolidBrush grid(kGridColour), tick(kTickColour), axis(kAxisColour);
    char text[32];

    // 3. Major frequencies: the line, the label ("Hz" on the last), kept inside W.
    const int majors = scale->FrequencyLabelCount();
    for (int i = 0; i < majors; ++i) {
        const float f = scale->FrequencyLabel(i);
        const int x = xOf(f);
        c.DrawLineWithBrush(grid, float(x), float(H - m), float(x), 0.0f, 1.0f);
        std::snprintf(text, sizeof text, i == majors - 1 ? "%iHz" : "%i", int(f));
        int32_t w = 0, h = 0;
        measure(text, &w, &h);
        int left = x - w / 2;
        // A label centred near the right end would otherwise run past the control's edge.
        if (left + w > W)
            left = W - w;
        c.DrawText(text, 1, 0, 0, 0, true, float(left), float(H - h), float(w), float(h));
    }
    // 4. Frequency ticks.
    for (int i = 0; i < scale->FrequencyGridCount(); ++i) {
        const int x = xOf(scale->FrequencyGrid(i));
        c.DrawLineWithBrush(tick, float(x), float(H - m), float(x), float(H - m - 8), 1.0f);
    }
    // 5. Major levels, labelled by value and centred on their line.
    for (int i = 0; i < scale->LevelLabelCount(); ++i) {
        const int32_t d = scale->LevelLabel(i);
        const int y = yOf(d);
        c.DrawLineWithBrush(grid, float(m), float(y), float(W), float(y), 1.0f);
        // Gives +10, 0dB and -10: the minus comes with the number, the plus has to be added.
        std::snprintf(text, sizeof text, d >= 1 ? "+%i" : d == 0 ? "%idB" : "%i", int(d));
        int32_t w = 0, h = 0;
        measure(text, &w, &h);
        c.DrawText(text, 1, 0, 0, 0, true, 0.0f, float(y - h / 2), float(w), float(h));
    }
    // 6. Level ticks.
    for (int i = 0; i < scale->LevelGridCount(); ++i) {
        const int y = yOf(scale->LevelGrid(i));
        c.DrawLineWithBrush(tick, float(m), float(y), float(m + 5), float(y), 1.0f);
    }
    // 7. The axes, black and two pixels wide.
    c.DrawLineWithBrush(axis, float(m), 0.0f, float(m), float(H - m), 2.0f);
    c.DrawLineWithBrush(axis, float(m), float(H - m), float(W), float(H - m), 2.0f);

    // Restored for whatever the host paints next with this context.
    c.font = savedFont;
    c.textColour = savedColour;
}
