/*
 * Shows channel levels as coloured bars on a dB scale, with falling peak markers, held maxima and
 * a clip lamp. Size changes only mark the scale as stale; the next paint rebuilds the dB-to-pixel
 * table, the column colours and a prerendered gradient image before using them. Painting also
 * updates state: it compares each level with its channel's marker, raises the marker and arms the
 * decay timer. The timer then holds the markers, lets them drop faster and faster, and rearms
 * itself until nothing is left to move. Marker positions are pixels within the bar, not decibels.
 */
#include "toolkit/paint/meters/level_meter.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr LRGBColor Rgb(int r, int g, int b)
{
    // Each 8-bit component goes into the high byte of a 16-bit one, so 255 becomes 65280.
    return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
}
constexpr LRGBColor kRed = Rgb(255, 20, 37);
constexpr LRGBColor kBarBackground = Rgb(39, 39, 46);
constexpr LRGBColor kDarkDisabled = Rgb(55, 56, 64);
constexpr LRGBColor kLampGood = Rgb(72, 201, 108);
constexpr LRGBColor kWhite = Rgb(255, 255, 255);

void Fill(LPaintContext& c, LRGBColor colour, float x, float y, float w, float h)
{
    // Empty and inverted rectangles are dropped here, so callers may pass spans that have shrunk
    // to nothing.
    if (w > 0 && h > 0)
        c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, x, y, w, h);
}

// A one-pixel vertical line covering column x from y1 to y2.
void VLine(LPaintContext& c, LRGBColor colour, int x, int y1, int y2)
{
    Fill(c, colour, float(x), float(y1), 1.0f, float(y2 - y1));
}

void HLine(LPaintContext& c, LRGBColor colour, int x1, int x2, int y)
{
    // Column x2 itself is not covered.
    Fill(c, colour, float(x1), float(y), float(x2 - x1), 1.0f);
}

// Pixel of the entry i of a range of `span` dB over w pixels.
int PixelFor(int i, int span, int w)
{
    // An empty or inverted range has no scale, and the division below needs a span above 0.
    if (span <= 0)
        return 0;
    double f = double(i) / span;
    if (f > 1)
        return w;
    // Entry 12 of a 48 dB span over 480 pixels lands on 120; entries beyond the span stop at w.
    return int(f * w);
}

} // namespace

LGuiColor LevelMeterColumnColour(int x, int thrPx, int rangeLow, int rangeHigh, int redThreshold,
                                 const uint8_t colours[12])
{
    if (x > thrPx)
        return {kRed};
    // Returning for thresholds of 0 and 1 also keeps the half width below at 1 or more, so it can
    // be divided by.
    if (x == thrPx || thrPx <= 1)
        return {Rgb(0, 0, 0)};
    double half = thrPx / 2.0;
    double pos = x;
    // When red starts above the visible range, the threshold pixel is clamped to the bar's end, so
    // the position is scaled back to show only the part of the gradient the range reaches. With a
    // range of -48..-12, red at 0 and 360 pixels, column 180 becomes 180 * 36 / 48 = 135, three
    // quarters through the first segment.
    if (rangeHigh < redThreshold)
        pos = double(x) * (rangeHigh - rangeLow) / double(redThreshold - rangeLow);
    int segment = 0;
    double t = pos / half;
    if (pos > half) {
        segment = 6;
        t = (pos - half) / half;
    }
    auto component = [&](int pair) {
        // The second segment's six bytes follow the first's, hence the offset of 6. A start of 100
        // and an end of 200 with t at 0.25 give 125.
        int start = colours[segment + pair * 2], end = colours[segment + pair * 2 + 1];
        int v = int(start + t * (end - start));
        return uint16_t(std::clamp(v, 0, 255) << 8);
    };
    return {{component(0), component(1), component(2)}};
}

int LevelMeterTickStep(int barWidth, double charWidth)
{
    // Wider characters need more room per label, so the step grows. At a character width of 7 a
    // bar of 320 pixels gets 3 (315 fits), one of 200 gets 6 (163 fits) and one of 150 gets 12.
    if (std::lround(45 * charWidth) < barWidth)
        return 3;
    if (std::lround(23.3 * charWidth) < barWidth)
        return 6;
    return 12;
}

LDBDisplayBase::LDBDisplayBase(bool lightBackground) : lightBackground(lightBackground)
{
    std::fill(std::begin(fallStep), std::end(fallStep), 1);
    // Every byte silent, so a count raised before the first levels shows nothing.
    levels.count = 1;
    std::fill(std::begin(levels.levels), std::end(levels.levels), LdB<signed char>(LdB<signed char>::kSilence));
}

