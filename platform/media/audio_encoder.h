#pragma once

// The encoding side of the FFmpeg adapter: one audio encoder (send/receive
// API) and the muxer of its output file. No FFmpeg type crosses this header.

#include "platform/media/audio_decoder.h"

#include <cstdint>
#include <memory>

namespace platform {
namespace media {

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

    // Frames per encoder call; 0 before Open.
    int FrameSize() const;
    int Channels() const;
    bool IsPlanar() const;
    int BitsPerSample() const;

    // Encodes one call: FrameSize() interleaved float frames (clamped to
    // full scale for integer formats). Packets go out under the muxer's lock.
    // False when encoding or writing failed.
    bool EncodeFrame(const float* interleaved);
    // Drains the encoder, writes the trailer, closes the file and the
    // encoder; false when any of that failed.
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace media
} // namespace platform
