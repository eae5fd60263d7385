#pragma once

// The writer that encodes through the codec component (the system's FFmpeg):
// samples are gathered into whole encoder calls, the rest is carried to the
// next Write, and the end pads what is carried to one last call.

#include "audio/stream/sound_sink.h"
#include "platform/media/audio_decoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace media {
class AudioEncoder;
}
} // namespace platform

// An export's output file that takes the sound of the export: the video
// export's codec-component output (which lives above this library). It cuts
// the samples into encoder calls itself; counted, as the sink holds it.
class LFfmpegAudioTarget
{
public:
    virtual void AddTargetRef() = 0;
    virtual void ReleaseTargetRef() = 0;
    virtual void WriteAudio(const float* samples, int64_t frames) = 0;

protected:
    virtual ~LFfmpegAudioTarget() = default;
};

class LFfmpegAudioSink : public LSoundSinkBase
{
public:
    // The sink of an export: holds one reference to the output and hands it
    // every Write; rate and channels are the audio codec's (44,100 Hz mono
    // when the export has no audio). A null output drops the samples.
    LFfmpegAudioSink(LFfmpegAudioTarget* output, int32_t rate, uint8_t channels);

    // Fails (error flag, no file) when the codec refuses the format.
    LFfmpegAudioSink(const char* path, platform::media::CodecId codec, int32_t rate, uint8_t channels,
                     int64_t bitRate);
    ~LFfmpegAudioSink() override;

    void Write(const float* frames, LSoundTime n) override;
    // Encodes what is carried (padded with zeros) when the flush flag is set,
    // then ends the encoder and the file.
    void Finish() override;

    void SetFlush(bool flush) { flush_ = flush; }
    // Interleaved samples per encoder call (the encoder's frame size x channels).
    int64_t SamplesPerCall() const { return samplesPerCall_; }
    // Samples handed to the encoder so far, in whole calls.
    int64_t SamplesWritten() const { return samplesWritten_; }
    size_t CarriedSamples() const { return carried_; }

private:
    void Encode(const float* call);

    LFfmpegAudioTarget* output_ = nullptr;
    std::unique_ptr<platform::media::AudioEncoder> encoder_;
    int64_t samplesPerCall_ = 0;
    int64_t samplesWritten_ = 0;
    std::vector<float> carry_;
    size_t carried_ = 0;
    bool open_ = false;
    bool flush_ = true;
};

// Converts count interleaved float samples into the packed form of a
// libavutil sample format (a planar one counts as its packed twin): 8-bit
// unsigned, 16-bit and 32-bit signed at full scale, limited, and float as it
// is. Answers the count converted; 0 for any other format.
int64_t ConvertFloatSamples(void* out, const float* in, int64_t count, int32_t sampleFormat);

// The ".wma" writer: WMA version 2 at the WMA options' "BitRate" (kbit/s
// for the whole stream, 128 while none is stored); rate and channels as the
// save registry took them from the same record.
void CreateWmaSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);
