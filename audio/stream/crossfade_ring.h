#pragma once

// The last stream of the player's chain. It records every sample it delivers
// into the player's ring, keeps the ring index in step with the position
// (also across seeks) and, when the player asks for it, blends the next block
// from what was delivered there before into the new audio, so a change of
// what plays does not click.

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"

#include <atomic>
#include <cstdint>

// The player's record; it outlives the streams built on it, so a new stream
// continues the same ring.
struct LCrossFadeSource
{
    static constexpr uint64_t kRingSamples = uint64_t(1) << 21;

    LSoundSource source;
    // Set by the player on any thread; read and cleared by the reading thread.
    std::atomic<bool> crossfade_pending{false};
    LSampleArray ring;       // kRingSamples interleaved samples once allocated
    uint64_t ring_index = 0; // where the sample at the stream's position goes

    // Allocates and clears the ring; false when refused.
    bool AllocateRing();
    bool HasRing() const { return ring.Get() != nullptr; }
};

class LCrossFadeRingSource : public LSoundFilterSource
{
public:
    static constexpr uint64_t kWorkSamples = 262144;
    // Inputs with more channels pass through unrecorded.
    static constexpr uint8_t kMaxRecordedChannels = 32;

    // Status 9 when the working buffer is refused; reads then pass through.
    LCrossFadeRingSource(LCrossFadeSource* record, const LSoundSource& input);

    // Larger reads are taken in pieces of the working buffer.
    void Read(float* buffer, LSoundTime frames) override;
    void Seek(LSoundTime frame) override;

private:
    void ReadPiece(float* buffer, LSoundTime frames);

    LSampleArray work_;
    LCrossFadeSource* record_;
};

// The shared null stream when the record has no ring.
void CreateCrossFadeRingSource(LSoundSource& out, LCrossFadeSource* record, const LSoundSource& input);
