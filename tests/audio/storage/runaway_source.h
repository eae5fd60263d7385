#pragma once
// A decoder stand-in whose length runs one block ahead of every read, growing
// or not as it says of itself, and a free-space probe that runs low: what the
// render bounds are tried on, in the cache writer's and the open's tests.

#include "audio/stream/sound_source.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace runawaytest {

class RunawaySource : public LSoundSourceBase
{
public:
    RunawaySource(LSoundTime declared, bool growing)
        : LSoundSourceBase(44100, 2, kPeakBoundUnknown), length_(declared), growing_(growing)
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        std::fill(buffer, buffer + frames * 2, 0.25f);
        position_ += frames;
        length_ = std::max(length_, position_) + kStreamBlockFrames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }
    bool IsGrowing() override { return growing_; }

private:
    LSoundTime length_;
    LSoundTime position_ = 0;
    bool growing_;
};

// Questions asked of ShrinkingFreeSpace; a test sets it before it starts.
inline std::atomic<int> spaceQueries{0};

// 150 MB for the first three questions, then 90 MB: below the reserve.
inline uint64_t ShrinkingFreeSpace(const char*)
{
    return ++spaceQueries <= 3 ? 150000000ull : 90000000ull;
}

} // namespace runawaytest
