/*
 * Draws level curves per channel over a logarithmic frequency axis, with grids, a mouse read-out
 * and an export variant. SetDimensions takes in the spectra; sizing, zooming and scrolling go
 * through Recompute, which derives the visible range that the conversions between pixels, bins and
 * levels depend on. Screen and export both paint through PaintWith, each with its own
 * FftPaintState, so that one does not disturb the other's repaint timing. The polylines keep the
 * last drawn curves between paints, which is what lets fast repaints show the previous curves as
 * ghosts.
 */
#include "tools/analysis/fft_panel.h"

#include "core/formats/rounding.h"

#include "audio/analysis/note_name.h"
#include "editor/commands/dialogs/graph_export.h"
#include "tools/analysis/fft_export.h"
#include "core/text/time_text.h"
#include "platform/graphics/canvas.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

const LRGBColor kFftBackground = LRGBColor::FromBytes(30, 30, 32);
const LRGBColor kFftGhost = LRGBColor::FromBytes(16, 16, 18);
const LRGBColor kFftMinorGrid = LRGBColor::FromBytes(48, 49, 55);
const LRGBColor kFftMajorGrid = LRGBColor::FromBytes(77, 80, 90);

namespace {

constexpr uint8_t kCurveColours[8][3] = {{255, 130, 130}, {120, 185, 255}, {255, 122, 253}, {185, 122, 255},
                                         {255, 161, 61},  {122, 253, 255}, {253, 255, 122}, {122, 255, 125}};

// Cut to 32 bits, so it wraps after about 49.7 days. PaintWith takes differences in unsigned
// arithmetic, which stay right across the wrap.
uint32_t RealClockMs()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
}

// Replaceable through SetFftPanelClockForTest, where a null pointer puts the real clock back.
uint32_t (*g_clock)() = RealClockMs;

void Fill(LPaintContext& context, LRGBColor colour, const platform::Rect& r)
{
    context.FillRect(LGuiSolidBrush(LGuiColorAlpha{colour, 255}), float(r.x), float(r.y), float(r.width),
                     float(r.height));
}

void Stroke(LPaintContext& context, LRGBColor colour, const LPoint* points, size_t count)
{
    // Fewer than two points make no line. The canvas state is saved around the drawing so that
    // line width and colour do not leak into what follows.
    if (!context.canvas || count < 2)
        return;
    context.canvas->SaveState();
    context.canvas->SetLineWidth(1.0);
    context.SetStrokeColour(colour);
    context.DrawPolyline(points, count);
    context.canvas->RestoreState();
}

// Joins vertical lines into one polyline: each goes down or up in turn, so the
// joints run along y = top and y = bottom, outside the drawn area.
void AppendVertical(std::vector<LPoint>& points, int32_t x, int32_t top, int32_t bottom)
{
    // Half the point count is the number of lines so far, and an even number starts at the top.
    // Lines at x 10 and 20 give (10, top), (10, bottom), (20, bottom), (20, top).
    const bool down = (points.size() / 2) % 2 == 0;
    points.push_back({x, down ? top : bottom});
    points.push_back({x, down ? bottom : top});
}

void AppendHorizontal(std::vector<LPoint>& points, int32_t y, int32_t left, int32_t right)
{
    const bool rightwards = (points.size() / 2) % 2 == 0;
    points.push_back({rightwards ? left : right, y});
    points.push_back({rightwards ? right : left, y});
}

// "C#4/Db4" with the octave written out whole (C-1, C10).
std::string NoteName(int32_t number)
{
    // The formatter gets octave 0 merely to mark the places: each '0' in its text is then replaced
    // by the real octave. Number 61 has pitch class 1 and octave 61 / 12 - 1 = 4; number 0 gives
    // octave -1.
    NotePitch pitch;
    pitch.pitchClass = uint32_t(number % 12);
    pitch.octave = 0;
    char name[16] = {};
    FormatNoteName(&pitch, name, true, true);
    const std::string octave = std::to_string(number / 12 - 1);
    std::string out;
    for (const char* p = name; *p; ++p)
        if (*p == '0')
            out += octave;
        else
            out += *p;
    return out;
}

} // namespace

