#pragma once

// The horizontal level meter: coloured bars of up to 255 channels on a dB
// scale, a falling peak-hold marker and a held-maximum marker per channel,
// and a lamp at the right end that goes red when the output limiter clipped.
// Everything here runs on the main thread; the lock inside the decay timer
// only guards its handle against Reset and the destructor.

#include "audio/stream/decibel.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <vector>

// A meter's decay timer with a test query: armed means waiting to fire. The
// procedure clears `armed` when it runs.
template <class T> struct LMeterDecayTimer : LTimerCallBack<T>
{
    using LTimerCallBack<T>::LTimerCallBack;
    void Arm(double seconds)
    {
        armed = true;
        this->Start(seconds);
    }
    void Disarm()
    {
        armed = false;
        this->Stop();
    }
    bool IsArmed() const { return armed; }
    bool armed = false;
};

class LDBDisplayBase : public LPaintControl
{
public:
    static constexpr int kMaxChannels = 255;
    static constexpr double kDecaySeconds = 0.05;
    // Ticks a marker holds before it starts to fall.
    static constexpr int kHoldTicks = 8;

    explicit LDBDisplayBase(bool lightBackground);
    ~LDBDisplayBase() override;

    void Attach(LWindow* window, int32_t id) override;
    void OnLButtonDown(int x, int y) override;
    void OnSize() override;
    void OnBackingScaleChanged(double scale) override;

    // Silences every channel, drops every marker and stops the decay timer; the
    // lamp stays as it is.
    void Reset();

    // Bar width and height for the control's size and margins.
    virtual int BarWidth() const;
    virtual int BarHeight() const;
    // Rebuilds tickStep, pixelOfDb, columnColour and the gradient image for a bar
    // width; PaintHorizontal calls it when scaleDirty.
    void RebuildScale(int barWidth, int barHeight);
    // Pixel of a level inside the bar area by the current pixelOfDb.
    int PixelOf(int db) const;

    // The decay tick (the timer's procedure; tests call it to step the markers).
    static void DecayTick(LDBDisplayBase* self);
    // The decay timer waits to fire.
    bool DecayArmed() const { return decayTimer.IsArmed(); }

    int32_t controlId = 0;
    LDBMultiChannel<LdB<signed char>> levels;
    LdB<signed char> rangeLow{-48};
    LdB<signed char> rangeHigh{0};
    LdB<signed char> tickStep{3};
    LdB<signed char> redThreshold{0};
    // Segment 1 then 2, each start/end of R, G and B.
    uint8_t gradientColours[12] = {7, 234, 103, 255, 0, 0, 234, 240, 255, 120, 0, 0};
    bool scaleBelow = false;
    LGuiFont labelFont;
    int32_t peakBar[kMaxChannels] = {};
    int32_t lastMarkerX[kMaxChannels] = {};
    int32_t fallStep[kMaxChannels] = {};
    int32_t holdTicks[kMaxChannels] = {};
    LdB<signed char> overallPeak{LdB<signed char>::kSilence};
    int32_t maxPeak[kMaxChannels] = {};
    std::vector<int> pixelOfDb;
    std::vector<LGuiColor> columnColour;
    bool scaleDirty = true;
    const char* clipToolTip = "Peak limiter: The audio output level has exceeded its peak and has been clipped. "
                              "Click to reset warning.";
    bool clipped = false;
    LGuiJPG gradientImage;
    bool lightBackground;

protected:
    template <class T> using DecayTimer = LMeterDecayTimer<T>;
    static void OnDecayTimer(LDBDisplayBase* self);
    bool Enabled() const;
    void CreateLabelFont();

    DecayTimer<LDBDisplayBase> decayTimer{this, &LDBDisplayBase::OnDecayTimer};
};

class LDBDisplayHorizontal : public LDBDisplayBase
{
public:
    explicit LDBDisplayHorizontal(bool lightBackground) : LDBDisplayBase(lightBackground) {}

    void OnMouseHover(int x, int y) override;
    void OnSize() override;
    int BarWidth() const override;
    int BarHeight() const override;
    void Paint(LPaintContext& context) override;

    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t labelTop = 0;
    int32_t bottomMargin = 0;
    bool framed = false;
    LGuiColorAlpha backgroundTop{LRGBColor::FromBytes(55, 56, 64), 255};
    LGuiColorAlpha backgroundBottom{LRGBColor::FromBytes(39, 39, 46), 255};
};

// The bar colour of column x with the threshold at pixel thresholdPx (black at the
// threshold, red past it, the two gradient segments before it); tests check it alone.
LGuiColor LevelMeterColumnColour(int x, int thresholdPx, int rangeLow, int rangeHigh, int redThreshold,
                                 const uint8_t colours[12]);
// The tick step for a bar width and a character width: 3 when R(45 cw) < w, else 6
// when R(23.3 cw) < w, else 12.
int LevelMeterTickStep(int barWidth, double charWidth);
