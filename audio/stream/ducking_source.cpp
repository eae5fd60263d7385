/*
 * Scales a music stream down while a second stream, the side chain, is loud, and brings it back up
 * afterwards. Read cuts a request into pieces; for each one FillRing measures the side chain ahead
 * into a ring of block levels, then the music is read into the same scratch buffer and Process
 * applies the gain. Process works through timed segments, and when one runs out Decide scans the
 * ring to plan the next. The ring's read index must advance in step with the music, so Seek clears
 * the ring and works out the state afresh from levels around the new position.
 */
#include "audio/stream/ducking_source.h"

#include "audio/stream/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr LSoundTime kForever = std::numeric_limits<LSoundTime>::max();

bool IsUsable(const LSoundSource& s)
{
    return !s.IsEmpty() && s.Get() != GetNullSoundSource() && s->GetStatus() == kStreamOk;
}

} // namespace

LDuckingSource::LDuckingSource(const LSoundSource& music, const LSoundSource& voice,
                               LdB<signed char> duck_level)
    : LSoundFilterSource(music), side_(voice), duck_level_(duck_level), segment_left_(kForever)
{
    // At 44100 Hz the fade down takes 4410 frames (100 ms), the fade up 8820 (200 ms) and a block
    // 441 (10 ms). A rate below 100 gives a block of 0, which Read and Seek test for before
    // anything divides by it.
    fade_down_ = rate_ >= 1 ? rate_ / 10 : 0;
    fade_up_ = rate_ >= 1 ? rate_ / 5 : 0;
    block_ = rate_ / 100;
    std::memset(ring_, LdB<signed char>::kSilence, sizeof ring_);
    if (side_.IsEmpty())
        side_.Reset();
    // The side chain is read into the music's buffer, so it must share its
    // format; a voice in another format would overrun it.
    if (IsUsable(side_) && (side_->GetRate() != rate_ || side_->GetChannels() != channels_))
        ConvertSourceFormat(rate_, channels_, side_);
    if (!buffer_.TryAllocate(static_cast<uint64_t>(channels_) * kStreamBlockFrames))
        SetStatus(kStreamOutOfMemory);
    if (IsUsable(side_))
        side_->Seek(input_->GetPosition() + side_offset_);
}

signed char LDuckingSource::BlockLevel(const float* samples, LSoundTime frames, uint8_t channels)
{
    const float m = MeanSquare(samples, frames, channels);
    if (m == 0.0f)
        return LdB<signed char>::kSilence;
    // Doubling puts a full-scale sine, whose mean square is 0.5, at 0 dB. A mean square of 0.00005
    // comes out at about -40.
    const float twice = 2.0f * m;
    const double v = 10.0 * static_cast<double>(std::log10(twice));
    const int64_t level = static_cast<int64_t>(v); // towards zero
    if (level >= 128)
        return 127;
    if (level <= -127)
        return LdB<signed char>::kSilence;
    return static_cast<signed char>(level);
}

void LDuckingSource::ReadSide(float* buffer, LSoundTime frames)
{
    if (IsUsable(side_))
        side_->Read(buffer, frames);
    else
        std::memset(buffer, 0, static_cast<size_t>(frames) * channels_ * sizeof(float));
}

void LDuckingSource::FillRing()
{
    const LSoundTime b = block_;
    // The side chain may lead the music by the ring's span (256 * 441 = 112896 frames at 44100 Hz)
    // less one stream block. The result is cut to whole blocks, since a level is stored per full
    // block.
    LSoundTime budget = kRingSize * b - kStreamBlockFrames - (side_read_ - music_read_);
    budget -= budget % b;
    // One slot stays empty, so equal indices mean an empty ring and not a full one; with both at 0
    // this gives 255. The mask also absorbs the unsigned wrap, which needs kRingSize to be a power
    // of two.
    const LSoundTime free_slots = static_cast<LSoundTime>((read_index_ - write_index_ - 1) & (kRingSize - 1));
    LSoundTime to_read = std::min(budget, free_slots * b);
    const LSoundTime most = kStreamBlockFrames - kStreamBlockFrames % b;
    while (to_read > 0) {
        const LSoundTime n = std::min(to_read, most);
        ReadSide(buffer_.Get(), n);
        side_read_ += n;
        to_read -= n;
        for (LSoundTime at = 0; at + b <= n; at += b) {
            ring_[write_index_] = BlockLevel(buffer_.Get() + at * channels_, b, channels_);
            write_index_ = (write_index_ + 1) & (kRingSize - 1);
        }
    }
}

