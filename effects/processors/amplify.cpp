#include "effects/processors/amplify.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t
{
    kOldGainChunk = 8192, // signed 32-bit, 2^-24 units
    kGainChunk = 8193,    // f32
};

struct AmplifyPreset
{
    const char* name;
    int16_t percent;
};

constexpr AmplifyPreset kPresets[] = {
    {"Quarter Volume", 25},
    {"Half Volume", 50},
    {"Double Volume", 200},
    {"Triple Volume", 300},
};
constexpr int32_t kPresetCount = int32_t(sizeof kPresets / sizeof kPresets[0]);
// Far above a float's error at 400 %, far below the 0.1 % steps users type.
constexpr double kShownSlack = 1e-4;

// A chunk shorter than the float replaces only the leading bytes it holds.
void ReadFloatBytes(LSDFReader& reader, const LSDFChunk& chunk, float* field)
{
    uint8_t bytes[sizeof(float)];
    std::memcpy(bytes, field, sizeof bytes);
    ReadChunkPrefix(reader, chunk, bytes, sizeof bytes);
    std::memcpy(field, bytes, sizeof bytes);
}

} // namespace

AmplifyStream::AmplifyStream(const LSoundSource& input, float gain) : LEffectFilterSource(input), gain_(gain)
{
    if (gain > 1.0f)
        peak_bound_ = kPeakBoundUnknown;
}

void AmplifyStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    ReadInput(buffer, frames);
    if (gain_ == 1.0f)
        return;
    const LSoundTime n = Samples(frames);
    for (LSoundTime i = 0; i < n; ++i)
        buffer[i] *= gain_;
}

void AmplifyProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new AmplifyStream(input, gain));
}

void AmplifyProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Amplify");
}

LSoundProcess* AmplifyProcess::Clone() const
{
    auto* copy = new AmplifyProcess;
    copy->gain = gain;
    return copy;
}

void AmplifyProcess::SetParam(int32_t index, const void* v)
{
    if (index != 0 || !v)
        return;
    int16_t percent;
    std::memcpy(&percent, v, sizeof percent);
    gain = static_cast<float>(percent) / 100.0f;
}

int32_t AmplifyProcess::ShownPercent() const
{
    // Rounded up, but a percentage set through SetParam must show as itself:
    // 15 / 100 in float is a hair above 0.15 and would show as 16.
    const double shown = std::ceil(static_cast<double>(gain) * 100.0 - kShownSlack);
    // A gain from a file may be anything; the display stays a number.
    if (std::isnan(shown))
        return 0;
    if (shown >= 2147483647.0)
        return INT32_MAX;
    if (shown <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(shown);
}

void AmplifyProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index != 0)
        return;
    info.Set(LSoundProcessParamInfo::kInteger, 1, 400, "Gain Percentage", "%");
    info.current.Put(ShownPercent());
}

void AmplifyProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteFloat(kGainChunk, gain);
}

void AmplifyProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.id == kGainChunk) {
            ReadFloatBytes(reader, c, &gain);
            return true;
        }
        if (c.id == kOldGainChunk) {
            uint32_t fixed = 0;
            gain = ReadChunkValue(reader, c, &fixed) ? static_cast<float>(int32_t(fixed) * 0x1p-24) : 0.0f;
            return true;
        }
        return false;
    });
}

void AmplifyProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    if (it.HasCurrent())
        ReadChunkValue(reader, it.Current(), &gain);
}

int32_t AmplifyProcess::GetPresetCount() const
{
    return kPresetCount;
}

void AmplifyProcess::GetPresetName(int32_t index, char* name) const
{
    if (name && index >= 0 && index < kPresetCount)
        std::snprintf(name, kPresetNameSize, "%s", kPresets[index].name);
}

void AmplifyProcess::ApplyPreset(int32_t index)
{
    if (index >= 0 && index < kPresetCount)
        SetParam(0, &kPresets[index].percent);
}

int32_t AmplifyProcess::FindMatchingPreset() const
{
    const int32_t shown = ShownPercent();
    for (int32_t i = 0; i < kPresetCount; ++i)
        if (kPresets[i].percent == shown)
            return i;
    return kNoMatchingPreset;
}
