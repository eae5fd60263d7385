#pragma once

// Plays a short region of its input over and over, crossfading the audio
// that follows the end of each pass into the start of the next, so the seam
// does not click. The preview player builds it around a position of the sound.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class LoopCrossfadeStream : public LSoundFilterSource
{
public:
    // The region is at least a tenth of a second (or `shortest` frames) around
    // `centre`, never before the start; the seam lasts a twentieth of a second.
    LoopCrossfadeStream(const LSoundSource& input, LSoundTime centre, LSoundTime shortest);

    // Never ends of its own.
    void Read(float* buffer, LSoundTime frames) override;
    // Positions outside one pass map into it with the pass as period.
    void Seek(LSoundTime frame) override;

    LSoundTime RegionLength() const { return length_; }
    LSoundTime Start() const { return start_; }
    LSoundTime Crossfade() const { return crossfade_; }
    LSoundTime End() const { return end_; }

private:
    LSoundTime length_;
    LSoundTime start_;
    LSoundTime crossfade_;
    LSoundTime end_;
    float step_; // 1 / crossfade
    bool first_pass_ = true;
    std::vector<float> after_end_;
    std::vector<float> at_start_;
};
