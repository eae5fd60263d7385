#pragma once

// Why an output unit would not start when the device said more than
// "unavailable": another program holds it alone, or it does not take the
// stream's rate. The player keeps these as error codes its callers explain.
// Apart from audio_unit.h, which nearly everything includes.

namespace platform::audio {

enum : int
{
    kUnitDeviceBusy = 6,
    kUnitRateUnsupported = 7,
};

// PortAudio's answer to opening or starting a stream as a unit status.
int UnitStatusForPortAudioError(int paError);

namespace testing {

// The next Start of an output unit answers the status (0: starts as usual).
void FailNextStart(int status);

} // namespace testing

} // namespace platform::audio
