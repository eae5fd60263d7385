#pragma once

// The spectrogram panel under the main waveform: a time-frequency picture of
// the sound rendered by its own thread into the back half of a double buffer
// and swapped to the front for painting. When only the start of the view
// moved, the old picture is shifted by whole columns and only the exposed
// columns are computed. Hovering reads out time, band, notes and level; the
// file window's subclass adds the play-cursor click and a time-frequency
// selection with draggable edges.

#include "audio/storage/cut_list.h"
#include "audio/storage/spectrogram_cache.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/brush.h"
#include "image/processing/image_buffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct SpectrogramZoomState;

// The one operation a source of new content calls: render again.
class LRenderRequest
{
public:
    virtual void RequestRender() = 0;

protected:
    ~LRenderRequest() = default;
};

// The 256 colours from black over blue, purple, red and orange to light
// yellow, as 0xAARRGGBB.
void BuildSpectrogramPalette(uint32_t palette[256]);
// The palette index of a magnitude at a colour gain (128 normally).
int SpectrogramColourIndex(float magnitude, uint16_t gain);
// The transform size for a rate: the smallest power of two in 32..65536 not below rate / 30.
int64_t SpectrogramTransformSize(int32_t rate);
// Level in dB of a magnitude against a full-scale sine, in -127..127; -127 for none.
int32_t SpectrogramLevel(float magnitude);
// "A4", "C#4/Db4"; empty for notes outside MIDI 0..136 (and no frequency).
// deviation is f - the note's frequency, or f itself for an empty name.
std::string SpectrogramNoteName(double frequency, double* deviation);

