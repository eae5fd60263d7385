/*
 * Splits sound into frequency bands and lowers the gain of a band while its peak is under its
 * threshold, which takes out steady hum and hiss. Two blocks are held: Read plays one while the
 * peaks of the next decide where the gains head, so a gate can open before louder sound arrives.
 * When a block is used up, Advance swaps the two and Fill reads another. Filter states run on from
 * block to block, so blocks must be filled in stream order, and a seek starts afresh through
 * Reset.
 */
#include "effects/processors/multiband_gate.h"

#include "audio/stream/device_adapters.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/chunk_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t
{
    kOldLevelChunk = 8193, // i32 amplitude in 2^-24 units
    kLevelChunk = 8194,    // f32 amplitude
};

// Sound below the first corner is discarded. The other three mark the upper ends of b1, b2 and b3,
// and what lies above the last stays in r.
constexpr double kCorners[4] = {50.0, 400.0, 1100.0, 2600.0};

} // namespace

// --- stream ---

MultibandGateStream::MultibandGateStream(const LSoundSource& input, const LdB<signed char> levels[4])
    : LSoundFilterSource(input)
{
    // A usable rate and channel count are set even on failure, because the code below divides by
    // the one and sizes the buffers by the other.
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    for (int k = 0; k < 4; ++k) {
        // Coefficient of a one-pole low-pass: 50 Hz at a rate of 44100 gives 1 - exp(-0.00712),
        // about 0.0071.
        coefficients_[k] = static_cast<float>(1.0 - std::exp(-2.0 * M_PI * kCorners[k] / rate_));
        // A silent threshold would make the inverse infinite: that band stays open.
        inverse_[k] = levels[k].IsSilence() ? 0.0f : 1.0f / levels[k].Amplitude();
    }
    // About a thirtieth of a second, 1470 frames at 44100. Under a rate of 600 the quotient would
    // fall below 20, so 20 is the floor.
    block_ = rate_ < 600 ? 20 : std::min<LSoundTime>(rate_ / 30, kMaxBlockFrames);
    const size_t n = static_cast<size_t>(block_ * channels_);
    for (BlockSet& s : sets_) {
        s.b1.assign(n, 0.0f);
        s.b2.assign(n, 0.0f);
        s.b3.assign(n, 0.0f);
        s.r.assign(n, 0.0f);
    }
    states_.assign(static_cast<size_t>(4 * channels_), 0.0f);
    // Has to come last: it filters two blocks with the coefficients, buffers and states set up
    // above.
    Reset();
}

std::array<float, 4> MultibandGateStream::Targets(const std::array<float, 4>& e, const std::array<float, 4>& q)
{
    // Each peak is reduced by a share of its neighbours' peaks, so that sound leaking through the
    // gentle filters does not hold the wrong band open. Peaks of 0.1 and 0.4 in the first two
    // bands leave 0.1 - 0.25 * 0.4 = 0 for the first.
    const float raw[4] = {e[0] - 0.25f * e[1], e[1] - (0.0625f * e[0] + 0.25f * e[2]),
                          e[2] - (0.0625f * e[3] + 0.125f * e[1]), e[3] - 0.125f * e[2]};
    std::array<float, 4> t;
    // From the threshold up the target is 1; below it the gain falls along with the peak. With an
    // inverse threshold of 10, a reduced peak of 0.05 gives 0.5. The constructor stores an exact 0
    // for an open band, so testing for equality works.
    for (int k = 0; k < 4; ++k)
        t[k] = q[k] == 0.0f ? 1.0f : std::min(1.0f, raw[k] * q[k]);
    return t;
}

