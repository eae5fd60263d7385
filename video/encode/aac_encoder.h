#pragma once

// AAC-LC for our own MP4, QuickTime and Matroska exports, on the codec
// adapter's encoder in its packet-out form. Samples wait in a ring of 16-bit
// integers until a whole AAC frame (1024 frames) is there; packets are
// stamped by their sample position at 1 / rate.

#include "video/encode/audio_encoder_queue.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace media {
class AudioEncoder;
}
} // namespace platform

constexpr uint32_t kAacOutputLimit = 32768;

// The MPEG-4 AudioSpecificConfig of AAC-LC: object type 2, the sampling
// frequency index of the rate, the channel configuration (at most 7).
std::vector<uint8_t> MakeAacAudioSpecificConfig(uint32_t rate, uint8_t channels);

class LAacEncoder : public LAudioEncoderQueue
{
public:
    // bitRate in kbit/s; the encoder takes the offered rate picked for it.
    // Failure (no encoder, 0 or more than 8 channels) leaves a failed object.
    LAacEncoder(uint32_t rate, uint8_t channels, uint32_t kbps, bool threadSafe);
    ~LAacEncoder() override;

    bool Write(const float* samples, int64_t frames) override;
    bool EndOfInput() override;
    bool GetPacket(LMediaPacket& packet) override;

    bool Failed() const { return failed_ != 0; }
    int64_t EncoderBitRate() const { return bitRate_; }
    uint32_t FramesPerPacket() const { return framesPerPacket_; }
    // Frames of the encoder's priming before the first sample of the sound,
    // as the encoder reports it; the containers skip them.
    uint32_t Priming() const { return priming_; }
    uint64_t RingCapacity() const { return ring_.size(); }
    uint64_t RingFree() const;
    const std::vector<uint8_t>& AudioSpecificConfig() const { return config_; }
    uint64_t EncodedBytes() const { return encodedBytes_; }

private:
    void Encode();
    void TakePackets();

    uint32_t rate_;
    uint8_t channels_;
    uint32_t byteRate_;
    uint8_t failed_ = 0, ended_ = 0;
    uint64_t encodedBytes_ = 0;
    int64_t bitRate_ = 0;
    uint32_t framesPerPacket_ = 0;
    uint32_t priming_ = 0;
    std::vector<uint8_t> ring_;
    uint64_t read_ = 0, write_ = 0;
    std::vector<int16_t> block_;
    std::vector<float> floats_;
    bool threadSafe_;
    std::recursive_mutex lock_;
    std::deque<LMediaPacket> queue_;
    int64_t packetsOut_ = 0;
    std::vector<uint8_t> config_;
    std::unique_ptr<platform::media::AudioEncoder> encoder_;
};

// The export's audio encoder: an LAacEncoder with a copy of its
// AudioSpecificConfig for the container.
class LAacEncoderQueue : public LAudioEncoderQueue
{
public:
    LAacEncoderQueue(uint32_t rate, uint8_t channels, uint32_t kbps);

    bool Write(const float* samples, int64_t frames) override;
    bool EndOfInput() override;
    bool GetPacket(LMediaPacket& packet) override;

    bool Failed() const { return encoder_.Failed(); }
    const std::vector<uint8_t>& AudioSpecificConfig() const { return config_; }
    uint32_t ByteRate() const { return byteRate_; }
    uint32_t Priming() const { return encoder_.Priming(); }

private:
    LAacEncoder encoder_;
    uint32_t byteRate_;
    std::vector<uint8_t> config_;
};
