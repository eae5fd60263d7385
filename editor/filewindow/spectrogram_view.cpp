/*
 * Draws the spectrogram of a sound on a thread of its own and lets a time and frequency selection
 * be dragged over it. The main thread stores range, band, gain, size and sound under viewLock_ and
 * signals wake_. The render thread copies them, draws into back_, swaps it with front_ under
 * frontLock_ and posts a notification that repaints the view. requests_ counts the changes that
 * call for a full picture and rendered_ the count last drawn, so a request made during a pass
 * starts another. The file window's panel adds the selection and reports to its window by
 * messages.
 */
#include "editor/filewindow/spectrogram_view.h"

#include "core/formats/rounding.h"

#include "audio/stream/stream_time.h"
#include "core/text/time_text.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/filewindow/amplitude_zoom.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/round_div.h"
#include "editor/filewindow/spectrogram_band_copy.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Rows copied between two looks at the cancel flag while an old picture is scrolled.
constexpr int kCopyStopRows = 64;

} // namespace

// Free helpers --------------------------------------------------------------------

void BuildSpectrogramPalette(uint32_t palette[256])
{
    static const uint8_t kStops[8][3] = {{0, 0, 0},    {0, 0, 78},   {82, 0, 124},  {153, 0, 118},
                                         {210, 0, 63}, {242, 33, 0}, {255, 176, 0}, {255, 251, 110}};
    const int segment = 256 / 7;
    int at = 0;
    for (int s = 0; s < 7; ++s) {
        // 256 / 7 is 36, so six stretches fill 216 entries and the last must take the remaining
        // 40, or the end of the table would stay unset.
        const int n = s == 6 ? 256 - at : segment;
        for (int j = 0; j < n; ++j) {
            uint32_t rgb[3];
            for (int k = 0; k < 3; ++k) {
                const float from = kStops[s][k];
                const float to = kStops[s + 1][k];
                // The difference may be negative, as for blue falling from 124 to 118, where
                // halfway gives 124 - 3 = 121. j / n stays below 1, so a stretch stops just short
                // of its end colour and the next one begins with it.
                rgb[k] = static_cast<uint32_t>(from + std::trunc((float(j) / float(n)) * (to - from)));
            }
            palette[at++] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        }
    }
}

// A magnitude of 0.5 already reaches the top level of 65535. Below that, 0.25 gives 32768, and
// with a gain of 4 the product 4 * 32768 * 96 shifted by 16 is colour 192. The product is formed
// in 64 bits because a large gain would overflow 32.
int SpectrogramColourIndex(float magnitude, uint16_t gain)
{
    const double scaled = std::trunc(double(magnitude) * 131072.0);
    const uint32_t level = scaled >= 65535.0 ? 65535u : scaled <= 0 ? 0u : uint32_t(scaled);
    const uint64_t v = uint64_t(gain) * level * 96;
    return v > 0xFFFFFF ? 255 : int(v >> 16);
}

int64_t SpectrogramTransformSize(int32_t rate)
{
    return int64_t(1) << SpectrogramTransformOrder(rate);
}

int32_t SpectrogramLevel(float magnitude)
{
    // Written as a negated test so that NaN is caught along with zero and negative values before
    // the logarithm. A magnitude of 0.70710677 is 0 dB and a tenth of it -20; the read-out shows
    // -127 as no level.
    if (!(magnitude > 0))
        return -127;
    const int64_t level = RoundHalfAwayFromZero64(20.0 * std::log10(double(magnitude) / 0.70710677));
    return int32_t(std::clamp<int64_t>(level, -127, 127));
}

std::string SpectrogramNoteName(double frequency, double* deviation)
{
    static const char* const kNames[12] = {"C",       "C#%d/Db", "D",       "D#%d/Eb", "E",       "F",
                                           "F#%d/Gb", "G",       "G#%d/Ab", "A",       "A#%d/Bb", "B"};
    *deviation = frequency;
    // deviation already holds the frequency itself here, which is what the caller gets along with
    // an empty name.
    if (!(frequency > 0))
        return std::string();
    // The note number is kept as a byte: far below the table wraps past its top.
    const int64_t rounded = RoundHalfAwayFromZero64(12.0 * std::log(frequency / 440.0) / std::log(2.0)) + 69;
    const uint8_t n = static_cast<uint8_t>(rounded);
    if (n >= 137)
        return std::string();
    // Note 69 is 440 Hz: 69 / 12 - 1 is octave 4 and 69 % 12 is entry 9, hence A4. 450 Hz rounds
    // to the same note with a deviation of +10.
    const int octave = n / 12 - 1;
    char pattern[32];
    // The text is formatted twice: this step only appends a second-stage %d to the name. Sharps
    // already contain one, so they need the octave twice, as in C#4/Db4.
    snprintf(pattern, sizeof pattern, "%s%%d", kNames[n % 12]);
    char text[32];
    if (strchr(kNames[n % 12], '%'))
        snprintf(text, sizeof text, pattern, octave, octave);
    else
        snprintf(text, sizeof text, pattern, octave);
    *deviation = frequency - 440.0 * std::pow(2.0, (int(n) - 69) / 12.0);
    return text;
}

