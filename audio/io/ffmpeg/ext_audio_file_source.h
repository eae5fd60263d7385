#pragma once

// The platform decoder stage: files of the formats the system's decoder
// reads (WAV, AIFF/AIFC, CAF, AU, MP3, MP4/M4A/3GP, ADTS AAC, AMR, FLAC)
// opened through the FFmpeg adapter as streams of 32-bit float. Other
// containers (Ogg, Opus, WMA, ...) are refused with status 1 so the open
// dispatch goes on to its own decoders.

#include "audio/stream/sound_source.h"
#include "platform/media/audio_decoder.h"

#include <memory>

// The platform could not report the file's format or length.
constexpr uint8_t kStreamNoFormat = 18;

class LExtAudioFileSource : public LSoundSourceBase
{
public:
    LExtAudioFileSource();

    // Up to 8192 frames per piece; frames the decoder does not deliver read
    // as zeros and the position advances by the full request. After a failed
    // seek the decoder is gone: reads give zeros and leave the position.
    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    // The decoder goes to frame limited to 0..length (it decodes from the
    // start to get there, sample-exact); the position keeps frame.
    void Seek(LSoundTime frame) override;
    // An MP4 or QuickTime file answers kQueryDeclaredLength.
    bool Query(uint32_t code, void* data) override;

private:
    friend void CreateExtAudioFileSource(LSoundSource& out, const char* path);

    platform::media::AudioDecoder decoder_;
    // One block of float frames per channel, made once at opening.
    std::unique_ptr<float[]> planeStore_;
    std::unique_ptr<float*[]> planes_;
    LSoundTime length_ = 0;
    LSoundTime position_ = 0;
    LSoundTime decoderAt_ = 0;
    bool lost_ = false;
    LSoundTime declared_ = -1; // what an MP4 or QuickTime file declares
    LSoundTime codecFrame_ = 1;
};

// Always leaves a stream in out: status 1 (cannot open, no audio stream or a
// container outside the platform's set), 18 (no format or length), 7 (no
// float conversion) or 3 (rate or channels).
void CreateExtAudioFileSource(LSoundSource& out, const char* path);
