#include "audio/stream/rate_relabel.h"

#include "audio/stream/resample.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

LRateRelabelSource::LRateRelabelSource(const LSoundSource& original, const LSoundSource& played)
    : LSoundFilterSource(original)
{
    input_ = played.IsEmpty() ? LSoundSource() : played;
    // The status is the played stream's, as a filter over it.
    if (input_->GetStatus() != kStreamOk)
        SetStatus(kStreamInputMissing);
}

void LRateRelabelSource::Read(float* buffer, LSoundTime frames)
{
    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

int32_t PitchShifterProcess::ResampledRate(int32_t rate, double factor)
{
    const double r = double(rate) / std::max(factor, 0.1);
    // A factor that is not a number or a rate beyond 32 bits gives the default, never UB.
    if (!(r >= 1.0) || r >= 2147483647.0)
        return kDefaultSampleRate;
    return int32_t(r);
}

void PitchShifterProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const LSoundSource in = input.IsEmpty() ? LSoundSource() : input;
    LSoundSource resampled;
    // The flag asks for the exact ratio (quality 0); without it the
    // resampler may approximate it (quality 1).
    ResampleProcess(ResampledRate(in->GetRate(), factor), flag ? 0u : 1u)
        .CreateStream(resampled, in);
    out = LSoundSource(new LRateRelabelSource(in, resampled));
}

void PitchShifterProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Pitch Shifter");
}

namespace {

constexpr uint16_t kPitchFactorChunk = 8192;

} // namespace

LSoundProcess* PitchShifterProcess::Clone() const
{
    return new PitchShifterProcess(factor, flag);
}

void PitchShifterProcess::SetParam(int32_t index, const void* value)
{
    if (index == 0 && value)
        std::memcpy(&factor, value, sizeof factor);
}

void PitchShifterProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index != 0)
        return;
    // The lower end is 0.1 as a float, widened.
    info.SetReal(LSoundProcessParamInfo::kReal, double(0.1f), 2.0, "Pitch", "");
    info.current.Put(factor);
}

void PitchShifterProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteFloat(kPitchFactorChunk, float(factor));
}

void PitchShifterProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.id != kPitchFactorChunk)
            return false;
        float f = 0.0f;
        factor = ReadChunkValue(reader, c, &f) ? double(f) : 0.0;
        return true;
    });
}

void PitchShifterProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    float f = 0.0f;
    factor = it.HasCurrent() && ReadChunkValue(reader, it.Current(), &f) ? double(f) : 0.0;
}
