#pragma once

// Background music ducked under a voice. The voice (side chain) is measured
// in 10 ms blocks well ahead of the playing position; from those levels the
// stream plans the music's gain so the music is fully down when the voice
// starts and rises again once the voice has been quiet for the hold time.
// The voice itself is not in the output.

#include "audio/stream/decibel.h"
#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

// Data of query kQueryDuckingState.
struct LDuckingState
{
    uint32_t previous_state;
    LSoundTime position;
};

class LDuckingSource : public LSoundFilterSource
{
public:
    static constexpr int kRingSize = 256;
    static constexpr signed char kThresholdDb = -40;
    static constexpr int64_t kHoldMs = 350;

    enum State : int32_t
    {
        kWaiting = 0,   // full level until the fade-down must begin
        kDucking = 1,   // fading down, then ducked while the voice speaks
        kHolding = 2,   // ducked until the fade-up must begin
        kReleasing = 3, // fading up, then full level
        kDeciding = 4,
    };

    // The side chain is brought to the music's rate and channel count. A
    // missing or failed one reads as silence.
    LDuckingSource(const LSoundSource& music, const LSoundSource& voice, LdB<signed char> duck_level);

    void Read(float* buffer, LSoundTime frames) override;
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;

    // The level of one block as the ring stores it.
    static signed char BlockLevel(const float* samples, LSoundTime frames, uint8_t channels);

    float Gain() const { return gain_; }
    int32_t CurrentState() const { return state_; }

private:
    void ReadSide(float* buffer, LSoundTime frames);
    void FillRing();
    void Decide(LSoundTime now);
    void Process(float* samples, LSoundTime frames, LSoundTime start);
    void ReadPiece(float* buffer, LSoundTime frames);

    LSoundSource side_;
    LSoundTime side_offset_ = 0;
    LSoundTime music_read_ = 0;
    LSoundTime side_read_ = 0;
    LSoundTime origin_ = 0;
    LdB<signed char> threshold_{kThresholdDb};
    LdB<signed char> duck_level_;
    LSoundTime fade_down_;
    LSoundTime fade_up_;
    int64_t hold_ = kHoldMs;
    int32_t previous_state_ = kReleasing;
    int32_t state_ = kDeciding;
    LSoundTime segment_left_;
    LSoundTime scan_distance_ = 0;
    LSampleArray buffer_;
    LSoundTime block_;
    signed char ring_[kRingSize];
    float gain_ = 1.0f;
    int32_t quiet_count_ = 0;
    uint64_t write_index_ = 0;
    uint64_t read_index_ = 0;
};
