#pragma once

// "Visual EQ" (chain type 12): a drawn curve of points (frequency, dB) joined
// by straight lines, filtered through the 2049-bin frequency response. The
// editor shapes the points; the object keeps them and the graph's axis.

#include "audio/stream/sound_process.h"
#include "effects/processors/eq_curve.h"

#include <cstdint>
#include <vector>

class VisualEQProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 12;
    static constexpr uint32_t kNoPreset = 0xFFFFFFFFu;
    // As many points as the preset reader takes; the gains the editor offers.
    static constexpr size_t kMaxPoints = 1000;
    static constexpr float kMinGainDb = -60.0f;
    static constexpr float kMaxGainDb = 20.0f;

    // Points (10 Hz, 0 dB) and (20000 Hz, 0 dB), linear axis, no preset.
    VisualEQProcess();

    // No points: out is the input itself.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    // Only the points are copied.
    LSoundProcess* Clone() const override;
    // Written straight into the caller's container: header, preset, axis, points.
    void WriteSettings(LSDFWriter& writer) const override;
    // Replaces the points with those read, in frequency order (AddPoint's limits).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    int32_t GetEditorKind() const override { return kEditorVisualEqualizer; }
    // The editor shapes the points; the object only remembers the choice.
    void ApplyPreset(int32_t index) override { preset = static_cast<uint32_t>(index); }
    int32_t FindMatchingPreset() const override { return static_cast<int32_t>(preset); }

    // After every point whose frequency is not greater: equal frequencies
    // keep their order of arrival. The gain is held within -60..+20 dB (NaN
    // counts as 0, as does a NaN frequency) and a full list takes no more:
    // files and presets reach here, and a wild gain makes NaN audio while
    // an endless list makes every insertion slower.
    void AddPoint(float frequency, float gain);
    void ClearPoints() { points_.clear(); }
    const std::vector<LEQPoint>& Points() const { return points_; }
    // The 2049 gains in percent of the drawn curve at rate (0 or less: 44100).
    void FillResponse(double* gains, double rate) const;

    uint8_t log_scale = 0;
    uint32_t preset = kNoPreset;

private:
    std::vector<LEQPoint> points_;
};
