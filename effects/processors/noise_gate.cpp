/*
 * Turns sound down while it is quiet and brings it back when it gets louder, working in place in
 * the caller's buffer. Each Read takes one peak level for the whole buffer, so the buffer size
 * sets how finely the gate reacts. Quiet buffers first use up the hold time, then Scale lowers
 * gain_ in steps to the attenuation; a louder buffer clears the hold count and raises gain_
 * towards 1. Both values carry over between calls, so the result of a Read depends on those before
 * it.
 */
#include "effects/processors/noise_gate.h"

#include "audio/stream/device_adapters.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/chunk_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The two old chunks are only read; WriteSettings stores the float forms in their place.
enum : uint16_t
{
    kOldThresholdChunk = 8193,   // i32 amplitude in 2^-24 units
    kThresholdChunk = 8194,      // f32 amplitude
    kOldAttenuationChunk = 8195, // i32 amplitude in 2^-24 units
    kAttenuationChunk = 8196,    // f32 amplitude
    kHoldChunk = 8197,           // u32 ms
    kReleaseChunk = 8198,        // u32 ms
    kAttackChunk = 8199,         // u32 ms
};

LdB<signed char> FixedPointLevel(uint32_t v)
{
    // The cast to int32_t restores the sign before scaling, so 8388608 becomes an amplitude of
    // 0.5.
    return LdB<signed char>::FromAmplitude(static_cast<double>(static_cast<int32_t>(v)) * 0x1p-24);
}

// Gain change for one step of kStepFrames, so that the way between 1 and the attenuation takes the
// given time. With an attenuation of 0.5 and a time of ten steps, each step is 0.05.
float StepOf(float attenuation, LSoundTime frames)
{
    const float span = 1.0f - attenuation;
    // A time shorter than one step covers the whole span at once; the division below would
    // otherwise be by zero.
    if (frames < NoiseGateStream::kStepFrames)
        return span;
    return span / static_cast<float>(frames / NoiseGateStream::kStepFrames);
}

} // namespace

// --- stream ---

NoiseGateStream::NoiseGateStream(const LSoundSource& input, const NoiseGateValues& values)
    : LSoundFilterSource(input), threshold_(values.threshold.value)
{
    // Rate and channel count get usable values even when the format is bad, and the status records
    // the failure.
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    const int32_t rate = input.IsEmpty() ? kDefaultSampleRate : input->GetRate();
    hold_frames_ = MillisecondsToFrames(values.hold, rate);
    release_frames_ = MillisecondsToFrames(values.release, rate);
    attack_frames_ = MillisecondsToFrames(values.attack, rate);
    attenuation_ = values.attenuation.Amplitude();
    // Needs attenuation_ and the frame counts, so the steps are worked out last.
    release_step_ = StepOf(attenuation_, release_frames_);
    attack_step_ = StepOf(attenuation_, attack_frames_);
}

int NoiseGateStream::BlockLevel(float peak)
{
    // Written as a negated test so that NaN counts as silence too, and log10 is not given zero.
    if (!(peak > 0.0f))
        return LdB<signed char>::kSilence;
    double db = 20.0 * std::log10(static_cast<double>(peak));
    // Rounds to the nearest whole dB, with halves away from zero: a peak of 0.5 is -6.02 dB,
    // becomes -6.52 and is cut to -6.
    db = std::trunc(peak >= 1.0f ? db + 0.5 : db - 0.5);
    if (db > 127.0)
        return 127;
    // Levels that round to -127 or lower are silence, so the cast below stays within -126 to 127.
    if (!(db > -127.0))
        return LdB<signed char>::kSilence;
    return static_cast<int>(db);
}