LDBDisplayBase::~LDBDisplayBase()
{
    // The timer's procedure works on this object, so it must be stopped before the members go.
    decayTimer.Disarm();
}

void LDBDisplayBase::Attach(LWindow* owner, int32_t id)
{
    // The base attaches first, because the label font is only created once there is a view.
    LPaintControl::Attach(owner, id);
    controlId = id;
    CreateLabelFont();
}

void LDBDisplayBase::CreateLabelFont()
{
    if (view)
        LGuiFont::CreateVariant(&labelFont, view.get(), nullptr, 0, 0, 0, 0, float(0.8 * backingScale));
}

void LDBDisplayBase::OnBackingScaleChanged(double)
{
    // The font's size includes the backing scale, so a new scale needs a new font.
    CreateLabelFont();
}

void LDBDisplayBase::OnSize()
{
    scaleDirty = true;
}

bool LDBDisplayBase::Enabled() const
{
    return view && view->IsEnabled();
}

void LDBDisplayBase::Reset()
{
    for (int i = 0; i <= levels.count && i < 256; ++i)
        levels.levels[i] = LdB<signed char>(LdB<signed char>::kSilence);
    decayTimer.Disarm();
    std::fill(std::begin(peakBar), std::end(peakBar), 0);
    std::fill(std::begin(lastMarkerX), std::end(lastMarkerX), 0);
    std::fill(std::begin(fallStep), std::end(fallStep), 1);
    std::fill(std::begin(holdTicks), std::end(holdTicks), 0);
    std::fill(std::begin(maxPeak), std::end(maxPeak), 0);
    overallPeak = LdB<signed char>(LdB<signed char>::kSilence);
    Redraw();
}

void LDBDisplayBase::OnLButtonDown(int, int)
{
    // A click resets the lamp, the held maxima and the overall peak, but the falling markers carry
    // on by themselves.
    clipped = false;
    Redraw();
    overallPeak = LdB<signed char>(LdB<signed char>::kSilence);
    std::fill(std::begin(maxPeak), std::end(maxPeak), 0);
    Redraw();
}

int LDBDisplayBase::BarWidth() const
{
    return width - 12;
}

int LDBDisplayBase::BarHeight() const
{
    return height / 2;
}

int LDBDisplayHorizontal::BarWidth() const
{
    // The 12 pixels are the 10-pixel lamp and a gap of 2. A width of 300 with margins of 5 gives
    // 278: the bar covers 5 to 283 and the lamp starts at 285.
    return width - 12 - leftMargin - rightMargin;
}

int LDBDisplayHorizontal::BarHeight() const
{
    return height / 2 - bottomMargin;
}

int LDBDisplayBase::PixelOf(int db) const
{
    if (pixelOfDb.empty())
        return 0;
    // Levels outside the range take the first or last entry. With the range starting at -48, -36
    // reads entry 12.
    int i = std::clamp(db - rangeLow.value, 0, int(pixelOfDb.size()) - 1);
    return pixelOfDb[size_t(i)];
}

void LDBDisplayBase::RebuildScale(int w, int hb)
{
    double cw = window ? window->charWidthPixels : 0;
    tickStep = LdB<signed char>(static_cast<signed char>(LevelMeterTickStep(w, cw)));
    const int low = rangeLow.value, high = rangeHigh.value;
    const int span = high - low;
    // Both ends of the range count, so -48..0 needs 49 entries. At least one entry is kept even
    // for an inverted range, as the code below writes to the last.
    pixelOfDb.assign(size_t(std::max(span + 1, 1)), 0);
    for (size_t i = 0; i < pixelOfDb.size(); ++i)
        pixelOfDb[i] = PixelFor(int(i), span, w);
    // The top of the range would map to w, one column past the bar, so it is pulled back to the
    // last column.
    pixelOfDb.back() = w - 1;

    const int thrPx = PixelFor(redThreshold.value - low, span, w);
    columnColour.assign(size_t(std::max(w, 0)), LGuiColor{});
    for (int x = 0; x < w; ++x)
        columnColour[size_t(x)] = LevelMeterColumnColour(x, thrPx, low, high, redThreshold.value, gradientColours);

    // The gradient is drawn once here, so painting a channel only has to copy a slice of it.
    gradientImage.Release();
    if (w > 0 && hb > 0) {
        LImageBuffer buffer;
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = w;
        f.height = hb;
        if (buffer.Create(f)) {
            {
                // The inner block ends the drawing surface before the buffer is turned into an
                // image.
                LPaintSurface surface(&buffer);
                for (int x = 0; x < w; ++x)
                    VLine(surface.paint, columnColour[size_t(x)].rgb, x, 0, hb);
            }
            gradientImage.SetFromImageBuffer(buffer, true);
        }
    }
    scaleDirty = false;
}

