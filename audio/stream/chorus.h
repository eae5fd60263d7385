#pragma once

// Chorus: two delay voices, modulated at 0.75 and 1.25 times the effect's
// frequency, added to the dry signal. Even channels take voice 1 at the full
// gain and voice 2 at half of it, odd channels the reverse.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class ChorusStream : public LSoundFilterSource
{
public:
    // delay_ms is clamped to 0..100 and depth_percent to 0..100.
    ChorusStream(const LSoundSource& input, int32_t delay_ms, double frequency, int32_t depth_percent,
                 int32_t gain_percent);

    void Read(float* buffer, LSoundTime frames) override;
    // Clears the ring; phases and the write index go on.
    void Seek(LSoundTime frame) override;

    LSoundTime BaseDelay() const { return delay_; }
    double Depth() const { return depth_; }
    LSoundTime RingFrames() const { return ring_frames_; }

private:
    LSoundTime delay_;
    double depth_;
    LSoundTime ring_frames_;
    std::vector<float> ring_;
    int64_t write_ = 0;
    double g1_, g2_;
    double phase1_ = 0, phase2_ = 0;
    double step1_, step2_;
};

// "Chorus", chain type 4.
class ChorusProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 4;

    ChorusProcess(int32_t delay_ms, double frequency, int32_t depth_percent, int32_t gain_percent)
        : delay_ms(delay_ms), frequency(frequency), depth_percent(depth_percent), gain_percent(gain_percent)
    {
    }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }

    int32_t delay_ms;
    double frequency;
    int32_t depth_percent;
    int32_t gain_percent;
};