// One state shared by all panels painted on the screen, created at the first call.
FftPaintState& FftPanelScreenPaintState()
{
    static FftPaintState state;
    return state;
}

FftPaintState& FftPanelExportPaintState()
{
    static FftPaintState state;
    return state;
}

uint32_t FftPanelClockMs()
{
    return g_clock();
}

void SetFftPanelClockForTest(uint32_t (*clock)())
{
    g_clock = clock ? clock : RealClockMs;
}

// The colours repeat after eight channels: channel 8 looks like channel 0.
LRGBColor FftCurveColour(uint32_t channel)
{
    const uint8_t* c = kCurveColours[channel % 8];
    return LRGBColor::FromBytes(c[0], c[1], c[2]);
}

FftPanel::FftPanel() = default;

FftPanel::~FftPanel()
{
    Detach();
}

void FftPanel::Attach(LWindow* owner, int32_t id)
{
    LPaintControl::Attach(owner, id);
    if (view) {
        view->SetEnabled(true);
        view->SetNeedsDisplay();
    }
}

void FftPanel::OnSize()
{
    // At least one pixel wide, since the axis is divided by a width derived from this one.
    width = std::max(width, 1);
    GrowPolylineBuffers();
    Recompute();
}

void FftPanel::SetSize(int32_t w, int32_t h)
{
    width = std::max(w, 1);
    height = h;
    GrowPolylineBuffers();
    Recompute();
}

void FftPanel::GrowPolylineBuffers()
{
    // The buffers grow and are not shrunk. One point per pixel column is enough, because
    // DrawCurves adds at most one for each x. Growing wipes the old points, so the count has to
    // drop to 0 with them.
    for (Polyline& line : polylines)
        if (int64_t(line.points.size()) < width) {
            line.points.assign(size_t(width), LPoint{});
            line.count = 0;
        }
}

void FftPanel::SetDimensions(int32_t sampleRate, uint32_t channelCount,
                             const std::vector<std::vector<int8_t>>& levels)
{
    rate = sampleRate;
    channels = uint8_t(std::min<uint32_t>(channelCount, 255));
    if (spectra.size() < channels)
        spectra.resize(channels);
    if (polylines.size() < channels)
        polylines.resize(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        std::vector<int8_t>& out = spectra[c];
        // Bins without data stay at -127, which DrawCurves puts on the bottom row. That covers
        // channels missing from levels as well as spectra that are too short; surplus values are
        // cut off.
        out.assign(size_t(kFftPanelBins), int8_t(-127));
        if (c < levels.size())
            std::copy_n(levels[c].begin(), std::min<size_t>(levels[c].size(), size_t(kFftPanelBins)), out.begin());
    }
    GrowPolylineBuffers();
}

void FftPanel::Recompute()
{
    const int32_t zx = zoomX, zy = zoomY;
    // The scroll limit grows with the zoom, 51 at step 1 and 76 at step 2, so zooming out may have
    // to pull the position back.
    if (scrollY > 25 * zy + 26)
        scrollY = 25 * zy + 26;
    if (zy == 0)
        scrollY = 0;
    if (scrollX > 25 * zx + 26)
        scrollX = 25 * zx + 26;
    if (zx == 0) {
        scrollX = 0;
        virtualWidth = width;
        pixelOffset = 0;
        firstBin = 0;
    } else {
        // The whole axis is laid out at this width and the panel shows a window onto it. At zoomX
        // 1 with 1024 visible bins, a panel 800 wide has an axis of 1600; scrollX at its limit of
        // 51 gives pixelOffset 800 and firstBin 1024.
        virtualWidth = int32_t(2048.0 / visibleBins * width);
        const double f = double(25 * zx + 25) * scrollX / (double(25 * zx + 26) * 100);
        pixelOffset = int32_t(virtualWidth * f);
        firstBin = int32_t(int64_t(25 * zx + 25) * scrollX * 2048 / (int64_t(25 * zx + 26) * 100));
    }
    // Makes the next paint a full one, with curves and without ghosts of the old layout.
    geometryChanged = true;
    Redraw();
}

