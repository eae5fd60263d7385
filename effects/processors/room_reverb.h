#pragma once

// The room reverb of the Reverb dialog and operation: 41 early echoes whose
// level follows the level of each block, three groups of diffuse echoes that
// thin out towards the end of the decay, the dry signal, and a feedback comb
// over the mix. Not a chain effect: it is never stored or named.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "effects/processors/effect_stream.h"
#include "effects/processors/float_ring.h"

#include <cstdint>

struct RoomReverbSettings
{
    int64_t decay_ms = 1000;  // the early echoes fall by 60 dB over it
    int64_t predelay_ms = 0;  // added to every early echo
    uint8_t diffusion = 50;   // percent
    uint64_t band_limits = 0; // four 16-bit values, carried along
    double length_factors[3] = {1.0, 1.0, 1.0};
    LdB<signed char> wet;
    LdB<signed char> dry;
};

class RoomReverbStream : public LEffectFilterSource
{
public:
    static constexpr int kTaps = 41;
    static constexpr int kGroups = 3;
    static constexpr int kGroupOffsets = 5;
    // The largest diffuse offset, in frames.
    static constexpr int64_t kLargestOffset = 1359;

    struct Tap
    {
        int64_t delay;
        int32_t kind;
        signed char db; // before the block's level is added
    };

    RoomReverbStream(const LSoundSource& input, const RoomReverbSettings& settings);

    // Any number of frames: longer reads are worked in blocks of 8192.
    void Read(float* buffer, LSoundTime frames) override;

    int64_t DecayFrames() const { return decay_frames_; }
    int64_t DiffuseSpan() const { return span_; }
    int64_t CombDelay() const { return comb_delay_; }
    const Tap& EarlyTap(int i) const { return taps_[i]; }
    // How many of the 15 diffuse offsets the diffusion keeps.
    int ActiveOffsets() const;
    bool OffsetActive(int group, int index) const;

private:
    void Process(float* buffer, LSoundTime frames);

    RoomReverbSettings settings_;
    int64_t decay_frames_;
    int64_t predelay_frames_;
    int64_t span_;
    int64_t comb_delay_;
    int64_t length_ = 0; // frames of each wet and group buffer
    Tap taps_[kTaps];
    int64_t offsets_[kGroups][kGroupOffsets];
    float wet_gain_, dry_gain_;
    LFloatRing wet_;    // length_ frames per channel
    LFloatRing groups_; // length_ frames per group
    LFloatRing input_;  // one block per channel
    LFloatRing comb_;   // comb_delay_ frames of output per channel
    int64_t comb_at_ = 0;
};

class RoomReverbProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    RoomReverbSettings settings;
};
