/*
 * Shows band levels as gradient bars with falling peak markers. The Update functions poll the
 * attached analysers and hand the bands to SetLevels, which sets them off against their
 * neighbours, stores them and invalidates only the affected rows. Paint turns levels into pixel
 * heights, raises peaks and starts the decay timer; the timer lowers the peaks but requests no
 * redraw itself. Size and range changes merely mark the scale dirty, and the next Paint rebuilds
 * its tables and gradient image.
 */
#include "toolkit/paint/meters/spectrum_display.h"

#include "core/settings/settings_store.h"
#include "toolkit/window/base/command_routing.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr LRGBColor Rgb(int r, int g, int b)
{
    // Colour channels are 16 bits wide, with the 8-bit value in the high byte: 39 becomes 9984.
    return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
}
constexpr LRGBColor kBarBackground = Rgb(39, 39, 46);
constexpr LRGBColor kSegment = Rgb(52, 52, 52);
constexpr LRGBColor kPeakMarker = Rgb(255, 255, 255);
constexpr LRGBColor kMaxMarker = Rgb(255, 20, 37);
// The bar gradient: green to yellow, then yellow to orange, red above 0 dB.
constexpr uint8_t kGradient[12] = {7, 234, 103, 255, 0, 0, 234, 240, 255, 120, 0, 0};

void Fill(LPaintContext& c, LRGBColor colour, int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, float(x), float(y), float(w), float(h));
}

int PixelFor(int i, int span, int pixels)
{
    // An empty or inverted range maps to 0, which also avoids dividing by zero. Otherwise the
    // result is truncated: step 30 of 60 over 125 pixels gives 62.
    if (span <= 0)
        return 0;
    const double f = double(i) / span;
    return f > 1 ? pixels : int(f * pixels);
}

// -128 and -127 are both silence.
int Shown(signed char db)
{
    return std::max<int>(db, LdB<signed char>::kSilence);
}

} // namespace

LGuiColor SpectrumRowColour(int y, int thresholdPx, int rangeLow, int rangeHigh)
{
    return LevelMeterColumnColour(y, thresholdPx, rangeLow, rangeHigh, 0, kGradient);
}

// The band count is capped at 255 because SetLevels stores the count in eight bits. The range is
// clamped before the narrowing cast, which would otherwise turn 200 into -56.
LSndSpectrumDisplayBase::LSndSpectrumDisplayBase(uint64_t bands, int low, int high)
    : bandCount(std::min<uint64_t>(bands, 255)),
      rangeLow(static_cast<signed char>(std::clamp(low, -127, 127))),
      rangeHigh(static_cast<signed char>(std::clamp(high, -127, 127)))
{
    levels.count = 1;
    std::fill(std::begin(levels.levels), std::end(levels.levels), LdB<signed char>(LdB<signed char>::kSilence));
    ClearMarkers();
}

LSndSpectrumDisplayBase::~LSndSpectrumDisplayBase()
{
    // The timer callback works through a pointer to this object, so it must not fire after the
    // object is gone.
    decayTimer.Disarm();
}

void LSndSpectrumDisplayBase::ClearMarkers()
{
    // The tables run in parallel, one entry per band, and are indexed together in DecayTick and
    // Paint; resizing one alone would break them.
    for (std::vector<int>* table : {&peak, &lastMarker, &fallStep, &holdTicks, &maxPeak})
        table->assign(size_t(bandCount), 0);
    overallPeak = LdB<signed char>(LdB<signed char>::kSilence);
}

void LSndSpectrumDisplayBase::Reset()
{
    for (int i = 0; i <= levels.count && i < 256; ++i)
        levels.levels[i] = LdB<signed char>(LdB<signed char>::kSilence);
    decayTimer.Disarm();
    ClearMarkers();
    Redraw();
}

void LSndSpectrumDisplayBase::SetRangeLow(int db)
{
    const signed char value = static_cast<signed char>(std::clamp(db, -127, 127));
    if (value == rangeLow.value)
        return;
    rangeLow = LdB<signed char>(value);
    // Peaks are kept as pixel heights on the old scale, so they mean nothing once the range moves.
    ClearMarkers();
    scaleDirty = true;
    Redraw();
}

void LSndSpectrumDisplayBase::OnDecayTimer(LSndSpectrumDisplayBase* self)
{
    self->decayTimer.armed = false;
    DecayTick(self);
}