void FftPanel::ZoomVertical(bool in)
{
    if (in && zoomY < kFftPanelMaxZoom)
        ++zoomY;
    else if (!in && zoomY > 0)
        --zoomY;
    Recompute();
}

void FftPanel::ZoomHorizontal(bool in)
{
    if (in && zoomX < kFftPanelMaxZoom)
        ++zoomX;
    else if (!in && zoomX > 0)
        --zoomX;
    // Each step halves the visible bins. This has to precede Recompute, which derives the axis
    // width from it.
    visibleBins = kFftPanelBins >> zoomX;
    Recompute();
}

void FftPanel::ResetZoom()
{
    zoomX = 0;
    zoomY = 0;
    visibleBins = kFftPanelBins;
    Recompute();
}

// Position along the whole axis from 0 to 1, not just along the visible part; points outside are
// held at the ends.
double FftPanel::AxisT(int32_t x) const
{
    if (virtualWidth < 1)
        return 0.0;
    return std::clamp(double(x + pixelOffset) / virtualWidth, 0.0, 1.0);
}

int32_t FftPanel::BinAtX(int32_t x) const
{
    if (width < 1)
        return 0;
    const double t = AxisT(x);
    // The exponential is 16 to the power t, so the fraction runs from 0 to 1 while low bins get
    // more room. Unzoomed with 2048 bins, the middle of the axis, t = 0.5, gives (4 - 1) / 15 =
    // 0.2 and bin 409.
    const int32_t bin = firstBin + int32_t(visibleBins * (std::exp(t * 0.69314718 * 4) - 1) / 15);
    return std::min(bin, kFftPanelBins - 1);
}

// The inverse of BinAtX. At 44100 Hz, unzoomed with 2048 bins and 800 pixels, 1000 Hz is bin 92.9,
// t is 0.187 and x is 150. Frequencies left of the first visible bin give -1, just outside the
// panel; those past the end are held at bin 2047.
int32_t FftPanel::XOfFrequency(double hz) const
{
    if (rate <= 0 || visibleBins <= 0)
        return -1;
    const double bin = std::min(hz * 4096 / rate, 2047.0);
    if (bin < firstBin)
        return -1;
    const double t = std::clamp(std::log((bin - firstBin) / visibleBins * 15 + 1) / 2.77258872, 0.0, 1.0);
    return int32_t(virtualWidth * t - pixelOffset + 0.5);
}

// Rows by which the zoomed level axis is shifted up. At zoomY 1, height 400 and scrollY 25 it is
// 200; unzoomed it is 0.
int32_t FftPanel::ScrollOffsetY() const
{
    const int32_t zy = zoomY;
    if (zy < 1)
        return 0;
    return int32_t(height * zy * zy * (100.0 / (25 * zy + 25) * scrollY) * 0.01);
}

// The argument is the number of dB below the top, so it is positive for levels below 0 dB.
// Unzoomed, 128 dB span the height: 64 lands on row 200 of 400. Each zoom step doubles the
// distance, and rows below the panel are held at its bottom edge.
int32_t FftPanel::YOfLevel(int32_t d) const
{
    if (height < 1)
        return 0;
    // An arithmetic shift: levels above the top give negative rows.
    int32_t y = int32_t((int64_t(d) * height) >> (7 - zoomY));
    y -= ScrollOffsetY();
    return std::min(y, height);
}

float FftPanel::CharWidth() const
{
    return window ? window->charWidthPixels : 0.0f;
}

float FftPanel::CharHeight() const
{
    return window ? window->charHeightPixels : 0.0f;
}

