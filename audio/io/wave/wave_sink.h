#pragma once

// The WAV writers. The file always carries a readable header: a provisional
// one while it grows (sizes at their maximum, so a reader follows the file
// to its end), the final one when the last handle is released. Data beyond
// 4 GB goes into further "data" chunks directly after the first.

#include "audio/io/save/sample_pack.h"
#include "audio/io/save/source_format.h"
#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <memory>

// Largest amounts of sample bytes in the first and in every later "data" chunk.
constexpr uint64_t kWaveFirstChunkMax = 0xFFFFFFD8u;
constexpr uint64_t kWaveLaterChunkMax = 0xFFFFFFF0u;
constexpr uint64_t kWaveShortHeaderSize = 44;
constexpr uint64_t kWaveLongHeaderSize = 46;

// Room left in the chunk that takes the next byte after written sample bytes
// (0 when that chunk is exactly full).
uint64_t WaveChunkRoom(uint64_t written);
// File offset of the end of that many sample bytes, counting later chunk headers.
uint64_t WaveDataEndOffset(uint64_t headerSize, uint64_t bytes);

// Base of the PCM and float WAV writers: the descriptor, the header life
// cycle, the chunk split and the conversion buffer.
class LWaveFileSink : public LSoundSinkBase
{
public:
    LWaveFileSink(const char* path, int32_t rate, uint8_t channels, uint64_t bytesPerSample,
                  bool shortHeader);
    // Writes the final header and the pad byte, then closes.
    ~LWaveFileSink() override;
    void Finish() override;

    void Write(const float* frames, LSoundTime count) override;
    void Truncate(LSoundTime frames) override;

    uint64_t HeaderSize() const { return shortHeader_ ? kWaveShortHeaderSize : kWaveLongHeaderSize; }

protected:
    // Converts count frames into buffer_.
    virtual void Pack(const float* frames, LSoundTime count) = 0;
    // Writes the header at the current position.
    void WriteHeader(bool final);

    uint64_t bytesPerSample_;
    uint64_t bytesPerFrame_;
    int fd_ = -1;
    bool shortHeader_;
    std::unique_ptr<uint8_t[]> buffer_;
    DitherState dither_;

private:
    void WriteBlock(const float* frames, LSoundTime count);
    bool WriteAll(const void* data, uint64_t size);
};

class LWave8BitSink : public LWaveFileSink
{
public:
    LWave8BitSink(const char* path, int32_t rate, uint8_t channels, bool dither);
    float GetPeakKept() const override { return kPeakOf8BitCodes; }

private:
    void Pack(const float* frames, LSoundTime count) override;
    std::unique_ptr<int32_t[]> codes_;
};

class LWave16BitSink : public LWaveFileSink
{
public:
    LWave16BitSink(const char* path, int32_t rate, uint8_t channels, bool dither);

private:
    void Pack(const float* frames, LSoundTime count) override;
    std::unique_ptr<int32_t[]> codes_;
};

class LWave24BitSink : public LWaveFileSink
{
public:
    LWave24BitSink(const char* path, int32_t rate, uint8_t channels);

private:
    void Pack(const float* frames, LSoundTime count) override;
};

class LWave32BitSink : public LWaveFileSink
{
public:
    LWave32BitSink(const char* path, int32_t rate, uint8_t channels);

private:
    void Pack(const float* frames, LSoundTime count) override;
};

// IEEE float samples as received, with the 46-byte header (format tag 3).
class LWaveFloatSink : public LWaveFileSink
{
public:
    LWaveFloatSink(const char* path, int32_t rate, uint8_t channels);
    float GetPeakKept() const override { return kPeakOfFloatSamples; }

private:
    void Pack(const float* frames, LSoundTime count) override;
};

// The WAV save format chosen in the WAV options ("WavCodec.wff").
constexpr uint64_t kWaveSaveFormatFileSize = 1029;
constexpr uint64_t kWaveSaveFormatExtraMax = 1006;

struct WaveSaveFormat
{
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint32_t bytesPerSecond = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
    uint8_t extra[kWaveSaveFormatExtraMax] = {};
    uint32_t reserved = 0;
    uint8_t dither = 1;
};

// 16-bit PCM at the sound's rate and channels, dithered: what a WAV save
// writes while no record is stored.
WaveSaveFormat DefaultWaveSaveFormat(uint32_t rate, uint8_t channels);
// What a WAV save writes while no record is stored: the source's own sample
// format (integer PCM of its bits, or 32-bit float); 16 bits without one.
WaveSaveFormat WaveSaveFormatForSource(uint32_t rate, uint8_t channels, const LSampleFormat& source);

// The record as stored (1029 bytes, little-endian) and back.
void EncodeWaveSaveFormat(const WaveSaveFormat& format, uint8_t out[kWaveSaveFormatFileSize]);
WaveSaveFormat DecodeWaveSaveFormat(const uint8_t in[kWaveSaveFormatFileSize]);
// Replaces *format only when path ends in ".wff", holds a whole record and the
// record has a tag, a rate of at least 1 and channels; otherwise keeps it.
void ReadWaveSaveFormat(WaveSaveFormat* format, const char* path);
// Written through a temporary file and a rename.
bool WriteWaveSaveFormat(const WaveSaveFormat& format, const char* path);

// By bits: up to 8 unsigned 8-bit, up to 16 16-bit, up to 24 24-bit, else
// 32-bit integer; 44-byte header. The 8- and 16-bit writers dither when asked
// and the rate is above 8000 Hz. A failed open shows only as the error flag.
void CreateWaveSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint16_t bits,
                    bool dither);

// The WAV GSM 6.10 writer lives with the GSM reader; until it is installed,
// format tag 49 gives the failed writer. Tag 17 (IMA ADPCM) goes to the save
// registry's platform-encoder factory.
using LWaveGsmSinkFactory = void (*)(LSoundSink* out, const char* path, uint32_t rate);
void SetWaveGsmSinkFactory(LWaveGsmSinkFactory factory);

// By the record's format tag: 1 PCM, 3 with 32 bits float, 6 A-law, 7 u-law,
// 17 IMA ADPCM, 49 GSM 6.10; anything else a failed LNullSoundSink.
void CreateWaveSinkForFormat(LSoundSink* out, const char* path, const WaveSaveFormat* format);