void NoiseGateStream::Scale(float* buffer, LSoundTime frames, float step, bool closing)
{
    const int ch = channels_;
    // The gain moves before it is applied, and one value serves all channels for the whole step. A
    // shorter remainder at the end of the buffer also takes a full step.
    for (LSoundTime at = 0; at < frames; at += kStepFrames) {
        const LSoundTime n = std::min(kStepFrames, frames - at);
        // The limits make the gain land exactly on the attenuation or on 1 despite rounding, and
        // Read relies on this to see that a ramp is finished. From 1 with a step of 0.3 and an
        // attenuation of 0.25 it goes 0.7, 0.4, 0.25.
        gain_ = closing ? std::max(attenuation_, gain_ - step) : std::min(1.0f, gain_ + step);
        float* p = buffer + at * ch;
        for (LSoundTime i = 0; i < n * ch; ++i)
            p[i] *= gain_;
    }
}

void NoiseGateStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const LSoundTime samples = frames * channels_;
    // A failed stream returns silence and leaves the gate's state alone. An absent input also
    // gives silence, but goes on through the gate, so hold and release run as for a quiet signal.
    if (GetStatus() != kStreamOk || input_.IsEmpty()) {
        std::fill(buffer, buffer + samples, 0.0f);
        if (GetStatus() != kStreamOk)
            return;
    } else {
        input_->Read(buffer, frames);
    }
    const int level = BlockLevel(PeakAbsValue(buffer, static_cast<uint64_t>(frames), channels_));
    // A level equal to the threshold counts as quiet.
    if (level <= threshold_) {
        // This buffer is counted before the test, so the one that completes the hold is itself
        // turned down from its first frame. With a hold of 1000 frames and buffers of 512, the
        // second brings the count to 1024 and starts the release.
        hold_counter_ += frames;
        if (hold_counter_ < hold_frames_)
            return;
        // The release is over, so one constant factor does for the whole buffer.
        if (attenuation_ >= gain_) {
            for (LSoundTime i = 0; i < samples; ++i)
                buffer[i] *= attenuation_;
            return;
        }
        Scale(buffer, frames, release_step_, true);
        return;
    }
    // Any louder buffer starts the hold again from nothing, so only quiet buffers in a row add up.
    hold_counter_ = 0;
    // Fully open: the samples pass through unchanged.
    if (gain_ >= 1.0f)
        return;
    // There is no look-ahead, so the attack ramp lies within the louder buffer itself and goes on
    // into later ones if needed.
    Scale(buffer, frames, attack_step_, false);
}

LSoundTime NoiseGateStream::GetPosition()
{
    // No frames are held back, so there is no delay to subtract.
    return LSoundFilterSource::GetPosition();
}

LSoundTime NoiseGateStream::GetLength()
{
    return LSoundFilterSource::GetLength();
}

void NoiseGateStream::Seek(LSoundTime frame)
{
    // Only the source moves; the gain and the hold count stay as they were.
    LSoundFilterSource::Seek(frame);
}

void NoiseGateFilterProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // An absent input is wrapped as well, since both the constructor and Read handle one.
    out = LSoundSource(new NoiseGateStream(input, values));
}

// --- effect object ---

void NoiseGateProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    NoiseGateFilterProcess filter;
    filter.values = values;
    filter.CreateStream(out, input);
}

void NoiseGateProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Noise Gate");
}

LSoundProcess* NoiseGateProcess::Clone() const
{
    auto* copy = new NoiseGateProcess;
    copy->values = values;
    return copy;
}

void NoiseGateProcess::SetParam(int32_t index, const void* value)
{
    if (!value)
        return;
    // The index decides how many bytes are read from value: one signed char for the two dB levels,
    // a uint32_t for the three times in ms. GetParamInfo uses the same numbering.
    switch (index) {
    case 0:
    case 4: {
        signed char v;
        std::memcpy(&v, value, 1);
        (index == 0 ? values.threshold : values.attenuation) = LdB<signed char>(v);
        break;
    }
    case 1:
    case 2:
    case 3: {
        uint32_t ms;
        std::memcpy(&ms, value, sizeof ms);
        (index == 1 ? values.hold : index == 2 ? values.release : values.attack) = ms;
        break;
    }
    default:
        break;
    }
}

void NoiseGateProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    switch (index) {
    case 0:
        info.Set(LSoundProcessParamInfo::kDecibel, LdB<signed char>::kSilence, 12, "Threshold", "dB");
        info.current.Put<int32_t>(values.threshold.value);
        break;
    case 1:
    case 2:
    case 3: {
        static const char* const kNames[] = {"Hold", "Release", "Attack"};
        info.Set(LSoundProcessParamInfo::kInteger, 0, 5000, kNames[index - 1], "ms");
        info.current.Put<uint32_t>(index == 1 ? values.hold : index == 2 ? values.release : values.attack);
        break;
    }
    case 4:
        info.Set(LSoundProcessParamInfo::kDecibel, LdB<signed char>::kSilence, 0, "Attenuate", "dB");
        info.current.Put<int32_t>(values.attenuation.value);
        break;
    default:
        break;
    }
}

void NoiseGateProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    // Levels are written as linear amplitudes and times as ms. The order does not matter to
    // ReadSettings, which goes by chunk id.
    writer.WriteFloat(kThresholdChunk, values.threshold.Amplitude());
    writer.WriteUInt32(kHoldChunk, values.hold);
    writer.WriteUInt32(kReleaseChunk, values.release);
    writer.WriteUInt32(kAttackChunk, values.attack);
    writer.WriteFloat(kAttenuationChunk, values.attenuation.Amplitude());
}

void NoiseGateProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        // Declared inside the callback, so it starts at 0 for each chunk and no value carries over
        // from the one before.
        uint32_t u = 0;
        switch (c.id) {
        case kThresholdChunk:
            values.threshold = LdB<signed char>::FromAmplitude(ChunkFloatOrZero(reader, c));
            return true;
        case kAttenuationChunk:
            values.attenuation = LdB<signed char>::FromAmplitude(ChunkFloatOrZero(reader, c));
            return true;
        case kOldThresholdChunk:
            ReadChunkValue(reader, c, &u);
            values.threshold = FixedPointLevel(u);
            return true;
        case kOldAttenuationChunk:
            ReadChunkValue(reader, c, &u);
            values.attenuation = FixedPointLevel(u);
            return true;
        case kHoldChunk:
            ReadChunkValue(reader, c, &u);
            values.hold = u;
            return true;
        case kReleaseChunk:
            ReadChunkValue(reader, c, &u);
            values.release = u;
            return true;
        case kAttackChunk:
            ReadChunkValue(reader, c, &u);
            values.attack = u;
            return true;
        default:
            // False reports a chunk that is not handled here. Settings whose chunks are absent
            // keep their values.
            return false;
        }
    });
}

void NoiseGateProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    ReadLegacySettings(reader, it);
}

void NoiseGateProcess::ReadLegacySettings(LSDFReader& reader, LSDFChunkIterator& it)
{
    // A run that ends early leaves the rest as it was.
    LPlainChunkRun run(reader, it);
    // The chunks are told apart by order alone: threshold, hold, release, attack, attenuation.
    const LSDFChunk* c = run.Next();
    if (!c)
        return;
    values.threshold = LdB<signed char>::FromAmplitude(ChunkFloatOrZero(reader, *c));
    // The three times share one value: a short one keeps the time before it.
    uint32_t ms = 0;
    // With a hold of 100 and a release chunk too short to read, the release becomes 100 as well.
    uint32_t* times[] = {&values.hold, &values.release, &values.attack};
    for (uint32_t* t : times) {
        if (!(c = run.Next()))
            return;
        ReadChunkValue(reader, *c, &ms);
        *t = ms;
    }
    if ((c = run.Next()))
        values.attenuation = LdB<signed char>::FromAmplitude(ChunkFloatOrZero(reader, *c));
}

void NoiseGateProcess::GetPresetName(int32_t index, char* name) const
{
    if (name)
        std::snprintf(name, kPresetNameSize, "%s", index == 0 ? "Default" : "");
}

void NoiseGateProcess::ApplyPreset(int32_t index)
{
    if (index == 0)
        SetDefaults();
}

int32_t NoiseGateProcess::FindMatchingPreset() const
{
    // Compared with a default NoiseGateValues, so changing those defaults also changes which
    // settings count as the preset.
    return values == NoiseGateValues{} ? 0 : kNoMatchingPreset;
}
