/*
 * Fills blocks of float frames from packets decoded by the adaptor and laid out on the time line
 * their stamps give. Read asks the adaptor for samples and, when it is empty, has NextPacket pull
 * one more packet from the reader. expected_ is the frame the next sample should lie on and
 * position_ is the caller's place; Seek sets both, and Read then discards decoded frames up to the
 * target. gapMode_ carries an unfinished hole from one Read to the next.
 */
#include "audio/io/mp4/media_audio_stream.h"

#include "audio/io/open/cut_file_notice.h"
#include "audio/stream/sound_source.h"

#include <algorithm>
#include <cstring>

namespace {

// An adaptor's time that turned into the 32-bit "none".
bool HasTime(int64_t t)
{
    return t != int64_t(INT32_MIN);
}

} // namespace

LMediaAudioStream::LMediaAudioStream(std::unique_ptr<LSampleFormatAdaptor> adaptor,
                                     std::unique_ptr<LMediaPacketReader> reader)
    : LSoundSourceBase(kDefaultSampleRate, 1, kPeakBoundUnknown), adaptor_(std::move(adaptor)),
      reader_(std::move(reader))
{
    if (!adaptor_ || !reader_) {
        SetStatus(kStreamEmpty);
        return;
    }
    if (adaptor_->GetSampleRate() < 1 || adaptor_->GetChannels() == 0)
        SetStatus(kStreamBadFormat);
    if (adaptor_->GetSampleRate() >= 1)
        rate_ = int32_t(std::min<uint32_t>(adaptor_->GetSampleRate(), INT32_MAX));
    if (adaptor_->GetChannels() != 0)
        channels_ = adaptor_->GetChannels();
}

bool LMediaAudioStream::NextPacket()
{
    // The end is latched so that the adaptor is flushed once; Seek clears the latch.
    if (endOfInput_)
        return false;
    if (!reader_->ReadPacket(packet_)) {
        endOfInput_ = true;
        adaptor_->Flush();
        return false;
    }
    adaptor_->SetPacket(packet_);
    return true;
}

void LMediaAudioStream::Read(float* out, LSoundTime frames)
{
    if (!out) {
        SetStatus(kStreamNoChannels);
        return;
    }
    if (!reader_ || !adaptor_ || frames <= 0)
        return;
    const int ch = channels_;
    LSoundTime done = 0;
    // A negative position is lead-in silence: from -100 a read of 256 gives 100 silent frames and
    // 156 from the media.
    if (position_ < 0) {
        const LSoundTime n = std::min<LSoundTime>({-position_, frames, LSoundTime(INT32_MAX)});
        memset(out, 0, size_t(n) * ch * sizeof(float));
        done = n;
    }
    const int64_t tolerance = MillisecondsToFrames(kMediaGapToleranceMs, rate_);
    while (done < frames) {
        const LSoundTime remaining = frames - done;
        float* at = out + size_t(done) * ch;
        const int c = adaptor_->GetChannels();
        int64_t a = adaptor_->GetPosition();
        bool needPacket = c == 0 || !HasTime(a);
        if (!needPacket && seekPending_) {
            // Decoded frames before the target are read into the output and
            // overwritten.
            while (a < expected_ && discards_ < kMaxSeekDiscards) {
                discards_++;
                // With a at 900, the target at 1000 and 64 frames wanted, this reads 64 frames,
                // then 36.
                const int64_t want = std::min<int64_t>(expected_ - a, remaining) * c;
                if (adaptor_->ReadSamples(at, want) <= 0) {
                    needPacket = true;
                    break;
                }
                a = adaptor_->GetPosition();
                if (!HasTime(a)) {
                    needPacket = true;
                    break;
                }
            }
            if (!needPacket) {
                if (a < expected_)
                    expected_ = a; // the target is out of reach: go on from here
                seekPending_ = false;
            }
        }
        if (!needPacket && a > expected_) {
            const int64_t gap = a - expected_;
            // In steady play a short gap is closed by moving expected_; after a seek or inside a
            // hole each missing frame becomes silence.
            if (!gapMode_ && gap <= tolerance) {
                expected_ = a;
            } else {
                const int64_t n = std::min<int64_t>(gap, remaining);
                memset(at, 0, size_t(n) * ch * sizeof(float));
                expected_ += n;
                // Kept until samples arrive, so the tail of a long hole is not taken for jitter:
                // at 48000 a hole of 5000 frames leaves 904 after a read of 4096.
                gapMode_ = true;
                done += n;
                continue;
            }
        }
        if (!needPacket) {
            const int64_t got = adaptor_->ReadSamples(at, remaining * c);
            if (got > 0) {
                gapMode_ = false;
                expected_ += got / c;
                done += got / c;
                continue;
            }
        }
        if (!NextPacket())
            break;
    }
    // A short end is padded and position_ still moves by the full request.
    if (done < frames)
        memset(out + size_t(done) * ch, 0, size_t(frames - done) * ch * sizeof(float));
    position_ += frames;
}

void LMediaAudioStream::Seek(LSoundTime frame)
{
    endOfInput_ = false;
    position_ = frame;
    // position_ may stay negative while the media itself starts at frame 0.
    expected_ = std::max<LSoundTime>(frame, 0);
    gapMode_ = true;
    seekPending_ = true;
    discards_ = 0;
    if (reader_)
        reader_->SeekAudio(expected_);
    if (adaptor_)
        adaptor_->Reset();
}

bool LMediaAudioStream::Query(uint32_t code, void* data)
{
    if (code != kQueryDeclaredLength || declared_ < 0 || !data)
        return LSoundSourceBase::Query(code, data);
    // Raw samples: a shortfall of one frame is a cut already.
    static_cast<LDeclaredLength*>(data)->frames = declared_;
    static_cast<LDeclaredLength*>(data)->codecFrame = 1;
    return true;
}
