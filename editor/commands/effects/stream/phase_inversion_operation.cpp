/*
 * Turns the sign of a stereo stream as it is read, and gives no stream for other input.
 */
#include "editor/commands/effects/stream/phase_inversion_operation.h"

namespace {

// Both channels of a stereo stream with their sign turned.
class PhaseInvertSource : public LSoundFilterSource
{
public:
    using LSoundFilterSource::LSoundFilterSource;
    void Read(float* buffer, LSoundTime frames) override
    {
        // Reads into the caller's buffer and flips it in place; 100 stereo frames are 200 samples.
        input_->Read(buffer, frames);
        for (LSoundTime i = 0; i < frames * channels_; ++i)
            buffer[i] = -buffer[i];
    }
};

} // namespace

void PhaseInversionOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!IsStereo(input)) {
        out.Reset();
        return;
    }
    out = LSoundSource(new PhaseInvertSource(input));
}