// Rows and bins -----------------------------------------------------------------------

uint64_t KRSpectrogramView::RowToFrequency(int32_t row, int32_t h, bool log, uint64_t lo, uint64_t hi)
{
    // Row 0 is the top and shows the highest bin. hi must not be below lo, since the difference is
    // unsigned.
    if (h == 0)
        return 0;
    if (row >= h)
        return lo;
    if (row < 1)
        return hi;
    if (!log) {
        // With 100 rows over bins 0 to 1000, row 50 gives 49 * 1000 / 100 = 490. Only rows above
        // the picture's second one answer hi itself; the others stop at hi - 1.
        uint64_t b = uint64_t(h - 1 - row) * (hi - lo) / uint64_t(h) + lo;
        if (b <= lo)
            return lo;
        return std::min(b, hi > 0 ? hi - 1 : 0);
    }
    // One is added under the logarithm so that bin 0 has a place on the scale. With 10 rows over
    // bins 0 to 1023 each row is one octave, and row 6 gives 2^3 - 1 = 7; FrequencyToRow takes 7
    // back to row 6.
    const double a = std::log2(double(lo) + 1);
    const double s = (std::log2(double(hi) + 1) - a) / h;
    if (s == 0)
        return lo;
    const double b = std::pow(2.0, s * ((h - 1 - row) + a / s)) - 1;
    return uint64_t(std::max<int64_t>(RoundHalfAwayFromZero64(b), 0));
}

// The opposite of RowToFrequency, without its limits: a bin outside the band gives a row outside
// the picture, and hi itself gives -1. Callers that paint must clamp the result.
int32_t KRSpectrogramView::FrequencyToRow(int64_t b, int32_t h, bool log, int64_t lo, int64_t hi)
{
    if (hi == 0)
        return 0;
    int32_t r;
    if (!log) {
        r = hi == lo ? 0 : int32_t((b - lo) * h / (hi - lo));
    } else {
        const double a = std::log2(double(lo) + 1);
        const double s = (std::log2(double(hi) + 1) - a) / h;
        r = s == 0 ? 0 : int32_t(std::trunc(std::log2(double(b) + 1) / s - a / s));
    }
    return h - 1 - r;
}

// Life -----------------------------------------------------------------------------------

KRSpectrogramView::KRSpectrogramView()
{
    BuildSpectrogramPalette(palette_);
    readoutFont_.SetSystemFont(16, 0);
}

// The threads end before the notifier goes, because a render pass posts to it. notifierMade_ keeps
// Create and Destroy paired when the view was never attached.
KRSpectrogramView::~KRSpectrogramView()
{
    StopRenderThread();
    if (notifierMade_)
        LThreadQueuedNotify::Destroy();
}

void KRSpectrogramView::Attach(LWindow* target, int32_t id)
{
    LPaintControlPrePaint::Attach(target, id);
    // Made before the thread starts, since its first pass may already post. It outlives Detach, so
    // attaching again must not make a second one.
    if (!notifierMade_) {
        LThreadQueuedNotify::Create();
        notifierMade_ = true;
    }
    Start(kThreadPriorityBackground);
}

void KRSpectrogramView::Detach()
{
    StopRenderThread();
    LPaintControlPrePaint::Detach();
}

void KRSpectrogramView::StopBuildJob()
{
    job_.reset(); // its destructor stops and waits
}

void KRSpectrogramView::StopRenderThread()
{
    StopBuildJob();
    StopAndWait();
}

void KRSpectrogramView::OnNotify()
{
    // A notification can be delivered when no view is attached any more.
    if (view)
        Redraw();
}

// Requests from the owner ---------------------------------------------------------------

void KRSpectrogramView::RequestRender()
{
    // Raising the count tells the next pass that the old picture may not be reused. Wake alone
    // leaves the count as it is, so a mere change of range can be drawn by scrolling.
    requests_.fetch_add(1);
    wake_.Signal();
}

void KRSpectrogramView::Wake()
{
    if (!shown_)
        return; // SetShown renders when the panel comes back
    // With a zoom state attached, its band and scale replace the ones stored here at each wake, so
    // they have to be changed there to last.
    if (zoom) {
        LLockGuard guard(viewLock_);
        lowBin_ = zoom->lowBin;
        highBin_ = zoom->highBin;
        log_ = zoom->logarithmic;
    }
    wake_.Signal();
}