void LSndSpectrumDisplayBase::DecayTick(LSndSpectrumDisplayBase* self)
{
    bool changed = false;
    for (size_t i = 0; i < self->peak.size(); ++i) {
        // A peak first rests for kHoldTicks ticks. Bands without a peak count these ticks too,
        // which keeps the timer running meanwhile.
        if (self->holdTicks[i] < kHoldTicks) {
            ++self->holdTicks[i];
            // The step grows by one per tick, so the fall speeds up: a peak of 10 goes to 9, 7, 4
            // and then 0. The final drop to 0 does not count as a change, so the timer stops once
            // no band is holding or falling.
            changed = true;
        } else if (self->peak[i] - self->fallStep[i] != 0 && self->fallStep[i] <= self->peak[i]) {
            self->peak[i] -= self->fallStep[i];
            ++self->fallStep[i];
            changed = true;
        } else {
            self->peak[i] = 0;
        }
    }
    // The markers move at the next paint; nothing is redrawn from here.
    if (changed)
        self->decayTimer.Arm(kDecaySeconds);
    else
        self->decayTimer.Disarm();
}

LSndSpectrumDisplay::LSndSpectrumDisplay(uint64_t bands, int low, int high)
    : LSndSpectrumDisplayBase(bands, low, high)
{
}

LSndSpectrumDisplay::~LSndSpectrumDisplay()
{
    RemoveAnalysers();
    decayTimer.Disarm();
}

void LSndSpectrumDisplay::Attach(LWindow* owner, int32_t id)
{
    LPaintControl::Attach(owner, id);
    controlId = id;
}

void LSndSpectrumDisplay::OnSize()
{
    scaleDirty = true;
}

void LSndSpectrumDisplay::Redraw()
{
    LPaintControl::Redraw();
}

void LSndSpectrumDisplay::SendClick()
{
    // The owning window, not the host view's binding (a host view has none).
    if (window)
        SendCommandToWindow(controlId, 0, window);
}

void LSndSpectrumDisplay::OnLButtonDown(int, int)
{
    SendClick();
}

void LSndSpectrumDisplay::OnRButtonDown(int, int)
{
    SendClick();
}

void LSndSpectrumDisplay::OnLButtonDblClk(int, int)
{
    SendClick();
}

void LSndSpectrumDisplay::InvalidateRows(int y, int rows)
{
    InvalidateRect(0, y, width, rows);
}

void LSndSpectrumDisplay::SetLevels(const signed char* bandLevels, uint64_t n)
{
    n = std::min<uint64_t>(n, 255);
    const int low = rangeLow.value, high = rangeHigh.value;
    const double hi = std::pow(10.0, high / 20.0);
    const int floorDb = LdB<signed char>::FromAmplitude(std::pow(10.0, low / 20.0)).value;
    // Bands outside the input count as zero amplitude, and louder ones are capped at the top of
    // the range.
    auto amplitude = [&](uint64_t j) {
        if (j >= n)
            return 0.0;
        const LdB<signed char> db(static_cast<signed char>(Shown(bandLevels[j])));
        return std::min<double>(db.Amplitude(), hi);
    };
    signed char next[256];
    for (uint64_t i = 0; i < n; ++i) {
        // Each band loses a fifth of both neighbours' amplitudes, which makes peaks stand out: 1.0
        // between two 0.5 bands becomes 0.8, while 0.1 between them becomes -0.1 and is shown as
        // silence.
        const double v = amplitude(i) - 0.2 * ((i > 0 ? amplitude(i - 1) : 0.0) + amplitude(i + 1));
        int db = v > 0 ? LdB<signed char>::FromAmplitude(v).value : LdB<signed char>::kSilence;
        // A band above the floor that its neighbours pushed under it stays at the floor.
        if (Shown(bandLevels[i]) > low && db <= low)
            db = floorDb;
        if (db < low)
            db = LdB<signed char>::kSilence;
        next[i] = static_cast<signed char>(db);
    }

    bool same = n == levels.count;
    // Both start values lie beyond any level, so highest stays below lowest when no band changed.
    int lowest = 128, highest = -128;
    // Runs to the longer of the old and new lists, with silence for the missing side, so bars that
    // disappear are erased too.
    for (uint64_t i = 0; i < n || i < levels.count; ++i) {
        const int was = i < levels.count ? Shown(levels.levels[i].value) : LdB<signed char>::kSilence;
        const int now = i < n ? int(next[i]) : LdB<signed char>::kSilence;
        if (was == now)
            continue;
        same = false;
        // The old bar is erased and the new one drawn: both ends count.
        lowest = std::min({lowest, was, now});
        highest = std::max({highest, was, now});
    }
    // With peaks on, unchanged levels still go through, because the decay timer relies on this
    // function to invalidate the markers it moved.
    if (same && !peaksEnabled)
        return;

    const int H = height;
    auto row = [&](int db) {
        // With a range of -60 to 0 and H = 120, -30 dB gives f = 0.5 and row 60; silence gives H,
        // just below the last row.
        const double f = high > low ? std::clamp(double(std::max(db, -127) - low) / (high - low), 0.0, 1.0) : 0.0;
        return H - int(H * f);
    };
    // Rows top .. bottom - 1: a bar between two levels changes the rows from
    // the higher one's top down to the lower one's.
    int top = H, bottom = 0;
    if (highest >= lowest) {
        top = row(highest);
        bottom = row(lowest);
    }
    if (peaksEnabled) {
        for (size_t i = 0; i < peak.size(); ++i) {
            // A marker may lie far above its bar, so the row where it was last drawn is added to
            // the stale area.
            if (lastMarker[i] > 0) {
                top = std::min(top, H - lastMarker[i]);
                bottom = std::max(bottom, H - lastMarker[i] + 1);
            }
            lastMarker[i] = peak[i];
        }
    }
    levels.count = uint8_t(n);
    for (uint64_t i = 0; i < n; ++i)
        levels.levels[i] = LdB<signed char>(next[i]);
    top = std::max(top, 0);
    bottom = std::min(bottom, H);
    if (bottom > top)
        InvalidateRows(top, bottom - top);
}