class KRSpectrogramView : public LPaintControlPrePaint,
                          public LRenderRequest,
                          public LThread,
                          public LThreadQueuedNotify,
                          public LSpectrogramNotify
{
public:
    KRSpectrogramView();
    ~KRSpectrogramView() override;

    static uint64_t RowToFrequency(int32_t row, int32_t height, bool log, uint64_t lowBin, uint64_t highBin);
    static int32_t FrequencyToRow(int64_t bin, int32_t height, bool log, int64_t lowBin, int64_t highBin);

    // Binds to the host view, makes the notifier and starts the render thread.
    void Attach(LWindow* target, int32_t id) override;
    void Detach() override;

    // Counts a request and wakes the thread.
    void RequestRender() override;
    // Wakes the thread without a request: a scroll may reuse the picture.
    // Takes the band and scale of the zoom state when one is set.
    void Wake();
    // Counts a request; starts the spectrum build job when it waits.
    void RequestRenderIfIdle();

    // False when nothing changed.
    bool SetVisibleRange(LSoundTime start, LSoundTime length);
    void SetRangeAndCursor(LSoundTime cursor, LSoundTime start, LSoundTime length);
    // Copies the sound. A new rate sets up the transform and the full band in
    // the zoom state; the build job over [from, to) (to < 0: the end) starts
    // when start is set (else by RequestRenderIfIdle).
    void SetSound(const LCutListAudio& sound, bool start = false, LSoundTime from = 0, LSoundTime to = -1);
    void SetBand(uint64_t lowBin, uint64_t highBin, bool log);
    void SetGain(uint16_t gain);
    // Shown: the build job may run; hidden: it is stopped.
    void SetShown(bool shown);
    // Stops the build job and the render thread and waits for both.
    void StopRenderThread();
    void InvalidateCursorStrip(LSoundTime sample);

    void OnSize() override;
    void OnMouseMove(int x, int y) override;
    void PaintContent(LPaintContext& context) override;

    // The read-out lines (time, frequency, notes, level).
    const std::string& ReadoutLine(int k) const { return readout_[k]; }
    int32_t LastLevel() const { return lastLevel_; }
    uint64_t ReadoutRebuilds() const { return readoutRebuilds_; }
    // The pixel of the front picture (0xAARRGGBB), 0 when there is none.
    uint32_t FrontPixel(int32_t x, int32_t y);
    // Renders finished since construction.
    uint64_t RendersDone() const { return rendersDone_.load(); }
    // Columns computed (not copied) by the last render, and by every render
    // since construction (a wake may be served by a pass that already ran).
    int64_t ColumnsComputed() const { return columnsComputed_.load(); }
    int64_t ColumnsComputedInAll() const { return columnsComputedInAll_.load(); }
    // Spectrum frames read by the render thread since construction.
    int64_t FramesRead() const { return framesRead_.load(); }
    bool IsIdle() const { return requests_.load() == rendered_.load(); }

    // Graph export: a copy of the front picture; false while none is drawn.
    bool CopyFrontPicture(LImageBuffer* out);

    // The zoom state of the owner (band, scale); null: SetBand's values.
    SpectrogramZoomState* zoom = nullptr;
    // Owner-visible copies of the view fields (main thread).
    LSoundTime visibleStart = 0;
    LSoundTime visibleLength = 0;
    LSoundTime cursor = 0;
    LSoundTime length = 0;
    int32_t rate = 1;
    uint8_t order = 0;
    uint64_t binLimit = 0;

protected:
    void Run() override { RenderLoop(); }
    void OnNotify() override;
    void ColumnFinished() override { RequestRender(); }

    void RenderLoop();
    // Steps 2-11 of one pass; false when asked to stop.
    bool RenderPass();
    // The time at column x, the bin at row y.
    LSoundTime TimeAtColumn(int32_t x) const;
    uint64_t BinAtRow(int32_t y) const;
    int32_t ColumnOfTime(LSoundTime t) const;
    void StopBuildJob();

    struct RenderParams
    {
        int64_t start = 0, length = 0, columns = 0, lowBin = 0, highBin = 0;
        uint16_t gain = 128;
        bool log = false;
        bool valid = false;
    };

    LSignalObject wake_;
    LLockObject frontLock_;
    LLockObject viewLock_;
    // Guarded by the view lock.
    std::shared_ptr<const LCutListAudio> sound_;
    int64_t columns_ = 0;
    int32_t viewWidth_ = 0, viewHeight_ = 0;
    uint64_t lowBin_ = 0, highBin_ = 0;
    uint16_t gain_ = 128;
    bool log_ = false;
    int64_t viewStart_ = 0, viewLength_ = 0;

    uint32_t palette_[256];
    LImageBuffer imageA_, imageB_;
    LImageBuffer* front_ = &imageA_;
    LImageBuffer* back_ = &imageB_;
    RenderParams last_;
    int64_t scrollRemainder_ = 0;
    std::atomic<uint32_t> requests_{0};
    std::atomic<uint32_t> rendered_{0};
    std::atomic<uint64_t> rendersDone_{0};
    std::atomic<int64_t> columnsComputed_{0};
    std::atomic<int64_t> columnsComputedInAll_{0};
    std::atomic<int64_t> framesRead_{0};
    bool notifierMade_ = false;
    bool shown_ = true;

    // The build job and the read-out reader share a copy of the sound.
    std::shared_ptr<const LCutListAudio> jobSound_;
    std::unique_ptr<LSpectrogramBuildJob> job_;
    std::unique_ptr<LSpectrumReader> readoutReader_;
    std::vector<float> readoutRe_, readoutIm_;
    std::string readout_[4];
    int32_t lastLevel_ = -127;
    uint64_t readoutRebuilds_ = 0;
    LSoundTime readoutTime_ = 0;
    uint64_t readoutBin_ = 0;
    LGuiFont readoutFont_;
};

// The file window's panel: a click places the play cursor, a drag selects a
// time range and frequency band whose edges can be dragged again.
class KRFileSpectrogramView : public KRSpectrogramView
{
public:
    // Installs the band copy of CopySelectedFrequencies.
    KRFileSpectrogramView();
    void Attach(LWindow* target, int32_t id) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void PaintContent(LPaintContext& context) override;

    // The spectral selection: spectral set when limited in frequency.
    SelectionRange selection;
    bool nearTop = false, nearBottom = false, nearLeft = false, nearRight = false;
    LSoundTime anchorTime = 0;
    uint32_t anchorHz = 0;
    bool draggingTime = false, draggingFrequency = false;
    LGuiSolidBrush selectionBrush{LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 64}};

private:
    bool HasSelection() const;
    // Hz of a bin and the bin of Hz (limited to the bin limit).
    uint32_t HzOfBin(uint64_t bin) const;
    uint64_t BinOfHz(uint32_t hz) const;
    void SendToWindow(int32_t id, int64_t p1, int64_t p2);
    void MoveCursorTo(LSoundTime t);
};