void MultibandGateStream::Fill(BlockSet& set)
{
    const int ch = channels_;
    if (input_.IsEmpty())
        std::fill(set.r.begin(), set.r.end(), 0.0f);
    else
        input_->Read(set.r.data(), block_);
    const float a0 = coefficients_[0], a1 = coefficients_[1], a2 = coefficients_[2], a3 = coefficients_[3];
    for (int c = 0; c < ch; ++c) {
        // The four states of a channel lie side by side and are not cleared here, so the filters
        // continue smoothly from the block before.
        float* y = states_.data() + 4 * c;
        for (LSoundTime f = 0; f < block_; ++f) {
            const size_t i = static_cast<size_t>(f * ch + c);
            // r holds the input until the end of this pass, where the residual replaces it.
            const float x = set.r[i];
            // y[0] follows the lowest band and is not stored, which is how that band is dropped.
            // The four stored parts add up to this r, apart from rounding, so with all gains at 1
            // nothing else is lost.
            float r = x - y[0];
            y[0] += a0 * (x - y[0]);
            y[1] += a1 * (r - y[1]);
            set.b1[i] = y[1];
            r -= y[1];
            y[2] += a2 * (r - y[2]);
            set.b2[i] = y[2];
            r -= y[2];
            y[3] += a3 * (r - y[3]);
            set.b3[i] = y[3];
            r -= y[3];
            set.r[i] = r;
        }
    }
}

std::array<float, 4> MultibandGateStream::TargetsOf(const BlockSet& set) const
{
    const uint64_t frames = static_cast<uint64_t>(block_);
    const std::array<float, 4> peaks = {PeakAbsValue(set.b1.data(), frames, channels_),
                                        PeakAbsValue(set.b2.data(), frames, channels_),
                                        PeakAbsValue(set.b3.data(), frames, channels_),
                                        PeakAbsValue(set.r.data(), frames, channels_)};
    // Gains belong to a band and not to a channel, so gating does not shift the balance between
    // channels.
    return Targets(peaks, inverse_);
}

void MultibandGateStream::Reset()
{
    if (GetStatus() != kStreamOk)
        return;
    std::fill(states_.begin(), states_.end(), 0.0f);
    current_ = 0;
    Fill(sets_[0]);
    Fill(sets_[1]);
    // The gains start at the targets of the second block with no change per frame, so the first
    // block plays at a constant gain.
    gains_ = TargetsOf(sets_[1]);
    increments_ = {};
    position_ = 0;
}

void MultibandGateStream::Advance()
{
    // The block after the one starting now sets where the gains head.
    current_ ^= 1;
    // This set has just been played to its end, so it can be overwritten.
    BlockSet& next = sets_[current_ ^ 1];
    Fill(next);
    const std::array<float, 4> t = TargetsOf(next);
    for (int k = 0; k < 4; ++k) {
        const LSoundTime closing = k == 0 ? 4 * block_ : 2 * block_;
        // Steps are worked out again for each block from the gain reached so far. Opening arrives
        // as the louder block starts. Closing covers only part of the distance left: from 1
        // towards a steady 0 it reaches 0.5, then 0.25, and in the lowest band 0.75, then 0.5625.
        const LSoundTime len = t[k] > gains_[k] ? block_ : closing;
        increments_[k] = (t[k] - gains_[k]) / static_cast<float>(len);
    }
    position_ = 0;
}

void MultibandGateStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    if (GetStatus() != kStreamOk) {
        std::fill(buffer, buffer + frames * ch, 0.0f);
        return;
    }
    LSoundTime done = 0;
    while (done < frames) {
        const BlockSet& s = sets_[current_];
        // Stops at the end of the block or of the request, whichever comes first.
        const LSoundTime n = std::min(block_ - position_, frames - done);
        for (LSoundTime f = 0; f < n; ++f) {
            const size_t at = static_cast<size_t>((position_ + f) * ch);
            float* out = buffer + (done + f) * ch;
            for (int c = 0; c < ch; ++c)
                out[c] = gains_[0] * s.b1[at + c] + gains_[1] * s.b2[at + c] + gains_[2] * s.b3[at + c] +
                         gains_[3] * s.r[at + c];
            // Moved once per frame, after all channels have used the same gains.
            for (int k = 0; k < 4; ++k)
                gains_[k] += increments_[k];
        }
        position_ += n;
        done += n;
        // Done even when the request is complete, so position_ is below block_ on the next entry
        // and n is at least 1.
        if (position_ >= block_)
            Advance();
    }
}

