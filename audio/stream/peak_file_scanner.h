#pragma once

// Finds a sound's peak from its waveform peak files instead of its samples.
// The driver reads peak records into Records() and hands them over in turns.

#include <cstdint>
#include <vector>

class LTaskContext;

class LPeakFileScanner
{
public:
    static constexpr uint32_t kRecordCapacity = 8192;
    // The largest peak value; it stands for +24 dB and above.
    static constexpr uint16_t kPeakCeiling = 65535;

    virtual ~LPeakFileScanner() = default;

    virtual void Prepare();
    // Adds records 0 .. count-1 of Records(); stops early once the result is
    // settled or the task is cancelled (asked every 1000 records).
    virtual void ProcessRecords(LTaskContext* task, uint32_t count);
    virtual void AddRecord(uint16_t a, uint16_t b);
    virtual bool Done() const { return maximum_ == kPeakCeiling; }
    virtual void Finish();

    // Two values per record.
    uint16_t* Records() { return records_.empty() ? nullptr : records_.data(); }
    float Result() const { return result_; }
    uint16_t Maximum() const { return maximum_; }

private:
    std::vector<uint16_t> records_;
    uint16_t maximum_ = 0;
    float result_ = 0.0f;
};