void LDBDisplayBase::OnDecayTimer(LDBDisplayBase* self)
{
    // The flag is cleared before the tick, since the tick may arm the timer again and a later
    // clear would wipe that out.
    self->decayTimer.armed = false;
    DecayTick(self);
}

void LDBDisplayBase::DecayTick(LDBDisplayBase* self)
{
    bool changed = false;
    for (int i = 0; i < kMaxChannels; ++i) {
        // Every channel holds for 8 ticks of 0.05 s, about 0.4 s, after its marker was last
        // raised. Counting alone keeps the timer running.
        if (self->holdTicks[i] < kHoldTicks) {
            ++self->holdTicks[i];
            changed = true;
        } else if (self->peakBar[i] - self->fallStep[i] > 0) {
            // The step grows by a pixel per tick, so the fall speeds up: a marker at 10 goes to 9,
            // 7 and 4, and then to 0, because a step of 4 would leave nothing.
            self->peakBar[i] -= self->fallStep[i];
            ++self->fallStep[i];
            changed = true;
        } else {
            self->peakBar[i] = 0;
        }
    }
    // Stepped by hand (tests) the firing may still be due: stop it when idle.
    if (changed) {
        self->decayTimer.Arm(kDecaySeconds);
    } else {
        self->decayTimer.Disarm();
        // The tick that finds nothing left to move, which may have just zeroed the last marker,
        // asks for the redraw that removes it.
        self->Redraw();
    }
}

void LDBDisplayHorizontal::OnSize()
{
    LDBDisplayBase::OnSize();
    if (framed)
        cornerRadius = 3;
}

void LDBDisplayHorizontal::OnMouseHover(int x, int y)
{
    if (!view)
        return;
    // The same choice of half as in the painting code, so tips appear over the bars and not over
    // the scale.
    const int y0 = scaleBelow ? 0 : height / 2;
    if (y >= y0 && y < y0 + height / 2 - bottomMargin) {
        std::string tip;
        if (x >= width - 10) {
            tip = clipped ? clipToolTip : "Peak limiter: The audio output level is good";
        } else {
            char db[16], text[64];
            std::snprintf(db, sizeof db, "%ddB", int(overallPeak.value));
            std::snprintf(text, sizeof text, "Peak level: %s", db);
            tip = text;
        }
        if (window)
            LControl::SetToolTip(window, controlId, tip.c_str(), nullptr, 0);
        else
            view->SetToolTip(tip);
    } else {
        view->SetToolTip("");
    }
}

