#pragma once

#include "audio/stream/sound_source.h"

// A stream of a given length that reads as zeros.
class LSilenceSource : public LSoundSourceBase
{
public:
    LSilenceSource(int32_t rate, uint8_t channels, LSoundTime length);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_;
    LSoundTime position_ = 0;
};
