/*
 * Draws the moving backgrounds of an exported video, one picture per read. MakeAnimatedBackground
 * picks the source; a read then turns the frame counter into a time, the time into a sound
 * position, draws the waveform or spectrum there into a reused canvas and copies that into the
 * caller's frame. The counter moves on only after a successful copy, or through Seek. A read at or
 * past the duration returns false without a failure, whereas a drawing error releases the canvas
 * and fails the source. The window is borrowed and must outlive the source.
 */
#include "video/export/animated_frame_sources.h"

#include "audio/stream/sound_source.h"
#include "audio/stream/fft_buffer.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "tools/analysis/fft_panel.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool Cancelled(LTaskContext* task)
{
    // A null task counts as not cancelled, so a source can be read without one.
    return task && task->IsCancelled();
}

// A frame of the canvas's format and size holding its pixels.
bool CopyCanvas(const LImageBuffer& canvas, LFrameRecord* frame, int64_t timeMs)
{
    // The frame gets an image of its own, because the canvas is drawn over by the next read.
    if (!frame->image.Create(canvas.format) || !LImageBuffer::CopyPixels(&frame->image, &canvas))
        return false;
    frame->timeMs = timeMs;
    return true;
}

} // namespace

// Worked out from the counter rather than by adding up frame lengths, so rounding never
// accumulates: at 30 fps counters 1, 2 and 3 give 33, 67 and 100 ms.
int64_t AnimatedFrameTimeMs(uint32_t counter, double frameRate)
{
    // Written as a negated test so that NaN is caught too. The huge time lies past any real
    // duration, so a read simply ends.
    if (!(frameRate > 0))
        return INT64_MAX;
    return int64_t(std::floor(double(counter) * 1000.0 / frameRate + 0.5));
}

int64_t SoundFrameOfMs(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

int64_t WaveformWindowFrames(int32_t frameWidthIndex, int64_t total, int32_t rate)
{
    static const int64_t kSeconds[] = {1, 2, 4, 10, 30, 60};
    // Tested before the rate, so the whole sound is shown even at a rate of 0; it also keeps the
    // index inside the six-entry table.
    if (frameWidthIndex >= 6)
        return total;
    if (rate <= 0)
        return 0;
    // Negative indexes count as 0. Index 2 at 44100 asks for 176400 frames, but a sound of 100000
    // frames gives 100000.
    return std::min(total, kSeconds[std::max(frameWidthIndex, 0)] * rate);
}

// With length 1000 and total 10000, position 300 gives 0, 5000 gives 4500, and 9800 gives 9000, so
// near either end the window stands still and the position moves across it.
int64_t WaveformWindowStart(int64_t position, int64_t length, int64_t total)
{
    const int64_t start = position - length / 2;
    if (start < 1)
        return 0;
    // The outer limit covers a length greater than total, where total - length is negative.
    return std::max<int64_t>(0, std::min(start, total - length));
}

// ---- the waveform ----

WaveformFrameSource::WaveformFrameSource(KRFileWindow* window, const ExportVideoOptions* options,
                                         int64_t durationMs)
    : window_(window), options_(options)
{
    format_.frameRate = options ? options->frameRate : 30.0;
    timeExtent_ = durationMs;
    if (!window_ || !options_) {
        Fail(kNodeCannotWork);
        return;
    }
    KRWaveformView& view = window_->mainView;
    // Saved before the return below, since the destructor compares and restores these values even
    // if the view was never resized.
    savedWidth_ = view.width;
    savedHeight_ = view.height;
    savedStart_ = view.visibleStart;
    savedLength_ = view.visibleLength;
    if (durationMs < 1 || !(format_.frameRate > 0))
        return;
    int32_t w = view.width, h = view.height;
    FitFrameToAspect(options_, &w, &h);
    // The window's own view is resized because ReadFrame renders that very view; the canvas takes
    // the same w and h, so the layout fills the picture.
    view.width = w;
    view.height = h;
    view.UpdateLayout();
    // A canvas that cannot be made fails the first read.
    canvas_.Create(LImageFormat::Make(kPixelFormatBGRA32, w, h));
    format_.image = LImageFormat::Make(kPixelFormatBGRA32, w, h);
}

WaveformFrameSource::~WaveformFrameSource()
{
    if (!window_)
        return;
    KRWaveformView& view = window_->mainView;
    if (view.width != savedWidth_ || view.height != savedHeight_) {
        view.width = savedWidth_;
        view.height = savedHeight_;
        view.UpdateLayout();
    }
    // Drawing moves the visible range as well, so it is put back whether or not the size had
    // changed.
    if (window_->Document())
        window_->SetVisibleRange(savedStart_, savedStart_ + savedLength_, kSourceOther, true);
}

bool WaveformFrameSource::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t)
{
    if (!window_ || !frame || Cancelled(task) || IsFailed())
        return false;
    const int64_t t = AnimatedFrameTimeMs(counter_, format_.frameRate);
    if (t >= timeExtent_)
        return false;
    KREditDocument* document = window_->Document();
    // Without a document or a valid canvas, control drops to the failure exit at the end.
    if (document && canvas_.IsValid()) {
        const int32_t rate = document->sound.GetRate();
        const int64_t total = document->sound.GetLength();
        // Options are read again for each frame through the stored pointer, so they have to live
        // as long as the source.
        const int64_t length = WaveformWindowFrames(options_->frameWidthIndex, total, rate);
        const int64_t position = SoundFrameOfMs(t, rate);
        const int64_t start = WaveformWindowStart(position, length, total);
        KRWaveformView& view = window_->mainView;
        LImageBufferPaintContext surface(&canvas_);
        if (surface.paint.canvas) {
            view.SetViewRange(document->cursor, start, length, false);
            view.RenderToImage(surface.paint, 0, 0, canvas_.format.width, canvas_.format.height, position);
            // Flushed before the copy, which reads the canvas's pixels directly.
            surface.Flush();
            if (canvas_.IsValid() && CopyCanvas(canvas_, frame, t)) {
                ++counter_;
                return true;
            }
        }
    }
    canvas_.Release();
    Fail(kNodeCannotWork);
    return false;
}

