/*
 * Keeps one running maximum over all values of all records, and Finish turns it into an amplitude;
 * Prepare must come first, since without a buffer ProcessRecords does nothing.
 */
#include "audio/stream/peak_file_scanner.h"

#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"

#include <algorithm>

namespace {

// Peak values per unit of amplitude in the peak files.
constexpr float kPeakScale = 4134.916f;

} // namespace

void LPeakFileScanner::Prepare()
{
    records_.assign(static_cast<size_t>(kRecordCapacity) * 2, 0);
}

void LPeakFileScanner::ProcessRecords(LTaskContext* task, uint32_t count)
{
    if (records_.empty())
        return;
    count = std::min(count, kRecordCapacity);
    for (uint32_t i = 0; i < count; ++i) {
        if (Done())
            return;
        AddRecord(records_[2 * i], records_[2 * i + 1]);
        if (i % 1000 == 0 && task && task->IsCancelled())
            return;
    }
}

void LPeakFileScanner::AddRecord(uint16_t a, uint16_t b)
{
    maximum_ = std::max({maximum_, a, b});
}

void LPeakFileScanner::Finish()
{
    // 8270 becomes about 2.0, while the ceiling value has no exact amplitude and gives the unknown
    // bound.
    result_ = maximum_ < kPeakCeiling ? static_cast<float>(maximum_) / kPeakScale : kPeakBoundUnknown;
}
