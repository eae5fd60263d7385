#pragma once

// A set of sources, each with a routing table from its input channels to any
// output channels and a gain per pair, summed into one stream. The overdub
// playback mixes the document with the growing take through it.

#include "audio/stream/decibel.h"
#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>

class LLockObject;

class LAudioMixerSource
{
public:
    static constexpr int kMaxChannels = 256;
    static constexpr int32_t kNoRoute = -1;

    LAudioMixerSource(int32_t id, const LSoundSource& source);
    virtual ~LAudioMixerSource() = default;
    LAudioMixerSource(const LAudioMixerSource&) = delete;
    LAudioMixerSource& operator=(const LAudioMixerSource&) = delete;

    virtual bool IsGrowing();
    virtual void WaitForData(uint32_t ms);

    LAudioMixerSource* next = nullptr;
    LdB<signed char> gains[kMaxChannels][kMaxChannels];
    // Per input channel, the output channels it feeds, ended by kNoRoute.
    int32_t routes[kMaxChannels][kMaxChannels];
    int32_t reserved = 0;
    int32_t id;
    LSoundSource source;
};

// The mixer's source list and its lock. The mixer and every stream it made
// share it, so the main thread can change sources and routes while the
// feeder thread reads, and a stream may outlive its mixer.
struct LAudioMixerList;

class LAudioMixer
{
public:
    LAudioMixer();
    virtual ~LAudioMixer();
    LAudioMixer(const LAudioMixer&) = delete;
    LAudioMixer& operator=(const LAudioMixer&) = delete;

    // An existing id gets the new source and keeps its routes and gains;
    // a new id gets a node at the head of the list.
    void SetSource(const LSoundSource& source, int32_t id);
    // Adds output channel to the input channel's routes once; ignored for an
    // unknown id, an input channel outside 0..255 or a full row.
    void AddRoute(int32_t id, int32_t input_channel, int32_t output_channel);
    void SetGain(int32_t id, int32_t input_channel, int32_t output_channel, LdB<signed char> gain);
    // Deletes every node (the owner does this before registering new ones).
    void RemoveAllSources();
    // Brings sources of another rate to the mixer's and makes the stream.
    void CreateStream(LSoundSource& out);

    uint8_t GetChannels() const;
    int32_t GetRate() const;

private:
    std::shared_ptr<LAudioMixerList> list_;
};

class LAudioMixerStream : public LSoundSourceBase
{
public:
    static constexpr uint64_t kScratchSamples = 2097152;

    explicit LAudioMixerStream(std::shared_ptr<LAudioMixerList> list);
    ~LAudioMixerStream() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;
    bool IsGrowing() override;
    void WaitForData(uint32_t ms) override;

protected:
    // Adds F frames of one node's source through its routes into output.
    virtual void MixSource(LAudioMixerSource* node, float* output, LSoundTime frames, uint8_t out_channels);

private:
    std::shared_ptr<LAudioMixerList> list_;
    LSampleArray scratch_;
};
