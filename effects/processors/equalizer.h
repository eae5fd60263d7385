#pragma once

// "Equalizer", chain type 9: one equaliser curve. The chain reader makes and
// reads it and then drops it; the Equalizer dialog's operations fill their own
// frequency-response filter from the curve.

#include "audio/stream/sound_process.h"
#include "effects/processors/eq_curve.h"

// The curve's effect over the input: its frequency response at the input's
// rate (44100 without one). The one builder of the Equalizer: the command,
// the chain entry and batch's Equalize all render through it.
void MakeEqualizerStream(LSoundSource& out, const LSoundSource& input, const LEQCurve& curve);

class EqualizerProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 9;

    // Two flat points, 10 Hz and 20000 Hz, on a logarithmic axis.
    EqualizerProcess();

    // The curve's response at the input's rate (44100 without one).
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    // One per point of the curve.
    int32_t GetParamCount() const override;
    void WriteSettings(LSDFWriter& writer) const override;
    // Counts from a chunk are held to the arrays (64 points, 20 bands).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    int32_t GetEditorKind() const override { return kEditorEqualizer; }
    void GetEditorSize(uint32_t* width, uint32_t* height) const override;

    LEQCurve curve;
};
