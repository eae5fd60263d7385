#pragma once

// The band-level display: one vertical bar per frequency band, lit from the
// bottom up to the band's level, optional falling peak and held-maximum
// markers. Levels come from the playback analyser (drained from its rings)
// or from the recording sink; both are installed through the display. All of
// it runs on the main thread except the analysers themselves.

#include "toolkit/paint/meters/band_levels.h"
#include "toolkit/paint/meters/level_meter.h"

#include <cstdint>
#include <vector>

// Levels, scale, markers and the decay timer; the paint control supplies Redraw.
class LSndSpectrumDisplayBase
{
public:
    static constexpr double kDecaySeconds = 0.1;
    // Ticks a marker holds before it starts to fall.
    static constexpr int kHoldTicks = 4;

    LSndSpectrumDisplayBase(uint64_t bandCount, int rangeLow, int rangeHigh);
    virtual ~LSndSpectrumDisplayBase();
    LSndSpectrumDisplayBase(const LSndSpectrumDisplayBase&) = delete;
    LSndSpectrumDisplayBase& operator=(const LSndSpectrumDisplayBase&) = delete;

    virtual void Redraw() = 0;

    // Every level silent, every marker gone, the decay timer stopped.
    void Reset();
    // A new floor clears the markers and rebuilds the scale at the next paint.
    void SetRangeLow(int db);

    // The decay tick (the timer's procedure; tests call it to step the markers).
    static void DecayTick(LSndSpectrumDisplayBase* self);
    bool DecayArmed() const { return decayTimer.IsArmed(); }

    uint64_t bandCount;
    LDBMultiChannel<LdB<signed char>> levels;
    LdB<signed char> rangeLow;
    LdB<signed char> rangeHigh;
    LdB<signed char> overallPeak{LdB<signed char>::kSilence};
    bool peaksEnabled = false;
    std::vector<int> peak;
    std::vector<int> lastMarker;
    std::vector<int> fallStep;
    std::vector<int> holdTicks;
    std::vector<int> maxPeak;
    std::vector<int> pixelOfDb;
    std::vector<LGuiColor> rowColour;
    bool scaleDirty = true;
    LGuiJPG gradientImage;

protected:
    void ClearMarkers();
    static void OnDecayTimer(LSndSpectrumDisplayBase* self);
    LMeterDecayTimer<LSndSpectrumDisplayBase> decayTimer{this, &LSndSpectrumDisplayBase::OnDecayTimer};
};

class LSndSpectrumDisplay : public LPaintControl, public LSndSpectrumDisplayBase
{
public:
    // The main window's display: seven bands from -90 to 0 dB.
    explicit LSndSpectrumDisplay(uint64_t bands = 7, int rangeLow = -90, int rangeHigh = 0);
    ~LSndSpectrumDisplay() override;

    void Attach(LWindow* window, int32_t id) override;
    void OnSize() override;
    // Each sends the control id to the owning window as a command.
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    void Paint(LPaintContext& context) override;
    void Redraw() override;

    // Shows n band levels after taking 0.2 of each neighbour's amplitude off
    // every band; only the rows that changed are marked for redrawing.
    void SetLevels(const signed char* bandLevels, uint64_t n);

    // Installs a playback analyser over the input and returns it, to be played.
    LSoundSource CreateSource(const LSoundSource& input);
    // Installs a recording analyser before the downstream sink and returns it,
    // to be written to.
    LSoundSink CreateSink(const LSoundSink& downstream);
    // Drops both analysers.
    void RemoveAnalysers();
    // Shows the newest levels the playback analyser stored since the last call.
    void UpdateFromSource();
    // Shows the recording analyser's levels while it is enabled.
    void UpdateFromSink();
    // Turns the installed analysers on or off; a change clears what is shown.
    void Enable(bool on);
    // The "FreqSpectrum"/"Show" setting (on unless stored as 0).
    static bool ShowSetting();
    // Applies the setting to the installed analysers.
    void EnableFromSetting();
    // Stores the setting and applies it.
    void SetShowSetting(bool on);

    LSndSpectrumSourceBase* source() const { return source_; }
    LSndSpectrumSinkBase* sink() const { return sink_; }

    int32_t controlId = 0;

protected:
    // Marks the full-width rows y .. y + rows - 1 for redrawing.
    virtual void InvalidateRows(int y, int rows);

private:
    void RebuildScale(int w, int h);
    void SendClick();
    LSndSpectrumSourceBase* source_ = nullptr;
    LSoundSource sourceHandle_;
    LSndSpectrumSinkBase* sink_ = nullptr;
    LSoundSink sinkHandle_;
};

// The colour of row y (from the bottom) of a bar whose 0 dB row is thresholdPx.
LGuiColor SpectrumRowColour(int y, int thresholdPx, int rangeLow, int rangeHigh);
