#include "effects/processors/de_esser.h"

#include "audio/stream/sample_array.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t
{
    kFrequencyChunk = 8193,
    kSensitivityChunk = 8194,
    kStrengthChunk = 8195,
};

constexpr uint32_t kDefaultFrequency = 2700, kDefaultSensitivity = 5, kDefaultStrength = 66;
constexpr int32_t kVoiceBandHz = 300;

float LevelDb(const float* samples, LSoundTime frames, uint8_t channels)
{
    const float m = MeanSquare(samples, frames, channels);
    return m == 0.0f ? -127.0f : 10.0f * std::log10(2.0f * m);
}

} // namespace

DeEsserStream::DeEsserStream(const LSoundSource& input, uint32_t frequency, float sensitivity, float strength)
    : LEffectFilterSource(input), frequency_(frequency), sensitivity_(sensitivity), strength_(strength)
{
    capacity_ = 4 * LSoundTime(GetRate());
    window_ = GetRate() / 200;
    const size_t samples = size_t(capacity_) * GetChannels();
    main_.assign(samples, 0.0f);
    voice_.assign(samples, 0.0f);
    sibilance_.assign(samples, 0.0f);
    InitHighPassBiquad(voice_filter_, kVoiceBandHz, GetRate(), GetChannels());
    InitHighPassBiquad(sibilance_filter_, int32_t(frequency_), GetRate(), GetChannels());
}

LSoundTime DeEsserStream::GetPosition()
{
    return (input_.IsEmpty() ? 0 : input_->GetPosition()) - filled_ + read_;
}

void DeEsserStream::Seek(LSoundTime frame)
{
    LSoundFilterSource::Seek(frame);
    read_ = filled_ = 0;
    gain_ = 1.0f;
    InitHighPassBiquad(voice_filter_, kVoiceBandHz, GetRate(), GetChannels());
    InitHighPassBiquad(sibilance_filter_, int32_t(frequency_), GetRate(), GetChannels());
}

void DeEsserStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    // One refill serves at most the window less one analysis length.
    const LSoundTime most = std::max<LSoundTime>(1, capacity_ - window_);
    const uint8_t ch = GetChannels();
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, most);
        ReadPiece(buffer + done * ch, n);
        done += n;
    }
}

void DeEsserStream::ReadPiece(float* buffer, LSoundTime n)
{
    const size_t ch = GetChannels();
    if (filled_ - read_ < window_ + n)
        Refill();
    std::memcpy(buffer, main_.data() + size_t(read_) * ch, size_t(n) * ch * sizeof(float));
    read_ += n;
}

void DeEsserStream::Refill()
{
    const size_t ch = GetChannels();
    const LSoundTime carried = filled_ - read_;
    for (std::vector<float>* w : {&main_, &voice_, &sibilance_})
        std::memmove(w->data(), w->data() + size_t(read_) * ch, size_t(carried) * ch * sizeof(float));
    filled_ = carried;
    read_ = 0;
    while (filled_ < capacity_) {
        const LSoundTime k = std::min<LSoundTime>(capacity_ - filled_, kStreamBlockFrames);
        float* at = main_.data() + size_t(filled_) * ch;
        ReadInput(at, k);
        std::memcpy(voice_.data() + size_t(filled_) * ch, at, size_t(k) * ch * sizeof(float));
        std::memcpy(sibilance_.data() + size_t(filled_) * ch, at, size_t(k) * ch * sizeof(float));
        RunBiquad(voice_filter_, voice_.data() + size_t(filled_) * ch, k);
        RunBiquad(sibilance_filter_, sibilance_.data() + size_t(filled_) * ch, k);
        filled_ += k;
    }
    // The carried frames were scaled by the last pass; start after them.
    GainPass(carried);
}

