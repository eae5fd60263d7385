#pragma once

// Reads bits most significant first from a ring of bytes that the caller
// refills from a descriptor (the FLAC decoder's reader).

#include <cstdint>
#include <vector>

class LRingBitReader
{
public:
    static constexpr uint64_t kWindowSize = 32;

    explicit LRingBitReader(uint64_t ringSize);

    // Reads n bytes from fd (when it is not -1) and copies them into the ring at
    // the write position, wrapping. n is at most the ring's free room.
    void Fill(int fd, uint64_t n);
    // n bits (at most 32) into out, right-aligned; false when more than 32 are
    // asked for or the ring runs dry.
    bool ReadBits(uint32_t* out, uint32_t n);

    // Bytes in the ring not yet moved into the window.
    uint64_t Buffered() const { return buffered_; }
    uint64_t FreeRoom() const { return ring_.size() - buffered_; }

private:
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> ring_;
    uint64_t readPos_ = 0;
    uint64_t writePos_ = 0;
    uint64_t buffered_ = 0;
    uint8_t window_[kWindowSize] = {};
    uint32_t unreadBits_ = 0; // at the end of the window
};
