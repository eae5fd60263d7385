#pragma once

// "Phaser", chain type 27: the Flanger's comb held still (no sweep), so the
// delayed copy sits at a fixed distance. Only delay and gain are its own.

#include "audio/stream/sound_process.h"

#include <cstdint>

class PhaserProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 27;
    static constexpr uint16_t kDelayChunk = 8193;
    static constexpr uint16_t kGainChunk = 8194;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 2; }
    // 0 delay, 1 gain, each a 32-bit unsigned value.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Delay from the current chunk, gain from the next: an unreadable delay
    // is 0, an unreadable gain takes the delay's value.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override { return 3; }
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    uint32_t delay = 5; // ms
    uint32_t gain = 100; // per cent
};