// Plans the segment that follows previous_state_, the one that has just run out. When the ring
// runs dry before an answer is found, state_ stays kDeciding, and the scan distance, quiet count
// and read index are kept, so the next call carries on from there.
void LDuckingSource::Decide(LSoundTime now)
{
    const LSoundTime b = block_;
    LSoundTime segment = 0;
    switch (previous_state_) {
    case kWaiting:
        segment = fade_down_;
        state_ = kDucking;
        break;
    case kDucking: {
        bool ended = false;
        while (read_index_ != write_index_) {
            // A level equal to the threshold is not quiet here and not loud under kReleasing: a
            // stored -40 keeps a voice going but does not start one.
            if (ring_[read_index_] < threshold_.value) {
                // The voice has ended after more than the hold time of quiet.
                if (++quiet_count_ > hold_ / 10) {
                    ended = true;
                    break;
                }
            } else {
                quiet_count_ = 0;
            }
            scan_distance_ += b;
            read_index_ = (read_index_ + 1) & (kRingSize - 1);
        }
        if (!ended)
            return;
        // The next decision starts where this block ends, so the index moves
        // past it and stays in step with the decision origin.
        read_index_ = (read_index_ + 1) & (kRingSize - 1);
        // The rise is timed to finish where the scan stopped. With 100 loud blocks and then 36
        // quiet ones at 44100 Hz, 136 * 441 - 8820 = 51156 frames are held, so the rise starts 16
        // blocks after the voice and ends with the 36th.
        segment = std::max(scan_distance_ + b - fade_up_, b);
        state_ = kHolding;
        break;
    }
    case kHolding:
        segment = fade_up_;
        state_ = kReleasing;
        break;
    case kReleasing:
    default: {
        bool found = false;
        while (read_index_ != write_index_) {
            if (ring_[read_index_] > threshold_.value) {
                found = true;
                break;
            }
            scan_distance_ += b;
            read_index_ = (read_index_ + 1) & (kRingSize - 1);
        }
        if (!found)
            return;
        read_index_ = (read_index_ + 1) & (kRingSize - 1);
        quiet_count_ = 0;
        // Fully down at the end of the first loud block.
        const LSoundTime d = b + scan_distance_;
        // If the first loud block is the 31st at 44100 Hz, d is 13671: the music waits 9261 frames
        // and then fades for 4410. A voice nearer than the fade length gets a shorter fade of d
        // frames instead.
        if (d > fade_down_) {
            segment = d - fade_down_;
            state_ = kWaiting;
        } else {
            segment = d;
            state_ = kDucking;
        }
        break;
    }
    }
    // The segment is measured from origin_, where the previous one ended, so frames already played
    // while waiting for a decision are taken off. The result can be zero or negative after a long
    // wait.
    segment_left_ = origin_ - now + segment;
}

void LDuckingSource::Process(float* samples, LSoundTime frames, LSoundTime start)
{
    const int ch = channels_;
    LSoundTime done = 0;
    while (done < frames) {
        const LSoundTime now = start + done;
        if (segment_left_ == 0) {
            previous_state_ = state_;
            state_ = kDeciding;
            // With no end planned, the step computed below is practically zero, so the gain holds
            // its value until a decision is made.
            segment_left_ = kForever;
            scan_distance_ = 0;
            origin_ = now;
        }
        if (state_ == kDeciding) {
            Decide(now);
            if (state_ != kDeciding && segment_left_ <= 0) {
                // The planned segment has already passed.
                segment_left_ = 0;
                continue;
            }
        }
        const float target = (state_ == kDucking || state_ == kHolding) ? duck_level_.Amplitude() : 1.0f;
        const LSoundTime k = std::min(frames - done, segment_left_);
        const float step = (target - gain_) / static_cast<float>(segment_left_);
        float* frame = samples + done * ch;
        for (LSoundTime f = 0; f < k; ++f, frame += ch) {
            for (int c = 0; c < ch; ++c)
                frame[c] *= gain_;
            gain_ += step;
        }
        segment_left_ -= k;
        done += k;
        // Land exactly on the target, so a silent duck level really mutes.
        if (segment_left_ == 0)
            gain_ = target;
    }
}

