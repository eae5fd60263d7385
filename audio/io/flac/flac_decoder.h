#pragma once

// The FLAC frame decoder: a stream over an open file that decodes frames
// through a byte ring and delivers them whole as interleaved floats. Every
// depth from 4 to 32 bits plays, left-justified into the next of 8, 16, 24
// and 32 bits. A header must pass its CRC-8; the CRC-16 is kept, not
// checked: a damaged frame that still parses plays as it decodes, one that
// does not is silence and the next sync code is sought. The stream ends
// before a frame whose rate, channel count or depth differs from the first.

#include "audio/stream/sound_source.h"
#include "core/files/bit_ring_buffer.h"

#include <cstdint>
#include <string>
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
constexpr uint8_t kFlacMaxPartitionOrder = 15;
// The longest frame header: sync and codes, a 7-byte number, 16-bit size and rate, CRC-8.
constexpr int kFlacMaxHeaderBytes = 16;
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
    int64_t firstSample = 0; // the coded number: a sample number, or a frame number when fixed
    uint8_t variableBlocks = 0; // the blocking-strategy bit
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
    // Every partition's residuals, one after the other.
    int32_t residual[kFlacMaxResiduals] = {};
    uint8_t partitionOrder = 0;
    // Frames above 24 bits: samples (a 32-bit side channel has 33 bits) and
    // residuals in 64 bits.
    std::vector<int64_t> wideSamples;
    std::vector<int64_t> wideResidual;
};

struct FlacCodecState
{
    uint8_t mode = 0; // 0 decodes; 1 to 4 are the encoder's levels
    LBitRingBuffer ring{kFlacRingBytes};
    FlacStreamInfo info;
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    FlacFrameHeader frame;
    uint8_t resync = 0;
    uint8_t outOfMemory = 0;
    FlacChannelState* channelStates = nullptr; // info.channels of them
};

// Sets up the codec for the stream; a channel array larger than memory
// allows is refused and leaves the out-of-memory flag set.
void InitFlacCodecState(FlacCodecState* state, const FlacStreamInfo& info, uint8_t mode);
void FreeFlacCodecState(FlacCodecState* state);

// The whole length in bytes of a frame header from its first 5 bytes, 0 when
// they cannot start one.
int FlacFrameHeaderLength(const uint8_t* p);
// Parses a frame header of `length` bytes and checks its CRC-8. Rate and
// depth codes that point to STREAMINFO take `streamRate`/`streamBits`,
// which are 0 when there is none (the header then holds 0 there).
bool ParseFlacFrameHeader(const uint8_t* p, int length, uint32_t streamRate, uint8_t streamBits, FlacFrameHeader* f);

class FlacSource : public LSoundSourceBase
{
public:
    // Takes over fd, positioned at the first frame; info holds the rate,
    // channel count and depth the stream plays at. A rate below 1 plays at
    // 44100 and 0 channels as 1, either with status 3. The length is
    // info's total until SetLength.
    FlacSource(int fd, const FlacStreamInfo& info, uint32_t firstHeader);
    ~FlacSource() override;

    void Read(float* out, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    // Answers kQueryDeclaredLength with STREAMINFO's total, where it has one.
    bool Query(uint32_t code, void* data) override;

    // Where decoding starts, after the last metadata block.
    int64_t FirstFrameOffset() const { return firstFrame_; }
    // The STREAMINFO block's header word as read.
    uint32_t FirstBlockHeader() const { return firstHeader_; }
    void SetReaderStatus(uint8_t status) { SetStatus(status); }
    void SetLength(LSoundTime frames) { length_ = frames; }
    // Set when the stream changes rate, channels or depth part way (status
    // kStreamPartOpened): the format opened, the one after it ("44100 Hz,
    // 2 channels, 16 bits") and where it changes ("0:06.000").
    struct FormatChange
    {
        std::string from;
        std::string to;
        std::string at;
    };
    void SetFormatChange(const FormatChange& change) { change_ = change; }
    const FormatChange& Change() const { return change_; }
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
    // The residual of a subframe of predictor order p, every partition
    // straight into `out` (n - p values); false fails the subframe.
    template <class T> bool FlacDecodeResidual(FlacChannelState& ch, T* out, int64_t blockSize, uint32_t p);
    template <class T> bool DecodeSamples(FlacChannelState& ch, T* x, T* residual, uint32_t bits, uint32_t wasted);
    bool SignedBits(int32_t* out, uint32_t n);
    bool SignedBits(int64_t* out, uint32_t n);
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
    bool otherFormatMet_ = false; // until a seek
    int64_t failedHeaderAt_ = -1; // file offset of the last header refused
    LSoundTime length_ = 0;
    FormatChange change_;
    std::vector<float> scratch_;
};