void KRSpectrogramView::RequestRenderIfIdle()
{
    requests_.fetch_add(1);
    // Starts a build that was held back or halted, but neither one in progress nor one that is
    // done.
    if (job_ && shown_ && !job_->IsRunning() && !job_->IsFinished())
        job_->Start(GetCurrentThreadPriority());
    Wake();
}

void KRSpectrogramView::SetShown(bool shown)
{
    // Set before the calls below, which do nothing useful for a hidden panel. Hiding halts the
    // build; the raised request count makes the return draw a full picture.
    shown_ = shown;
    if (!shown) {
        if (job_ && job_->IsRunning())
            job_->StopAndWait();
    } else {
        RequestRenderIfIdle();
    }
}

bool KRSpectrogramView::SetVisibleRange(LSoundTime start, LSoundTime len)
{
    if (start == visibleStart && len == visibleLength)
        return false;
    // The plain members serve the main thread; the copies under the lock are what the render
    // thread reads. Nothing is woken here: the caller does that when the answer is true.
    visibleStart = start;
    visibleLength = len;
    LLockGuard guard(viewLock_);
    viewStart_ = start;
    viewLength_ = len;
    return true;
}

void KRSpectrogramView::SetRangeAndCursor(LSoundTime newCursor, LSoundTime start, LSoundTime len)
{
    if (SetVisibleRange(start, len))
        Wake();
    if (newCursor != cursor) {
        // Both the old and the new column are marked, the first while cursor still holds the old
        // time. The range is set beforehand, so both columns are in terms of the new one.
        InvalidateCursorStrip(cursor);
        cursor = newCursor;
        InvalidateCursorStrip(cursor);
    }
}

void KRSpectrogramView::SetBand(uint64_t low, uint64_t high, bool log)
{
    {
        // The lock is given up before Wake, which takes it again when there is a zoom state.
        LLockGuard guard(viewLock_);
        lowBin_ = low;
        highBin_ = high;
        log_ = log;
    }
    Wake();
}

void KRSpectrogramView::SetGain(uint16_t gain)
{
    {
        LLockGuard guard(viewLock_);
        gain_ = gain;
    }
    Wake();
}

void KRSpectrogramView::SetSound(const LCutListAudio& sound, bool start, LSoundTime from, LSoundTime to)
{
    // The build job and the read-out reader hold bare pointers into jobSound_, so both must be
    // gone before it is replaced further down.
    StopBuildJob();
    readoutReader_.reset();
    // A copy shared with the render thread: a pass under way keeps its own reference and goes on
    // reading the old sound while a new one is set.
    auto copy = std::make_shared<const LCutListAudio>(sound);
    length = copy->GetLength();
    requests_.fetch_add(1);
    const int32_t newRate = copy->GetRate();
    // Only a new rate or the first sound resets the band and the zoom. An edited sound at the same
    // rate keeps the part of the spectrum on show.
    if (length > 0 && (newRate != rate || order == 0)) {
        rate = newRate;
        order = uint8_t(SpectrogramTransformOrder(newRate));
        const uint64_t n = uint64_t(1) << order;
        // Both scales read N / 2 bins: the frames hold no more (the upper half
        // of a transform of real samples is the mirror image of the lower).
        binLimit = n / 2 - 1;
        const uint64_t low = 0;
        uint64_t high = n / 2;
        bool log = zoom ? zoom->logarithmic : log_;
        // For order 12 the linear band runs to 2048 and the logarithmic one to 2047. Bin 2048 is
        // past the last usable one, so BinAtRow and RenderPass cap what the rows give them.
        if (log)
            high -= 1;
        if (zoom) {
            zoom->rate = newRate;
            zoom->order = order;
            zoom->totalBins = n / 2;
            zoom->zoom = zoom->zMin;
            zoom->lowBin = low;
            zoom->highBin = high;
        }
        LLockGuard guard(viewLock_);
        lowBin_ = low;
        highBin_ = high;
        log_ = log;
    }
    {
        LLockGuard guard(viewLock_);
        sound_ = length > 0 ? copy : nullptr;
    }
    if (length > 0) {
        jobSound_ = copy;
        LSpectrogramSettings settings;
        settings.order = order;
        settings.window = int64_t(1) << order;
        settings.hop = settings.window / 8;
        // A negative end means up to the end of the sound. The job is created even when it is not
        // started, so that RequestRenderIfIdle can start it later.
        job_ = std::make_unique<LSpectrogramBuildJob>(settings, jobSound_.get(), from, to < 0 ? length : to,
                                                      this);
        readoutReader_ = std::make_unique<LSpectrumReader>(settings, jobSound_.get());
        readoutRe_.assign(size_t(settings.window), 0.0f);
        readoutIm_.assign(size_t(settings.window), 0.0f);
        if (start && shown_)
            job_->Start(GetCurrentThreadPriority());
    } else {
        jobSound_.reset();
    }
    Wake();
}

