#pragma once

// Writers whose header comes from a header writer: AIFF, AIFC, Sun AU,
// header-less raw and the A-law/u-law WAV. One sink class packs every sample
// encoding; the header kind decides the file format. The header is written
// for zero frames at creation and rewritten with the final sizes when the
// last handle is released.

#include "audio/io/save/sample_pack.h"
#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <memory>

enum class LFileSampleEncoding : uint8_t
{
    kSigned8,        // truncate(x * 127)
    kSigned8Dither,  // the same, noise-shaped when dither is on
    kSigned8Rounded, // R(x * 127) (AU linear 8-bit, raw codec 5)
    kUnsigned8,      // truncate(x * 127 + 128)
    kInt16BE,        // R(x * 32767)
    kInt16BEDither,
    kInt16LE,
    kInt24BE, // upper three bytes of R(x * 2147483647.0)
    kInt32BE,
    kFloat32BE,
    kFloat32LE,
    kFloat64BE,
    kALaw,
    kMuLaw,
};

uint64_t BytesPerSampleOf(LFileSampleEncoding encoding);

enum class LFileHeaderKind : uint8_t
{
    kNone,      // raw: no header
    kAiff,      // 54 bytes
    kAifc,      // 71 + n bytes
    kAu,        // 24 bytes
    kALawWave,  // 58 bytes, format tag 6
    kMuLawWave, // 58 bytes, format tag 7
};

// AIFC compression types by index.
enum : uint8_t
{
    kAifcNone = 0,
    kAifcSowt = 1,
    kAifcFloat32 = 2,
    kAifcFloat64 = 3,
    kAifcALaw = 4,
    kAifcMuLaw = 5,
};

// Sun AU encodings.
enum : uint32_t
{
    kAuMuLaw = 1,
    kAuLinear8 = 2,
    kAuLinear16 = 3,
    kAuLinear24 = 4,
    kAuFloat = 6,
    kAuALaw = 27,
};

struct LFileHeader
{
    LFileHeaderKind kind = LFileHeaderKind::kNone;
    uint32_t auEncoding = 0;     // kAu
    uint8_t aifcCompression = 0; // kAifc
    uint16_t bits = 0;           // AIFF/AIFC sample size written in the header
};

// What a header shows.
struct LFileHeaderFields
{
    uint8_t channels;
    uint32_t rate;
    uint64_t frames;
    uint64_t dataBytes;
    bool final;
};

constexpr uint64_t kFileHeaderMaxSize = 128;

// The header bytes in out; returns their count (0 for raw or a refused header).
uint64_t BuildFileHeader(const LFileHeader& header, const LFileHeaderFields& fields,
                         uint8_t out[kFileHeaderMaxSize]);
// The 80-bit IEEE 754 extended form of a sample rate.
void EncodeExtendedRate(uint32_t rate, uint8_t out[10]);
// The AIFF reader's sample rate of an extended number: the top 32 mantissa
// bits shifted right 30 - e (e = the exponent's low byte) with the last bit
// shifted out added. 0 when it cannot be a rate.
uint32_t DecodeExtendedRate(const uint8_t in[10]);

class LSoundFileSink : public LSoundSinkBase
{
public:
    // Opens with truncation and a shared lock (another process's exclusive
    // lock fails the open at once). dither counts only for the dithering
    // encodings and needs a rate above 8000 Hz.
    LSoundFileSink(const char* path, int32_t rate, uint8_t channels, LFileSampleEncoding encoding,
                   const LFileHeader& header, bool dither = false);
    // Rewrites the header with the final sizes, then closes.
    ~LSoundFileSink() override;
    void Finish() override;

    void Write(const float* frames, LSoundTime count) override;
    void Truncate(LSoundTime frames) override;
    float GetPeakKept() const override;

    uint64_t HeaderSize() const { return headerSize_; }
    uint64_t BytesPerFrame() const { return bytesPerFrame_; }

private:
    void WriteBlock(const float* frames, LSoundTime count);
    void PackSamples(const float* frames, LSoundTime count);
    void WriteHeader(bool final);

    LFileSampleEncoding encoding_;
    LFileHeader header_;
    uint64_t bytesPerSample_;
    uint64_t bytesPerFrame_;
    uint64_t headerSize_ = 0;
    uint64_t maxDataBytes_;
    int fd_ = -1;
    std::unique_ptr<uint8_t[]> buffer_;
    std::unique_ptr<int32_t[]> codes_;
    DitherState dither_;
};

// AIFC by format: 1 "sowt" 16-bit, 2 "fl32"/"fl64" by sample size 32/64,
// 4 "alaw", 5 "ulaw"; anything else a failed LNullSoundSink.
void CreateAifcSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t sampleSize,
                    uint32_t format);

// AIFF (aifc false) or AIFC "NONE" integer PCM of 8, 16, 24 or 32 bits; other
// sizes give a failed LNullSoundSink.
void CreateAiffSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t sampleSize,
                    bool aifc, bool dither);

// Sun AU by encoding (1, 2, 3, 4, 6, 27); another encoding gives a failed sink.
void CreateAuSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t encoding);

// Raw codecs of the raw and VOX settings.
enum : uint32_t
{
    kRawCodecVox = 0,
    kRawCodecMuLaw = 1,
    kRawCodecALaw = 2,
    kRawCodecInt16LE = 3,
    kRawCodecUnsigned8 = 4,
    kRawCodecSigned8 = 5,
    kRawCodecInt16BE = 6,
    kRawCodecFloat32LE = 7,
    kRawCodecFloat32BE = 8,
};

// The VOX ADPCM writer lives with the VOX reader; until it is installed,
// codec 0 gives the failed writer.
using LVoxSinkFactory = void (*)(LSoundSink* out, const char* path, uint32_t rate);
void SetVoxSinkFactory(LVoxSinkFactory factory);

// No header; codecs 0..8 as above, 9 and above a failed LNullSoundSink.
void CreateRawAudioSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t codec);
