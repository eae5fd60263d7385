#pragma once

// The encoding side of the FFmpeg adapter: one audio encoder (send/receive
// API) and the muxer of its output file. No FFmpeg type crosses this header.

#include "platform/media/audio_decoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace media {

// What one encoded file is made of, for the platform's audio file and movie
// writers. PCM is kPcmS16 with bits, float and byte order; kAlac takes 16 or
// 24 bits; kAac is AAC-LC.
struct EncoderSettings
{
    CodecId codec = CodecId::kNone;
    int rate = 0;
    int channels = 0;
    int bits = 16;
    bool isFloat = false;
    bool bigEndian = false;
    int64_t bitRate = 0;             // bit/s; 0 leaves the encoder's own
    int vbrQuality = -1;             // AAC 0..127 (variable rate); -1 none
    uint64_t channelMask = 0;        // speaker bits in FFmpeg's order; 0: the count's default
    const char* container = nullptr; // muxer short name; null guesses from the path
};

class AudioEncoder
{
public:
    AudioEncoder();
    // Finishes the file when that was not done.
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    // Opens the encoder (its 16-bit sample format when it offers one, else
    // its first), the container guessed from the path, the file and the
    // header. False, with no file left behind, when the codec refuses the
    // rate, channel count or bit rate or anything else fails.
    bool Open(const char* path, CodecId codec, int rate, int channels, int64_t bitRate);

    // As above from a settings record; the same refusals (a codec FFmpeg
    // has no encoder for, a depth or layout it does not take).
    bool Open(const char* path, const EncoderSettings& settings);

    // Before Open: the file is written through descriptor (the encoder's
    // from then on, closed with it), never opened by path, which then only
    // names the container.
    void WriteThrough(int descriptor);

    // Frames per encoder call; 0 before Open.
    int FrameSize() const;
    int Channels() const;
    bool IsPlanar() const;
    int BitsPerSample() const;

    // Encodes one call: FrameSize() interleaved float frames (clamped to
    // full scale for integer formats). Packets go out under the muxer's lock.
    // False when encoding or writing failed.
    bool EncodeFrame(const float* interleaved);
    // Encodes frames (at most FrameSize()) interleaved frames; fewer only in
    // the last call, which the encoders used here accept short.
    bool EncodeFrames(const float* interleaved, int frames);
    // Drains the encoder, writes the trailer, closes the file and the
    // encoder; false when any of that failed.
    bool Finish();

    // The packet-out form: the encoder alone, without a container or a
    // file. EncodeFrame and EncodeFrames then queue the packets they make
    // for ReceivePacket; the codec's global header (for AAC the
    // AudioSpecificConfig) is in GlobalHeader. The same refusals as Open.
    bool OpenForPackets(const EncoderSettings& settings);
    // Tests only: while set, OpenForPackets refuses every encoder, as a
    // codec that cannot start does.
    static void RefuseOpenForPacketsForTesting(bool refuse);
    // Tells the encoder the input has ended and queues what it still holds.
    bool EndOfInput();
    struct Packet
    {
        std::vector<uint8_t> data;
        int64_t pts = 0; // in samples, as the encoder stamps them
        bool key = true;
    };
    // The oldest queued packet; false when none is ready.
    bool ReceivePacket(Packet* out);
    std::vector<uint8_t> GlobalHeader() const;
    // Frames of priming the encoder puts before the first input sample
    // (its initial padding: 1024 for AAC-LC); 0 before Open.
    int InitialPadding() const;
    // Drops the encoder and the file without a trailer, removing the file.
    void Cancel();

    // libavutil's number of the codec's sample format; -1 before Open.
    int SampleFormat() const;
    // Encodes one call of frames (at most FrameSize()) already in the codec's
    // sample format: interleaved for a packed format, for a planar one the
    // channels' planes one after another, each frames samples long.
    bool EncodeConverted(const void* block, int frames);

private:
    friend class MediaWriter;
    // Fills a stream's codec parameters (AVCodecParameters) and gives the
    // encoder's time base.
    bool StreamParameters(void* codecParameters, int* timeBaseNum, int* timeBaseDen) const;

    bool OpenWith(const char* path, const EncoderSettings& settings, bool pinRate);

    struct State;
    std::unique_ptr<State> s_;
};

// AAC-LC bit rates one file may take, one rate per range (minimum equals
// maximum): for stereo at 32 to 48 kHz ten steps from 64 to 320 kbit/s,
// scaled by channels / 2 and lowered below 32 kHz.
struct BitRateRange
{
    int64_t minimum;
    int64_t maximum;
};
std::vector<BitRateRange> OfferedAacBitRates(int rate, int channels);

} // namespace media
} // namespace platform
