/*
 * Turns the settings of two time-based effects into filter streams that rework the input in place,
 * and saves, loads and matches those settings. CreateStream hands the process fields to a stream
 * constructor, which clamps them, converts the time into interleaved samples and allocates a ring
 * of floats. Read then pulls input into the caller's buffer and runs it through the ring:
 * DelayStream stores the dry input and sums several taps, while EchoStream stores its own output.
 * Setters and chunk readers keep values as they come, so a stream must not rely on the fields
 * being in range.
 */
#include "effects/processors/delay_echo.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// An id has meaning only inside its own effect: 8193 is the gain in both, but 8194 holds the
// repeats of a Delay and the 32-bit time of an Echo. Saved settings depend on these numbers.
enum : uint16_t
{
    kDelayGainChunk = 8193,
    kDelayRepeatsChunk = 8194,
    kDelayTime32Chunk = 8195,
    kDelayTime64Chunk = 8196,
    kEchoGainChunk = 8193,
    kEchoTime32Chunk = 8194,
    kEchoTime64Chunk = 8195,
};

constexpr int64_t kMinTime = 1, kMaxTime = 4000;
// The ring every delay line gets at least, and falls back to.
constexpr int64_t kSmallestRing = 20;

struct DelayPreset
{
    const char* name;
    int32_t gain, repeats;
    int64_t time;
};

constexpr DelayPreset kDelayPresets[] = {
    {"Double Up", 100, 1, 100},
    {"Fade Out", 20, 3, 800},
};

struct EchoPreset
{
    const char* name;
    int32_t gain;
    int64_t time;
};

constexpr EchoPreset kEchoPresets[] = {
    {"Living Room", 10, 50},
    {"Cave", 40, 400},
    {"Grand Canyon", 75, 750},
};

void CopyName(char* text, size_t size, const char* name)
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", name);
}

int64_t ClampTime(int64_t t)
{
    return std::clamp(t, kMinTime, kMaxTime);
}

void ReadInteger(LSDFReader& reader, const LSDFChunk& chunk, int32_t* field)
{
    uint32_t v;
    if (ReadChunkValue(reader, chunk, &v))
        *field = int32_t(v);
}

// The older 32-bit time widened with its sign, 0 when too short.
int64_t ReadTime32(LSDFReader& reader, const LSDFChunk& chunk)
{
    uint32_t v = 0;
    return ReadChunkValue(reader, chunk, &v) ? int64_t(int32_t(v)) : 0;
}

// The 64-bit time; bytes the chunk lacks count as 0.
int64_t ReadTime64(LSDFReader& reader, const LSDFChunk& chunk)
{
    uint8_t b[8] = {};
    ReadChunkPrefix(reader, chunk, b, sizeof b);
    uint64_t v = 0;
    // Joins the bytes lowest first, whatever the machine's byte order: E8 03 and six zeros give
    // 0x03E8, or 1000 ms.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return int64_t(v);
}

// Older files: plain 4-byte values one per chunk; a value that cannot be
// read repeats the one before it (the first is 0).
class PositionalValues
{
public:
    PositionalValues(LSDFReader& reader, LSDFChunkIterator& it) : reader_(reader), it_(it) {}

    uint32_t Next()
    {
        // The iterator already stands on the first value, so the first call must not advance it.
        // Once the chunks run out, more_ stays false and the iterator is not moved again.
        const bool have = first_ ? it_.HasCurrent() : (more_ && it_.Next());
        first_ = false;
        more_ = have;
        uint32_t v;
        // An unreadable chunk still uses up its place, so later values do not shift: 20,
        // unreadable, 800 comes out as 20, 20, 800.
        if (have && ReadChunkValue(reader_, it_.Current(), &v))
            last_ = v;
        return last_;
    }

private:
    LSDFReader& reader_;
    LSDFChunkIterator& it_;
    bool first_ = true;
    bool more_ = true;
    uint32_t last_ = 0;
};

} // namespace

DelayStream::DelayStream(const LSoundSource& input, int32_t gain_percent, int32_t repeats, int64_t time_ms)
    : LEffectFilterSource(input)
{
    const float g = float(std::clamp(gain_percent, 1, 100)) / 100.0f;
    const int32_t r = std::clamp(repeats, 1, 5);
    // Multiplying by the channel count keeps each tap on its own channel. 800 ms at 44100 Hz in
    // stereo is 35280 frames, or 70560 samples.
    delay_ = MillisecondsToFrames(ClampTime(time_ms), rate_) * GetChannels();
    // Tap k gets g to the power k: a gain of 20 % with 3 repeats gives 0.2, 0.04 and 0.008.
    for (int32_t k = 1; k <= r; ++k)
        taps_[k - 1] = float(std::pow(double(g), k));
    // The ring must reach back to the farthest tap. The lower bound also keeps length_ above 0 for
    // the modulo in Read when the delay comes to 0 frames.
    length_ = std::max(delay_ * r, kSmallestRing);
    active_ = r;
    ring_ = AllocateRing(length_);
    // If the full ring cannot be had, a tiny one is tried with only the taps that fit: a delay of
    // 8 samples leaves at most 20 / 8 = 2, one above 20 leaves none and Read passes the input
    // through. The test for 0 avoids a division by zero.
    if (!ring_) {
        length_ = kSmallestRing;
        ring_ = AllocateRing(length_);
        active_ = delay_ == 0 ? 0 : int32_t(std::min<int64_t>(kSmallestRing / delay_, r));
    }
}

void DelayStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    ReadInput(buffer, frames);
    if (!ring_ || active_ == 0 || write_ >= length_)
        return;
    float* ring = ring_.get();
    const LSoundTime n = Samples(frames);
    for (LSoundTime i = 0; i < n; ++i) {
        const float x = buffer[i];
        float acc = 0.0f;
        // Adding length_ keeps the index from going negative. With a delay of 8, 3 repeats and
        // write_ at 5, length_ is 24 and the taps read slots 21, 13 and 5. The last is write_
        // itself, which still holds the sample from 24 steps ago, so the taps must be read before
        // the slot is overwritten.
        for (int32_t k = 1; k <= active_; ++k)
            acc += ring[(length_ + write_ - k * delay_ % length_) % length_] * taps_[k - 1];
        // Stores the dry sample, not the sum, so the taps do not feed back and the repeats end
        // after active_ of them.
        ring[write_] = x;
        write_ = (write_ + 1) % length_;
        buffer[i] = x + acc;
    }
}

void DelayStream::Seek(LSoundTime frame)
{
    if (ring_)
        std::memset(ring_.get(), 0, size_t(length_) * sizeof(float));
    LEffectFilterSource::Seek(frame);
}

EchoStream::EchoStream(const LSoundSource& input, int32_t gain_percent, int64_t time_ms)
    : LEffectFilterSource(input)
{
    gain_ = float(std::clamp(gain_percent, 1, 99)) / 100.0f;
    // The ring length is itself the echo time, since Read returns to a slot after length_ samples.
    // A time of fewer than 20 samples is thus stretched to 20.
    length_ = std::max(MillisecondsToFrames(ClampTime(time_ms), rate_) * GetChannels(), kSmallestRing);
    ring_ = AllocateRing(length_);
    if (!ring_) {
        length_ = kSmallestRing;
        ring_ = AllocateRing(length_);
    }
}

void EchoStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    ReadInput(buffer, frames);
    if (!ring_)
        return;
    float* ring = ring_.get();
    const LSoundTime n = Samples(frames);
    for (LSoundTime i = 0; i < n; ++i) {
        // The slot holds the output from length_ samples ago. Because the new output goes back in,
        // each round is scaled again: at 50 % a lone 1.0 returns as 0.5, 0.25, 0.125.
        const float y = ring[write_] * gain_ + buffer[i];
        ring[write_] = y;
        write_ = (write_ + 1) % length_;
        buffer[i] = y;
    }
}

void EchoStream::Seek(LSoundTime frame)
{
    if (ring_)
        std::memset(ring_.get(), 0, size_t(length_) * sizeof(float));
    LEffectFilterSource::Seek(frame);
}

// Delay

void DelayProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new DelayStream(input, gain, repeats, time));
}

void DelayProcess::GetName(char* text, size_t size) const
{
    CopyName(text, size, "Delay");
}

LSoundProcess* DelayProcess::Clone() const
{
    auto* copy = new DelayProcess;
    copy->gain = std::clamp(gain, 1, 100);
    copy->repeats = std::clamp(repeats, 1, 5);
    copy->time = ClampTime(time);
    return copy;
}

void DelayProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    int32_t value;
    // Four bytes are copied before the index is looked at, so v must point to a whole 32-bit
    // integer even for an index that is then ignored.
    std::memcpy(&value, v, sizeof value);
    if (index == 0)
        gain = value;
    else if (index == 1)
        repeats = value;
    else if (index == 2)
        time = value;
}

void DelayProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 100, "Gain", "%");
        info.current.Put(gain);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 5, "Repeats", "");
        info.current.Put(repeats);
    } else if (index == 2) {
        info.Set64(LSoundProcessParamInfo::kInteger64, kMinTime, kMaxTime, "Time", "ms");
        info.current.Put(time);
    }
}

void DelayProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kDelayGainChunk, uint32_t(gain));
    writer.WriteUInt32(kDelayRepeatsChunk, uint32_t(repeats));
    // The 32-bit chunk holds just the low half of the time. ReadSettings lets a later chunk
    // overwrite an earlier one, so with the 64-bit chunk second the full value wins when chunks
    // are visited in file order.
    writer.WriteUInt32(kDelayTime32Chunk, uint32_t(uint64_t(time)));
    writer.WriteUInt64(kDelayTime64Chunk, uint64_t(time));
}

void DelayProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        switch (c.id) {
        case kDelayGainChunk:
            ReadInteger(reader, c, &gain);
            return true;
        case kDelayRepeatsChunk:
            ReadInteger(reader, c, &repeats);
            return true;
        case kDelayTime32Chunk:
            time = ReadTime32(reader, c);
            return true;
        case kDelayTime64Chunk:
            time = ReadTime64(reader, c);
            return true;
        }
        return false;
    });
}

void DelayProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    PositionalValues values(reader, it);
    gain = int32_t(values.Next());
    repeats = int32_t(values.Next());
    // Widened with its sign: FFFFFFFF becomes -1, which the stream later raises to 1 ms.
    time = int64_t(int32_t(values.Next()));
}

int32_t DelayProcess::GetPresetCount() const
{
    return int32_t(std::size(kDelayPresets));
}

void DelayProcess::GetPresetName(int32_t index, char* name) const
{
    if (index >= 0 && index < GetPresetCount())
        CopyName(name, kPresetNameSize, kDelayPresets[index].name);
}

void DelayProcess::ApplyPreset(int32_t index)
{
    if (index < 0 || index >= GetPresetCount())
        return;
    gain = kDelayPresets[index].gain;
    repeats = kDelayPresets[index].repeats;
    time = kDelayPresets[index].time;
}

int32_t DelayProcess::FindMatchingPreset() const
{
    for (int32_t i = 0; i < GetPresetCount(); ++i) {
        const DelayPreset& p = kDelayPresets[i];
        // Compares the raw fields exactly: a gain of 21 instead of 20 no longer counts as Fade
        // Out.
        if (p.gain == gain && p.repeats == repeats && p.time == time)
            return i;
    }
    return kNoMatchingPreset;
}

void DelayProcess::SetDefaults()
{
    gain = 50;
    repeats = 1;
    time = 1000;
}

// Echo

void EchoProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new EchoStream(input, gain, time));
}

void EchoProcess::GetName(char* text, size_t size) const
{
    CopyName(text, size, "Echo");
}

LSoundProcess* EchoProcess::Clone() const
{
    auto* copy = new EchoProcess;
    copy->gain = gain;
    copy->time = ClampTime(time);
    return copy;
}

void EchoProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    int32_t value;
    std::memcpy(&value, v, sizeof value);
    if (index == 0)
        gain = value;
    else if (index == 1)
        time = value;
}

void EchoProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 99, "Gain", "%");
        info.current.Put(gain);
    } else if (index == 1) {
        info.Set64(LSoundProcessParamInfo::kInteger64, kMinTime, kMaxTime, "Time", "ms");
        info.current.Put(time);
    }
}

void EchoProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kEchoGainChunk, uint32_t(gain));
    writer.WriteUInt32(kEchoTime32Chunk, uint32_t(uint64_t(time)));
    writer.WriteUInt64(kEchoTime64Chunk, uint64_t(time));
}

void EchoProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        switch (c.id) {
        case kEchoGainChunk:
            ReadInteger(reader, c, &gain);
            return true;
        case kEchoTime32Chunk:
            time = ReadTime32(reader, c);
            return true;
        case kEchoTime64Chunk:
            time = ReadTime64(reader, c);
            return true;
        }
        return false;
    });
}

void EchoProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    PositionalValues values(reader, it);
    // If the time chunk is missing, the time repeats the gain: a lone 50 gives 50 % and 50 ms.
    gain = int32_t(values.Next());
    time = int64_t(int32_t(values.Next()));
}

int32_t EchoProcess::GetPresetCount() const
{
    return int32_t(std::size(kEchoPresets));
}

void EchoProcess::GetPresetName(int32_t index, char* name) const
{
    if (index >= 0 && index < GetPresetCount())
        CopyName(name, kPresetNameSize, kEchoPresets[index].name);
}

void EchoProcess::ApplyPreset(int32_t index)
{
    if (index < 0 || index >= GetPresetCount())
        return;
    gain = kEchoPresets[index].gain;
    time = kEchoPresets[index].time;
}

int32_t EchoProcess::FindMatchingPreset() const
{
    // Both values must match exactly. The defaults, 50 % and 1000 ms, fit no preset and give
    // kNoMatchingPreset.
    for (int32_t i = 0; i < GetPresetCount(); ++i)
        if (kEchoPresets[i].gain == gain && kEchoPresets[i].time == time)
            return i;
    return kNoMatchingPreset;
}

void EchoProcess::SetDefaults()
{
    gain = 50;
    time = 1000;
}
