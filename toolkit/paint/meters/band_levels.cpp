/*
 * Measures audio in logarithmically spaced bands while it passes through a sink or a source. Each
 * block is mixed to mono in pieces, filtered per band and reduced to a mean square, which becomes
 * a whole dB level. The sink publishes one level per band for each written block; the source
 * gathers fixed windows across reads and queues their levels in rings. Audio threads own the
 * filters, so a change of the enabled state leaves a flag for them to act on, and levels and ring
 * counts cross threads as atomics.
 */
#include "toolkit/paint/meters/band_levels.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/sound_source.h"

#include <algorithm>
#include <cmath>

LSpectrumBand SpectrumBandLayout(uint64_t bands, uint64_t k)
{
    // The base is chosen so that the last centre is 40 x 175 = 7000 Hz. With seven bands it is
    // about 2.365, giving centres of 40, 94.6 and so on; the first band then runs from about 34.7
    // to 46.2 Hz. A single band avoids the division by zero.
    const double base = bands > 1 ? std::pow(175.0, 1.0 / double(bands - 1)) : 1.0;
    const double r = std::pow(base, 1.0 / 6.0);
    const double centre = 40.0 * std::pow(base, double(k));
    return {centre / r, centre, centre * r};
}

signed char BandLevelOfMeanSquare(double meanSquare)
{
    // Written as a negation so that a NaN also takes this exit, before the logarithm.
    if (!(meanSquare > 0))
        return -127;
    const double db = std::round(20.0 * std::log10(meanSquare)); // halves away from zero
    // Limits are applied while the level is still a double, since it may not fit a signed char. A
    // mean square of 0.5 gives -6; 1e-7 gives -140 and ends at -127.
    if (db >= 127)
        return 127;
    if (db <= -127)
        return -127;
    return static_cast<signed char>(db);
}

LSndSpectrumSinkBase::LSndSpectrumSinkBase(const LSoundSink& downstream, uint64_t bandCount)
    : LSoundSinkBase(downstream->GetRate(), downstream->GetChannels()), downstream_(downstream)
{
    for (uint64_t k = 0; k < bandCount; ++k) {
        // Bands are held by pointer because their atomic level can be neither copied nor moved
        // when the vector grows.
        auto band = std::make_unique<Band>();
        const LSpectrumBand edges = SpectrumBandLayout(bandCount, k);
        // Low-pass at the upper edge and high-pass at the lower edge together leave the band
        // between them.
        band->filter.DesignLowPass(2, rate_, edges.high);
        band->filter.DesignHighPass(2, rate_, edges.low);
        bands_.push_back(std::move(band));
    }
}

signed char LSndSpectrumSinkBase::Level(uint64_t band) const
{
    return band < bands_.size() ? bands_[band]->level.load(std::memory_order_acquire) : -127;
}

void LSndSpectrumSinkBase::SetEnabled(bool on)
{
    if (enabled_.load(std::memory_order_acquire) == on)
        return;
    // The filters belong to the writing thread: it clears them before its next block.
    resetPending_.store(true, std::memory_order_release);
    for (auto& band : bands_)
        band->level.store(0, std::memory_order_release);
    // Stored last: a writer that sees the new state through its acquire load also sees the pending
    // reset.
    enabled_.store(on, std::memory_order_release);
}

void LSndSpectrumSinkBase::Truncate(LSoundTime frames)
{
    downstream_->Truncate(frames);
    frames_written_ = downstream_->GetFramesWritten();
}

void LSndSpectrumSinkBase::Finish()
{
    downstream_->Finish();
}

