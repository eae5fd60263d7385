#pragma once

// Streams of the surround composer: a mono track spread over the speakers by
// distance (fixed or moving along a path), a track placed on one channel, the
// sum of the tracks, one channel picked out of many, and a channel map that
// can drop channels (playback mutes channels with it).

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

struct SpeakerPosition
{
    uint64_t unused = 0;
    double x = 0.0;
    double y = 0.0;
    double gain = 1.0;
    uint8_t excluded = 0; // takes no part in panning (the low-frequency channel)
};

// Constant-power gains for a point: nearer speakers get more, excluded ones
// and those of weight 0 nothing; the squared gains sum to 1. A point on a
// speaker of weight above 0 gives that speaker (the first such) everything;
// with no speaker to share in, all gains are 0. Never NaN or infinite.
void ComputeSpeakerGains(double x, double y, const SpeakerPosition* speakers, int count, double* gains,
                         double height);

struct SurroundPathPoint
{
    uint16_t time;
    uint16_t value;
};

struct SurroundPointList
{
    static constexpr int kMaxPoints = 64;
    int32_t count = 0;
    SurroundPathPoint points[kMaxPoints] = {};
};

struct SurroundPath
{
    SurroundPointList x;
    SurroundPointList y;
    int32_t width = 0;  // time range of the points, spread over the sound
    int32_t height = 0; // value range; the top is +1, the bottom -1

    // The point at graph time t.
    void PositionAt(double t, double* out_x, double* out_y) const;
};

class SurroundPannerProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    double x = 0.0;
    double y = 0.0;
    SurroundPath path;
    uint8_t moving = 0;
    const SpeakerPosition* speakers = nullptr;
    int8_t speaker_count = 0;
    double height = 0.0;
};

class LSurroundPannerSource : public LSoundFilterSource
{
public:
    LSurroundPannerSource(const LSoundSource& input, const SurroundPannerProcess& process);

    void Read(float* buffer, LSoundTime frames) override;
    double SpeakerGain(int speaker) const { return gains_[speaker]; }

private:
    std::vector<float> in_;
    std::vector<double> gains_;
    std::vector<SpeakerPosition> speakers_;
    SurroundPath path_;
    uint8_t moving_;
    double height_;
};

class ChannelPlaceProcess : public LSoundProcess
{
public:
    ChannelPlaceProcess(uint8_t channel, uint8_t channel_count) : channel_(channel), count_(channel_count) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    uint8_t channel_;
    uint8_t count_;
};

class LChannelPlaceSource : public LSoundFilterSource
{
public:
    LChannelPlaceSource(const LSoundSource& input, uint8_t channel, uint8_t channel_count);
    void Read(float* buffer, LSoundTime frames) override;

private:
    float in_[kStreamBlockFrames];
    uint8_t channel_;
};

class ChannelExtractProcess : public LSoundProcess
{
public:
    explicit ChannelExtractProcess(uint8_t channel) : channel_(channel) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    uint8_t channel_;
};

// Keeps its own position and seeks the input to it before each read, so
// several extractors can share one input.
class LChannelExtractSource : public LSoundFilterSource
{
public:
    LChannelExtractSource(const LSoundSource& input, uint8_t channel);
    void Read(float* buffer, LSoundTime frames) override;
    void Seek(LSoundTime frame) override;

private:
    uint8_t channel_;
    uint8_t in_channels_;
    std::vector<float> in_;
    LSoundTime position_ = 0;
};

struct SourceArray
{
    LSoundSource* streams = nullptr;
    int8_t count = 0;
};

class LSumSource : public LSoundSourceBase
{
public:
    // Status 3 when a stream's channel count differs from the first's.
    explicit LSumSource(const SourceArray& streams);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

private:
    std::vector<LSoundSource> streams_;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    std::vector<float> block_;
};

void CreateSumSource(LSoundSource& out, const SourceArray& streams);

class LChannelRouteSource : public LSoundSourceBase
{
public:
    static constexpr int kMapSize = 256;
    static constexpr int32_t kDrop = -1;

    // map[c] is the output channel of input channel c, or kDrop.
    LChannelRouteSource(const LSoundSource& input, uint8_t channels, const int32_t* map, int map_count);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return input_->GetPosition(); }
    LSoundTime GetLength() override { return input_->GetLength(); }
    void Seek(LSoundTime frame) override { input_->Seek(frame); }
    bool Query(uint32_t code, void* data) override { return input_->Query(code, data); }

private:
    LSoundSource input_;
    int32_t map_[kMapSize];
    std::vector<float> block_;
};

// The playback source's mute: the input itself when nothing is muted or it
// has one channel, else a route that silences the muted channels.
void CreateMutedChannelsSource(LSoundSource& out, const LSoundSource& input, const std::vector<bool>& muted);
