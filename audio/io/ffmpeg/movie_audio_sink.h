#pragma once

// The movie audio writer: one audio track (PCM, AAC-LC or Apple Lossless) in
// a QuickTime movie, through the FFmpeg adapter's mov muxer. Its settings
// record is the one the QuickTime page of the save settings edits.

#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace media {
class AudioEncoder;
}
} // namespace platform
class LEncoderFeed;

struct MovEncoderSettings
{
    // "AACEncoder"
    int32_t profile = 0;
    int32_t bitRateControlMode = 1;
    int32_t abrBitRate = 128;
    int32_t vbrQuality = 100;
    // "MovEncoder"
    int32_t codecType = 1; // 0 PCM, 1 AAC, 2 Apple Lossless
    int32_t channels = 2;
    int32_t sampleRate = 44100;
    int32_t sampleSize = 16;
    bool matchSourceChannels = false;
    bool matchSourceSampleRate = false;
};
void LoadMovEncoderSettings(MovEncoderSettings* out);

// The writer's life: 0 not started, 1 writing, 2 completed, 3 failed, 4 cancelled.
enum LMovieWriterStatus : uint8_t
{
    kMovieNotStarted = 0,
    kMovieWriting = 1,
    kMovieCompleted = 2,
    kMovieFailed = 3,
    kMovieCancelled = 4,
};

class LMovieAudioSink : public LSoundSinkBase
{
public:
    ~LMovieAudioSink() override;
    // Frames go out in the channel order of the track's layout; the
    // presentation time of each call is the frames written before it / rate.
    void Write(const float* frames, LSoundTime n) override;
    // With the error flag set, or not started, or failed: the movie is
    // cancelled (its file removed); while writing it is finished.
    void Finish() override;
    LMovieWriterStatus Status() const { return status_; }

private:
    friend void CreateMovieAudioSink(LSoundSink* out, const char* path, const MovEncoderSettings& settings,
                                     uint32_t rate, uint8_t channels);
    LMovieAudioSink(int32_t rate, uint8_t channels);

    std::unique_ptr<platform::media::AudioEncoder> encoder_;
    std::unique_ptr<LEncoderFeed> feed_;
    std::vector<int> order_; // input channel for each output channel; empty keeps the order
    std::vector<float> reordered_;
    LMovieWriterStatus status_ = kMovieNotStarted;
};

// rate and channels are the sound's; the record's match flags decide
// whether they or its own values are used. Always leaves a writer in out.
void CreateMovieAudioSink(LSoundSink* out, const char* path, const MovEncoderSettings& settings,
                          uint32_t rate, uint8_t channels);
// The save registry's ".mov" factory: loads the record, then as above.
void CreateMovSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);