void KRSpectrogramView::OnSize()
{
    {
        LLockGuard guard(viewLock_);
        viewWidth_ = width;
        viewHeight_ = height;
        columns_ = std::max(width - 1, 0);
    }
    Wake();
}

// Geometry ---------------------------------------------------------------------------------

LSoundTime KRSpectrogramView::TimeAtColumn(int32_t x) const
{
    // The last column stands for the end of the range, so there is one interval fewer than pixels.
    // In a view 101 wide showing 5000 frames from 1000, column 50 is frame 3500.
    const int64_t columns = std::max(width - 1, 0);
    if (columns <= 0)
        return visibleStart;
    return visibleStart + RoundDiv(int64_t(x) * visibleLength, columns);
}

int32_t KRSpectrogramView::ColumnOfTime(LSoundTime t) const
{
    const int64_t columns = std::max(width - 1, 0);
    if (visibleLength <= 0)
        return 0;
    // Times outside the range end at -1 or width, just off the panel. That keeps distant times
    // within 32 bits and lets callers recognise them.
    return int32_t(std::clamp<int64_t>(RoundDiv((t - visibleStart) * columns, visibleLength), -1, width));
}

uint64_t KRSpectrogramView::BinAtRow(int32_t y) const
{
    uint64_t lo, hi;
    bool log;
    {
        LLockGuard guard(const_cast<LLockObject&>(viewLock_));
        lo = lowBin_;
        hi = highBin_;
        log = log_;
    }
    return std::min(RowToFrequency(y, height, log, lo, hi), binLimit);
}

void KRSpectrogramView::InvalidateCursorStrip(LSoundTime sample)
{
    const int32_t column = ColumnOfTime(sample);
    // The strip covers the cursor's column and the one to its left, as the line is drawn on the
    // boundary between them.
    if (column >= 0 && column < width)
        InvalidateRect(column - 1, 0, 2, height);
}

uint32_t KRSpectrogramView::FrontPixel(int32_t x, int32_t y)
{
    LLockGuard guard(frontLock_);
    const LImageBuffer& f = *front_;
    const uint8_t* pixels = f.Pixels();
    // Answers 0 outside the picture, which is one column narrower than the view.
    if (!pixels || x < 0 || y < 0 || x >= f.format.width || y >= f.format.height)
        return 0;
    uint32_t v;
    memcpy(&v, pixels + uint64_t(y) * f.format.rowStride + uint64_t(x) * 4, 4);
    return v;
}

bool KRSpectrogramView::CopyFrontPicture(LImageBuffer* out)
{
    LLockGuard guard(frontLock_);
    const LImageBuffer& f = *front_;
    if (!out || !f.Pixels() || f.format.width < 1 || f.format.height < 1)
        return false;
    LImageFormat format = f.format;
    format.rowStride = 0;
    return out->Create(format) && LImageBuffer::ConvertPixels(*out, f);
}

// The render thread ---------------------------------------------------------------------------

void KRSpectrogramView::RenderLoop()
{
    for (;;) {
        pollfd fds[2] = {{wake_.ReadFd(), POLLIN, 0}, {stop_.ReadFd(), POLLIN, 0}};
        const int got = poll(fds, 2, -1);
        // The stop descriptor ends the wait too, so cancelling is looked at first. A failed or
        // interrupted poll simply waits again.
        if (IsCancelled())
            return;
        if (got <= 0)
            continue;
        // Emptied before the pass, so a signal that arrives while it draws is kept and leads to
        // another one.
        wake_.Drain();
        if (!RenderPass())
            return;
        if (requests_.load() != rendered_.load())
            wake_.Signal();
    }
}

