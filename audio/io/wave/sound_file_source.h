#pragma once

// File-backed PCM streams. LSoundFileSource reads one contiguous data region;
// LWaveFileSource reads WAV data split over consecutive "data" chunks (files
// over 4 GB) or still growing (a file being recorded). Both own their
// descriptor; its file position is the stream's read position.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>
#include <vector>

// Sample layouts of the family; each has its own conversion to float.
enum class LSampleLayout : uint8_t
{
    kUnsigned8,
    kSigned8,
    kSigned16LE,
    kSigned16BE,
    kSigned24LE,
    kSigned24BE,
    kSigned32LE,
    kSigned32BE,
    kFloat32LE,
    kFloat32BE,
    kFloat64LE,
    kFloat64BE,
    kALaw,
    kMuLaw,
};

uint64_t BytesPerSample(LSampleLayout layout);
// Peak bound of the layout's data: PCM 32767/32768, float 16.0, G.711 1.0.
float PeakBoundOf(LSampleLayout layout);
// Converts count samples of the layout to float.
void ConvertSamples(LSampleLayout layout, float* out, const uint8_t* in, uint64_t count);
// The media code's names for two of those conversions: (x - 128) / 127 for
// unsigned bytes, x / 2147483647 for big-endian 32-bit words. Answer count.
int64_t ConvertUInt8ToFloat(float* out, const uint8_t* in, int64_t count);
int64_t ConvertInt32BEToFloat(float* out, const uint32_t* in, int64_t count);

// A WAV file of known length is read in pieces of this size.
constexpr uint64_t kWaveReadAheadBytes = 256 << 10;

// A data size at or above this leaves the length open (the header is not final yet).
constexpr uint64_t kOpenEndedDataSize = 0xFFFFFF01u;

class LSoundFileSource : public LSoundSourceBase
{
public:
    // Takes the descriptor over (fd becomes -1); the data starts at its
    // current position.
    LSoundFileSource(int& fd, int32_t rate, uint8_t channels, LSampleLayout layout, uint64_t dataSize);
    ~LSoundFileSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    // Open-ended files follow the file size on every call.
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

private:
    int fd_ = -1;
    LSampleLayout layout_;
    int64_t dataOffset_ = 0;
    uint64_t frameSize_;
    LSoundTime position_ = 0;
    LSoundTime length_;
    std::unique_ptr<uint8_t[]> buffer_;
};

class LWaveFileSource : public LSoundSourceBase
{
public:
    // fd stands at the first frame of the first "data" chunk, whose size is
    // firstDataSize; later "data" chunks directly after it join the sound.
    LWaveFileSource(int& fd, int32_t rate, uint8_t channels, LSampleLayout layout, uint32_t firstDataSize);
    ~LWaveFileSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    // While open-ended, re-reads the first chunk's size field (a writer patches
    // it when done) and otherwise answers from the file size.
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool IsGrowing() override { return length_ < 0; }

    size_t RegionCount() const { return regions_.size(); }

private:
    struct Region
    {
        uint64_t start;
        uint64_t end;
    };

    int fd_ = -1;
    LSampleLayout layout_;
    int64_t dataOffset_ = 0;
    // Mirrors the descriptor position so Read never has to ask for it.
    int64_t filePos_ = 0;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    std::vector<Region> regions_;
    size_t current_ = 0; // == regions_.size() when in none
    uint64_t frameSize_;
    // A file of known length is read ahead in large pieces, never past the
    // current region's end: buffer_[aheadAt_, aheadEnd_) holds the bytes from
    // filePos_ on, and the descriptor stands behind them.
    const uint8_t* TakeAhead(uint64_t bytes, uint64_t* got);
    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t bufferSize_ = 0;
    uint64_t aheadAt_ = 0;
    uint64_t aheadEnd_ = 0;
};
