#pragma once

// The MP3 writer: encodes through the system's MP3 encoder library into a
// file opened with an exclusive lock. More than two channels become two;
// the writer's rate is the MP3 rate chosen, so the render loop resamples.
// At the end the encoder is flushed and its information frame (frame count,
// delay and padding) is written over the placeholder at the file's start.

#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/lame_library.h"
#include "audio/stream/sound_sink.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The MP3 rate for an input rate and the settings' bit rates.
uint32_t MP3OutputRate(uint32_t inputRate, const MP3EncoderSettings& settings);

class LMP3FileSink : public LSoundSinkBase
{
public:
    // A null path encodes without a file: the bytes of the latest Write (or
    // of the flush in Finish) stay in LastOutput until the next one.
    // keepRate encodes at rate itself (frames that must join others of that rate).
    LMP3FileSink(const char* path, const MP3EncoderSettings* settings, uint32_t rate, uint8_t channels,
                 const char* library = nullptr, bool keepRate = false);
    ~LMP3FileSink() override;

    void Write(const float* frames, LSoundTime count) override;
    void Finish() override;

    const LameLibrary& Library() const { return lame_; }
    const std::vector<uint8_t>& LastOutput() const { return lastOutput_; }
    void ClearLastOutput() { lastOutput_.clear(); }
    bool EncoderFailed() const { return encoderFailed_; }

protected:
    bool WriteOut(const uint8_t* data, size_t size);

    LameLibrary lame_;
    lame_t encoder_ = nullptr;
    bool encoderFailed_ = false;
    std::vector<uint8_t> output_;
    int lastBytes_ = 0;
    int fd_ = -1;
    bool finished_ = false;
    std::vector<float> stereo_; // mono widened to pairs for the interleaved call
    bool keepOutput_ = false;   // no path: the bytes wait in lastOutput_
    std::vector<uint8_t> lastOutput_;
};

// A new empty file "0XXXXXX.mp3" (made unique by mkstemps) in the folder
// with the given mode; "" when none could be made.
std::string CreateEmptyMP3File(const std::string& folder, mode_t mode);

// Without a settings record the stored "MP3Encoder" record is used.
void CreateMP3FileSink(LSoundSink* out, const char* path, const MP3EncoderSettings* settings, uint32_t rate,
                       uint8_t channels);
// The save registry's mp3 slot.
void CreateMP3FileSinkFromSettings(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);
