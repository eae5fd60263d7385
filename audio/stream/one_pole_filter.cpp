/*
 * Runs a first-order recursion in place over interleaved float samples, with one state value per
 * channel carried from one Read to the next. The two process classes hold the frequency, and
 * CreateStream passes it by value to a new stream, whose constructor turns it into a coefficient.
 * Later SetParam or ApplyPreset calls therefore reach only streams created afterwards. Settings go
 * through shared helpers, so both effects store the same layout.
 */
#include "audio/stream/one_pole_filter.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

struct FilterPreset
{
    const char* name;
    int32_t hz;
};

constexpr FilterPreset kHighPassPresets[] = {
    {"General Audio Cleanup", 200},
    {"Radio / Telephone Quality Audio", 4000},
};

constexpr FilterPreset kLowPassPresets[] = {
    {"Very Low Frequencies Only", 50},    {"Bass Only", 330},
    {"Human Voice Intelligible", 3400},   {"Guitar Cleanup", 5000},
    {"Cut High Frequencies", 8000},       {"Human Voice Cleanup", 10000},
    {"Cut Very High Frequencies", 12000}, {"Cut Inaudible High Frequencies", 20000},
};

// The fraction of the distance to the input that the state covers per frame: 1600 Hz at 44100 Hz
// gives 1 - exp(-0.228), about 0.204. A rate of zero or less returns 0 before the division is
// reached.
double OnePoleCoefficient(int32_t hz, int32_t rate)
{
    if (rate <= 0)
        return 0.0;
    return 1.0 - std::exp(-2.0 * std::numbers::pi * static_cast<double>(hz) / static_cast<double>(rate));
}

float DoubledBound(float bound)
{
    return bound <= 8.0f ? bound * 2.0f : bound;
}

// Settings shared by both filters: base fields in a container, then the frequency.
void WriteFilterSettings(const LSoundProcess& process, LSDFWriter& writer, int32_t frequency)
{
    writer.BeginContainer(kProcessBaseChunk);
    // The qualified call runs the base version directly; a virtual call would come back here
    // through the derived WriteSettings and recurse without end.
    process.LSoundProcess::WriteSettings(writer);
    writer.EndContainer(kProcessBaseChunk);
    writer.WriteUInt32(kProcessBypassChunk, static_cast<uint32_t>(frequency));
}

// A failed read yields 0, not the earlier frequency.
int32_t ReadFrequency(LSDFReader& reader, const LSDFChunk& chunk)
{
    uint32_t v = 0;
    if (!reader.ReadUInt32(chunk, &v))
        return 0;
    return static_cast<int32_t>(v);
}

void ReadFilterSettings(LSoundProcess& process, int32_t& frequency, LSDFReader& reader,
                        const LSDFChunk& level)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, level))
        return;
    // Children are told apart by id, so their order does not matter, and an absent frequency chunk
    // leaves the caller's value as it was.
    do {
        const LSDFChunk& c = it.Current();
        if (c.id == kProcessBypassChunk)
            frequency = ReadFrequency(reader, c);
        else if (c.id == kProcessBaseChunk)
            process.LSoundProcess::ReadSettings(reader, c);
    } while (it.Next());
}

void FrequencyInfo(LSoundProcessParamInfo& info, int32_t frequency)
{
    info.Set(LSoundProcessParamInfo::kInteger, 1, 20000, "Frequency", "Hz");
    info.current.Put(frequency);
}

void CopyName(char* text, size_t size, const char* name)
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", name);
}

} // namespace

LLowPassSource::LLowPassSource(const LSoundSource& input, int32_t frequency)
    : LSoundFilterSource(input), state_(GetChannels(), 0.0f)
{
    peak_bound_ = DoubledBound(peak_bound_);
    a_ = static_cast<float>(OnePoleCoefficient(frequency, GetRate()));
}

void LLowPassSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || input_.IsEmpty())
        return;
    input_->Read(buffer, frames);
    const int ch = GetChannels();
    for (int c = 0; c < ch; ++c) {
        float s = state_[c];
        for (LSoundTime f = 0; f < frames; ++f) {
            float& x = buffer[f * ch + c];
            // With a_ at 0.5 and a zero state, a constant input of 1.0 comes out as 0.5, 0.75,
            // 0.875.
            s = s + (x - s) * a_;
            x = s;
        }
        // Stored so that the next call continues the recursion where this one ended, without a
        // jump at the buffer edge.
        state_[c] = s;
    }
}

void LLowPassSource::Seek(LSoundTime frame)
{
    LSoundFilterSource::Seek(frame);
    // The old state belongs to the audio before the jump; from zero, the first sample out is a_
    // times the first sample in.
    std::fill(state_.begin(), state_.end(), 0.0f);
}

LHighPassSource::LHighPassSource(const LSoundSource& input, int32_t frequency, int32_t percent)
    : LSoundFilterSource(input), percent_(percent), state_(GetChannels(), 0.0f)
{
    peak_bound_ = DoubledBound(peak_bound_);
    // The percentage scales the state's step, not the output: 50 with a coefficient of 0.2 gives
    // 0.1.
    a_ = static_cast<float>(static_cast<double>(percent) *
                            static_cast<float>(OnePoleCoefficient(frequency, GetRate())) / 100.0);
}

void LHighPassSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || input_.IsEmpty())
        return;
    input_->Read(buffer, frames);
    const int ch = GetChannels();
    for (int c = 0; c < ch; ++c) {
        float s = state_[c];
        for (LSoundTime f = 0; f < frames; ++f) {
            float& x = buffer[f * ch + c];
            // Taken before s moves, so the output uses the previous frame's state: a constant 1.0
            // with a_ at 0.5 and a zero state gives 1.0, 0.5, 0.25.
            const float d = x - s;
            s = s + a_ * d;
            x = d;
        }
        state_[c] = s;
    }
}

void LHighPassSource::Seek(LSoundTime frame)
{
    if (input_.IsEmpty())
        return;
    input_->Seek(frame);
    const LSoundTime p = input_->GetPosition();
    if (p < 1)
        return;
    // If the input reports 10000, it goes back to 9488 and 512 discarded frames bring it to 10000
    // again; at 100 the run starts from 0.
    const LSoundTime k = std::min<LSoundTime>(512, p);
    std::vector<float> preroll(static_cast<size_t>(k) * GetChannels());
    input_->Seek(p - k);
    Read(preroll.data(), k);
}

// High Pass

void HighPassProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LHighPassSource(input, frequency, percent));
}

void HighPassProcess::GetName(char* text, size_t size) const
{
    CopyName(text, size, "High Pass");
}

LSoundProcess* HighPassProcess::Clone() const
{
    auto* p = new HighPassProcess;
    // These two base fields are reset in the copy rather than taken over; the filter's own
    // settings are copied below.
    p->bypass = 0;
    p->value = 0;
    p->frequency = frequency;
    p->percent = percent;
    return p;
}

void HighPassProcess::SetParam(int32_t index, const void* v)
{
    if (index == 0 && v)
        frequency = *static_cast<const int32_t*>(v);
}

void HighPassProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0)
        FrequencyInfo(info, frequency);
}

void HighPassProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteFilterSettings(*this, writer, frequency);
}

void HighPassProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadFilterSettings(*this, frequency, reader, level);
}

void HighPassProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    // The iterator is not advanced here, and without a current chunk the frequency stays
    // unchanged.
    if (it.HasCurrent())
        frequency = ReadFrequency(reader, it.Current());
}

int32_t HighPassProcess::GetPresetCount() const
{
    // Must equal the number of entries in kHighPassPresets, as must the literal 2 in the methods
    // below.
    return 2;
}

void HighPassProcess::GetPresetName(int32_t index, char* name) const
{
    if (!name)
        return;
    name[0] = 0;
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends
    // and leaves the name empty.
    if (static_cast<uint32_t>(index) < 2)
        CopyName(name, kPresetNameSize, kHighPassPresets[index].name);
}

void HighPassProcess::ApplyPreset(int32_t index)
{
    if (static_cast<uint32_t>(index) < 2)
        frequency = kHighPassPresets[index].hz;
}

int32_t HighPassProcess::FindMatchingPreset() const
{
    // A whole-number difference below 1 means an exact match, and widening to 64 bits keeps the
    // subtraction from overflowing. The default of 50 matches no preset and gives -1.
    for (int32_t i = 0; i < 2; ++i)
        if (std::abs(static_cast<int64_t>(kHighPassPresets[i].hz) - frequency) < 1)
            return i;
    return -1;
}

void HighPassProcess::SetDefaults()
{
    frequency = 50;
    percent = 100;
}

// Low Pass

void LowPassProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LLowPassSource(input, frequency));
}

void LowPassProcess::GetName(char* text, size_t size) const
{
    CopyName(text, size, "Low Pass");
}

LSoundProcess* LowPassProcess::Clone() const
{
    auto* p = new LowPassProcess;
    p->bypass = 0;
    p->value = 0;
    p->frequency = frequency;
    return p;
}

void LowPassProcess::SetParam(int32_t index, const void* v)
{
    if (index == 0 && v)
        frequency = *static_cast<const int32_t*>(v);
}

void LowPassProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0)
        FrequencyInfo(info, frequency);
}

void LowPassProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteFilterSettings(*this, writer, frequency);
}

void LowPassProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadFilterSettings(*this, frequency, reader, level);
}

void LowPassProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    if (it.HasCurrent())
        frequency = ReadFrequency(reader, it.Current());
}

int32_t LowPassProcess::GetPresetCount() const
{
    // Tied to the size of kLowPassPresets and to the bound of 8 in the preset methods below.
    return 8;
}

void LowPassProcess::GetPresetName(int32_t index, char* name) const
{
    if (!name)
        return;
    name[0] = 0;
    if (index >= 0 && index < 8)
        CopyName(name, kPresetNameSize, kLowPassPresets[index].name);
}

void LowPassProcess::ApplyPreset(int32_t index)
{
    if (index >= 0 && index < 8)
        frequency = kLowPassPresets[index].hz;
}

int32_t LowPassProcess::FindMatchingPreset() const
{
    for (int32_t i = 0; i < 8; ++i)
        if (kLowPassPresets[i].hz == frequency)
            return i;
    return -1;
}

void LowPassProcess::SetDefaults()
{
    frequency = 1600;
}
