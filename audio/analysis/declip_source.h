#pragma once

// Clipping repair: passes the input through, except inside the clipped runs
// a clipping scan found, where each run that looks like one flattened peak is
// replaced by a cubic curve that continues both flanks and rises above the
// clip level. Runs that fail the shape tests stay as they are.

#include "audio/analysis/clip_detector.h"
#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class LTaskContext;

// Reads frames into buffer (capacity in samples): frames mod 8192 first, then
// whole blocks of 8192, asking the task (may be null) whether to cancel before
// each block. 0 done, 1 cancelled, 2 failed (no stream or buffer, a failed
// stream, no channels, or too little capacity).
int ReadStreamBlocks(LTaskContext* task, LSoundSourceBase* stream, float* buffer, uint64_t capacity,
                     LSoundTime frames);

class LDeclipSource : public LSoundFilterSource
{
public:
    // runs holds one list per channel in increasing order, as DetectClipping
    // fills it; missing lists mean no runs.
    LDeclipSource(const LSoundSource& input, std::vector<std::vector<LClipEvent>> runs);

    void Read(float* buffer, LSoundTime frames) override;
    void Seek(LSoundTime frame) override;

    // The samples that replace one run of a channel; the run's own samples
    // when the curve is not tried or a shape test fails. Empty after a failed
    // read (the status then tells why).
    std::vector<float> RepairRun(int channel, LSoundTime start, LSoundTime length);

private:
    struct ChannelState
    {
        size_t run = 0;             // index of the current run
        std::vector<float> waiting; // repaired samples for the next reads
        size_t waiting_at = 0;
    };

    // Reads frames from start into the work buffer; false (status set) on failure.
    bool ReadRegion(LSoundTime start, LSoundTime frames);

    std::vector<std::vector<LClipEvent>> runs_;
    std::vector<ChannelState> state_;
    LSoundTime position_ = 0;
    std::vector<float> block_;
    LSampleArray work_;
};