LRectangle FftPanel::TextBlock() const
{
    const double cw = CharWidth(), ch = CharHeight();
    const int32_t x = RoundHalfAwayFromZero(1.25 * cw), y = RoundHalfAwayFromZero(0.1 * ch);
    return {x, y, x + RoundHalfAwayFromZero(50 * cw) + RoundHalfAwayFromZero(1.25 * cw),
            y + 3 * RoundHalfAwayFromZero(1.5 * ch)};
}

void FftPanel::OnMouseMove(int x, int y)
{
    if (height <= 0)
        return;
    int32_t f = 0;
    if (width >= 1) {
        const double t = AxisT(x);
        // The same curve as in BinAtX but kept fractional, so the frequency shown is not rounded
        // to a whole bin.
        const double b =
            std::min(firstBin + visibleBins * (std::exp(t * 0.69314718 * 4) - 1) / 15, double(kFftPanelBins - 1));
        f = int32_t(double(rate) * b / 4096 + 0.5);
    }
    const int32_t zy = zoomY;
    const double yy = std::min(y, height);
    // Undoes YOfLevel: unzoomed at height 400, row 100 is 100 * 128 / 400 = 32, shown as -32 dB.
    int32_t g = -int32_t(std::round((yy + ScrollOffsetY()) * double(1 << (7 - zy)) / height));
    g = std::clamp(g, -127, 127);

    // Below 1 Hz there is no note: the lowest one stands in, and the number
    // stays within the byte instead of wrapping round to a high octave.
    int32_t number = 0;
    // Note 69 is 440 Hz, with twelve numbers to the octave. 1000 Hz lies 14.2 semitones above it,
    // so the number is 83, which is B5 at 987.8 Hz, and the text shows a difference of + 12.2Hz.
    if (f > 0)
        number = std::clamp(int32_t(std::round(12 * std::log(f / 440.0) / std::log(2.0))) + 69, 0, 255);
    const double noteHz = 440.0 * std::pow(2.0, (number - 69) / 12.0);
    const std::string name = NoteName(number);
    std::snprintf(frequencyText, sizeof frequencyText, "Frequency: %d Hz (%.1f Hz %c %.1fHz)", f, noteHz,
                  f >= noteHz ? '+' : '-', std::fabs(f - noteHz));
    std::snprintf(noteText, sizeof noteText, "Nearest Note: %s (%.1f Hz)", name.c_str(), noteHz);
    std::snprintf(gainText, sizeof gainText, "Gain: %d dB", g);
    const LRectangle r = TextBlock();
    // Only the text area is invalidated, as a mouse move changes nothing in the curves.
    InvalidateRect(r.left, r.top, r.Width(), r.Height());
}

// The click is passed to the window with its position; the live pane answers by opening its
// context menu there.
void FftPanel::OnRButtonUp(int x, int y)
{
    if (window && window->view)
        SendInterWinMessage(window->view.get(), 70, x, y);
}

void FftPanel::SetTimeLabel(int64_t position, int32_t sampleRate)
{
    int64_t ms = 0;
    // Whole seconds and the rest are converted apart, so a huge position is not multiplied by
    // 1000. 66150 samples at 44100 Hz give 1000 + 500 = 1500 ms. A rate below 1 gives time 0.
    if (sampleRate >= 1)
        ms = (position / sampleRate) * 1000 + (position % sampleRate) * 1000 / sampleRate;
    char time[64] = {};
    FormatTimeMs(ms, time);
    std::snprintf(timeLabel, sizeof timeLabel, "Time: %s", time);
}

void SetFftTimeLabel(FftPanel* panel, int64_t position, int32_t rate)
{
    if (panel)
        panel->SetTimeLabel(position, rate);
}

void FftPanel::Paint(LPaintContext& context)
{
    PaintWith(context, FftPanelScreenPaintState(), true, true);
}