bool WaveformFrameSource::Seek(int64_t timeMs)
{
    if (!window_)
        return false;
    // Truncation picks a frame at or before the time: 50 ms at 30 fps is 1.5, so counter 1, drawn
    // at 33 ms.
    counter_ = uint32_t(std::trunc(double(timeMs) * format_.frameRate / 1000.0));
    return true;
}

// ---- the spectrum ----

int8_t SpectrumLevelByte(float re, float im)
{
    const float m = std::sqrt(re * re + im * im);
    const float ratio = m / 0.70710677f;
    // Stops zero and NaN before the logarithm. As examples, a magnitude of 0.0707 has ratio 0.1
    // and gives -20, and a magnitude of 1 gives 3.
    if (!(ratio > 0))
        return -127;
    const double d = 20.0 * std::log10(double(ratio));
    const double rounded = d >= 0 ? std::floor(d + 0.5) : std::ceil(d - 0.5);
    if (rounded < -126)
        return -127;
    // The upper limit keeps the conversion within int8_t; with the floor above, -128 is never
    // returned.
    return int8_t(std::min(rounded, 127.0));
}

SpectrumFrameSource::SpectrumFrameSource(KRFileWindow* window, const ExportVideoOptions* options,
                                         LSoundSource sound, std::vector<float> analysisWindow,
                                         int64_t durationMs)
    : window_(window), analysisWindow_(std::move(analysisWindow)), sound_(std::move(sound)), options_(options)
{
    format_.frameRate = options ? options->frameRate : 30.0;
    timeExtent_ = durationMs;
    if (!window_ || !options_ || analysisWindow_.size() < kSize) {
        Fail(kNodeCannotWork);
        return;
    }
    // Nothing is built for an empty export; the first read already finds its time past the end.
    if (durationMs < 1 || !(format_.frameRate > 0))
        return;
    int32_t w = 0, h = 0;
    FitFrameToAspect(options_, &w, &h);
    panel_ = std::make_unique<FftPanel>();
    // The panel takes its character units from the file window; it gets no view.
    panel_->window = window_;
    panel_->videoFrame = true;
    panel_->SetSize(w, h);
    // A missing or failed sound still gets one channel, so there is a spectrum to draw as silence.
    const uint32_t channels =
        !sound_.IsEmpty() && sound_->GetStatus() == kStreamOk && sound_->GetChannels() > 0 ? sound_->GetChannels() : 1;
    samples_.assign(size_t(kSize) * channels, 0.0f);
    spectra_.assign(channels, std::vector<int8_t>(kBins, int8_t(-127)));
    real_.assign(kSize, 0.0f);
    imag_.assign(kSize, 0.0f);
    // Leaving before the canvas exists makes the first read fail its canvas check.
    if (!fft_.Init(kOrder))
        return;
    canvas_.Create(LImageFormat::Make(kPixelFormatBGRA32, w, h));
    format_.image = LImageFormat::Make(kPixelFormatBGRA32, w, h);
}

