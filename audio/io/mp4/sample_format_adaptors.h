#pragma once

// The thirteen adaptors of raw sample formats, one class per format; each
// converts through ConvertSamples with its layout.

#include "audio/io/mp4/media_packet.h"
#include "audio/io/wave/sound_file_source.h"

#include <memory>

template <LSampleLayout Layout> class LLayoutAdaptor : public LSampleFormatAdaptor
{
public:
    LLayoutAdaptor(uint32_t rate, uint8_t channels)
        : LSampleFormatAdaptor(rate, channels, uint32_t(BytesPerSample(Layout)))
    {
    }
    int64_t ReadSamples(float* out, int64_t count) override
    {
        const uint8_t* in = nullptr;
        int64_t n = TakeSamples(count, &in);
        if (n > 0)
            ConvertSamples(Layout, out, in, uint64_t(n));
        return n;
    }
};

// (byte XOR 0x80, signed) / 127; 16 bits / 32767; 24 and 32 bits /
// 2147483647; floats swapped or narrowed; G.711 expanded / 32256.
class LSampleFormatAdaptorU8 final : public LLayoutAdaptor<LSampleLayout::kUnsigned8>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorS16BE final : public LLayoutAdaptor<LSampleLayout::kSigned16BE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorS24BE final : public LLayoutAdaptor<LSampleLayout::kSigned24BE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorS32BE final : public LLayoutAdaptor<LSampleLayout::kSigned32BE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorS16LE final : public LLayoutAdaptor<LSampleLayout::kSigned16LE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorS24LE final : public LLayoutAdaptor<LSampleLayout::kSigned24LE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorS32LE final : public LLayoutAdaptor<LSampleLayout::kSigned32LE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorF32BE final : public LLayoutAdaptor<LSampleLayout::kFloat32BE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorF64BE final : public LLayoutAdaptor<LSampleLayout::kFloat64BE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorF32LE final : public LLayoutAdaptor<LSampleLayout::kFloat32LE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorF64LE final : public LLayoutAdaptor<LSampleLayout::kFloat64LE>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorMuLaw final : public LLayoutAdaptor<LSampleLayout::kMuLaw>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};
class LSampleFormatAdaptorALaw final : public LLayoutAdaptor<LSampleLayout::kALaw>
{
    using LLayoutAdaptor::LLayoutAdaptor;
};

// Sound codec numbers of the box reader that name raw samples.
enum : uint32_t
{
    kMp4CodecMp3 = 1,
    kMp4CodecAac = 2,
    kMp4CodecPcm = 6,
    kMp4CodecMpegLayer12 = 7,
    kMp4CodecAc3 = 8,
    kMp4CodecAmrNb = 9,
    kMp4CodecMpegAudio = 11,
    kMp4CodecFloat32 = 12,
    kMp4CodecFloat64 = 13,
    kMp4CodecMuLaw = 14,
    kMp4CodecALaw = 15,
};

// The adaptor for a track's codec number, bits per sample and flags; null
// when the samples are none of the thirteen formats. A float track of codec
// 12 or 13 keeps its byte order: QuickTime's "fl32" and "fl64" are
// big-endian unless told otherwise.
std::unique_ptr<LSampleFormatAdaptor> CreateSampleFormatAdaptor(uint32_t codec, uint32_t bits, bool bigEndian,
                                                                bool isFloat, uint32_t rate,
                                                                uint8_t channels);
