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
    // Replaces the points with those read, in frequency order, without limit.
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    int32_t GetEditorKind() const override { return kEditorVisualEqualizer; }
    // The editor shapes the points; the object only remembers the choice.
    void ApplyPreset(int32_t index) override { preset = static_cast<uint32_t>(index); }
    int32_t FindMatchingPreset() const override { return static_cast<int32_t>(preset); }

    // After every point whose frequency is not greater: equal frequencies
    // keep their order of arrival.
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
