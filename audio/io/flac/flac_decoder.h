#pragma once

// The FLAC frame decoder: a stream over an open file that decodes frames
// through a byte ring and delivers them whole as interleaved floats. Only
// 8-, 16- and 24-bit frames produce samples; other depths play as silence.
// CRCs are kept, never checked: a damaged frame that still parses plays as
// it decodes, one that does not is silence and the next sync code is sought.

#include "audio/stream/sound_source.h"
#include "core/files/bit_ring_buffer.h"

#include <cstdint>
#include <vector>

// The STREAMINFO block as kept in memory.
struct FlacStreamInfo
{
    uint16_t minBlockSize = 0;
    uint16_t maxBlockSize = 0;
    uint32_t minFrameSize = 0; // bytes, 0 unknown
    uint32_t maxFrameSize = 0;
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    uint64_t totalSamples = 0; // per channel, 0 unknown
    uint8_t md5[16] = {};
};

constexpr uint64_t kFlacRingBytes = 65536;
// The most bytes one top-up reads, and the buffered amount below which one happens.
constexpr uint64_t kFlacTopUpBytes = 32767;
// Bytes made sure of before a frame header.
constexpr uint64_t kFlacHeaderBytes = 32;
constexpr uint32_t kFlacMaxResiduals = 65535;
constexpr uint8_t kFlacMaxPartitionOrder = 8;
constexpr LSoundTime kFlacSeekPiece = 8192;

enum : uint8_t
{
    kFlacIndependent = 0,
    kFlacLeftSide = 1,
    kFlacRightSide = 2,
    kFlacMidSide = 3,
};

enum : uint8_t
{
    kFlacConstant = 0,
    kFlacVerbatim = 1,
    kFlacFixed = 2,
    kFlacLpc = 3,
};

struct FlacFrameHeader
{
    uint8_t valid = 0;
    int64_t blockSize = 0;
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t assignment = kFlacIndependent;
    uint8_t bitsPerSample = 0;
    int64_t firstSample = 0;
    uint8_t crc8 = 0;
    uint16_t crc16 = 0;
};

struct FlacChannelState
{
    uint8_t mode = 0;
    const FlacFrameHeader* header = nullptr;
    int64_t capacity = 0;
    std::vector<int32_t> samples;
    std::vector<float> floats;
    uint8_t type = kFlacConstant;
    uint8_t order = 0;
    uint8_t bits = 0;
    int32_t coefs[32] = {};
    int32_t warmup[32] = {};
    int32_t residual[kFlacMaxResiduals] = {};
    // Per partition a u32 sample count and its residuals; sized for the
    // partition order in use, reallocated only when a higher one arrives.
    uint8_t* partitions = nullptr;
    uint8_t partitionOrder = 0;
    int storeOrder = -1; // none allocated yet
};

struct FlacCodecState
{
    uint8_t mode = 0; // 0 decodes; 1 to 4 are the encoder's levels
    LBitRingBuffer ring{kFlacRingBytes};
    FlacStreamInfo info;
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    uint8_t variableBlockSize = 0;
    FlacFrameHeader frame;
    uint8_t resync = 0;
    uint8_t outOfMemory = 0;
    FlacChannelState* channelStates = nullptr; // info.channels of them
};

// Sets up the codec for the stream; a channel array larger than memory
// allows is refused and leaves the out-of-memory flag set.
void InitFlacCodecState(FlacCodecState* state, const FlacStreamInfo& info, uint8_t mode);
void FreeFlacCodecState(FlacCodecState* state);

class FlacSource : public LSoundSourceBase
{
public:
    // Takes over fd, positioned at firstFrame. A rate below 1 plays at 44100
    // and 0 channels as 1, either with status 3.
    FlacSource(int fd, const FlacStreamInfo& info, uint32_t firstHeader);
    ~FlacSource() override;

    void Read(float* out, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

    // Where decoding starts, after the last metadata block.
    int64_t FirstFrameOffset() const { return firstFrame_; }
    // The STREAMINFO block's header word as read.
    uint32_t FirstBlockHeader() const { return firstHeader_; }
    void SetReaderStatus(uint8_t status) { SetStatus(status); }
    const FlacStreamInfo& Info() const { return info_; }

private:
    bool DecodeFrameHeader();
    bool DecodeSubframe(uint32_t channel);
    void ConvertBlockToFloat(bool failed);
    void CopyOut(float* out, LSoundTime first, LSoundTime count);
    // Finds the next 0xFF 0xF8/0xF9 and rewinds the file to it; false at the end.
    bool Resynchronise();
    // Reads from the file into the ring; fileSize_ bounds every top-up.
    void TopUp(uint64_t most);
    bool Bits(uint32_t* out, uint32_t n);
    // Zero bits up to a 1, the 1 taken too.
    bool Unary(uint32_t* zeros);
    // The residual of a subframe of predictor order p into the partition
    // store, then gathered into the residual array; false fails the subframe.
    bool FlacDecodeResidual(FlacChannelState& ch, int64_t blockSize, uint32_t p);
    void FlacGatherResidual(FlacChannelState& ch);
    bool SignedBits(int32_t* out, uint32_t n);
    int64_t FileOffsetOfNextByte() const;
    void RefreshFileSize();

    int fd_;
    uint32_t firstHeader_;
    FlacStreamInfo info_;
    FlacCodecState state_;
    LSoundTime frameOffset_ = 0; // next undelivered frame of the decoded block
    LSoundTime position_ = 0;
    int64_t firstFrame_ = 0;
    int64_t filePos_ = 0;
    int64_t fileSize_ = 0;
    bool silentFromHere_ = false;
    int64_t failedHeaderAt_ = -1; // file offset of the last header refused
    std::vector<float> scratch_;
};
