/*
 * Makes a sound pass a listener in two stages, a variable-rate resampler for the pitch and an
 * outer stream for the level. CreateStream builds the outer stream on the plain input, then slips
 * the resampler beneath it. Both stages use the geometry held in the outer stream, which SpeedAt
 * reaches through the callback context. Speeds are kept in metres per second, chunks included,
 * while parameters, presets and the settings store use km/h.
 */
#include "effects/processors/doppler.h"

#include "audio/stream/variable_resample.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effects/processors/chunk_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

enum : uint16_t
{
    kVelocityChunk = 8193,
    kHorizontalChunk = 8194,
    kVerticalChunk = 8195,
    kEnvelopeChunk = 8196,
};

// About 277.8 m/s, below kSpeedOfSound, which keeps the ratio from SpeedAt between about 0.19 and
// 1.81.
constexpr double kMaxVelocity = 1000.0 * 5.0 / 18.0;

struct DopplerPreset
{
    const char* name;
    double kmh;
    uint16_t horizontal, vertical;
};
constexpr DopplerPreset kDopplerPresets[] = {
    {"Strong", 1000.0, 50, 100},
    {"Medium", 100.0, 50, 75},
    {"Soft", 50.0, 50, 50},
};

double KmhToMetres(double kmh)
{
    return kmh * 5.0 / 18.0;
}

double MetresToKmh(double v)
{
    return v * 18.0 / 5.0;
}

} // namespace

DopplerStream::DopplerStream(const LSoundSource& input, double velocity, uint16_t horizontal,
                             uint16_t vertical, bool envelope)
    : LSoundFilterSource(input), envelope_(envelope)
{
    const LSoundTime length = input.IsEmpty() ? 0 : input->GetLength();
    // Adding 0.5 rounds to the nearest frame: 10 percent of 441000 frames gives 44100. A
    // percentage above 100 puts the closest point past the end.
    closest_ = int64_t(double(horizontal) * double(length) / 100.0 + 0.5);
    // NaN and infinity become a standstill, not the top speed.
    velocity_ = std::isfinite(velocity) ? std::clamp(velocity, -kMaxVelocity, kMaxVelocity) : 0.0;
    height_ = vertical == 0 ? 1.0 : double(vertical);
}

// The shortest distance divided by the present one: 1 at the closest frame, falling on both sides.
// At 27.78 m/s and a height of 10, one second away gives 10 / 29.5, about 0.34.
double DopplerStream::EnvelopeAt(int64_t p) const
{
    const double x = double(std::llabs(closest_ - p)) / double(rate_) * velocity_;
    return height_ / std::sqrt(x * x + height_ * height_);
}

void DopplerStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int64_t ch = GetChannels();
    if (input_.IsEmpty()) {
        std::fill(buffer, buffer + frames * ch, 0.0f);
        return;
    }
    // Taken before the read moves it on, so that p belongs to the first frame of this buffer.
    const LSoundTime p = input_->GetPosition();
    input_->Read(buffer, frames);
    if (!envelope_)
        return;
    for (LSoundTime j = 0; j < frames; ++j) {
        const float g = float(EnvelopeAt(p + j));
        for (int64_t c = 0; c < ch; ++c)
            buffer[j * ch + c] *= g;
    }
}

double DopplerProcess::SpeedAt(int64_t, void* context, double input_position)
{
    const auto* s = static_cast<const DopplerStream*>(context);
    const int64_t t = int64_t(input_position);
    const double v = s->velocity_;
    // x has the sign of v and is multiplied by v again below, so a negative velocity gives the
    // same ratio as a positive one.
    const double x = double(std::llabs(t - s->closest_)) / double(s->GetRate()) * v;
    const double sign = t <= s->closest_ ? 1.0 : -1.0;
    // x over the distance is the share of the speed that points at the listener. At 27.78 m/s and
    // a height of 10, one second before the closest frame gives 1 + 0.94 x 27.78 / 343.3125, about
    // 1.076; one second after gives about 0.924.
    return 1.0 + x / std::sqrt(s->height_ * s->height_ + x * x) * sign * v / kSpeedOfSound;
}

void DopplerProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    auto* stream = new DopplerStream(input, velocity, horizontal, vertical, envelope != 0);
    out = LSoundSource(stream);
    if (stream->GetStatus() != kStreamOk)
        return;
    VariableResampleProcess speed;
    speed.callback = &DopplerProcess::SpeedAt;
    // A plain pointer back to the outer stream, which itself holds the resampler through input_.
    speed.context = stream;
    LSoundSource inner;
    speed.CreateStream(inner, input);
    // Swapped in last, because the constructor takes the length for closest_ from the unresampled
    // input.
    stream->input_ = inner;
}

void DopplerProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Doppler");
}

LSoundProcess* DopplerProcess::Clone() const
{
    // A field added to the class must be copied here too, or clones fall back to its default.
    auto* copy = new DopplerProcess;
    copy->velocity = velocity;
    copy->horizontal = horizontal;
    copy->vertical = vertical;
    copy->envelope = envelope;
    return copy;
}

