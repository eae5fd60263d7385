/*
 * Thickens a sound by adding two delayed copies whose delays swing slowly around a common centre.
 * ChorusStream keeps the recent dry input in a ring buffer and reads two moving taps from it for
 * every sample. ChorusProcess holds the four settings and hands them to a new stream in
 * CreateStream. The settings can be changed through numbered parameters, presets or saved chunks;
 * that handling lies largely in LModulatedDelayProcess, which gets its preset table from the
 * derived effect.
 */
#include "audio/stream/chorus.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

ChorusStream::ChorusStream(const LSoundSource& input, int32_t delay_ms, double frequency,
                           int32_t depth_percent, int32_t gain_percent)
    : LSoundFilterSource(input)
{
    const int32_t rate = input.IsEmpty() ? 0 : input->GetRate();
    delay_ = MillisecondsToFrames(std::clamp(delay_ms, 0, 100), rate);
    // Limiting the depth to 100 percent of the delay keeps delay minus depth from falling below
    // zero, which would tap samples not yet written.
    const int64_t percent = std::clamp(depth_percent, 0, 100);
    depth_ = double((percent * delay_) / 100);
    // Room for the longest delay plus two frames. A delay of 1764 frames at 5 percent gives a
    // depth of 88, the fraction being cut, and a ring of 1854 frames.
    ring_frames_ = delay_ + 2 + LSoundTime(depth_);
    ring_.assign(size_t(ring_frames_) * GetChannels(), 0.0f);
    g1_ = gain_percent / 100.0;
    // A gain of 70 gives 0.7 for the stronger tap and 0.35 for the weaker one.
    g2_ = g1_ / 2.0;
    const double r = double(rate_);
    // Different factors for the two taps keep their delays from moving in step.
    step1_ = ModulationStep(0.75, frequency, r);
    step2_ = ModulationStep(1.25, frequency, r);
}

void ChorusStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk) {
        SetStatus(input_->GetStatus());
        return;
    }
    const int64_t ch = GetChannels();
    // Counted in samples, not frames. It is a multiple of the channel count, so each channel
    // returns to its own slots after a wrap.
    const int64_t len = int64_t(ring_.size());
    float* ring = ring_.data();
    float* p = buffer;
    for (LSoundTime f = 0; f < frames; ++f) {
        // Computed once per frame, so all channels share the two delays. With 1764 and 88 they
        // move between 1676 and 1852 frames.
        const double d1 = double(delay_) + depth_ * std::sin(phase1_);
        const double d2 = double(delay_) + depth_ * std::sin(phase2_);
        LModulatedTap t1(d1, write_, ch, len), t2(d2, write_, ch, len);
        for (int64_t c = 0; c < ch; ++c, ++p) {
            const float x = *p;
            ring[write_] = x; // stored first, so a zero delay taps the dry sample
            const bool even = (c & 1) == 0;
            // Even channels take the first tap at the stronger gain and the second at the weaker;
            // odd channels take them the other way round, which makes left and right differ. The
            // ring holds just dry input, so the copies do not feed back.
            float y = float(x + t1.Read(ring) * (even ? g1_ : g2_));
            y = float(y + t2.Read(ring) * (even ? g2_ : g1_));
            *p = y;
            // The write position and both taps advance by one sample together, which keeps them on
            // the same channel.
            write_ = (write_ + 1) % len;
            t1.Next(len);
            t2.Next(len);
        }
        phase1_ += step1_;
        phase2_ += step2_;
    }
}

void ChorusStream::Seek(LSoundTime frame)
{
    input_->Seek(frame);
    // Otherwise sound from the old position would be heard after the jump. write_ can stay where
    // it is, since all slots now hold zero.
    std::fill(ring_.begin(), ring_.end(), 0.0f);
}

namespace {

// These ids are stored with saved settings, so changing one makes existing data unreadable for
// that value.
enum : uint16_t
{
    kDelayChunk = 8192,
    kFrequencyChunk = 8193,
    kDepthChunk = 8194,
    kGainChunk = 8195,
};

// Both modulated-delay effects match a preset's frequency within this.
constexpr double kPresetFrequencyTolerance = 0.01;

// Presets are addressed by position, so reordering them changes what an index selects. None has
// the default gain of 70, so a new ChorusProcess matches no preset.
const LModulatedDelayProcess::Preset kChorusPresets[] = {
    {"Strong", 40, 0.5, 5, 80},
    {"Medium", 65, 0.5, 5, 80},
    {"Soft", 40, 0.5, 5, 50},
};

// A failed read keeps the old value, whereas ReadFrequency returns 0. Negative values survive the
// unsigned storage: -5 is written as 4294967291 and comes back as -5.
void ReadInteger(LSDFReader& reader, const LSDFChunk& chunk, int32_t* field)
{
    uint32_t v;
    if (ReadChunkValue(reader, chunk, &v))
        *field = int32_t(v);
}

double ReadFrequency(LSDFReader& reader, const LSDFChunk& chunk)
{
    float f = 0.0f;
    return ReadChunkValue(reader, chunk, &f) ? double(f) : 0.0;
}

} // namespace

void LModulatedDelayProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kDelayChunk, uint32_t(delay_ms));
    writer.WriteFloat(kFrequencyChunk, float(frequency));
    writer.WriteUInt32(kDepthChunk, uint32_t(depth_percent));
    writer.WriteUInt32(kGainChunk, uint32_t(gain_percent));
}

void LModulatedDelayProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    // Chunks are recognised by id, so their order does not matter, and a value whose chunk is
    // absent stays as it was.
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        switch (c.id) {
        case kDelayChunk:
            ReadInteger(reader, c, &delay_ms);
            return true;
        case kFrequencyChunk:
            frequency = ReadFrequency(reader, c);
            return true;
        case kDepthChunk:
            ReadInteger(reader, c, &depth_percent);
            return true;
        case kGainChunk:
            ReadInteger(reader, c, &gain_percent);
            return true;
        }
        return false;
    });
}

void LModulatedDelayProcess::GetPresetName(int32_t index, char* name) const
{
    // name must have room for kPresetNameSize bytes; a longer preset name is cut, and a bad index
    // leaves the text untouched.
    if (name && index >= 0 && index < presets_count_)
        std::snprintf(name, kPresetNameSize, "%s", presets_[index].name);
}

void LModulatedDelayProcess::ApplyPreset(int32_t index)
{
    if (index < 0 || index >= presets_count_)
        return;
    const Preset& p = presets_[index];
    delay_ms = p.delay_ms;
    frequency = p.frequency;
    depth_percent = p.depth_percent;
    gain_percent = p.gain_percent;
}

int32_t LModulatedDelayProcess::FindMatchingPreset() const
{
    for (int32_t i = 0; i < presets_count_; ++i) {
        const Preset& p = presets_[i];
        // The integers must match exactly, the frequency within 0.01, which also absorbs its
        // rounding to float when saved: 0.505 still counts as 0.5, while 0.52 does not.
        if (p.delay_ms == delay_ms && p.depth_percent == depth_percent && p.gain_percent == gain_percent &&
            std::abs(p.frequency - frequency) <= kPresetFrequencyTolerance)
            return i;
    }
    return kNoMatchingPreset;
}

void LModulatedDelayProcess::CopyValuesTo(LModulatedDelayProcess& copy) const
{
    copy.delay_ms = delay_ms;
    copy.frequency = frequency;
    copy.depth_percent = depth_percent;
    copy.gain_percent = gain_percent;
}

ChorusProcess::ChorusProcess() : ChorusProcess(40, 0.5, 5, 70) {}

ChorusProcess::ChorusProcess(int32_t delay_ms, double frequency, int32_t depth_percent, int32_t gain_percent)
    : LModulatedDelayProcess(delay_ms, frequency, depth_percent, gain_percent)
{
    UsePresets(kChorusPresets, int32_t(std::size(kChorusPresets)));
}

void ChorusProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // The stream works out its delays and gains when it is built, so later changes to the settings
    // affect new streams only.
    out = LSoundSource(new ChorusStream(input.IsEmpty() ? LSoundSource() : input, delay_ms, frequency,
                                        depth_percent, gain_percent));
}

void ChorusProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Chorus");
}

LSoundProcess* ChorusProcess::Clone() const
{
    auto* copy = new ChorusProcess;
    // The constructor has already given the copy its preset table, so the four values are all that
    // is left to copy.
    CopyValuesTo(*copy);
    return copy;
}

// v must point to a double for index 2 and to a 32-bit integer for the others; memcpy spares it
// any alignment. Values are stored unchecked, and the stream limits delay and depth later. The
// order, gain first, differs from the constructor's and must match GetParamInfo.
void ChorusProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    switch (index) {
    case 0:
        std::memcpy(&gain_percent, v, sizeof gain_percent);
        break;
    case 1:
        std::memcpy(&delay_ms, v, sizeof delay_ms);
        break;
    case 2:
        std::memcpy(&frequency, v, sizeof frequency);
        break;
    case 3:
        std::memcpy(&depth_percent, v, sizeof depth_percent);
        break;
    }
}

void ChorusProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    switch (index) {
    case 0:
        info.Set(LSoundProcessParamInfo::kInteger, 1, 100, "Gain Percentage", "%");
        info.current.Put(gain_percent);
        break;
    case 1:
        info.Set(LSoundProcessParamInfo::kInteger, 10, 100, "Delay Time", "ms");
        info.current.Put(delay_ms);
        break;
    case 2:
        info.SetReal(LSoundProcessParamInfo::kReal, 0.0, 2.0, "Modulation Frequency", "Hz");
        info.current.Put(frequency);
        break;
    case 3:
        info.Set(LSoundProcessParamInfo::kInteger, 0, 30, "Modulation Depth", "%");
        info.current.Put(depth_percent);
        break;
    }
}

void ChorusProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    // Every value has its chunk; one missing at the end reads as unreadable.
    bool have = it.HasCurrent();
    if (have)
        ReadInteger(reader, it.Current(), &delay_ms);
    // have stays false after the first missing chunk, so the iterator is not moved past its end.
    // Ids are not checked; the order delay, frequency, depth, gain decides. With one chunk, the
    // frequency becomes 0 while depth and gain keep their values.
    have = have && it.Next();
    frequency = have ? ReadFrequency(reader, it.Current()) : 0.0;
    have = have && it.Next();
    if (have)
        ReadInteger(reader, it.Current(), &depth_percent);
    have = have && it.Next();
    if (have)
        ReadInteger(reader, it.Current(), &gain_percent);
}

// Repeats the values of the default constructor; the two have to be changed together.
void ChorusProcess::SetDefaults()
{
    delay_ms = 40;
    frequency = 0.5;
    depth_percent = 5;
    gain_percent = 70;
}
