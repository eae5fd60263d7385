#pragma once

// Decodes the data chunk of a mono IMA ADPCM wave file (format tag 0x0011):
// blocks of a 4-byte header {first sample, step index, reserved} followed by
// 4-bit codes, low nibble first. Reads the file directly; no decoded copy.

#include "audio/stream/sound_source.h"

#include <cstdint>

// The decoder state of one channel.
struct LImaAdpcmState
{
    int32_t predictor = 0;
    int32_t index = 0;
};

// Decodes one 4-bit code; returns the new sample scaled by 16.
int32_t ImaAdpcmDecodeNibble(LImaAdpcmState& state, uint8_t nibble);

class LImaAdpcmSource : public LSoundSourceBase
{
public:
    static constexpr int64_t kMinBlockBytes = 4;
    static constexpr int64_t kMaxBlockBytes = 32768;

    // Takes over fd (closed with the stream), positioned at the start of the
    // data chunk. data_size is the chunk's size field; 4294967294 and above
    // mean "up to the end of the file". A size that claims more bytes than the
    // file holds reads silence where the bytes are missing.
    LImaAdpcmSource(int fd, int32_t rate, uint32_t block_align, uint32_t data_size);
    ~LImaAdpcmSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

    int64_t BlockBytes() const { return block_bytes_; }
    int64_t SamplesPerBlock() const { return samples_per_block_; }

private:
    // Decodes count samples at the position into work_ (scaled by 16).
    void Decode(int32_t* out, int64_t count);
    // Reads up to count bytes at the file position; the number that arrived.
    int64_t ReadBytes(uint8_t* out, int64_t count);

    LImaAdpcmState state_;
    int fd_;
    int64_t data_offset_ = 0;
    int64_t file_pos_ = 0;
    int64_t block_bytes_;
    int64_t samples_per_block_;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    int64_t left_in_block_ = 0;
    uint8_t pending_byte_ = 0;
    bool pending_ = false;
    int32_t work_[kStreamBlockFrames];
};
