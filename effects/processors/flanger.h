#pragma once

// "Flanger", chain type 7: the input plus one copy of it delayed by a base
// delay that a sine sweeps up and down. With no sweep it is a fixed comb,
// which is how the Phaser uses it.

#include "audio/stream/chorus.h"
#include "effects/processors/effect_stream.h"
#include "effects/processors/float_ring.h"

#include <cstdint>

class FlangerStream : public LEffectFilterSource
{
public:
    // delay_ms and depth_percent are held within 0..100, as the Chorus holds
    // them: a stored entry may ask for anything.
    FlangerStream(const LSoundSource& input, int32_t delay_ms, double frequency, int32_t depth_percent,
                  int32_t gain_percent);

    void Read(float* buffer, LSoundTime frames) override;
    // Clears the ring; the write index and the phase go on.
    void Seek(LSoundTime frame) override;

    LSoundTime BaseDelay() const { return delay_; }
    double Depth() const { return depth_; }
    LSoundTime RingFrames() const { return ring_frames_; }
    // Interleaved samples of the ring: channels x ring frames.
    int64_t RingLength() const { return length_; }

private:
    LSoundTime delay_;
    double depth_;
    LSoundTime ring_frames_;
    int64_t length_;
    LFloatRing ring_;
    int64_t write_ = 0;
    double gain_;
    double phase_ = 0;
    double step_;
};

class FlangerProcess : public LModulatedDelayProcess
{
public:
    static constexpr int32_t kTypeId = 7;

    // The factory's values: 5 ms, 0.5 Hz, 70 %, 60 %.
    FlangerProcess();

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 4; }
    // 0 delay, 2 depth, 3 gain as 32-bit integers; 1 frequency as a double.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    // Delay, frequency (f32), depth, gain from four chunks in a row: delay and
    // frequency that cannot be read are 0, depth and gain take the integer
    // read before them.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    void SetDefaults() override;
    // The dialog's values under `section` (SaveFlangerSettings).
    void SaveSettings(const char* section) const;
};

// The Flanger dialog's values in the settings store under `section`:
// "FlangerDelayMS", "FlangerModulation" (16 digits after the point),
// "FlangerDepth", "FlangerGainPercent".
void SaveFlangerSettings(const FlangerProcess& process, const char* section);