void FftPanel::PaintWith(LPaintContext& context, FftPaintState& state, bool grids, bool readout, int64_t nowMs)
{
    const bool antialias = context.canvas ? context.canvas->Antialias() : true;
    if (context.canvas)
        context.canvas->SetAntialias(true);
    // A time that is not negative replaces the clock, so a caller can pace the ghosts by its own
    // time line.
    const uint32_t now = nowMs >= 0 ? uint32_t(uint64_t(nowMs)) : g_clock();
    const int32_t textWidth = window ? RoundHalfAwayFromZero(50 * CharWidth()) : 0;
    const platform::Rect r = context.area;

    bool curves = true;
    // An area exactly 50 character widths wide is taken for the read-out: background, grids and
    // text are drawn again, the curves are not.
    if (int32_t(r.x + r.width) - textWidth == int32_t(r.x) && !geometryChanged) {
        // Only the read-out changed.
        state.lastPaintMs = now;
        geometryChanged = false;
        Fill(context, kFftGhost, r);
        curves = false;
    } else {
        // Quick means within 199 ms of the last paint, at the unzoomed full width and with
        // unchanged geometry. One slow paint sets the count back to 0.
        const bool quick = !geometryChanged && now - state.lastPaintMs <= 199 &&
                           (int32_t(r.width) == virtualWidth || int32_t(r.width) == 0);
        state.quickRepaints = quick ? state.quickRepaints + 1 : 0;
        Fill(context, kFftBackground, r);
        state.lastPaintMs = now;
        geometryChanged = false;
        // From the fifth quick repaint in a row the previous curves are drawn first in the ghost
        // colour. This has to happen before DrawCurves, which overwrites their points.
        if (state.quickRepaints >= 5)
            for (Polyline& line : polylines) {
                if (line.count >= 2)
                    Stroke(context, kFftGhost, line.points.data(), line.count);
                line.count = 0;
            }
    }
    if (grids) {
        DrawMinorGrid(context, r);
        DrawMajorGrid(context);
    }
    if (curves)
        DrawCurves(context);
    if (readout)
        DrawReadout(context);
    // The canvas belongs to the caller, so it gets its own antialias setting back.
    if (context.canvas)
        context.canvas->SetAntialias(antialias);
}

void FftPanel::DrawMinorGrid(LPaintContext& context, const platform::Rect& r)
{
    // Room for all points of either minor grid: 884 at 44100 Hz, where the vertical lines need at
    // most 440. The minimum of 55 covers the 42 points of the 21 horizontal lines at low rates.
    const size_t capacity = size_t(std::max(55, (rate / 200) * 4 + 4));
    if (gridPoints.capacity() != capacity) {
        std::vector<LPoint> fresh;
        fresh.reserve(capacity);
        gridPoints.swap(fresh);
    }
    gridPoints.clear();
    if (rate >= 202) {
        // Each pass handles two lines, such as 100 and 200 Hz. At 900 the second would be 1000 Hz,
        // which is left to the major grid.
        for (int32_t f = 100; f < rate / 2; f += 200) {
            const int32_t upper = XOfFrequency(f + 100);
            if (upper < r.x)
                continue;
            AppendVertical(gridPoints, XOfFrequency(f), -1, height);
            if ((f + 100) % 1000 != 0)
                AppendVertical(gridPoints, upper, -1, height);
        }
        Stroke(context, kFftMinorGrid, gridPoints.data(), gridPoints.size());
    }
    gridPoints.clear();
    for (int32_t d = 6; d <= 127; d += 6) {
        const int32_t y = YOfLevel(d);
        // Rows grow with d, so once one lies below the area the rest do too.
        if (y > r.y + r.height)
            break;
        AppendHorizontal(gridPoints, y, -1, width + 1);
    }
    Stroke(context, kFftMinorGrid, gridPoints.data(), gridPoints.size());
}

void FftPanel::DrawMajorGrid(LPaintContext& context)
{
    // Below this rate no multiple of 1000 Hz lies under half the rate.
    if (rate < 2002)
        return;
    gridPoints.clear();
    int32_t f = 1000;
    for (; f < rate / 2; f += 1000)
        AppendVertical(gridPoints, XOfFrequency(f), -1, height);
    // The next multiple sits at the end of the axis.
    AppendVertical(gridPoints, XOfFrequency(f), -1, height);
    Stroke(context, kFftMajorGrid, gridPoints.data(), gridPoints.size());
}

