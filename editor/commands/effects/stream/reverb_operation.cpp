/*
 * Copies the operation's values into a room reverb and adds fixed band limits and length factors.
 */
#include "editor/commands/effects/stream/reverb_operation.h"

#include "audio/stream/decibel.h"
#include "effects/processors/room_reverb.h"

void ReverbOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    RoomReverbProcess reverb;
    RoomReverbSettings& s = reverb.settings;
    s.decay_ms = decayMs;
    s.predelay_ms = predelayMs;
    s.diffusion = diffusion;
    // Four 16-bit fields in one 64-bit value, lowest limit first; the ull suffix keeps the shifts
    // by 32 and 48 valid.
    s.band_limits = 20ull | 200ull << 16 | 800ull << 32 | 16000ull << 48;
    s.length_factors[0] = s.length_factors[1] = s.length_factors[2] = 1.0;
    s.wet = LdB<signed char>(wetDb);
    s.dry = LdB<signed char>(dryDb);
    reverb.CreateStream(out, input);
}