void LSndSpectrumSinkBase::Write(const float* buffer, LSoundTime frames)
{
    // Sound goes downstream first and the frame count is taken over from there, so both happen
    // even when measuring is off.
    downstream_->Write(buffer, frames);
    frames_written_ = downstream_->GetFramesWritten();
    if (!buffer || frames < 1 || !IsEnabled() || bands_.empty())
        return;
    // The exchange takes the request and clears it in one step, so one request resets the filters
    // once.
    if (resetPending_.exchange(false, std::memory_order_acq_rel))
        for (auto& band : bands_)
            band->filter.Reset();
    // Every frame of the block counts, mixed in pieces of a block's size.
    sums_.assign(bands_.size(), 0.0);
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min<LSoundTime>(frames - done, kStreamBlockFrames);
        // Samples are interleaved, so a frame offset is multiplied by the channel count. Mono
        // input is read in place, without the mix buffer.
        const float* piece = buffer + done * channels_;
        if (channels_ >= 2) {
            mono_.resize(size_t(n));
            DownmixToMono(piece, channels_, n, mono_.data());
            piece = mono_.data();
        }
        for (size_t b = 0; b < bands_.size(); ++b) {
            double sum = 0;
            for (LSoundTime i = 0; i < n; ++i) {
                const double y = bands_[b]->filter.ProcessSample(piece[i]);
                sum += y * y;
            }
            sums_[b] += sum;
        }
        done += n;
    }
    for (size_t b = 0; b < bands_.size(); ++b)
        bands_[b]->level.store(BandLevelOfMeanSquare(sums_[b] / double(frames)), std::memory_order_release);
}

LSndSpectrumSourceBase::LSndSpectrumSourceBase(const LSoundSource& input, uint64_t bandCount)
    : LSoundFilterSource(input)
{
    if (rate_ >= 1) {
        windowLength_ = MillisecondsToFrames(60, rate_);
        // The ring covers about ten seconds. At 48000 Hz a window is 2880 frames, and 480000 /
        // 2880 + 1 gives 167 entries. At very low rates the window can be 0 frames, so the divisor
        // becomes 1.
        const LSoundTime divisor = LSoundTime(rate_) * 60 < 2000 ? 1 : windowLength_;
        ringSize_ = uint64_t(LSoundTime(rate_) * 10 / divisor + 1);
    }
    for (uint64_t k = 0; k < bandCount; ++k) {
        auto band = std::make_unique<Band>();
        const LSpectrumBand edges = SpectrumBandLayout(bandCount, k);
        if (rate_ >= 1) {
            band->filter.DesignLowPass(2, rate_, edges.high);
            band->filter.DesignHighPass(2, rate_, edges.low);
        }
        band->ring = std::make_unique<std::atomic<signed char>[]>(ringSize_);
        bands_.push_back(std::move(band));
    }
}

uint64_t LSndSpectrumSourceBase::Available(uint64_t band) const
{
    if (band >= bands_.size())
        return 0;
    const Band& b = *bands_[band];
    const uint64_t write = b.writeCount.load(std::memory_order_acquire);
    // Entries below either count are gone: the reader has taken them or the feeder has flushed
    // them.
    const uint64_t read = std::max(b.readCount.load(std::memory_order_acquire),
                                   b.flushCount.load(std::memory_order_acquire));
    // The flush count can pass the write count loaded a moment earlier; the comparison keeps the
    // unsigned difference from wrapping.
    return write > read ? write - read : 0;
}

bool LSndSpectrumSourceBase::PopLevel(uint64_t band, signed char* level)
{
    if (band >= bands_.size())
        return false;
    Band& b = *bands_[band];
    uint64_t read = std::max(b.readCount.load(std::memory_order_relaxed),
                             b.flushCount.load(std::memory_order_acquire));
    if (read >= b.writeCount.load(std::memory_order_acquire))
        return false;
    // With a null level the entry is still taken and discarded.
    if (level)
        *level = b.ring[read % ringSize_].load(std::memory_order_relaxed);
    // Publishing the new count after the slot was read is what lets the feeder reuse that slot.
    b.readCount.store(read + 1, std::memory_order_release);
    return true;
}

signed char LSndSpectrumSourceBase::LatestLevel(uint64_t band) const
{
    return band < bands_.size() ? bands_[band]->level.load(std::memory_order_acquire) : -127;
}