// The caller's value must have exactly the size of the field read. Ranges are not checked here;
// the DopplerStream constructor limits the speed and replaces a height of 0.
void DopplerProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    switch (index) {
    case 0: {
        double kmh;
        std::memcpy(&kmh, v, sizeof kmh);
        velocity = KmhToMetres(kmh);
        break;
    }
    case 1:
        std::memcpy(&horizontal, v, sizeof horizontal);
        break;
    case 2:
        std::memcpy(&vertical, v, sizeof vertical);
        break;
    case 3:
        std::memcpy(&envelope, v, sizeof envelope);
        break;
    }
}

void DopplerProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    switch (index) {
    case 0:
        info.SetReal(LSoundProcessParamInfo::kReal, 1.0, 1000.0, "Velocity (Km/h)", "");
        info.current.Put(MetresToKmh(velocity));
        break;
    case 1:
        info.Set(LSoundProcessParamInfo::kUInt16, 0, 100, "Listener Horz Pos (%)", "");
        info.current.Put(uint32_t(horizontal));
        break;
    case 2:
        info.Set(LSoundProcessParamInfo::kUInt16, 1, 100, "Listener Vert Pos (m)", "");
        info.current.Put(uint32_t(vertical));
        break;
    case 3:
        info.Set(LSoundProcessParamInfo::kBool, 0, 1, "Envelope Change", "");
        info.current.Put(uint32_t(envelope != 0));
        break;
    }
}

void DopplerProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    // The order matters as well as the ids, since ReadSettingsPositional takes the same four
    // values by place alone.
    writer.WriteFloat(kVelocityChunk, float(velocity));
    writer.WriteUInt32(kHorizontalChunk, horizontal);
    writer.WriteUInt32(kVerticalChunk, vertical);
    writer.WriteByte(kEnvelopeChunk, envelope);
}

void DopplerProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        uint8_t b;
        switch (c.id) {
        case kVelocityChunk:
            velocity = ChunkFloatOrZero(reader, c);
            return true;
        case kHorizontalChunk:
            horizontal = ChunkLow16OrZero(reader, c);
            return true;
        case kVerticalChunk:
            vertical = ChunkLow16OrZero(reader, c);
            return true;
        case kEnvelopeChunk:
            // A byte that cannot be read keeps the present setting, yet the chunk counts as
            // handled.
            if (ReadChunkValue(reader, c, &b))
                envelope = b != 0;
            return true;
        }
        return false;
    });
}

void DopplerProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    LPlainChunkRun run(reader, it);
    velocity = run.Float();
    horizontal = run.Low16();
    vertical = run.Low16();
    uint8_t b;
    if (run.Byte(&b))
        envelope = b != 0;
}

int32_t DopplerProcess::GetPresetCount() const
{
    return int32_t(std::size(kDopplerPresets));
}

void DopplerProcess::GetPresetName(int32_t index, char* name) const
{
    if (index >= 0 && index < GetPresetCount())
        CopyEffectName(name, kPresetNameSize, kDopplerPresets[index].name);
}

void DopplerProcess::ApplyPreset(int32_t index)
{
    if (index < 0 || index >= GetPresetCount())
        return;
    velocity = KmhToMetres(kDopplerPresets[index].kmh);
    horizontal = kDopplerPresets[index].horizontal;
    vertical = kDopplerPresets[index].vertical;
    envelope = 1;
}

// The envelope is not compared, so a preset still matches with it switched off. The 0.01 km/h
// tolerance absorbs rounding from the unit conversion and from storing the speed as a 32-bit
// float.
int32_t DopplerProcess::FindMatchingPreset() const
{
    for (int32_t i = 0; i < GetPresetCount(); ++i) {
        const DopplerPreset& p = kDopplerPresets[i];
        if (p.horizontal == horizontal && p.vertical == vertical &&
            std::fabs(p.kmh - MetresToKmh(velocity)) <= 0.01)
            return i;
    }
    return kNoMatchingPreset;
}

// The same values as the field initialisers and the fallbacks in LoadDopplerSettings, so change
// all three together.
void DopplerProcess::SetDefaults()
{
    velocity = KmhToMetres(100.0);
    horizontal = 10;
    vertical = 10;
    envelope = 1;
}

void LoadDopplerSettings(DopplerProcess& process)
{
    process.velocity = KmhToMetres(ReadSettingDouble("Doppler", "DopplerRelVelocity", 100.0));
    process.horizontal = uint16_t(ReadSettingInt("Doppler", "DopplerRelListHorzPos", 10));
    process.vertical = uint16_t(ReadSettingInt("Doppler", "DopplerRelListVertPos", 10));
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Doppler", "DopplerEnvChange", "", text);
    // Only the first character counts: a text starting with 0 turns the envelope off.
    process.envelope = text[0] != '0';
}