LSoundTime MultibandGateStream::GetPosition()
{
    const LSoundTime input = input_.IsEmpty() ? 0 : input_->GetPosition();
    // Just after Reset the input stands two blocks ahead and position_ is 0, which gives the
    // starting frame.
    return input - 2 * block_ + position_;
}

void MultibandGateStream::Seek(LSoundTime frame)
{
    // The input has to move first, because Reset reads from it.
    LSoundFilterSource::Seek(frame);
    Reset();
}

void NoiseReductionFilterProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (input.IsEmpty() || input->GetStatus() != kStreamOk) {
        out = input;
        return;
    }
    out = LSoundSource(new MultibandGateStream(input, levels));
}

// --- effect object ---

void MultibandNoiseGatingProcess::BandLevels(LdB<signed char> level, LdB<signed char> out[4])
{
    // Worked out in int so that nothing wraps: 126 gives 127 for the first band, and -124 gives
    // silence for the third, which leaves it open. The default of -20 gives -17, -20, -23 and -20.
    const int l = level.value;
    out[0] = LdB<signed char>(static_cast<signed char>(std::min(127, l + 3)));
    out[1] = level;
    out[2] = LdB<signed char>(static_cast<signed char>(l - 3 < -126 ? LdB<signed char>::kSilence : l - 3));
    out[3] = level;
}

void MultibandNoiseGatingProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    NoiseReductionFilterProcess filter;
    BandLevels(level, filter.levels);
    filter.CreateStream(out, input);
}

void MultibandNoiseGatingProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Multiband Noise Gating");
}

LSoundProcess* MultibandNoiseGatingProcess::Clone() const
{
    auto* copy = new MultibandNoiseGatingProcess;
    copy->level = level;
    return copy;
}

void MultibandNoiseGatingProcess::SetParam(int32_t index, const void* value)
{
    if (index != 0 || !value)
        return;
    signed char v;
    std::memcpy(&v, value, 1);
    level = LdB<signed char>(v);
}

void MultibandNoiseGatingProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index != 0)
        return;
    info.Set(LSoundProcessParamInfo::kDecibel, -40, 0, "Noise Gate Level", "dB");
    info.current.Put<int32_t>(level.value);
}

void MultibandNoiseGatingProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    // Stored as a linear amplitude, and turned back into dB on reading.
    writer.WriteFloat(kLevelChunk, level.Amplitude());
}

void MultibandNoiseGatingProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& chunk)
{
    ReadLevel(reader, chunk, [this, &reader](const LSDFChunk& c) {
        if (c.id == kLevelChunk) {
            level = LdB<signed char>::FromAmplitude(ChunkFloatOrZero(reader, c));
            return true;
        }
        if (c.id == kOldLevelChunk) {
            uint32_t u = 0;
            ReadChunkValue(reader, c, &u);
            // The stored integer is signed and counts 2^-24 units, so 8388608 is an amplitude of
            // 0.5.
            level = LdB<signed char>::FromAmplitude(static_cast<double>(static_cast<int32_t>(u)) * 0x1p-24);
            return true;
        }
        return false;
    });
}

void MultibandNoiseGatingProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    LPlainChunkRun run(reader, it);
    level = LdB<signed char>::FromAmplitude(run.Float());
}

void MultibandNoiseGatingProcess::GetPresetName(int32_t index, char* name) const
{
    // name needs room for kPresetNameSize characters; an unknown index gives an empty text.
    if (name)
        std::snprintf(name, kPresetNameSize, "%s", index == 0 ? "Remove Hum and Hiss" : "");
}

void MultibandNoiseGatingProcess::ApplyPreset(int32_t index)
{
    if (index == 0)
        SetDefaults();
}

int32_t MultibandNoiseGatingProcess::FindMatchingPreset() const
{
    return level.value == kDefaultLevel ? 0 : kNoMatchingPreset;
}