void LSndSpectrumSourceBase::SetEnabled(bool on)
{
    if (enabled_.load(std::memory_order_acquire) == on)
        return;
    // The reader's own index: everything written so far is dropped.
    for (auto& band : bands_)
        band->readCount.store(band->writeCount.load(std::memory_order_acquire), std::memory_order_release);
    restartPending_.store(true, std::memory_order_release);
    enabled_.store(on, std::memory_order_release);
}

// Feeder thread: clears the filters and the window and empties the rings.
void LSndSpectrumSourceBase::Restart()
{
    for (auto& band : bands_) {
        band->filter.Reset();
        band->sumSquares = 0;
        band->count = 0;
        band->flushCount.store(band->writeCount.load(std::memory_order_relaxed), std::memory_order_release);
    }
}

void LSndSpectrumSourceBase::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    // Loaded once, so a switch during the call cannot have the restart and the measuring disagree.
    const bool enabled = IsEnabled();
    if (enabled && restartPending_.exchange(false, std::memory_order_acq_rel)) {
        Restart();
        // Taken before the input is read, so that the count starts at the first frame of this
        // block.
        position_.store(GetPosition(), std::memory_order_release);
    }
    // A failed input yields silence, which is measured like other audio and keeps the windows
    // advancing.
    if (input_.IsEmpty() || input_->GetStatus() != kStreamOk)
        std::fill(buffer, buffer + frames * channels_, 0.0f);
    else
        input_->Read(buffer, frames);
    if (!enabled || bands_.empty() || windowLength_ < 1)
        return;
    // Every frame counts, mixed in pieces of a block's size.
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min<LSoundTime>(frames - done, kStreamBlockFrames);
        const float* piece = buffer + done * channels_;
        if (channels_ >= 2) {
            mono_.resize(size_t(n));
            DownmixToMono(piece, channels_, n, mono_.data());
            piece = mono_.data();
        }
        Analyse(piece, n);
        done += n;
    }
    position_.fetch_add(frames, std::memory_order_acq_rel);
}

void LSndSpectrumSourceBase::Analyse(const float* mono, LSoundTime frames)
{
    for (auto& bandPtr : bands_) {
        Band& b = *bandPtr;
        for (LSoundTime i = 0; i < frames; ++i) {
            const double y = b.filter.ProcessSample(mono[i]);
            b.sumSquares += y * y;
            // Sum and count outlast the call, so a window may start in one read and finish in a
            // later one.
            if (++b.count < windowLength_)
                continue;
            const signed char level = BandLevelOfMeanSquare(b.sumSquares / double(b.count));
            b.level.store(level, std::memory_order_release);
            const uint64_t write = b.writeCount.load(std::memory_order_relaxed);
            const uint64_t read = std::max(b.readCount.load(std::memory_order_acquire),
                                           b.flushCount.load(std::memory_order_relaxed));
            // A full ring drops the window rather than overwrite what the reader has not seen.
            if (write - read < ringSize_ - 1) {
                b.ring[write % ringSize_].store(level, std::memory_order_relaxed);
                // The slot is written before this release store; a reader that sees the new count
                // therefore sees the level too.
                b.writeCount.store(write + 1, std::memory_order_release);
                b.dataSignal.Signal();
            }
            b.sumSquares = 0;
            b.count = 0;
        }
    }
}

void LSndSpectrumSourceBase::Seek(LSoundTime frame)
{
    if (!IsEnabled()) {
        LSoundFilterSource::Seek(frame);
        return;
    }
    // The run-up lets the filters settle before the target. A seek to 10000 starts at 9488, one to
    // 100 starts at 0, and a negative target gets no run-up.
    const LSoundTime pre = std::clamp<LSoundTime>(frame, 0, 512);
    LSoundFilterSource::Seek(frame - pre);
    // The restart is done right here, so a request still pending must not make the Read below do
    // it again.
    restartPending_.store(false, std::memory_order_release);
    Restart();
    position_.store(frame - pre, std::memory_order_release);
    if (pre > 0) {
        scratch_.resize(size_t(pre) * channels_);
        // The audio read here is thrown away, but its frames enter the window and advance the
        // position from the earlier start to the target.
        Read(scratch_.data(), pre);
    }
}