void LSndSpectrumDisplay::RebuildScale(int w, int h)
{
    const int low = rangeLow.value, high = rangeHigh.value;
    const int span = high - low;
    // At least one entry is kept even for an inverted range, so back() below is valid and index 0
    // can be read.
    pixelOfDb.assign(size_t(std::max(span + 1, 1)), 0);
    for (size_t i = 0; i < pixelOfDb.size(); ++i)
        pixelOfDb[i] = PixelFor(int(i), span, h);
    // The loudest level stops one row short of the full height, leaving the top row to the frame.
    pixelOfDb.back() = h - 1;

    // The height of 0 dB above the bottom: for -60 to 20 over 160 pixels it is 60 / 80 x 160 =
    // 120.
    const int threshold = PixelFor(-low, span, h);
    rowColour.assign(size_t(std::max(h, 0)), LGuiColor{});
    for (int y = 0; y < h; ++y)
        rowColour[size_t(y)] = SpectrumRowColour(y, threshold, low, high);

    gradientImage.Release();
    if (w > 0 && h > 0) {
        LImageBuffer buffer;
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = w;
        f.height = h;
        if (buffer.Create(f)) {
            {
                // The inner block destroys the surface before the buffer is handed to the image.
                LPaintSurface surface(&buffer);
                for (int y = 0; y < h; ++y) {
                    const LRGBColor c = rowColour[size_t(y)].rgb;
                    // Row colours count up from the bottom while image rows count down from the
                    // top, hence h - 1 - y.
                    surface.paint.FillRectRGBA(c.red, c.green, c.blue, 255, 0, float(h - 1 - y), float(w), 1);
                }
            }
            gradientImage.SetFromImageBuffer(buffer, true);
        }
    }
    scaleDirty = false;
}

void LSndSpectrumDisplay::Paint(LPaintContext& c)
{
    const int W = width, H = height;
    if (W <= 0 || H <= 0)
        return;
    if (scaleDirty)
        RebuildScale(W, H);

    const int n = int(std::min<uint64_t>(levels.count, bandCount));
    bool rose = false;
    int x = 0;
    // The gaps of 3 pixels are taken off first, then each bar gets an equal share of what is left,
    // so rounding never leaves a strip at the right: W = 100 with 3 bars leaves 94, split into 31,
    // 31 and 32.
    int remaining = W - 3 * std::max(n - 1, 0);
    for (int i = 0; i < n; ++i) {
        const int barWidth = remaining / (n - i);
        remaining -= barWidth;
        // Capping at the top of the range keeps the index inside pixelOfDb; levels below the
        // bottom use entry 0.
        const int level = std::min<int>(Shown(levels.levels[i].value), rangeHigh.value);
        const int h = std::min(pixelOfDb[size_t(std::max(level - rangeLow.value, 0))], H);
        Fill(c, kBarBackground, x, 0, barWidth, H - h);
        if (peaksEnabled && h > 0 && peak[size_t(i)] < h) {
            // A higher bar lifts the peak and starts its hold and fall afresh.
            fallStep[size_t(i)] = 1;
            holdTicks[size_t(i)] = 0;
            peak[size_t(i)] = h;
            overallPeak = LdB<signed char>(static_cast<signed char>(std::max<int>(overallPeak.value, level)));
            maxPeak[size_t(i)] = std::max(maxPeak[size_t(i)], h);
            rose = true;
        }
        if (h > 0)
            gradientImage.DrawPart(c, {0, double(H - h), double(barWidth), double(h)},
                                   {double(x), double(H - h), double(barWidth), double(h)}, 1.0f);
        if (peaksEnabled) {
            if (peak[size_t(i)] != 0) {
                Fill(c, kPeakMarker, x, H - peak[size_t(i)], barWidth, 1);
                // The peak may have risen in this paint, after SetLevels recorded it; the higher
                // row is kept so that it gets erased.
                lastMarker[size_t(i)] = std::max(lastMarker[size_t(i)], peak[size_t(i)]);
            }
            if (maxPeak[size_t(i)] != 0 && maxPeak[size_t(i)] != peak[size_t(i)])
                Fill(c, kMaxMarker, x, H - maxPeak[size_t(i)], barWidth, 1);
        }
        for (int y = H - 2; y >= H - h; y -= 2)
            Fill(c, kSegment, x, y, barWidth, 1);
        x += barWidth;
        if (i + 1 < n) {
            c.FillGradient({Rgb(48, 49, 55), 255}, {Rgb(55, 56, 64), 255}, true, x, 0, 3, H);
            x += 3;
        }
    }
    if (rose)
        decayTimer.Arm(kDecaySeconds);
    c.StrokeRectangle(33 << 8, 34 << 8, 36 << 8, 0.5f, 0.5f, float(W - 1), float(H - 1));
}

