#pragma once

// Streams that walk their input's time line differently: granular speed
// change without pitch change (play speed, rewind, fast forward), reverse
// play and endless loops.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <deque>
#include <vector>

class LGranularSpeedSource;

class GranularSpeedProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    double start_speed = 1.0;  // negative plays backwards
    double target_speed = 1.0; // reached at the end of the ramp
    int64_t ramp_ms = 0;       // 0: no ramp
    uint8_t own_time_line = 0; // positions on the sped-up time line
};

// Overlap-adds grains of G = rate / 90 frames read at a stride of speed x G.
class LGranularSpeedSource : public LSoundFilterSource
{
public:
    LGranularSpeedSource(const LSoundSource& input, const GranularSpeedProcess& settings);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;
    LSoundTime MapOffset(LSoundTime offset, LSoundTime position) override;

    // Input frames that `offset` output frames back from position consumed.
    LSoundTime MapOutputOffset(LSoundTime offset, LSoundTime position);

    int64_t WindowSamples() const { return n_; }
    int64_t Hop() const { return h_; }
    size_t HistoryEntries() const { return history_.size(); }

private:
    struct HistoryEntry
    {
        LSoundTime output_frames;
        LSoundTime input_frames;
    };

    void Reset();
    // Reads samples (a multiple of C) from the input into buffer_ at index.
    void ReadInput(int64_t index, int64_t samples);
    void SeekInputBy(int64_t samples);
    void PushHistory(LSoundTime output_frames, LSoundTime input_frames);
    LSoundTime Ahead() const;

    int32_t c_ = 1;
    int64_t n_ = 0;  // window length in samples
    int64_t n2_ = 0; // 2N
    int64_t k_ = 0;
    int64_t a_ = 0; // grain fading out
    int64_t b_ = 0; // grain fading in
    int64_t p_ = 0; // start of the newest grain
    int64_t h_ = 0; // hop in samples
    int64_t t_ = 0; // hop at the end of the ramp
    int64_t r_ = 0; // ramp samples to go
    int64_t fill_ = 0;
    bool contiguous_ = false;
    int64_t l_ = 0; // 8N
    std::vector<float> buffer_;
    std::vector<float> window_;
    bool own_time_line_ = false;
    double start_speed_ = 1.0;
    std::deque<HistoryEntry> history_; // newest at the back
    LSoundTime history_frames_ = 0;
    LSoundTime history_cap_ = 0;
};

class LReverseSource : public LSoundFilterSource
{
public:
    explicit LReverseSource(const LSoundSource& input);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    void Seek(LSoundTime frame) override;

private:
    std::vector<float> scratch_;
};

class LoopProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    int64_t loop_start_ms = 0;
    int64_t loop_end_ms = 0;
};

// Repeats [start, end) of the input without end; every pass after the first
// lasts at least 256 frames.
class LLoopSource : public LSoundFilterSource
{
public:
    LLoopSource(const LSoundSource& input, LSoundTime start, LSoundTime end);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

private:
    LSoundTime start_;
    LSoundTime end_;
};