// False means cancelled, and the loop ends. A cancelled pass leaves front_, last_ and rendered_
// alone, so they still describe the same picture.
bool KRSpectrogramView::RenderPass()
{
    // The size as OnSize last saw it: the main thread owns width and height.
    int32_t w, h;
    {
        LLockGuard guard(viewLock_);
        w = viewWidth_;
        h = viewHeight_;
    }
    if (w >= 2 && h >= 1) {
        // Taken before the parameters are read: a request that comes in between leaves the counts
        // unequal and is drawn again instead of being lost.
        const uint32_t snapshot = requests_.load();
        if (back_->format.width != w - 1 || back_->format.height != h || !back_->IsUsable()) {
            LImageFormat format;
            format.pixelFormat = kPixelFormatBGRA32;
            format.width = w - 1;
            format.height = h;
            format.ComputeStride();
            back_->Create(format);
        }
        uint8_t* pixels = back_->PrepareAndGetPixels();
        const uint64_t stride = back_->format.rowStride;
        auto fill = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t colour) {
            for (int64_t y = y0; y < y1; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(pixels + uint64_t(y) * stride);
                std::fill(row + x0, row + x1, colour);
            }
        };

        std::shared_ptr<const LCutListAudio> sound;
        RenderParams p;
        {
            LLockGuard guard(viewLock_);
            sound = sound_;
            p.start = viewStart_;
            p.length = viewLength_;
            // The size may have changed since it was read above; the smaller number keeps the
            // drawing inside the buffer.
            p.columns = std::min<int64_t>(columns_, w - 1);
            p.lowBin = int64_t(lowBin_);
            p.highBin = int64_t(highBin_);
            p.gain = gain_;
            p.log = log_;
            p.valid = true;
        }
        if (!pixels) {
            // no memory: nothing to draw into
        } else if (!sound || p.length <= 0) {
            fill(0, w - 1, 0, h, palette_[0]);
            columnsComputed_ = 0;
            last_ = RenderParams();
            rendered_ = snapshot;
        } else {
            int64_t from = 0;
            int64_t to = p.columns;
            const LImageBuffer& old = *front_;
            // Scrolling is possible only when nothing but the start differs from the last picture,
            // no full redraw was requested, and the two ranges still overlap.
            const bool reuse = old.Pixels() && old.format.width == w - 1 && old.format.height == h &&
                               last_.valid && rendered_.load() == snapshot && p.length == last_.length &&
                               p.columns == last_.columns && p.lowBin == last_.lowBin &&
                               p.highBin == last_.highBin && p.gain == last_.gain && p.log == last_.log &&
                               std::llabs(p.start - last_.start) < p.length && p.columns > 0;
            if (reuse) {
                // The picture moves by whole columns, and the rest is carried to the next scroll
                // so that small steps do not add up to a drift. At 10 frames a column, a move of
                // 14 shifts 1 column and carries 4; a further 4 makes 8, which shifts 1 and
                // carries -2.
                const int64_t d = p.start - last_.start + scrollRemainder_;
                const int64_t k =
                    std::clamp<int64_t>(RoundDiv(std::llabs(d) * p.columns, p.length), 0, p.columns);
                const int64_t covered = RoundDiv(k * p.length, p.columns);
                scrollRemainder_ = d - (d < 0 ? -covered : covered);
                const uint8_t* src = old.Pixels();
                const uint64_t oldStride = old.format.rowStride;
                const int64_t kept = p.columns - k;
                for (int32_t y = 0; y < h; ++y) {
                    if (y % kCopyStopRows == 0 && IsCancelled())
                        return false;
                    auto* dst = reinterpret_cast<uint32_t*>(pixels + uint64_t(y) * stride);
                    const auto* s = reinterpret_cast<const uint32_t*>(src + uint64_t(y) * oldStride);
                    if (d > 0)
                        memmove(dst, s + k, size_t(kept) * 4); // start moved right: picture left
                    else
                        memmove(dst + k, s, size_t(kept) * 4);
                }
                // Only the k columns the shift uncovered are computed: on the right when the start
                // moved later, else on the left. Without a shift k is 0 and nothing is read.
                if (d > 0)
                    from = kept;
                else
                    to = k;
            } else {
                scrollRemainder_ = 0;
            }

            const int64_t n = SpectrogramTransformSize(sound->GetRate());
            const int64_t bins = n / 2;
            int64_t total = 0;
            for (const LCutListSegment& s : sound->GetSegments())
                total += s.length;
            LSpectrogramSettings settings;
            settings.order = uint32_t(std::log2(double(n)));
            settings.window = n;
            settings.hop = n / 8;
            LSpectrumReader reader(settings, sound.get());
            std::vector<float> re(size_t(n), 0.0f), im(size_t(n), 0.0f);
            int64_t computed = 0;
            int64_t c = from;
            while (c < to) {
                if (IsCancelled())
                    return false;
                const int64_t pos = p.start + RoundDiv(c * p.length, p.columns);
                if (pos >= total) {
                    // Past the end of the sound: the first colour, not an older picture.
                    fill(c, to, 0, h, palette_[0]);
                    break;
                }
                reader.Seek(pos);
                const int64_t frames = reader.Read({re.data(), nullptr, im.data()});
                framesRead_.fetch_add(1);
                // One spectrum is painted over all the columns its frames span: 512 frames at 10 a
                // column fill 51. The lower limit of one column keeps the loop moving when a
                // column spans more frames than were read, or none came back.
                int64_t next = RoundDiv((pos - p.start + frames) * p.columns, p.length);
                next = std::clamp<int64_t>(next, c + 1, to);
                int32_t r = 0;
                while (r < h) {
                    uint64_t b = RowToFrequency(r, h, p.log, uint64_t(p.lowBin), uint64_t(p.highBin));
                    // The band may reach N / 2, one past the last bin.
                    b = std::min<uint64_t>(b, uint64_t(bins - 1));
                    const float m = std::sqrt(re[b] * re[b] + im[b] * im[b]);
                    const uint32_t colour = palette_[SpectrogramColourIndex(m, p.gain)];
                    int32_t r2 = FrequencyToRow(b == 0 ? 0 : int64_t(b) - 1, h, p.log, p.lowBin, p.highBin);
                    // The colour runs down to the row of the next lower bin, so a bin several rows
                    // tall is looked up once. At least one row is taken, or the loop would stand
                    // still where many bins share a row.
                    r2 = std::clamp(r2, r + 1, h);
                    fill(c, next, r, r2, colour);
                    r = r2;
                }
                computed += next - c;
                c = next;
            }
            columnsComputed_ = computed;
            columnsComputedInAll_.fetch_add(computed);
            last_ = p;
            rendered_ = snapshot;
        }
        rendersDone_.fetch_add(1);
        // Held just for the exchange, so painting waits for a swap and not for a whole pass. The
        // old front picture is the next pass's drawing buffer.
        LLockGuard guard(frontLock_);
        std::swap(front_, back_);
    } else {
        // No room: nothing to render until the size changes (OnSize wakes
        // it); counting the requests as seen keeps the loop from spinning.
        rendered_ = requests_.load();
    }
    LThreadQueuedNotify::Post();
    return true;
}

