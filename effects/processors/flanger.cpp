/*
 * Mixes the input with one copy of itself, read from a ring buffer at a delay that a sine moves
 * around a base value. FlangerProcess holds the four settings, loads and saves them, and gives
 * them to a new FlangerStream, which converts them to frames once in its constructor. From then on
 * the stream depends only on its ring, write index and phase, so changed settings need a new
 * stream.
 */
#include "effects/processors/flanger.h"

#include "core/files/sdf_reader.h"
#include "core/settings/settings_store.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The columns follow the base constructor's order: delay in ms, frequency in Hz, depth and gain in
// percent. The constructor's own gain of 60 matches none of the rows.
const LModulatedDelayProcess::Preset kFlangerPresets[] = {
    {"Strong", 5, 0.5, 70, 100},
    {"Medium", 5, 0.5, 70, 90},
    {"Soft", 5, 0.5, 70, 50},
};

} // namespace

FlangerStream::FlangerStream(const LSoundSource& input, int32_t delay_ms, double frequency,
                             int32_t depth_percent, int32_t gain_percent)
    : LEffectFilterSource(input)
{
    delay_ = MillisecondsToFrames(std::clamp(delay_ms, 0, 100), rate_);
    const int64_t percent = std::clamp(depth_percent, 0, 100);
    // Integer division drops the fraction of a frame. With a delay of 220 frames and 70 percent,
    // the depth is 154, so the tap sweeps between 66 and 374 frames. Depth never exceeds the
    // delay, which keeps the tap from reaching ahead of the input.
    depth_ = double((percent * delay_) / 100);
    // The longest delay plus two spare frames, 220 + 154 + 2 = 376 in that example, or 752 samples
    // in stereo.
    ring_frames_ = delay_ + LSoundTime(depth_) + 2;
    length_ = ring_frames_ * GetChannels();
    // The ring follows the channels: a fixed size would be overrun by a wide
    // input or a long delay.
    ring_ = AllocateRing(length_);
    if (!ring_)
        SetStatus(kStreamOutOfMemory);
    gain_ = gain_percent / 100.0;
    step_ = ModulationStep(1.0, frequency, double(rate_));
}

void FlangerStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    // Read before the ring is checked, so a stream without a ring still delivers the dry input.
    ReadInput(buffer, frames);
    if (!ring_)
        return;
    const int64_t ch = GetChannels();
    const int64_t len = length_;
    float* ring = ring_.get();
    float* p = buffer;
    for (LSoundTime f = 0; f < frames; ++f) {
        // Made once per frame, before write_ moves, so all channels of the frame share one delay.
        LModulatedTap tap(double(delay_) + depth_ * std::sin(phase_), write_, ch, len);
        for (int64_t c = 0; c < ch; ++c, ++p) {
            const float x = *p;
            ring[write_] = x; // stored first, so a zero delay taps the dry sample
            *p = float(x + tap.Read(ring) * gain_);
            // The ring length is a multiple of the channel count, so the wrap falls between frames
            // and each channel keeps its own slots.
            write_ = (write_ + 1) % len;
            tap.Next(len);
        }
        phase_ += step_;
    }
}

void FlangerStream::Seek(LSoundTime frame)
{
    // The input moves first; zeroing the ring then keeps sound from before the jump out of the
    // delayed copy.
    LEffectFilterSource::Seek(frame);
    if (ring_)
        std::fill(ring_.get(), ring_.get() + length_, 0.0f);
}

FlangerProcess::FlangerProcess() : LModulatedDelayProcess(5, 0.5, 70, 60)
{
    UsePresets(kFlangerPresets, int32_t(std::size(kFlangerPresets)));
}

void FlangerProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new FlangerStream(input, delay_ms, frequency, depth_percent, gain_percent));
}

void FlangerProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Flanger");
}

LSoundProcess* FlangerProcess::Clone() const
{
    auto* copy = new FlangerProcess;
    CopyValuesTo(*copy);
    return copy;
}

void FlangerProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    switch (index) {
    case 0:
        // The caller must pass the exact type, since the size copied comes from the field: four
        // bytes for the integers, eight for the frequency. Values are stored as given; the stream
        // clamps delay and depth when it is made.
        std::memcpy(&delay_ms, v, sizeof delay_ms);
        break;
    case 1:
        std::memcpy(&frequency, v, sizeof frequency);
        break;
    case 2:
        std::memcpy(&depth_percent, v, sizeof depth_percent);
        break;
    case 3:
        std::memcpy(&gain_percent, v, sizeof gain_percent);
        break;
    }
}

void FlangerProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    switch (index) {
    case 0:
        info.Set(LSoundProcessParamInfo::kInteger, 0, 100, "Delay", "ms");
        info.current.Put(delay_ms);
        break;
    case 1:
        info.SetReal(LSoundProcessParamInfo::kReal, 0.0, 10.0, "Modulation Frequency", "Hz");
        info.current.Put(frequency);
        break;
    case 2:
        info.Set(LSoundProcessParamInfo::kInteger, 0, 100, "Modulation Depth", "%");
        info.current.Put(depth_percent);
        break;
    case 3:
        info.Set(LSoundProcessParamInfo::kInteger, 0, 100, "Gain", "%");
        info.current.Put(gain_percent);
        break;
    }
}

void FlangerProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    // Chunks are taken by position, not by id. If the list ends after a delay of 5 and a frequency
    // of 0.5, depth and gain both become 5. Once have is false it stays false, so the iterator is
    // not moved past its end.
    uint32_t last = 0; // the integer read last
    bool have = it.HasCurrent();
    uint32_t v = 0;
    delay_ms = have && ReadChunkValue(reader, it.Current(), &v) ? int32_t(last = v) : 0;
    have = have && it.Next();
    float f = 0.0f;
    frequency = have && ReadChunkValue(reader, it.Current(), &f) ? double(f) : 0.0;
    have = have && it.Next();
    depth_percent = int32_t(have && ReadChunkValue(reader, it.Current(), &v) ? (last = v) : last);
    have = have && it.Next();
    gain_percent = int32_t(have && ReadChunkValue(reader, it.Current(), &v) ? (last = v) : last);
}

void FlangerProcess::SetDefaults()
{
    delay_ms = 5;
    frequency = 0.5;
    depth_percent = 70;
    gain_percent = 60;
}

void FlangerProcess::SaveSettings(const char* section) const
{
    SaveFlangerSettings(*this, section);
}

void SaveFlangerSettings(const FlangerProcess& process, const char* section)
{
    WriteSettingInt(section, "FlangerDelayMS", process.delay_ms);
    char text[260];
    // The frequency is saved as text because it has a fraction; the other three are saved as
    // integers.
    FormatDouble(text, 16, 'f', process.frequency);
    WriteSettingString(kSettingsCurrentUser, section, "FlangerModulation", text);
    WriteSettingInt(section, "FlangerDepth", process.depth_percent);
    WriteSettingInt(section, "FlangerGainPercent", process.gain_percent);
}
