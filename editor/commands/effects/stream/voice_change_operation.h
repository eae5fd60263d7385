#pragma once

#include "audio/stream/voice_pitch_shift.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <memory>

class KRSoundProcessMulti;

// The voice change over the selection: a voice preset's chain when one is
// set, else the pitch shifter with the stored ratio and formant choice.
class VoiceChangeOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Voice Change"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    VoicePitchShifterProcess shifter;
    std::shared_ptr<const KRSoundProcessMulti> voicePreset;
};