LSoundSource LSndSpectrumDisplay::CreateSource(const LSoundSource& input)
{
    source_ = new LSndSpectrumSourceBase(input, bandCount);
    // The handle holds the analyser, and source_ is a plain pointer to the same object for
    // polling, so the two must be set and cleared together.
    sourceHandle_ = LSoundSource(source_);
    return sourceHandle_;
}

LSoundSink LSndSpectrumDisplay::CreateSink(const LSoundSink& downstream)
{
    sink_ = new LSndSpectrumSinkBase(downstream, bandCount);
    sinkHandle_ = LSoundSink(sink_);
    return sinkHandle_;
}

void LSndSpectrumDisplay::RemoveAnalysers()
{
    // The plain pointer is cleared before the handle lets go, as the release may destroy the
    // object.
    source_ = nullptr;
    sourceHandle_.Release();
    sink_ = nullptr;
    sinkHandle_.Release();
}

void LSndSpectrumDisplay::UpdateFromSource()
{
    if (!source_ || !source_->IsEnabled())
        return;
    signed char next[256];
    bool any = false;
    const uint64_t n = std::min<uint64_t>(source_->BandCount(), 255);
    for (uint64_t b = 0; b < n; ++b) {
        source_->DataSignal(b).Drain();
        next[b] = b < levels.count ? levels.levels[b].value : LdB<signed char>::kSilence;
        signed char level;
        // Empties the band's queue and keeps only the newest level; a band with nothing queued
        // keeps its displayed one.
        while (source_->PopLevel(b, &level)) {
            next[b] = level;
            any = true;
        }
    }
    if (any)
        SetLevels(next, n);
}

void LSndSpectrumDisplay::UpdateFromSink()
{
    if (!sink_ || !sink_->IsEnabled())
        return;
    signed char next[256];
    const uint64_t n = std::min<uint64_t>(sink_->BandCount(), 255);
    // The sink is read for its current level, without a queue, so SetLevels runs on each call and
    // decides itself whether anything changed.
    for (uint64_t b = 0; b < n; ++b)
        next[b] = static_cast<signed char>(Shown(sink_->Level(b)));
    SetLevels(next, n);
}

void LSndSpectrumDisplay::Enable(bool on)
{
    bool changed = false;
    if (source_ && source_->GetStatus() == kStreamOk && source_->IsEnabled() != on) {
        source_->SetEnabled(on);
        changed = true;
    }
    if (sink_ && sink_->IsEnabled() != on) {
        sink_->SetEnabled(on);
        changed = true;
    }
    // Old bars and peaks are wiped only on a real switch; repeating the same state leaves the
    // display alone.
    if (changed)
        Reset();
}

bool LSndSpectrumDisplay::ShowSetting()
{
    // The default of 1 shows the spectrum when the setting has not been stored yet.
    return ReadSettingInt("FreqSpectrum", "Show", 1) != 0;
}

void LSndSpectrumDisplay::EnableFromSetting()
{
    Enable(ShowSetting());
}

void LSndSpectrumDisplay::SetShowSetting(bool on)
{
    WriteSettingInt("FreqSpectrum", "Show", on ? 1 : 0);
    Enable(on);
}