void FftPanel::DrawCurves(LPaintContext& context)
{
    // Drawn from the last channel to the first, so that channel 0 ends up on top.
    for (int32_t c = int32_t(channels) - 1; c >= 0; --c) {
        if (size_t(c) >= polylines.size() || size_t(c) >= spectra.size())
            continue;
        Polyline& line = polylines[size_t(c)];
        if (int64_t(line.points.size()) < width)
            line.points.assign(size_t(width), LPoint{});
        line.count = 0;
        int32_t previous = -1;
        for (int32_t x = 1; x < width; ++x) {
            const int32_t b = BinAtX(x);
            // At the low end many columns share one bin, and only the first of them gets a point,
            // so the line slopes between bins instead of forming steps.
            if (b == previous)
                continue;
            previous = b;
            const int32_t s = spectra[size_t(c)][size_t(b)];
            // Levels of -127 and lower go to the bottom edge at any zoom; -20 becomes row
            // YOfLevel(20).
            const int32_t y = s < -126 ? height : YOfLevel(std::min(-s, 127));
            line.points[line.count++] = {x, y};
        }
        Stroke(context, FftCurveColour(uint32_t(c)), line.points.data(), line.count);
    }
}

void FftPanel::DrawReadout(LPaintContext& context)
{
    const char* lines[4] = {timeLabel, frequencyText, noteText, gainText};
    DrawLines(context, lines, 4);
}

void FftPanel::RenderForExport(LPaintContext& context, bool watermark, bool gridLines, bool timeStamp,
                               int64_t frameTimeMs)
{
    // A frame with its own time uses the panel's own state, so its ghosts depend on frame times
    // and not on how fast the frames are rendered. Other exports share one state and the clock.
    if (frameTimeMs >= 0)
        PaintWith(context, frameState, gridLines, false, frameTimeMs);
    else
        PaintWith(context, FftPanelExportPaintState(), gridLines, false);
    // Video frames end here, without caption or time stamp whatever the options say.
    if (videoFrame)
        return;
    if (watermark)
        DrawGraphCaption(context, kFftCaption, std::strlen(kFftCaption), width, height, CharWidth(), CharHeight(), 1,
                         LRGBColor::FromBytes(128, 128, 128));
    if (timeStamp) {
        const char* lines[1] = {timeLabel};
        DrawLines(context, lines, 1);
    }
}

void FftPanel::DrawLines(LPaintContext& context, const char* const* lines, int count)
{
    const double cw = CharWidth(), ch = CharHeight();
    const int32_t boxWidth = RoundHalfAwayFromZero(50 * cw);
    const int32_t lineHeight = RoundHalfAwayFromZero(1.2 * ch);
    // Without a window the character size is 0, so no text is drawn.
    if (boxWidth <= 0 || lineHeight <= 0)
        return;
    LGuiFont font;
    LGuiFont::CreateVariant(&font, nullptr, nullptr, 0, 0, 0, 0, float(std::max(backingScale, 1.0)));
    const LGuiFont saved = context.font;
    const LGuiColorAlpha savedColour = context.textColour;
    context.font = font;
    context.textColour = LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 255};
    const int32_t x = RoundHalfAwayFromZero(1.25 * cw);
    int32_t y = RoundHalfAwayFromZero(0.1 * ch);
    for (int i = 0; i < count; ++i) {
        context.DrawText(lines[i], 0, 0, 0, 0, true, float(x), float(y), float(boxWidth),
                         float(RoundHalfAwayFromZero(1.5 * ch)));
        // Lines advance by 1.2 character heights though each box is 1.5 high: at height 16 the
        // step is 19 and the box 24, so neighbouring boxes overlap.
        y += lineHeight;
    }
    context.font = saved;
    context.textColour = savedColour;
}
