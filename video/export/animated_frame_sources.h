#pragma once

// The animated backgrounds of Export to Video: the file window's waveform
// around the playing position, and the spectrum of the sound there drawn by
// the frequency-analysis panel. Both draw into a canvas made once and copy it
// into each frame.

#include "audio/stream/fft.h"
#include "audio/stream/sound_source.h"
#include "video/export/video_export.h"
#include "video/pipeline/frame_pipeline.h"

#include <cstdint>
#include <memory>
#include <vector>

class FftPanel;
class KRFileWindow;

// The frame a frame source draws at a counter: round(counter x 1000 / rate).
int64_t AnimatedFrameTimeMs(uint32_t counter, double frameRate);
// The sound frame of a time in ms at a rate (0 for a rate that is not positive).
int64_t SoundFrameOfMs(int64_t ms, int32_t rate);
// The frames the waveform shows for a frame-width index over a sound of
// total frames at rate: 1, 2, 4, 10, 30 or 60 seconds (at most the sound),
// the whole sound from index 6 on.
int64_t WaveformWindowFrames(int32_t frameWidthIndex, int64_t total, int32_t rate);
// The first frame shown when the window is centred on position: 0 below 1,
// at most total - length.
int64_t WaveformWindowStart(int64_t position, int64_t length, int64_t total);

class WaveformFrameSource : public LFrameSource
{
public:
    // With a positive duration and frame rate the window's main view takes
    // the frame size (FitFrameToAspect of its own size) until the source goes.
    WaveformFrameSource(KRFileWindow* window, const ExportVideoOptions* options, int64_t durationMs);
    // Gives the view its size and visible range back.
    ~WaveformFrameSource() override;
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
    bool Seek(int64_t timeMs) override;

    uint32_t Counter() const { return counter_; }

private:
    LImageBuffer canvas_;
    KRFileWindow* window_;
    int64_t savedStart_ = 0, savedLength_ = 0;
    int32_t savedWidth_ = 0, savedHeight_ = 0;
    const ExportVideoOptions* options_;
    uint32_t counter_ = 0;
};

// Levels of a spectrum in signed dB bytes: m = |bin| in single precision,
// 20 log10(m / 0.70710677) rounded half away from zero, at most 127; a bin
// of 0 or below -126 dB gives -127 (0x81).
int8_t SpectrumLevelByte(float re, float im);

class SpectrumFrameSource : public LFrameSource
{
public:
    static constexpr uint32_t kOrder = 12;
    static constexpr uint32_t kSize = 4096;
    static constexpr uint32_t kBins = 2048;

    // sound is a source of the source's own (an empty or failed one draws
    // silence); analysisWindow holds kSize values.
    SpectrumFrameSource(KRFileWindow* window, const ExportVideoOptions* options, LSoundSource sound,
                        std::vector<float> analysisWindow, int64_t durationMs);
    ~SpectrumFrameSource() override;
    bool ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags) override;
    bool Seek(int64_t timeMs) override;

    uint32_t Counter() const { return counter_; }
    // The levels of a channel in the last frame.
    const std::vector<int8_t>& Spectrum(uint32_t channel) const { return spectra_[channel]; }
    uint32_t SpectrumChannels() const { return uint32_t(spectra_.size()); }
    const FftPanel* Panel() const { return panel_.get(); }

private:
    LImageBuffer canvas_;
    KRFileWindow* window_;
    std::vector<float> analysisWindow_;
    LSoundSource sound_;
    LFFT fft_;
    const ExportVideoOptions* options_;
    std::unique_ptr<FftPanel> panel_;
    uint32_t counter_ = 0;
    std::vector<float> samples_;
    std::vector<std::vector<int8_t>> spectra_;
    std::vector<float> real_, imag_;
};

// The analysis window the spectrum background uses: "Settings"/"FFTWindowType"
// 1 gives Hann, anything else Hamming; 4096 points.
std::vector<float> SpectrumAnalysisWindow();

// The frame source of background types 3 and 4 over the window (the null
// source for other types or without a window); sound is the spectrum's own.
LFrameSourceRef MakeAnimatedBackground(KRFileWindow* window, const ExportVideoOptions& options,
                                       const LSoundSource& sound, int64_t durationMs);
