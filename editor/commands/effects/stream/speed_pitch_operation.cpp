/*
 * Chooses one of three processes by mode, with the name following the same choice. An unlisted
 * mode counts as speed and pitch together.
 */
#include "editor/commands/effects/stream/speed_pitch_operation.h"

#include "audio/stream/rate_relabel.h"
#include "audio/stream/time_stretch.h"
#include "effects/processors/pitch_processes.h"

#include <algorithm>

const char* SpeedPitchOperation::GetName() const
{
    switch (mode) {
    case 1:
        return "Speed Change";
    case 2:
        return "Pitch Change";
    default:
        return "Speed and Pitch Change";
    }
}

void SpeedPitchOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // 150 percent gives a factor of 1.5, and 100 leaves it at 1.
    const double f = percent / 100.0;
    switch (mode) {
    case 1:
        CreateTimeStretchSource(out, input, f, 1);
        break;
    case 2:
        // The shifter raises the pitch at the new speed; the speed change
        // brings the length back.
        PitchShiftProcess(std::max(0.1, f), 1).CreateStream(out, input);
        break;
    default:
        // This factor is passed on unclamped; the pitch mode above holds its own to 0.1, so 5
        // percent acts there as 10.
        PitchShifterProcess(f, 1).CreateStream(out, input);
        break;
    }
}