void LDBDisplayHorizontal::Paint(LPaintContext& c)
{
    const int W = width, H = height;
    const int w = BarWidth();
    const int hb = BarHeight();
    // Past this point the bar is at least one pixel wide and high.
    if (w <= 0 || H / 2 <= bottomMargin)
        return;
    if (scaleDirty)
        RebuildScale(w, hb);
    const int yb = scaleBelow ? 0 : H / 2;
    const bool enabled = Enabled();

    // Background.
    if (framed) {
        c.FillGradient(backgroundTop, backgroundBottom, true, int(c.area.x), int(c.area.y), int(c.area.width),
                       int(c.area.height));
        c.StrokeRectangle(77 << 8, 80 << 8, 90 << 8, 0, 0, float(W), float(H));
    } else if (c.canvas) {
        c.canvas->ClearRect(c.area);
    }

    // Scale: ticks and labels.
    const int step = std::max<int>(tickStep.value, 1);
    const int tickGrey = lightBackground ? 80 : 160;
    const int labelGrey = lightBackground ? 80 : 205;
    const int y0 = scaleBelow ? hb : H / 2 - 2;
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    if (labelFont.font)
        c.font = labelFont;
    c.textColour = {Rgb(labelGrey, labelGrey, labelGrey), 255};
    // The loop runs down from the top and leaves out the low end: -48..0 in steps of 3 labels 0 to
    // -45. The step was forced to at least 1, without which this would not end.
    for (int db = rangeHigh.value; db > rangeLow.value; db -= step) {
        const int x = leftMargin + PixelOf(db);
        VLine(c, Rgb(tickGrey, tickGrey, tickGrey), x, y0, y0 + 2);
        char label[8];
        std::snprintf(label, sizeof label, "%d", db);
        int tw = 0, th = 0;
        c.font.MeasureText(label, -1, &tw, &th);
        // The top label ends at its tick so that it stays clear of the right edge; the others
        // start two thirds of their width before theirs, so a tick at 100 with an 18-pixel label
        // starts it at 88.
        const int left = db == rangeHigh.value ? x - tw : x - (2 * tw) / 3;
        const int top = labelTop + (scaleBelow ? H / 2 : 0);
        c.DrawText(label, 0, 0, 0, 3, true, float(left), float(top), float(tw + 1), float(std::max(th, 1)));
    }
    // The context belongs to the caller, so its font and colour are put back.
    c.font = savedFont;
    c.textColour = savedColour;

    // Bar area and grid.
    LRGBColor area = kBarBackground;
    if (!enabled)
        area = lightBackground ? Rgb(128, 128, 128) : kDarkDisabled;
    Fill(c, area, float(leftMargin), float(yb), float(w), float(hb));
    const int grid = enabled ? 52 : 76;
    for (int db = rangeHigh.value; db > rangeLow.value; db -= step)
        VLine(c, Rgb(grid, grid, grid), leftMargin + PixelOf(db), yb, yb + hb);

    // Frame and separator.
    // The outline on the area's own edge pixels, so nothing bleeds onto the scale.
    HLine(c, kBarBackground, leftMargin, leftMargin + w, yb);
    HLine(c, kBarBackground, leftMargin, leftMargin + w, yb + hb - 1);
    VLine(c, kBarBackground, leftMargin, yb, yb + hb);
    VLine(c, kBarBackground, leftMargin + w - 1, yb, yb + hb);
    HLine(c, Rgb(125, 125, 125), leftMargin, leftMargin + w, yb + hb - 1);

    // Channels.
    bool rose = false;
    const int count = std::min<int>(levels.count, kMaxChannels);
    if (enabled && count > 0) {
        // One or two channels give up a row above, between and below the bars; more share all but
        // two rows. With 40 rows, two channels get (40 - 3) / 2 = 18 each and four get 38 / 4 = 9.
        const int sh = (hb + (count < 3 ? -(count + 1) : -2)) / count;
        int y = yb;
        for (int i = 0; i < count; ++i) {
            // Capping at the top of the range, with the floor of 0 in the lookup below, keeps the
            // index inside the table. The overall peak therefore never records more than the
            // range's top.
            const int level = std::min<int>(levels.levels[i].value, rangeHigh.value);
            const int px = pixelOfDb.empty() ? 0 : pixelOfDb[size_t(std::max(level - rangeLow.value, 0))];
            // Reaching the marker counts as well as passing it, so a steady level keeps restarting
            // the hold and its marker does not fall. A level at or below the range's low end gives
            // pixel 0 and raises nothing.
            if (px > 0 && px >= peakBar[i]) {
                fallStep[i] = 1;
                holdTicks[i] = 0;
                peakBar[i] = px;
                overallPeak = LdB<signed char>(static_cast<signed char>(std::max<int>(overallPeak.value, level)));
                maxPeak[i] = std::max(maxPeak[i], px);
                rose = true;
            }
            if (px > 0 && sh > 0)
                gradientImage.DrawPart(c, {0, 0, double(px), double(sh)},
                                       {double(leftMargin + 1), double(y + 1), double(px), double(sh)}, 1.0f);
            const int s = H / 2 - i > 0 ? sh + 1 : sh;
            // Pixel 0 means no marker. The white marker is drawn after the red one and covers it
            // where both share a column.
            if (maxPeak[i] != 0)
                VLine(c, kRed, leftMargin + maxPeak[i], y + 1, y + 1 + s);
            if (peakBar[i] != 0) {
                VLine(c, kWhite, leftMargin + peakBar[i], y + 1, y + 1 + s);
                lastMarkerX[i] = std::max(lastMarkerX[i], leftMargin + peakBar[i]);
            }
            y += s + (count <= 2 ? 1 : 0);
        }
    }
    // Only a rise arms the timer from here; after that the ticks keep it going.
    if (rose)
        decayTimer.Arm(kDecaySeconds);

    // The limiter lamp.
    LRGBColor lamp = clipped ? kRed : kLampGood;
    // The disabled colour replaces red too, but the clip state is kept for when the control is
    // enabled again.
    if (!enabled)
        lamp = lightBackground ? Rgb(128, 128, 128) : kDarkDisabled;
    Fill(c, lamp, float(W - 10 - rightMargin), float(yb), 10, float(hb));
}
