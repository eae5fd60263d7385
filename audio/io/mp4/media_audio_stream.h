#pragma once

// The sound of a media file as a stream: packets from a packet reader go
// through a sample-format adaptor; holes in the packets' times become
// silence and a seek lands on its exact frame.

#include "audio/io/mp4/media_packet.h"
#include "audio/stream/sound_source.h"

#include <memory>

// Holes up to this long are taken as jitter of the time stamps and closed.
constexpr int32_t kMediaGapToleranceMs = 61;
// Reads that discard decoded frames on the way to a seek's target.
constexpr int kMaxSeekDiscards = 201;

class LMediaAudioStream : public LSoundSourceBase
{
public:
    // Rate and channels come from the adaptor: a rate below 1 gives 44100 and
    // no channels 1, both with status 3.
    LMediaAudioStream(std::unique_ptr<LSampleFormatAdaptor> adaptor,
                      std::unique_ptr<LMediaPacketReader> reader);

    void Read(float* out, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

    void SetLength(LSoundTime length) { length_ = length; }
    // What the container declares, answered to kQueryDeclaredLength.
    void SetDeclaredLength(LSoundTime frames) { declared_ = frames; }
    bool Query(uint32_t code, void* data) override;

private:
    // Frames delivered into out (at most frames); false when the packets
    // are exhausted.
    bool NextPacket();

    std::unique_ptr<LSampleFormatAdaptor> adaptor_;
    std::unique_ptr<LMediaPacketReader> reader_;
    int64_t expected_ = 0; // where the next decoded frame should lie
    bool gapMode_ = true;
    bool seekPending_ = true;
    bool endOfInput_ = false;
    int discards_ = 0;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    LSoundTime declared_ = -1;
    LMediaPacket packet_;
};