SpectrumFrameSource::~SpectrumFrameSource()
{
    // Cleared before the panel itself is destroyed, so its destructor runs without a window.
    if (panel_)
        panel_->window = nullptr;
}

bool SpectrumFrameSource::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t)
{
    if (!window_ || !frame || Cancelled(task) || IsFailed())
        return false;
    const int64_t t = AnimatedFrameTimeMs(counter_, format_.frameRate);
    if (t >= timeExtent_)
        return false;
    if (panel_ && canvas_.IsValid() && fft_.Size() == kSize) {
        const bool hasSound = !sound_.IsEmpty() && sound_->GetStatus() == kStreamOk;
        uint32_t channels = uint32_t(spectra_.size());
        if (hasSound) {
            sound_->Seek(SoundFrameOfMs(t, sound_->GetRate()));
            sound_->Read(samples_.data(), kSize);
            // If the sound fails during the read, channels becomes 0: the transform and the
            // panel's update are skipped, and the picture is drawn from the levels the panel
            // already has.
            channels = sound_->GetStatus() == kStreamOk ? std::min<uint32_t>(sound_->GetChannels(), channels) : 0;
        } else {
            std::fill(samples_.begin(), samples_.end(), 0.0f);
        }
        // samples_ is interleaved with the channel count fixed in the constructor, so the stride
        // stays at that count even when fewer channels are analysed.
        const int stride = int(spectra_.size());
        for (uint32_t c = 0; c < channels; ++c) {
            LFFTBuffer::LoadWindowedChannel(real_.data(), imag_.data(), samples_.data(), kSize,
                                            analysisWindow_.data(), stride, int(c));
            fft_.Forward(real_.data(), imag_.data());
            std::vector<int8_t>& levels = spectra_[c];
            // Only the lower half of the 4096 bins is kept, since for real input the upper half
            // mirrors it. Bin k stands for k x rate / 4096, about 10.8 Hz per bin at 44100.
            for (uint32_t k = 0; k < kBins; ++k)
                levels[k] = SpectrumLevelByte(real_[k], imag_[k]);
        }
        if (channels > 0) {
            const KREditDocument* document = window_->Document();
            // The document's rate comes first, then the sound's; 44100 only serves when neither is
            // there.
            const int32_t rate = document ? document->sound.GetRate() : (hasSound ? sound_->GetRate() : 44100);
            panel_->SetDimensions(rate, channels, spectra_);
        }
        LImageBufferPaintContext surface(&canvas_);
        if (surface.paint.canvas) {
            surface.paint.area = {0, 0, double(canvas_.format.width), double(canvas_.format.height)};
            // The frame's time is the panel's clock: the trail follows the
            // video's frame rate, not the encoder's speed.
            panel_->RenderForExport(surface.paint, true, true, true, t);
            surface.Flush();
            if (canvas_.IsValid() && CopyCanvas(canvas_, frame, t)) {
                ++counter_;
                return true;
            }
        }
    }
    canvas_.Release();
    Fail(kNodeCannotWork);
    return false;
}

bool SpectrumFrameSource::Seek(int64_t timeMs)
{
    if (!window_)
        return false;
    counter_ = uint32_t(std::trunc(double(timeMs) * format_.frameRate / 1000.0));
    return true;
}

std::vector<float> SpectrumAnalysisWindow()
{
    // Read once when the source is made, so changing the setting does not affect an export under
    // way.
    const int32_t type = ReadSettingInt("Settings", "FFTWindowType", 0);
    return type == 1 ? CreateHannWindow(SpectrumFrameSource::kSize) : MakeHammingWindow(SpectrumFrameSource::kSize);
}

// The sources keep the address of options, not a copy, so the caller must hold it until the source
// is gone.
LFrameSourceRef MakeAnimatedBackground(KRFileWindow* window, const ExportVideoOptions& options,
                                       const LSoundSource& sound, int64_t durationMs)
{
    if (!window)
        return LFrameSourceRef();
    switch (options.backgroundType) {
    case kExportBackgroundWaveform:
        return LFrameSourceRef(new WaveformFrameSource(window, &options, durationMs));
    case kExportBackgroundSpectrum:
        return LFrameSourceRef(new SpectrumFrameSource(window, &options, sound, SpectrumAnalysisWindow(), durationMs));
    default:
        return LFrameSourceRef();
    }
}
