#pragma once

// The FLAC writer: lays out "fLaC", STREAMINFO, an optional SEEKTABLE (sized
// by the settings record's seek hints) and an optional CUESHEET at creation,
// encodes every complete 4,096-frame block with our own frame encoder, and
// at the end goes back to complete STREAMINFO, the lead-out offset and the
// seek table. The last frame keeps its true length and the MD5 covers the
// real samples only. Samples beyond full scale are clamped, never wrapped.
// A failed or short file write fails the sink (error bit 0).

#include "audio/io/flac/flac_decoder.h"
#include "audio/io/flac/flac_encoder.h"
#include "audio/io/save/sample_pack.h"
#include "audio/io/save/source_format.h"
#include "audio/stream/sound_sink.h"
#include "core/formats/md5.h"

#include <cstdint>
#include <vector>

struct FlacEncodeSettings
{
    uint8_t level = 2; // 0 fastest .. 4 smallest
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint8_t bitsPerSample = 16; // 16 or 24
    const uint64_t* cuePoints = nullptr; // frames at sampleRate
    uint64_t cuePointCount = 0;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
    uint8_t dither = 0; // the noise-shaped 16-bit writer
    // The seek table the save worked out for this sound (count 0: none).
    uint32_t seekpointCount = 0;
    uint32_t seekpointDistance = 0; // samples
};

// The CUESHEET stores the index count and numbers in one byte each.
constexpr uint64_t kFlacMaxCuePoints = 255;

struct FlacSeekPoint
{
    uint64_t sample = ~uint64_t(0); // placeholder
    uint64_t offset = 0;
    uint16_t samples = 0;
};

struct FlacSeekTable
{
    std::vector<FlacSeekPoint> entries; // seekpointCount of them
    int64_t distance = 0;
    int32_t recorded = 0;
    int64_t lastSample = 0;
    int64_t firstFrameOffset = 0;
};

// Sizes the table from the hints of the file's own settings record; a count
// the block header cannot hold, or memory cannot, leaves fewer or none.
void InitFlacSeekTable(FlacSeekTable* table, uint32_t count, uint32_t distance);
// Records a frame as the placement rule allows (see flac_sink.cpp).
void FlacAddSeekPoint(FlacSeekTable* table, int64_t firstSample, int64_t fileOffset, uint16_t samples);

class FlacSink : public LSoundSinkBase
{
public:
    FlacSink(const char* path, const FlacEncodeSettings& settings);
    ~FlacSink() override;

    void Write(const float* frames, LSoundTime count) override;
    void Finish() override;

    const FlacStreamInfo& StreamInfo() const { return info_; }

protected:
    // Fills encode_ (and the hash bytes) from frames x channels floats.
    virtual void ConvertBlock(const float* in, int64_t frames);
    virtual void ConvertLastBlock(const float* in, int64_t frames);

    std::vector<int32_t> encode_;

private:
    void Open(const char* path);
    void WriteHead(const FlacEncodeSettings& settings);
    void EncodeBlock(int64_t frames, bool last);
    bool WriteAt(int64_t offset, const void* bytes, size_t count);

    int fd_ = -1;
    int64_t end_ = 0; // where the next frame goes
    FlacStreamInfo info_;
    FlacSeekTable seek_;
    bool hasSeekTable_ = false;
    int64_t leadOutOffset_ = -1;
    FlacEncoderState encoder_;
    std::vector<float> pending_;
    size_t pendingStart_ = 0;
    std::vector<uint8_t> hash_;
    LMD5Context md5_;
    bool finished_ = false;
};

class FlacShapedSink : public FlacSink
{
public:
    FlacShapedSink(const char* path, const FlacEncodeSettings& settings);
    // Finishes here, while this class's conversions are still in place.
    ~FlacShapedSink() override;

protected:
    void ConvertBlock(const float* in, int64_t frames) override;
    void ConvertLastBlock(const float* in, int64_t frames) override;

private:
    DitherState shaper_;
};

class Flac24Sink : public FlacSink
{
public:
    Flac24Sink(const char* path, const FlacEncodeSettings& settings);
    ~Flac24Sink() override;

protected:
    void ConvertBlock(const float* in, int64_t frames) override;
    void ConvertLastBlock(const float* in, int64_t frames) override;
};

// Always stores a writer with one reference; one whose file could not be
// created (or locked) has error bit 0 set.
void CreateFlacSink(LSoundSink* out, const char* path, const FlacEncodeSettings* settings);

// The save registry's factory: "FlacEncoder" through ReadFlacEncoderSettings
// with dither on by default; cues are frames at the writer's rate.
// While no depth is stored the file keeps source's: 24 bits for a deeper or
// float source, else 16.
void CreateFlacSinkFromSettings(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels,
                                const int64_t* cues, uint64_t cueCount,
                                const LSampleFormat& source = LSampleFormat(), uint32_t seekCount = 0,
                                uint32_t seekDistance = 0);
