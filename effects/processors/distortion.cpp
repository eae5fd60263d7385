/*
 * Bends the waveform along a symmetric curve of three straight pieces per side, mixes the result
 * with the dry signal, and keeps the settings that shape the curve. CreateStream passes degree,
 * level and gain to DistortionStream, whose constructor works out slopes and offsets once, so Read
 * only has to pick a piece for each sample. Degree and level travel through parameters, chunks and
 * presets, while gain is taken from the user settings or the defaults. Level is held as a linear
 * amplitude and turned into decibels for display and preset matching.
 */
#include "effects/processors/distortion.h"

#include "audio/stream/decibel.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t
{
    kDegreeChunk = 8192,   // f32
    kOldLevelChunk = 8193, // signed 32-bit, 2^-17 units
    kLevelChunk = 8194,    // f32
};

struct DistortionPreset
{
    const char* name;
    double degree;
    signed char db;
};

constexpr DistortionPreset kPresets[] = {
    {"Clip", 1.0, -32},
    {"Heavy", 0.6, -24},
    {"Medium", 0.3, -18},
    {"Light", 0.1, -12},
};
constexpr int32_t kPresetCount = int32_t(sizeof kPresets / sizeof kPresets[0]);
// A degree saved as a 32-bit float does not come back exactly: 0.3 returns as about 0.30000001,
// which an exact comparison would reject.
constexpr double kPresetDegreeTolerance = 0.01;
// Compared with less-than, so 1 dB off still matches and 2 dB off does not.
constexpr int32_t kPresetLevelTolerance = 2;

float LevelOfDecibels(signed char db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// An unreadable chunk counts as degree 0, which makes the curve a straight line.
float DegreeOf(LSDFReader& reader, const LSDFChunk& chunk)
{
    float f = 0.0f;
    return ReadChunkValue(reader, chunk, &f) ? f : 0.0f;
}

// A chunk shorter than the float replaces only the leading bytes it holds.
void ReadFloatBytes(LSDFReader& reader, const LSDFChunk& chunk, float* field)
{
    uint8_t bytes[sizeof(float)];
    std::memcpy(bytes, field, sizeof bytes);
    ReadChunkPrefix(reader, chunk, bytes, sizeof bytes);
    std::memcpy(field, bytes, sizeof bytes);
}

} // namespace

DistortionStream::DistortionStream(const LSoundSource& input, double degree, float level, uint32_t gain)
    : LEffectFilterSource(input)
{
    const float d = static_cast<float>(degree);
    t1 = 0.25f * level;
    t2 = level;
    // k1 is derived from k2 so that the curve meets the point (level, level) at any degree: 0.25 *
    // k1 + 0.75 * k2 = 1. At d = 0 all slopes are 1 and the signal is unchanged; at d = 1 they are
    // 1.66, 0.78 and 0, so the curve is flat above level.
    k2 = 1.0f - 0.22f * d;
    k1 = 4.0f - 3.0f * k2;
    k3 = 1.0f - d;
    // The offsets join the pieces without a jump at t1 and t2. For d = 1 and level 0.1, c2 is 0.88
    // * 0.025 = 0.022 and c3 is 0.078 + 0.022 - 0 = 0.1, so louder samples are held at 0.1.
    c2 = k1 * t1 - k2 * t1;
    c3 = k2 * level + c2 - k3 * level;
    // Signed, so a stored gain above 100 cannot wrap the dry share around.
    const int64_t g = gain;
    dry_ = static_cast<float>(100 - g) / 100.0f;
    wet_ = static_cast<float>(g) / 100.0f;
}

float DistortionStream::Shape(float x) const
{
    if (x > -t1 && x < t1)
        return k1 * x;
    if (x >= 0.0f)
        return x < t2 ? k2 * x + c2 : k3 * x + c3;
    // The offsets change sign with x, which mirrors the curve: Shape(-x) equals -Shape(x).
    return x > -t2 ? k2 * x - c2 : k3 * x - c3;
}

void DistortionStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    ReadInput(buffer, frames);
    const LSoundTime n = Samples(frames);
    for (LSoundTime i = 0; i < n; ++i) {
        const float x = buffer[i];
        buffer[i] = x * dry_ + Shape(x) * wet_;
    }
}

namespace {

// The one section of Distortion's values; the chain once read them from
// "Settings", so a value found only there moves over (and is gone there).
void MoveOldDistortionSetting(const char* name)
{
    char oldKey[kSettingKeySize];
    MakeSettingKey(oldKey, "Settings", name);
    if (!SettingExists(kSettingsCurrentUser, oldKey))
        return;
    char key[kSettingKeySize];
    MakeSettingKey(key, "Distortion", name);
    // A value already in the new section wins and the old one is simply dropped; otherwise the
    // text is copied before the old entry goes.
    if (!SettingExists(kSettingsCurrentUser, key)) {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", name, "", text);
        WriteSettingString(kSettingsCurrentUser, "Distortion", name, text);
    }
    RemoveSettingValue(kSettingsCurrentUser, "Settings", name);
}

} // namespace

