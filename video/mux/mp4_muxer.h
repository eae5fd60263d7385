#pragma once

// The MP4 and QuickTime writers: samples go straight into one "mdat" box
// while their index stays in memory; completing the file patches the mdat
// size and writes the whole index as one movie box.

#include "core/formats/fractions.h"
#include "video/encode/video_export_settings.h"
#include "video/mux/media_muxer.h"

#include <cstdint>
#include <vector>

struct LMp4SampleRecord
{
    uint64_t offset = 0;
    int64_t decodeTime = 0;
    int64_t compositionOffset = 0; // presentation time - decode time
    uint32_t size = 0;
    uint32_t chunk = 0;          // 1-based; non-zero only where a chunk opens
    uint32_t samplesInChunk = 1; // counts on a chunk's first sample
    uint32_t syncFlags = 0;      // bit 0: sync sample
};

struct LMp4Track
{
    uint32_t trackId = 0;
    uint32_t kind = 0; // 0 video, 1 audio
    std::vector<uint8_t> codecData;
    std::vector<LMp4SampleRecord> samples;
    int64_t duration = 0; // time-scale units
    uint32_t chunkCount = 0;
    uint32_t syncCount = 0;
    uint8_t flags = 0;          // bit 0: some presentation time differs from its decode time
    uint16_t language = 0x55C4; // "und"
    char entryType[4] = {0, 0, 0, 0};
    int32_t timeNum = 1;
    int32_t timeScale = 0;
    uint64_t creationTime = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t firstPresentation = kNoPacketTime;
    int64_t nextDecodeTime = 0;
    uint32_t sampleDuration = 0;
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint32_t frameSize = 0;
    uint32_t bitRate = 0;
    uint32_t priming = 0; // sound frames the edit skips
};

constexpr uint32_t kMp4MaxSampleSize = 10000000;
constexpr uint32_t kMp4MaxChunkBytes = 0xFFFFF;

// Tests only: while set, no sample's index entry can be allocated, so each
// sample is refused as one that met a failed allocation.
void RefuseMp4SampleIndexForTesting(bool refuse);

class LMp4MuxerBase : public LMediaMuxer
{
public:
    ~LMp4MuxerBase() override;

    bool WritePacket(const LMediaPacket& packet, uint32_t stream) override;
    void SetVideoCodecData(const uint8_t* data, uint64_t size) override;
    void SetAudioCodecData(const uint8_t* data, uint64_t size) override;
    void SetAudioPriming(uint32_t frames) override;

    int32_t VideoTrackIndex() const { return videoIndex_; }
    int32_t AudioTrackIndex() const { return audioIndex_; }
    int32_t TrackCount() const { return trackCount_; }
    const LMp4Track& Track(int index) const { return tracks_[index]; }
    const VideoStreamSettings& StreamSettings() const { return stream_; }
    LRational FrameDuration() const { return frameDuration_; }
    uint64_t MdatPosition() const { return mdatPosition_; }
    uint64_t PayloadLength() const { return payloadLength_; }
    // Tests: counts this many more payload bytes than were written, to reach
    // the 64-bit mdat size without writing gigabytes.
    void AddPayloadLengthForTesting(uint64_t bytes) { payloadLength_ += bytes; }

protected:
    LMp4MuxerBase(LMediaOutputFile* file, const VideoExportSettings* settings, bool quickTime);

    // Ends with the mdat header; the file type box and the box before the
    // mdat are the subclass's.
    void StartMdat(const char freeType[4]);
    // Patches the mdat size, writes the movie box and closes the file. A
    // writer that never started writes nothing: its output stays unnamed.
    void CompleteFile();

private:
    friend int32_t AddMp4VideoTrack(LMp4MuxerBase* writer, int32_t width, int32_t height, double rate);
    friend int32_t AddMp4AudioTrack(LMp4MuxerBase* writer, uint32_t rate, uint8_t channels);

    bool WriteMp4Sample(int64_t presentation, int64_t decode, const uint8_t* data, uint64_t size,
                        uint32_t stream, bool key);
    void AssignMp4Chunks(LMp4Track& track);
    void WriteMovieBox(uint64_t position);

    const VideoExportSettings* settings_;
    bool quickTime_;
    int32_t videoIndex_ = -1;
    int32_t audioIndex_ = -1;
    int32_t trackCount_ = 0;
    LRational frameDuration_{1, 1};
    VideoStreamSettings stream_;
    LMp4Track tracks_[2];

protected:
    uint64_t creationTime_ = 0;

private:
    int64_t audioSampleCounter_ = 0;
    uint64_t mdatPosition_ = 0;
    uint64_t payloadLength_ = 0;
    bool started_ = false;
};

class LMp4Muxer : public LMp4MuxerBase
{
public:
    LMp4Muxer(LMediaOutputFile* file, const VideoExportSettings* settings);
    ~LMp4Muxer() override;

    bool Start() override;
    // Completes the file the first time; later calls do nothing.
    void Finish() override;
    virtual void WriteFileType();

private:
    uint8_t finished_ = 0;
};

class LMovMuxer : public LMp4MuxerBase
{
public:
    LMovMuxer(LMediaOutputFile* file, const VideoExportSettings* settings);
    // Completes the file.
    ~LMovMuxer() override;

    bool Start() override;
};

// Track set-up; each answers the new track's stream index, or -1 when the
// writer has that kind of track already (or cannot time it).
int32_t AddMp4VideoTrack(LMp4MuxerBase* writer, int32_t width, int32_t height, double rate);
int32_t AddMp4AudioTrack(LMp4MuxerBase* writer, uint32_t rate, uint8_t channels);

// Start-code separated NAL units to 4-byte length prefixes. Input without a
// start code comes back unchanged, input shorter than 5 bytes gives nothing.
std::vector<uint8_t> ConvertAnnexBToLengthPrefixed(const uint8_t* data, uint64_t size);
