#pragma once

// "Graphic Compressor", chain type 23: a transfer curve drawn as (input dB,
// output dB) points from -60 to 0 dB, attack, release, look-ahead and window,
// gain per block or per sample, and three band gains weighting the level
// detector. Its stream is the curve compressor with the curve baked into a
// table of 256 gains.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "effects/processors/curve_compressor.h"

#include <cstdint>
#include <vector>

// One built-in curve: threshold T, knee E, ceiling F, ratio G (G + 1 to 1),
// expansion D, attack and release in ms, peak (not RMS) response, make-up
// gain. The compressor settings panel reads the same rows as gate threshold,
// compressor threshold, limiter, ratio index and gate ratio index.
struct DRCFactoryPreset
{
    float threshold, knee, ceiling, ratio, expansion;
    uint32_t attack, release;
    uint8_t peak_response;
    uint8_t makeup_gain;
};

// Rows 0 to 6; row 0 is what no preset index reaches.
constexpr int kDRCFactoryPresetCount = 6;
const DRCFactoryPreset* DRCFactoryPresets();
// The seven points of built-in curve `index` (1 to 6) in the order they are
// added; nothing for other indexes.
std::vector<LEQPoint> DRCFactoryPresetPoints(int index);

class GraphicCompressorProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 23;
    static constexpr uint64_t kGrowthStep = 128;
    static constexpr uint32_t kNoPreset = 4294967295u;
    static constexpr uint32_t kEditorWidth = 500;
    static constexpr uint32_t kEditorHeight = 250;

    GraphicCompressorProcess() { Reset(); }

    // Back to (-60, -60), (0, 0), block mode, 20/500/0/20 ms, band gains 0 dB.
    void Reset();
    // Inserts after every point whose input level is not greater.
    void AddPoint(float input_db, float output_db);
    const std::vector<LEQPoint>& Points() const { return points_; }
    void ClearPoints() { points_.clear(); }
    // The stream's 256 gains.
    void FillGainTable(float table[kCurveTableSize]) const;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    // Every field, unlike a copy of only the points.
    LSoundProcess* Clone() const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    int32_t GetEditorKind() const override { return kEditorGraphicCompressor; }
    void GetEditorSize(uint32_t* width, uint32_t* height) const override;
    int32_t GetPresetCount() const override { return kDRCFactoryPresetCount; }
    // 1 to 6; other indexes change nothing.
    void ApplyPreset(int32_t index) override;
    void SetDefaults() override { Reset(); }

    uint32_t preset = kNoPreset;
    uint8_t block_mode = 1;
    uint8_t second_flag = 0; // kept in files, unused by the processing
    uint32_t attack = 20;
    uint32_t release = 500;
    uint32_t lookahead = 0;
    uint32_t window = 20;
    LdB<signed char> low{0}, middle{0}, high{0};

private:
    std::vector<LEQPoint> points_;
};