// Painting and read-out ----------------------------------------------------------------------

void KRSpectrogramView::PaintContent(LPaintContext& context)
{
    {
        // Held while the picture is drawn, so that the render thread cannot swap it away and start
        // overwriting it.
        LLockGuard guard(frontLock_);
        if (front_->Pixels() && front_->format.width >= 1 && front_->format.height >= 1) {
            LGuiImage image;
            image.SetFromImageBuffer(*front_, true);
            image.DrawStretchedOpaque(context, 0, 0, front_->format.width, front_->format.height);
            image.Release();
        } else {
            context.FillRectRGBA(0, 0, 0, 255, 0, 0, float(width), float(height));
        }
    }
    const int32_t x = ColumnOfTime(cursor);
    // The cursor is drawn over the picture and is not part of it, so moving it needs no rendering.
    if (visibleLength > 0 && x >= 0 && x < width)
        context.DrawLineRGB(0xFFFF, 0, 0, float(x), 0, float(x), float(height));
}

void KRSpectrogramView::OnMouseMove(int x, int y)
{
    const int32_t columns = std::max(width - 1, 0);
    int32_t level = -127;
    const LSoundTime p = TimeAtColumn(x);
    const uint64_t b = BinAtRow(y);
    if (readoutReader_ && x < columns) {
        // The read-out has its own reader and buffers, apart from the render thread's. Without a
        // sound, or when nothing is read, the level stays at -127.
        readoutReader_->Seek(p);
        if (readoutReader_->Read({readoutRe_.data(), nullptr, readoutIm_.data()}) > 0 &&
            b < readoutRe_.size())
            level =
                SpectrogramLevel(std::sqrt(readoutRe_[b] * readoutRe_[b] + readoutIm_[b] * readoutIm_[b]));
    }
    readoutTime_ = p;
    readoutBin_ = b;
    if (level == lastLevel_ && readoutRebuilds_ > 0)
        return;
    lastLevel_ = level;
    ++readoutRebuilds_;
    char text[300];
    const int64_t ms = FramesToMilliseconds(p, int32_t(rate));
    char time[260];
    FormatTimeMs(ms, time);
    snprintf(text, sizeof text, "Time: %s", time);
    readout_[0] = text;
    const uint64_t high = [&] {
        LLockGuard guard(viewLock_);
        return highBin_;
    }();
    const int64_t f1 = int64_t((b * uint64_t(rate)) >> order);
    const uint64_t upper = std::min<uint64_t>(b + 1, high > 0 ? high - 1 : 0);
    // The last whole hertz below the next bin. At 44100 Hz and order 12, bin 100 starts at 1076
    // and bin 101 at 1087, so the text says 1076 to 1086.
    const int64_t f2 = int64_t((upper * uint64_t(rate)) >> order) - 1;
    snprintf(text, sizeof text, "Frequency: %dHz to %dHz", int(f1), int(f2));
    readout_[1] = text;
    double d1 = 0, d2 = 0;
    const std::string n1 = SpectrogramNoteName(double(f1), &d1);
    const std::string n2 = SpectrogramNoteName(double(f2), &d2);
    snprintf(text, sizeof text, "Musical Note: %s (%+.0fHz) to %s (%+.0fHz)", n1.c_str(), d1, n2.c_str(), d2);
    readout_[2] = text;
    if (level > -127)
        snprintf(text, sizeof text, "Level: %ddB", level);
    else
        snprintf(text, sizeof text, "Level: --");
    readout_[3] = text;
    Redraw();
}

