#pragma once

// The pieces the media pipeline's audio side is built of: a compressed (or
// raw) packet with its time stamps, the adaptor base that turns a packet's
// samples into floats, and the packet reader base that demuxers implement.
// The video library builds on the same types.

#include <cstdint>
#include <vector>

// A time stamp that was not given.
constexpr int64_t kNoPacketTime = INT64_MIN;

struct LMediaPacket
{
    int64_t pts = kNoPacketTime;
    int64_t dts = kNoPacketTime;
    // Seconds = time x num / den.
    int32_t timeNum = 1;
    int32_t timeDen = 1;
    uint32_t flags = 0; // kPacketKeyFrame
    std::vector<uint8_t> data;
};

constexpr uint32_t kPacketKeyFrame = 1;

// Holds one packet of samples in some sample format and hands them out as
// floats. Counts are in samples (frames x channels), never frames.
class LSampleFormatAdaptor
{
public:
    LSampleFormatAdaptor(uint32_t rate, uint8_t channels, uint32_t bytesPerSample);
    virtual ~LSampleFormatAdaptor() = default;
    LSampleFormatAdaptor(const LSampleFormatAdaptor&) = delete;
    LSampleFormatAdaptor& operator=(const LSampleFormatAdaptor&) = delete;

    virtual int64_t GetDelay() const { return 0; }
    // Exchanges the packet with the one held (the caller gets the old data
    // back to reuse); reading starts at its first byte, at frame
    // pts x rate x num / den (a denominator of 0 counts as 1).
    virtual bool SetPacket(LMediaPacket& packet);
    // Frame of the next sample to be read.
    virtual int64_t GetPosition() const;
    // Converts up to count samples from the read offset; a partial trailing
    // sample is never read. Answers the samples delivered.
    virtual int64_t ReadSamples(float* out, int64_t count) = 0;
    virtual void Flush() {}
    virtual int64_t Reset();
    uint32_t GetSampleRate() const { return rate_; }
    uint8_t GetChannels() const { return channels_; }
    uint64_t BytesPerFrame() const { return bytesPerFrame_; }

protected:
    // Samples whole in the packet from the read offset, at most count; the
    // read offset moves past them and in points at the first.
    int64_t TakeSamples(int64_t count, const uint8_t** in);

    LMediaPacket packet_;
    uint64_t readOffset_ = 0;
    uint32_t rate_;
    uint8_t channels_;
    uint32_t bytesPerSample_;
    uint64_t bytesPerFrame_;
    int64_t start_ = 0;
};

// Demuxers that hand out the packets of one audio track. A reader without
// an audio track answers the base's defaults: no length, rate or channels,
// and a failed seek.
class LMediaPacketReader
{
public:
    virtual ~LMediaPacketReader() = default;
    // The next packet of the reading track; false at its end or on failure.
    virtual bool ReadPacket(LMediaPacket& packet) = 0;
    // Goes to the packet holding the frame (at the audio rate).
    virtual bool SeekAudio(int64_t) { return false; }
    // Frames of the audio track at its rate.
    virtual int64_t GetAudioLength() { return 0; }
    virtual uint32_t GetAudioRate() { return 0; }
    virtual uint8_t GetAudioChannels() { return 0; }
};