void DeEsserStream::GainPass(LSoundTime from)
{
    const uint8_t ch = GetChannels();
    const LSoundTime hop = std::max<LSoundTime>(1, LSoundTime(double(window_) * 0.5));
    LSoundTime s = from;
    while (s < capacity_) {
        const LSoundTime len = std::max<LSoundTime>(1, std::min(capacity_ - s, window_));
        const float a = LevelDb(sibilance_.data() + size_t(s) * ch, len, ch);
        const float b_db = LevelDb(voice_.data() + size_t(s) * ch, len, ch);
        float g = 1.0f;
        if (std::pow(10.0, a / 20.0) / std::pow(10.0, b_db / 20.0) > double(sensitivity_)) {
            const double x = std::pow(10.0, b_db / 20.0) * double(sensitivity_);
            const double t = x <= 0 ? -127.0 : 20.0 * std::log10(x);
            const float b = float(std::pow(10.0, b_db / 20.0));
            if (b != 0.0f)
                g = float(std::pow(10.0, (t - (t - b_db) * double(strength_)) / 20.0) / double(b));
        }
        const LSoundTime step = std::min(len, hop);
        if (!(g == gain_ && g == 1.0f)) {
            const float delta = (g - gain_) / float(step);
            for (LSoundTime j = 0; j < step; ++j) {
                const float f = gain_ + float(j) * delta;
                float* frame = main_.data() + size_t(s + j) * ch;
                for (uint8_t c = 0; c < ch; ++c)
                    frame[c] *= f;
            }
        }
        gain_ = g;
        s += step;
    }
}

// --- effect objects ---

void DeEsserProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const float s = 1.0f - float(sensitivity) / 100.0f;
    const float f = 1.0f - float(strength) / 100.0f;
    out = LSoundSource(new DeEsserStream(input, frequency, s, f));
}

void DeEsserProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "De-esser");
}

LSoundProcess* DeEsserProcess::Clone() const
{
    auto* copy = new DeEsserProcess;
    copy->frequency = frequency;
    copy->sensitivity = sensitivity;
    copy->strength = strength;
    return copy;
}

void DeEsserProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    uint32_t value;
    std::memcpy(&value, v, sizeof value);
    if (index == 0)
        frequency = value;
    else if (index == 1)
        sensitivity = value;
    else if (index == 2)
        strength = value;
}

void DeEsserProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.Set(LSoundProcessParamInfo::kInteger, 300, 10000, "Analysis Frequency", "Hz");
        info.current.Put(frequency);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 100, "Sensitivity", "%");
        info.current.Put(sensitivity);
    } else if (index == 2) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 100, "Compression Strength", "%");
        info.current.Put(strength);
    }
}

void DeEsserProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kFrequencyChunk, frequency);
    writer.WriteUInt32(kSensitivityChunk, sensitivity);
    writer.WriteUInt32(kStrengthChunk, strength);
}

void DeEsserProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        uint32_t* field = c.id == kFrequencyChunk     ? &frequency
                          : c.id == kSensitivityChunk ? &sensitivity
                          : c.id == kStrengthChunk    ? &strength
                                                      : nullptr;
        if (!field)
            return false;
        ReadChunkValue(reader, c, field);
        return true;
    });
}

void DeEsserProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    uint32_t last = 0;
    bool more = true;
    uint32_t* fields[] = {&frequency, &sensitivity, &strength};
    for (size_t i = 0; i < 3; ++i) {
        const bool have = i == 0 ? it.HasCurrent() : (more && it.Next());
        more = have;
        uint32_t v;
        if (have && ReadChunkValue(reader, it.Current(), &v))
            last = v;
        *fields[i] = last;
    }
}

void DeEsserProcess::GetPresetName(int32_t index, char* name) const
{
    if (name)
        std::snprintf(name, kPresetNameSize, "%s", index <= 0 ? "Default" : "");
}

void DeEsserProcess::ApplyPreset(int32_t index)
{
    if (index == 0)
        SetDefaults();
}

int32_t DeEsserProcess::FindMatchingPreset() const
{
    return frequency == kDefaultFrequency && sensitivity == kDefaultSensitivity &&
                   strength == kDefaultStrength
               ? 0
               : kNoMatchingPreset;
}

void DeEsserProcess::SetDefaults()
{
    frequency = kDefaultFrequency;
    sensitivity = kDefaultSensitivity;
    strength = kDefaultStrength;
}

void DeEsserFactorsProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new DeEsserStream(input, frequency_, sensitivity_, strength_));
}