// The file window's panel -------------------------------------------------------------------

KRFileSpectrogramView::KRFileSpectrogramView()
{
    // Copying a band needs a panel that can select one: the first brings the copy.
    SetFrequencyBandCopy(&CopySpectrogramBand);
}

void KRFileSpectrogramView::Attach(LWindow* target, int32_t id)
{
    // The file window keeps the band and scale in its zoom state and decides
    // whether the panel is shown.
    if (auto* owner = dynamic_cast<KRFileWindow*>(target)) {
        // Set before the base class attaches and starts the thread, so that a wake from then on
        // takes the window's band and scale.
        zoom = &owner->spectrogramZoom;
        shown_ = owner->spectrogramShown;
    }
    KRSpectrogramView::Attach(target, id);
}

bool KRFileSpectrogramView::HasSelection() const
{
    // A band whose two edges are equal holds nothing, so it counts as no selection even when it
    // spans some time.
    return selection.start != selection.end &&
           !(selection.spectral && selection.lowFrequency == selection.highFrequency);
}

uint32_t KRFileSpectrogramView::HzOfBin(uint64_t bin) const
{
    return uint32_t((bin * uint64_t(rate)) >> order);
}

uint64_t KRFileSpectrogramView::BinOfHz(uint32_t hz) const
{
    if (rate <= 0)
        return 0;
    // Both conversions round down, so a round trip can lose a bin: at 44100 Hz and order 12, bin
    // 100 is 1076 Hz, and 1076 Hz is bin 99.
    return std::min<uint64_t>((uint64_t(hz) << order) / uint64_t(rate), binLimit);
}

void KRFileSpectrogramView::SendToWindow(int32_t id, int64_t p1, int64_t p2)
{
    if (window && window->view)
        SendInterWinMessage(window->view.get(), id, p1, p2);
}

void KRFileSpectrogramView::MoveCursorTo(LSoundTime t)
{
    InvalidateCursorStrip(cursor);
    cursor = t;
    InvalidateCursorStrip(t);
}

void KRFileSpectrogramView::OnLButtonDown(int x, int y)
{
    SetCapture();
    draggingTime = draggingFrequency = false;
    // The near flags come from the last move without a button held. The edge opposite the grabbed
    // one becomes the anchor that stays in place; at a corner both a time and a frequency edge are
    // dragged.
    if (HasSelection()) {
        draggingFrequency = nearTop || nearBottom;
        if (nearTop)
            anchorHz = uint32_t(selection.lowFrequency);
        else if (nearBottom)
            anchorHz = uint32_t(selection.highFrequency);
        draggingTime = nearLeft || nearRight;
        if (nearLeft)
            anchorTime = selection.end;
        else if (nearRight)
            anchorTime = selection.start;
    }
    const LSoundTime t = TimeAtColumn(x);
    MoveCursorTo(t);
    SendToWindow(32, 0, t);
    // The press was on no edge: the old selection is dropped and an empty one starts here, dragged
    // in both directions from this point.
    if (!draggingTime && !draggingFrequency) {
        selection.start = selection.end = t;
        selection.spectral = 0;
        draggingTime = draggingFrequency = true;
        anchorTime = t;
        anchorHz = HzOfBin(BinAtRow(y));
        SendToWindow(46, 0, 0);
    }
    Redraw();
}

