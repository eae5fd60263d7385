#pragma once

// Generators that need no input: a table oscillator for the short 1 kHz tone
// and the metronome's click track.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

// A 1000 Hz mono sine of 250 ms from a 4096-entry table. The phase keeps 27
// bits: a 12-bit table index over a 15-bit fraction.
class LSineTableSource : public LSoundSourceBase
{
public:
    static constexpr int kTableSize = 4096;
    static constexpr uint32_t kPhaseMask = (1u << 27) - 1;

    // A rate below 1 gives status 3 and length 0.
    explicit LSineTableSource(int32_t rate);
    // The same tone for a given number of frames (the redaction beep).
    LSineTableSource(int32_t rate, LSoundTime frames);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    // The phase goes on: the tone is only ever heard from its start.
    void Seek(LSoundTime frame) override { position_ = frame; }

    uint32_t Step() const { return step_; }

private:
    uint32_t step_ = 0;
    uint32_t phase_ = 0;
    float table_[kTableSize];
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
};

// Plays the accent sound at the start of every bar's first beat and the beat
// sound at the start of the others; silence in between.
class LMetronomeSource : public LSoundSourceBase
{
public:
    static constexpr LSoundTime kEndlessLength = 1073741823;

    // The two sounds are brought to rate and channels and read once; clicks
    // are cut to the shorter sound and to the beat period. A sound that
    // cannot be read counts as empty.
    LMetronomeSource(int32_t rate, uint8_t channels, int32_t tempo, int32_t beats_per_bar, LSoundSource beat,
                     LSoundSource accent);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

    LSoundTime Period() const { return period_; }
    LSoundTime ClickFrames() const { return click_frames_; }
    int32_t Beat() const { return beat_; }

private:
    void ChooseSound();

    LSoundTime position_ = 0;
    int32_t beat_ = 0;
    LSoundTime length_ = kEndlessLength;
    LSoundTime period_ = 1;
    std::vector<float> beat_sound_;
    std::vector<float> accent_sound_;
    LSoundTime click_frames_ = 0;
    const std::vector<float>* current_ = nullptr;
    int32_t beats_per_bar_ = 4;
};
