#pragma once

// The platform's audio file writer (AAC-LC, Apple Lossless, IMA 4:1 and PCM
// in ADTS, M4A, CAF, AIFC and WAV files) over the FFmpeg adapter. Frames are
// gathered into whole encoder calls; the end goes out as one short call.

#include "audio/io/save/save_registry.h"
#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace media {
class AudioEncoder;
struct BitRateRange;
struct EncoderSettings;
} // namespace media
} // namespace platform

// Collects interleaved frames into whole encoder calls for an open encoder.
// With int24 the encoder codes 24 bits held in 32-bit samples: each sample
// goes in as the 24-bit code the other 24-bit writers make of it.
class LEncoderFeed
{
public:
    explicit LEncoderFeed(platform::media::AudioEncoder* encoder, bool int24 = false);
    // False when an encoder call failed.
    bool Write(const float* frames, LSoundTime n);
    // Encodes what is carried as a last, short call.
    bool Flush();

private:
    bool Encode(const float* frames, int count);

    platform::media::AudioEncoder* encoder_;
    bool int24_;
    std::vector<int32_t> codes_; // one call's 24-bit codes, shifted to the top of 32 bits
    int channels_;
    size_t samplesPerCall_;
    std::vector<float> carry_;
    size_t carried_ = 0;
};

// Opens encoder on path: a temporary its save holds is written through its
// descriptor, never the name. False when that fails.
bool OpenEncoderOutput(platform::media::AudioEncoder* encoder, const char* path,
                       const platform::media::EncoderSettings& settings);

class LExtAudioFileSink : public LSoundSinkBase
{
public:
    ~LExtAudioFileSink() override;
    void Write(const float* frames, LSoundTime n) override;
    // Ends the encoder and the file; a failure sets the error flag.
    void Finish() override;

private:
    friend void CreateExtAudioFileSink(LSoundSink* out, const char* path, ExtAudioFileSinkFormat* settings);
    LExtAudioFileSink(int32_t rate, uint8_t channels);

    std::unique_ptr<platform::media::AudioEncoder> encoder_;
    std::unique_ptr<LEncoderFeed> feed_;
    bool open_ = false;
};

// Always leaves a writer in out (error flag set on failure, no file left).
// A rate below 8000 becomes 8000 and HE-AAC v2 with three or more channels
// becomes stereo; both corrections are written back into settings. HE-AAC
// (either version) and Apple Lossless at 20 or 32 bits have no encoder here
// and fail rather than being written as something else.
void CreateExtAudioFileSink(LSoundSink* out, const char* path, ExtAudioFileSinkFormat* settings);
// The save registry's factory: the same on a copy of the record.
void CreateExtAudioFileSinkFactory(LSoundSink* out, const char* path, const ExtAudioFileSinkFormat& format);

// The bit rate set from the wanted one and the encoder's ranges: a range that
// holds it keeps it, else the first range above gives its minimum, else the
// last range's maximum; no ranges keep it.
int64_t PickAacBitRate(int64_t wanted, const std::vector<platform::media::BitRateRange>& ranges);