void LDuckingSource::ReadPiece(float* buffer, LSoundTime frames)
{
    float* work = buffer_.Get();
    // FillRing uses buffer_ as scratch, so it has to finish before the music is read into it. The
    // position is taken before the read as well, because Process needs that of the first frame.
    FillRing();
    const LSoundTime start = input_->GetPosition();
    input_->Read(work, frames);
    music_read_ += frames;
    Process(work, frames, start);
    std::memcpy(buffer, work, static_cast<size_t>(frames) * channels_ * sizeof(float));
}

void LDuckingSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    if (block_ == 0 || !buffer_.Get()) {
        // Too low a rate to measure (or no buffer): the music passes unducked.
        input_->Read(buffer, frames);
        return;
    }
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        ReadPiece(buffer + done * channels_, n);
        done += n;
    }
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

void LDuckingSource::Seek(LSoundTime p)
{
    music_read_ = side_read_ = 0;
    read_index_ = write_index_ = 0;
    origin_ = p;
    std::memset(ring_, LdB<signed char>::kSilence, sizeof ring_);
    const LSoundTime b = block_;
    const uint8_t ch = channels_;
    const LSoundTime pre = MillisecondsToFrames(hold_, rate_);
    // Room for the longer of the two scans: the fade-down length ahead of p, or the fade-up length
    // plus the hold time behind it.
    const LSoundTime a_len = std::max(fade_down_, fade_up_ + pre);
    float* work = nullptr;
    if (b > 0 && IsUsable(side_) && a_len >= b)
        work = AllocateSampleArray(static_cast<uint64_t>(a_len) * ch);
    if (work) {
        auto read_levels = [&](LSoundTime frames, bool partial_last) {
            for (LSoundTime done = 0; done < frames;) {
                const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
                side_->Read(work + done * ch, n);
                done += n;
            }
            std::vector<signed char> levels;
            for (LSoundTime at = 0; at < frames; at += b) {
                const LSoundTime n = std::min(b, frames - at);
                // A short last block counts ahead of p, where a voice must not be missed, but is
                // dropped behind it so that the blocks stay full length when counted back from the
                // end.
                if (n < b && !partial_last)
                    break;
                levels.push_back(BlockLevel(work + at * ch, n, ch));
            }
            return levels;
        };
        side_->Seek(p + side_offset_);
        const std::vector<signed char> ahead = read_levels(fade_down_, true);
        if (!ahead.empty() && ahead[0] > threshold_.value) {
            state_ = kDucking;
        } else {
            const LSoundTime back_start = std::max<LSoundTime>(0, p - fade_up_ - pre);
            side_->Seek(back_start + side_offset_);
            const std::vector<signed char> behind_blocks = read_levels(fade_up_ + pre, false);
            const size_t c = behind_blocks.size();
            size_t a = 1;
            while (a < ahead.size() && !(ahead[a] > threshold_.value))
                ++a;
            if (a >= ahead.size())
                a = ahead.size();
            size_t bb = 1;
            // behind[j] is the j-th block counted back from p.
            while (bb <= c && !(behind_blocks[c - bb] > threshold_.value))
                ++bb;
            const LSoundTime frames_ahead = static_cast<LSoundTime>(a) * b;
            const LSoundTime frames_behind = static_cast<LSoundTime>(bb) * b;
            // A gap between loud blocks no longer than the hold time belongs to one voice, so the
            // music stays ducked. At 44100 Hz the hold is 15435 frames: with nothing loud ahead (a
            // = 10), a loud block 20 back gives 13230 and kDucking, 30 back gives 17640 and
            // kHolding.
            if (frames_ahead + frames_behind > pre) {
                if (frames_ahead < fade_down_)
                    state_ = kWaiting;
                else if (frames_behind >= fade_up_ + pre)
                    state_ = kReleasing;
                else
                    state_ = kHolding;
            } else {
                state_ = kDucking;
            }
        }
        // The chosen state is treated as one about to end: its single frame brings the gain onto
        // the target, and then the normal transition follows, such as the fade up after kHolding.
        segment_left_ = 1;
        // A quiet count left from before the seek would end the voice early.
        quiet_count_ = 0;
        FreeSampleArray(work);
    }
    // The scans above have moved the side chain, so both streams are placed at p again before the
    // next FillRing.
    input_->Seek(p);
    if (IsUsable(side_))
        side_->Seek(p + side_offset_);
}

bool LDuckingSource::Query(uint32_t code, void* data)
{
    if (code != kQueryDuckingState || !data)
        return false;
    auto* out = static_cast<LDuckingState*>(data);
    out->previous_state = static_cast<uint32_t>(previous_state_);
    out->position = input_->GetPosition();
    return true;
}