DistortionProcess* DistortionProcess::CreateFromSettings()
{
    // Must run before the reads below, or a value still in the old section would be missed and the
    // fallback used. The fallbacks equal the values in SetDefaults.
    for (const char* name : {"DistortionDegree", "DistortionLevel", "DistortionGain"})
        MoveOldDistortionSetting(name);
    auto* p = new DistortionProcess;
    p->degree = ReadSettingDouble("Distortion", "DistortionDegree", 0.5);
    p->level = static_cast<float>(ReadSettingDouble("Distortion", "DistortionLevel", 0.1));
    p->gain = static_cast<uint32_t>(ReadSettingInt("Distortion", "DistortionGain", 100));
    return p;
}

void DistortionProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new DistortionStream(input, degree, level, gain));
}

void DistortionProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Distortion");
}

LSoundProcess* DistortionProcess::Clone() const
{
    auto* copy = new DistortionProcess;
    copy->degree = degree;
    copy->level = level;
    copy->gain = gain;
    return copy;
}

void DistortionProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    // Each index expects its own type behind v: a double in percent for 0, a signed char in dB for
    // 1. So 30.0 is stored as 0.3, and -20 dB as 0.1.
    if (index == 0) {
        double percent;
        std::memcpy(&percent, v, sizeof percent);
        degree = percent / 100.0;
    } else if (index == 1) {
        signed char db;
        std::memcpy(&db, v, sizeof db);
        level = LevelOfDecibels(db);
    }
}

int32_t DistortionProcess::ShownLevel() const
{
    return LdB<signed char>::FromAmplitude(level).value;
}

void DistortionProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.SetReal(LSoundProcessParamInfo::kReal, 0.0, 100.0, "Degree", "%");
        info.current.Put(degree * 100.0);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kDecibel, -32, 0, "Level", "dB");
        info.current.Put(ShownLevel());
    }
}

void DistortionProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteFloat(kDegreeChunk, static_cast<float>(degree));
    writer.WriteFloat(kLevelChunk, level);
}

void DistortionProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& chunk)
{
    ReadLevel(reader, chunk, [this, &reader](const LSDFChunk& c) {
        switch (c.id) {
        case kDegreeChunk:
            degree = DegreeOf(reader, c);
            return true;
        case kLevelChunk:
            ReadFloatBytes(reader, c, &level);
            return true;
        case kOldLevelChunk: {
            uint32_t fixed = 0;
            // Fixed point with 17 fractional bits: 131072 is 1.0 and 13107 about 0.1. An
            // unreadable chunk gives level 0.
            level = ReadChunkValue(reader, c, &fixed) ? static_cast<float>(int32_t(fixed) * 0x1p-17) : 0.0f;
            return true;
        }
        }
        return false;
    });
}

void DistortionProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    if (!it.HasCurrent())
        return;
    // The iterator already stands on the degree, and the level follows it. A missing chunk leaves
    // its field as it was.
    degree = DegreeOf(reader, it.Current());
    if (it.Next())
        ReadFloatBytes(reader, it.Current(), &level);
}

int32_t DistortionProcess::GetPresetCount() const
{
    return kPresetCount;
}

void DistortionProcess::GetPresetName(int32_t index, char* name) const
{
    if (name && index >= 0 && index < kPresetCount)
        std::snprintf(name, kPresetNameSize, "%s", kPresets[index].name);
}

void DistortionProcess::ApplyPreset(int32_t index)
{
    if (index < 0 || index >= kPresetCount)
        return;
    degree = kPresets[index].degree;
    level = LevelOfDecibels(kPresets[index].db);
}

int32_t DistortionProcess::FindMatchingPreset() const
{
    const int32_t shown = ShownLevel();
    // The first preset within both tolerances wins, and gain is not compared. Degree 0.305 at -17
    // dB still counts as Medium, while the default degree of 0.5 is 0.1 away from the nearest
    // preset and matches none.
    for (int32_t i = 0; i < kPresetCount; ++i)
        if (std::abs(degree - kPresets[i].degree) <= kPresetDegreeTolerance &&
            std::abs(shown - int32_t(kPresets[i].db)) < kPresetLevelTolerance)
            return i;
    return kNoMatchingPreset;
}

void DistortionProcess::SetDefaults()
{
    degree = 0.5;
    level = 0.1f;
    gain = 100;
}
