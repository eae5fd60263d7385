#pragma once

// The loudness weighting (a 38 Hz high pass and a +4 dB high shelf) that the
// level measurement puts before its meter. The caller owns the stream's
// memory: InitLoudnessWeightingSource constructs it in place.

#include "audio/stream/sound_source.h"

#include <vector>

// One channel's two sections in double precision.
struct LLoudnessWeightingChannel
{
    double hp_a1 = 0, hp_a2 = 0, hp_b0 = 0, hp_b1 = 0, hp_b2 = 0;
    double sh_a1 = 0, sh_a2 = 0, sh_b0 = 0, sh_b1 = 0, sh_b2 = 0;
    double hp_x1 = 0, hp_x2 = 0, hp_y1 = 0, hp_y2 = 0;
    double sh_x1 = 0, sh_x2 = 0, sh_y1 = 0, sh_y2 = 0;
};

class LLoudnessWeightingSource : public LSoundFilterSource
{
public:
    explicit LLoudnessWeightingSource(const LSoundSource& input);

    void Read(float* buffer, LSoundTime frames) override;

    const std::vector<LLoudnessWeightingChannel>& Channels() const { return records_; }

private:
    std::vector<LLoudnessWeightingChannel> records_;
};

// Constructs the stream in memory (at least sizeof(LLoudnessWeightingSource),
// suitably aligned); the caller destroys it with std::destroy_at. The handle
// count starts at 0, as for any new stream.
LLoudnessWeightingSource* InitLoudnessWeightingSource(void* memory, const LSoundSource& input);
