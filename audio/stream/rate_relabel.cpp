#include "audio/stream/rate_relabel.h"

#include "audio/stream/resample.h"

#include <algorithm>
#include <cstdio>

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
    // Quality is the flag negated: 0, or all bits set for the better filter.
    ResampleProcess(ResampledRate(in->GetRate(), factor), uint32_t(-int32_t(flag)))
        .CreateStream(resampled, in);
    out = LSoundSource(new LRateRelabelSource(in, resampled));
}

void PitchShifterProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Pitch Shifter");
}
