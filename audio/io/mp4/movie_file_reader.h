#pragma once

// A movie file's video and sound tracks through our own box reader: packets
// come from the sound track, and the video track answers its codec, size,
// frame rate, rotation and the times of its samples.

#include "audio/io/mp4/mp4_reader.h"

#include <cstdint>

class LMovieFileReader : public LMediaPacketReader
{
public:
    static constexpr int64_t kNoVideoTime = 0x7FFFFFFF;

    // False when neither a video nor a sound track could be read.
    bool Open(const char* path, LTaskContext* ctx = nullptr);

    bool ReadPacket(LMediaPacket& packet) override { return audio_.ReadSample(packet); }
    // Video to the sample holding t ms; false without a video track.
    bool SeekVideo(int64_t ms);
    // The box reader's codec numbers (video: 1 "avc1", 9 JPEG, ...); -1
    // without the track.
    int64_t GetVideoCodec();
    int64_t GetAudioCodec();
    // Width, height and pixel aspect of the video; false without one.
    bool GetVideoSize(uint32_t* width, uint32_t* height, uint32_t* aspectNum, uint32_t* aspectDen);
    // Samples x time scale / duration; 0 without a track or duration.
    double GetVideoFrameRate();
    // Movie duration in ms; 0 without a time scale.
    int64_t GetDurationMs();
    // Movie matrix times track matrix as whole degrees, 0 to 359.
    int32_t GetRotation();
    // When the video's current sample (or, with sync samples, the next sync
    // sample after it) ends, in ms; -1 without a video track or time scale,
    // kNoVideoTime past the last sample or sync sample.
    int64_t GetVideoSampleEndMs();

    bool SeekAudio(int64_t frame) override { return audio_.SeekAudio(frame); }
    int64_t GetAudioLength() override;
    uint32_t GetAudioRate() override { return audio_.GetAudioRate(); }
    uint8_t GetAudioChannels() override { return audio_.GetAudioChannels(); }

    LMP4Track* VideoTrack() { return video_.ReadingTrack(); }
    LMP4Track* AudioTrack() { return audio_.ReadingTrack(); }

private:
    LMP4Reader video_{kMp4Video};
    LMP4Reader audio_{kMp4Sound};
    int64_t audioLength_ = -1; // summed once
};
