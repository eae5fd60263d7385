#include "audio/stream/tone_source.h"

#include "audio/stream/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kToneHz = 1000.0;
constexpr int64_t kToneMs = 250;
constexpr double kPhaseCycle = 134217728.0; // 2^27
constexpr float kToneLevel = 0.70710677f;
constexpr int kFractionBits = 15;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;

// Fills frames of a sound into out (n frames x channels), zeros after a failure.
std::vector<float> ReadClick(LSoundSource& sound, LSoundTime frames, int channels)
{
    std::vector<float> out(size_t(frames) * channels, 0.0f);
    if (sound.IsEmpty() || sound->GetStatus() != kStreamOk)
        return out;
    sound->Seek(0);
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        sound->Read(out.data() + done * channels, n);
        if (sound->GetStatus() != kStreamOk) {
            std::fill(out.begin(), out.end(), 0.0f);
            break;
        }
        done += n;
    }
    return out;
}

LSoundTime UsableLength(const LSoundSource& sound)
{
    if (sound.IsEmpty() || sound->GetStatus() != kStreamOk)
        return 0;
    return std::max<LSoundTime>(sound->GetLength(), 0);
}

} // namespace

LSineTableSource::LSineTableSource(int32_t rate) : LSoundSourceBase(rate, 1, 1.0f * 1.8f * kToneLevel)
{
    for (int i = 0; i < kTableSize; ++i)
        table_[i] = float(std::sin(2 * i * 0.000244140625 * std::numbers::pi) * double(kToneLevel) * 1.4142);
    if (status_ != kStreamOk)
        return; // the base refused the rate
    // Below 32 Hz the step exceeds 32 bits; the phase wraps at 2^27 anyway.
    step_ = uint32_t(uint64_t(kToneHz / rate * kPhaseCycle + 0.5) & kPhaseMask);
    length_ = MillisecondsToFrames(kToneMs, rate);
}

LSineTableSource::LSineTableSource(int32_t rate, LSoundTime frames) : LSineTableSource(rate)
{
    if (status_ == kStreamOk)
        length_ = frames > 0 ? frames : 0;
}

void LSineTableSource::Read(float* buffer, LSoundTime frames)
{
    if (status_ != kStreamOk || !buffer || frames < 1)
        return;
    position_ += frames;
    uint32_t phase = phase_;
    for (LSoundTime f = 0; f < frames; ++f) {
        const uint32_t m = phase & kPhaseMask;
        const uint32_t i = m >> kFractionBits;
        const float fraction = float(m & kFractionMask) / 32768.0f;
        buffer[f] = (1.0f - fraction) * table_[i] + fraction * table_[(i + 1) % kTableSize];
        phase = m + step_;
    }
    phase_ = phase;
}

LMetronomeSource::LMetronomeSource(int32_t rate, uint8_t channels, int32_t tempo, int32_t beats_per_bar,
                                   LSoundSource beat, LSoundSource accent)
    : LSoundSourceBase(rate, channels, kPeakBoundUnknown)
{
    // A tempo below 1 or above the rate in frames per minute would give a
    // period of 0, on which Read could never move past a beat.
    const double period = double(rate_) * 60.0 / double(std::max(tempo, 1));
    period_ = std::max<LSoundTime>(LSoundTime(period), 1);
    beats_per_bar_ = std::max(beats_per_bar, 1);

    ConvertSourceFormat(rate_, channels_, beat);
    ConvertSourceFormat(rate_, channels_, accent);
    click_frames_ = std::min({UsableLength(beat), UsableLength(accent), period_});
    beat_sound_ = ReadClick(beat, click_frames_, channels_);
    accent_sound_ = ReadClick(accent, click_frames_, channels_);
    current_ = &accent_sound_;
}

void LMetronomeSource::ChooseSound()
{
    const int32_t in_bar = ((beat_ % beats_per_bar_) + beats_per_bar_) % beats_per_bar_;
    current_ = in_bar == 0 ? &accent_sound_ : &beat_sound_;
}

void LMetronomeSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    LSoundTime left = std::max<LSoundTime>(std::min(position_ + frames, length_) - position_, 0);
    // Frames past the end are silence.
    std::memset(buffer + left * ch, 0, size_t(frames - left) * ch * sizeof(float));
    float* out = buffer;
    while (left > 0) {
        const LSoundTime end = LSoundTime(beat_ + 1) * period_;
        if (position_ >= end) {
            ++beat_;
            ChooseSound();
            continue;
        }
        const LSoundTime offset = position_ - LSoundTime(beat_) * period_;
        LSoundTime k = std::min(end - position_, left);
        if (offset < click_frames_) {
            k = std::min(k, click_frames_ - offset);
            std::memcpy(out, current_->data() + offset * ch, size_t(k) * ch * sizeof(float));
        } else {
            std::memset(out, 0, size_t(k) * ch * sizeof(float));
        }
        out += k * ch;
        left -= k;
        position_ += k;
    }
}

void LMetronomeSource::Seek(LSoundTime frame)
{
    position_ = std::min(frame, length_);
    LSoundTime b = position_ / period_;
    if (position_ < 0 && b * period_ != position_)
        --b; // floor for positions before the start
    beat_ = int32_t(b);
    ChooseSound();
}
