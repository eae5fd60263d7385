#pragma once

// The Matroska and WebM writer: a fixed header with room for the seek
// positions, the track description at the first packet, one SimpleBlock per
// packet in clusters of five seconds, a one-entry cue index at the end, and
// then the sizes, seek positions and duration patched in place.

#include "video/encode/video_export_settings.h"
#include "video/mux/media_muxer.h"

#include <cstdint>
#include <deque>
#include <vector>

constexpr uint32_t kNoMatroskaTrack = 0xFFFFFFFF;

class LMatroskaMuxer : public LMediaMuxer
{
public:
    LMatroskaMuxer(LMediaOutputFile* file, const VideoExportSettings* settings);
    // Completes the file.
    ~LMatroskaMuxer() override;

    bool Start() override;
    bool WritePacket(const LMediaPacket& packet, uint32_t stream) override;
    // Parameter sets from an AVC configuration record or start-code units;
    // only what arrives before the track description reaches the file.
    void SetVideoCodecData(const uint8_t* data, uint64_t size) override;
    void SetAudioCodecData(const uint8_t* data, uint64_t size) override;
    // Written as the audio entry's CodecDelay, so a player places the first
    // decoded sample that many frames before the first picture.
    void SetAudioPriming(uint32_t frames) override { audioPriming_ = frames; }
    // Writes the cues, patches sizes, seek positions and duration, and
    // closes the file; a second call finds it closed.
    void Finish() override;

    // Track set-up before Start; the track number in the file is index + 1.
    void SetVideoTrack(uint32_t index, int32_t width, int32_t height, int32_t frameNum, int32_t frameDen);
    void SetAudioTrack(uint32_t index, uint8_t channels, int32_t rate);

    uint32_t VideoTrackIndex() const { return videoIndex_; }
    uint32_t AudioTrackIndex() const { return audioIndex_; }
    bool CodecDataReady() const { return codecReady_ != 0; }
    // The configuration record the video entry carries (empty when none).
    std::vector<uint8_t> AvcConfigurationRecord() const;
    uint64_t ClustersStarted() const { return clusters_; }

private:
    struct Pending
    {
        int64_t pts, dts;
        int32_t timeNum, timeDen;
        uint32_t flags;
        std::vector<uint8_t> data;
    };

    void Put(const void* data, uint64_t size);
    uint64_t Here();
    void PatchU64(uint64_t at, uint64_t value);
    void TakeParameterSets(const uint8_t* data, uint64_t size);
    const char* VideoCodecId() const;
    const char* AudioCodecId() const;
    void WriteTrackDescription();
    void WriteBlock(int64_t pts, int64_t dts, int32_t num, int32_t den, uint32_t flags, const uint8_t* data,
                    uint64_t size, uint32_t stream);

    const VideoExportSettings* settings_;
    uint32_t videoIndex_ = kNoMatroskaTrack;
    uint32_t audioIndex_ = kNoMatroskaTrack;
    int32_t width_ = 0, height_ = 0;
    int32_t frameNum_ = 1, frameDen_ = 1;
    uint8_t channels_ = 0;
    int32_t sampleRate_ = 0;
    uint32_t audioPriming_ = 0;

    uint8_t headerWritten_ = 0;
    uint8_t codecReady_ = 0;
    uint8_t recordForm_ = 0;
    uint8_t startCodes_ = 0;
    uint8_t profile_ = 0, compatibility_ = 0, level_ = 0, lengthSizeByte_ = 0, spsCountByte_ = 0;
    std::vector<uint8_t> sps_, pps_;
    uint8_t ppsCount_ = 0;
    std::vector<uint8_t> audioCodecData_;
    std::deque<Pending> pending_;

    uint64_t segmentStart_ = 0, dataStart_ = 0;
    uint64_t seekValueAt_[4] = {0, 0, 0, 0};
    uint64_t infoAt_ = 0, tracksAt_ = 0, tagsAt_ = 0, cuesAt_ = 0;
    uint64_t firstClusterAt_ = 0, clusterAt_ = 0, durationAt_ = 0;
    uint64_t tracksLength_ = 0, tagsLength_ = 0, clustersLength_ = 0, cuesLength_ = 0;
    uint64_t clusters_ = 0, clusterBytes_ = 0, clusterTime_ = 0, largestTime_ = 0, packets_ = 0;
    bool started_ = false;
};

// The output's track set-up: -1 when the writer has that kind of track
// already, else the new index (1 when the other kind exists, else 0). The
// video side rounds odd sides up to even and keeps 1 / rate as a fraction.
int32_t AddMatroskaVideoTrack(LMatroskaMuxer* writer, int32_t width, int32_t height, double rate);
int32_t AddMatroskaAudioTrack(LMatroskaMuxer* writer, int32_t rate, uint8_t channels);
