#pragma once

// A stream over one whole ".aud" cache file, read straight into the caller's
// buffer, with silence before its start and after its end. It holds a cache
// reference on its id, so the file outlives every reader.

#include "audio/stream/sound_source.h"

#include <cstdint>

class LPlainCacheSource : public LSoundSourceBase
{
public:
    // Format from the id's side file (a rate below 1 becomes 44100 and 0
    // channels 1, both with status 3); status 4 when the ".aud" cannot be
    // opened.
    explicit LPlainCacheSource(uint16_t id);
    ~LPlainCacheSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

    // Frames of the position outside the file: negative before it, positive past its end.
    LSoundTime Outside() const { return outside_; }

private:
    uint16_t id_;
    int fd_ = -1;
    LSoundTime outside_ = 0;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    int64_t bytesPerFrame_ = 0;
};
