/*
 * Holds one packet of raw sample bytes at a time and deals it out in runs, which the layout
 * adaptors convert to floats. SetPacket takes a packet over and works out the frame it starts at;
 * ReadSamples then gets a pointer into it from TakeSamples, which moves readOffset_ on.
 * GetPosition derives the current frame from that same offset. The factory at the end picks the
 * adaptor by codec, bits, float flag and byte order.
 */
#include "audio/io/mp4/sample_format_adaptors.h"

#include <algorithm>
#include <utility>

LSampleFormatAdaptor::LSampleFormatAdaptor(uint32_t rate, uint8_t channels, uint32_t bytesPerSample)
    : rate_(rate), channels_(channels), bytesPerSample_(bytesPerSample),
      bytesPerFrame_(uint64_t(channels) * bytesPerSample)
{
}

bool LSampleFormatAdaptor::SetPacket(LMediaPacket& packet)
{
    // No bytes are copied: the caller's packet gets the previous one back in exchange.
    std::swap(packet_, packet);
    readOffset_ = 0;
    // A denominator of 0 counts as 1. A pts of 1024 in units of 1/48000 at rate 44100 gives
    // 45158400 / 48000 = 940, truncated.
    int64_t den = packet_.timeDen == 0 ? 1 : packet_.timeDen;
    // 128 bits: a late stamp times a high rate overflows 64.
    __int128 start = __int128(rate_) * packet_.pts * packet_.timeNum / den;
    // Stamps from a file can be anything: kept where frame arithmetic cannot overflow.
    const __int128 limit = __int128(1) << 62;
    start = std::clamp(start, -limit, limit);
    start_ = packet_.pts == kNoPacketTime ? 0 : int64_t(start);
    return true;
}

int64_t LSampleFormatAdaptor::GetPosition() const
{
    // Only whole frames count: 10 bytes into 4-byte frames is 2 frames on. With 0 channels a frame
    // has no bytes, and the start stands without dividing.
    return bytesPerFrame_ == 0 ? start_ : start_ + int64_t(readOffset_ / bytesPerFrame_);
}

int64_t LSampleFormatAdaptor::Reset()
{
    packet_.data.clear();
    readOffset_ = 0;
    start_ = 0;
    return 0;
}

// Counts samples, not frames. The pointer leads into packet_, so it holds until the next SetPacket
// or Reset; it is not set when the answer is 0.
int64_t LSampleFormatAdaptor::TakeSamples(int64_t count, const uint8_t** in)
{
    if (count <= 0 || bytesPerSample_ == 0 || readOffset_ >= packet_.data.size())
        return 0;
    // A cut sample at the end is not handed out: 7 bytes left of 2-byte samples give 3, and the
    // next call gives 0.
    uint64_t whole = (packet_.data.size() - readOffset_) / bytesPerSample_;
    int64_t n = int64_t(std::min<uint64_t>(whole, uint64_t(count)));
    *in = packet_.data.data() + readOffset_;
    readOffset_ += uint64_t(n) * bytesPerSample_;
    return n;
}

std::unique_ptr<LSampleFormatAdaptor> CreateSampleFormatAdaptor(uint32_t codec, uint32_t bits, bool bigEndian,
                                                                bool isFloat, uint32_t rate, uint8_t channels)
{
    using P = std::unique_ptr<LSampleFormatAdaptor>;
    if (codec == kMp4CodecPcm && !isFloat) {
        // Odd depths go to the next whole byte size, so 20 bits are read as 24; 0 or more than 32
        // bits give null.
        if (bits >= 1 && bits <= 8)
            return P(new LSampleFormatAdaptorU8(rate, channels));
        if (bits >= 9 && bits <= 16)
            return bigEndian ? P(new LSampleFormatAdaptorS16BE(rate, channels))
                             : P(new LSampleFormatAdaptorS16LE(rate, channels));
        if (bits >= 17 && bits <= 24)
            return bigEndian ? P(new LSampleFormatAdaptorS24BE(rate, channels))
                             : P(new LSampleFormatAdaptorS24LE(rate, channels));
        if (bits >= 25 && bits <= 32)
            return bigEndian ? P(new LSampleFormatAdaptorS32BE(rate, channels))
                             : P(new LSampleFormatAdaptorS32LE(rate, channels));
        return nullptr;
    }
    if (codec == kMp4CodecPcm) {
        if (bits >= 1 && bits <= 32)
            return bigEndian ? P(new LSampleFormatAdaptorF32BE(rate, channels))
                             : P(new LSampleFormatAdaptorF32LE(rate, channels));
        if (bits >= 33 && bits <= 64)
            return bigEndian ? P(new LSampleFormatAdaptorF64BE(rate, channels))
                             : P(new LSampleFormatAdaptorF64LE(rate, channels));
        return nullptr;
    }
    // These codec numbers fix the sample size themselves, so bits is not looked at.
    switch (codec) {
    case kMp4CodecFloat32:
        return bigEndian ? P(new LSampleFormatAdaptorF32BE(rate, channels))
                         : P(new LSampleFormatAdaptorF32LE(rate, channels));
    case kMp4CodecFloat64:
        return bigEndian ? P(new LSampleFormatAdaptorF64BE(rate, channels))
                         : P(new LSampleFormatAdaptorF64LE(rate, channels));
    case kMp4CodecMuLaw:
        return P(new LSampleFormatAdaptorMuLaw(rate, channels));
    case kMp4CodecALaw:
        return P(new LSampleFormatAdaptorALaw(rate, channels));
    default:
        return nullptr;
    }
}