void KRFileSpectrogramView::OnMouseMove(int x, int y)
{
    // The read-out gets the pointer's real position, before the clamping that serves the
    // selection.
    KRSpectrogramView::OnMouseMove(x, y);
    // A captured drag may leave the panel on any side.
    x = std::clamp(x, 0, std::max(width - 1, 0));
    y = std::clamp(y, 0, height);
    const LSoundTime t = TimeAtColumn(x);
    const uint32_t f = HzOfBin(BinAtRow(y));
    // The near flags are left alone during a drag and worked out only when the pointer moves
    // freely.
    if (HasCapture()) {
        MoveCursorTo(t);
        if (draggingTime && t == anchorTime) {
            selection.end = selection.start;
            selection.spectral = 0;
        } else if (!draggingTime && draggingFrequency && f == anchorHz) {
            selection.end = selection.start;
            selection.spectral = 0;
        } else {
            // Taking the smaller and larger value lets a drag cross its anchor with the edges
            // still in order. A direction that is not being dragged keeps its edges.
            if (draggingTime) {
                selection.start = std::min(anchorTime, t);
                selection.end = std::max(anchorTime, t);
            }
            if (draggingFrequency) {
                selection.lowFrequency = int32_t(std::min(anchorHz, f));
                selection.highFrequency = int32_t(std::max(anchorHz, f));
                selection.spectral = 1;
            }
        }
        Redraw();
        SendToWindow(46, 0, 0);
        return;
    }
    nearTop = nearBottom = nearLeft = nearRight = false;
    if (HasSelection()) {
        const int32_t x0 = ColumnOfTime(selection.start);
        const int32_t x1 = ColumnOfTime(selection.end);
        uint64_t lo, hi;
        bool log;
        {
            LLockGuard guard(viewLock_);
            lo = lowBin_;
            hi = highBin_;
            log = log_;
        }
        const int32_t yTop = FrequencyToRow(int64_t(BinOfHz(uint32_t(selection.highFrequency))), height, log,
                                            int64_t(lo), int64_t(hi));
        const int32_t yBottom = FrequencyToRow(int64_t(BinOfHz(uint32_t(selection.lowFrequency))), height,
                                               log, int64_t(lo), int64_t(hi));
        constexpr int kNear = 5;
        // An edge can be grabbed within 5 pixels, also just beyond its ends. The time edges are
        // tested separately, so near a corner one flag of each pair is set and neither resize
        // cursor is chosen.
        if (x0 - kNear <= x && x <= x1 + kNear) {
            if (std::abs(y - yTop) <= kNear)
                nearTop = true;
            else if (std::abs(y - yBottom) <= kNear)
                nearBottom = true;
        }
        if (yTop - kNear <= y && y <= yBottom + kNear) {
            if (std::abs(x - x0) <= kNear)
                nearLeft = true;
            else if (std::abs(x - x1) <= kNear)
                nearRight = true;
        }
    }
    const bool vertical = nearTop || nearBottom;
    const bool horizontal = nearLeft || nearRight;
    if (vertical && !horizontal)
        platform::Cursor::Set(platform::Cursor::Kind::ResizeUpDown);
    else if (horizontal && !vertical)
        platform::Cursor::Set(platform::Cursor::Kind::ResizeLeftRight);
}

void KRFileSpectrogramView::OnLButtonUp(int, int)
{
    // The capture is released only if this view holds it. The window is then told the time at
    // which the drag left the cursor.
    if (HasCapture())
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    draggingTime = draggingFrequency = false;
    SendToWindow(33, 0, cursor);
}

void KRFileSpectrogramView::PaintContent(LPaintContext& context)
{
    KRSpectrogramView::PaintContent(context);
    if (HasSelection()) {
        // An edge outside the visible range is drawn at the panel's border, so a selection that is
        // partly scrolled away still fills up to it.
        const int32_t x0 = std::clamp(ColumnOfTime(selection.start), 0, std::max(width - 1, 0));
        const int32_t x1 = std::clamp(ColumnOfTime(selection.end), 0, std::max(width - 1, 0));
        int32_t yTop = 0, yBottom = height;
        // Without a band the selection covers the full height.
        if (selection.spectral) {
            uint64_t lo, hi;
            bool log;
            {
                LLockGuard guard(viewLock_);
                lo = lowBin_;
                hi = highBin_;
                log = log_;
            }
            yTop = std::clamp(FrequencyToRow(int64_t(BinOfHz(uint32_t(selection.highFrequency))), height, log,
                                             int64_t(lo), int64_t(hi)),
                              0, height);
            yBottom = std::clamp(FrequencyToRow(int64_t(BinOfHz(uint32_t(selection.lowFrequency))), height,
                                                log, int64_t(lo), int64_t(hi)),
                                 0, height);
        }
        context.FillRect(selectionBrush, float(x0), float(yTop), float(x1 - x0), float(yBottom - yTop));
    }
    // Until the pointer has been over the panel there are no texts to show.
    if (readoutRebuilds_ == 0)
        return;
    LGuiFont font = readoutFont_;
    font.SetSystemFont(int32_t(std::lround(16 * backingScale)), 0);
    int32_t lineWidth = 0, lineHeight = 0;
    font.MeasureText(readout_[0].c_str(), -1, &lineWidth, &lineHeight);
    const int32_t m = window ? int32_t(std::lround(2.5 * window->charWidthPixels)) : 0;
    // Put back at the end, so that drawing after this does not inherit the read-out's font.
    context.savedFont = context.font;
    context.font = font;
    // The four lines are drawn in black one pixel down and to the right, then in white on top,
    // which keeps them readable over dark and bright colours alike.
    for (int pass = 0; pass < 2; ++pass) {
        const uint8_t v = pass == 0 ? 0 : 255;
        const int32_t off = pass == 0 ? 1 : 0;
        context.textColour = LGuiColorAlpha{LRGBColor::FromBytes(v, v, v), 255};
        for (int k = 0; k < 4; ++k)
            context.DrawText(readout_[k].c_str(), 0, 0, 0, 0, true, float(m + off),
                             float(m + off + k * lineHeight), 2147483648.0f, 2147483648.0f);
    }
    context.font = context.savedFont;
}
