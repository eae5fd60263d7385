#pragma once

// Moves a stereo signal along a pan curve of (position, pan) points with the
// constant-power law: left gain cos a, right gain sin a, where the angle a
// runs linearly between the points.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

// One point of a pan curve: a position in input frames and a value whose
// lowest byte is the pan as a signed 8-bit number, -100 left .. +100 right.
struct PositionValue
{
    int64_t position = 0;
    int64_t value = 0;

    int8_t Pan() const { return static_cast<int8_t>(value & 0xff); }
};

// The curve is in ascending position order; the stream does not sort it.
class LStereoPanSource : public LSoundFilterSource
{
public:
    LStereoPanSource(const LSoundSource& input, const std::vector<PositionValue>& points);

    // The segment is chosen once per call from the block's first position.
    void Read(float* buffer, LSoundTime frames) override;

private:
    std::vector<PositionValue> points_;
};

class StereoPanProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    std::vector<PositionValue> points;
};
