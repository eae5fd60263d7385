#pragma once

// One stretch of a stream played over and over: reading past its end goes
// on at its start, and positions asked of the stream are folded into it.
// Looped transport playback and looped previews wrap their stream in one.

#include "audio/stream/sound_source.h"

// Statuses of the error streams CreateLoopSource answers.
constexpr uint8_t kLoopStatusOutOfRange = 8; // the end is negative or the input ends before the start
constexpr uint8_t kLoopStatusEmpty = 10;     // the start is the end

class LoopSoundSource : public LSoundFilterSource
{
public:
    LoopSoundSource(const LSoundSource& input, LSoundTime start, LSoundTime end);

    void Read(float* buffer, LSoundTime frames) override;
    // The loop's end and one block more: players that stop at the length
    // never reach it while the loop runs.
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;
    LSoundTime MapOffset(LSoundTime offset, LSoundTime position) override;

    LSoundTime LoopStart() const { return start_; }
    LSoundTime LoopEnd() const { return end_; }
    // A position folded into [start, end).
    LSoundTime Fold(LSoundTime position) const;

private:
    LSoundTime start_;
    LSoundTime end_;
    LSoundTime length_;
};

// A loop of [start, end) over input (a negative start becomes 0, an end past
// the input's length becomes the length), or an error stream.
void CreateLoopSource(LSoundSource& out, const LSoundSource& input, LSoundTime start, LSoundTime end);
