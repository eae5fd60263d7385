/*
 * Turns a whole stream into one level figure by rendering it into a measuring sink.
 * MeasureStreamLevel rewinds the source, wraps it in weighting filters when the method calls for
 * them, and picks a sink together with a small function that reads it. The render then feeds the
 * sink, and the figure is fetched after the render has reported success.
 */
#include "effects/processors/level_measure.h"

#include "audio/stream/level_sinks.h"
#include "audio/stream/loudness_weighting.h"
#include "audio/stream/write_source_to_sink.h"
#include "effects/processors/peaking_biquad.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The perceived-loudness weighting, applied in this order.
struct WeightingBand
{
    int32_t centre;
    int8_t gain;
};
constexpr WeightingBand kWeighting[] = {{500, -3}, {1000, 0}, {2000, 0}, {4000, 0}, {8000, -1}};
constexpr double kWeightingQ = 5.0;
constexpr int64_t kDefaultWindowMs = 50;

} // namespace

const char* LevelMethodName(int32_t method)
{
    switch (method) {
    case SimplePeak:
        return "Simple Peak Level";
    case AverageRms:
        return "Average Loudness (RMS)";
    case PeakRms:
        return "Peak Loudness (RMS)";
    case PerceivedDba:
        return "Perceived Loudness (dBA)";
    case IntegratedEbu:
        return "Integrated Loudness (EBU Method)";
    default:
        return nullptr;
    }
}

// Adds to running totals, so the stream may arrive in blocks of whatever size. The mean is taken
// over gated frames, while frames_written_ also counts those the gate left out.
void RmsLevelSink::Write(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    uint64_t gated = 0;
    sum_ += GatedSquareSum(buffer, frames, channels_, &gated);
    count_ += gated;
    frames_written_ += frames;
}

float RmsLevelSink::GetLevel() const
{
    if (count_ == 0)
        return 0.0f;
    // A mean square of 0.25 gives -6.02 dB, rounds to -6 and returns about 0.501. A mean square of
    // 0 skips the logarithm and stays at -127 dB.
    const float ms = static_cast<float>(sum_ / static_cast<double>(count_));
    double d = -127.0;
    if (ms > 0.0f) {
        // Whole decibels, halves away from zero.
        d = std::round(10.0 * std::log10(static_cast<double>(ms)));
        d = std::clamp(d, -127.0, 127.0);
    }
    return static_cast<float>(std::pow(10.0, d / 20.0));
}

uint32_t MeasureStreamLevel(LTaskContext* task, LSoundSource* source, float* level, int method,
                            const char* text, const int64_t* window, float percentile)
{
    if (level)
        *level = 0.0f;
    const bool has_stream = source && !source->IsEmpty();
    if (has_stream)
        (*source)->Seek(0);
    // An empty handle stands for the null stream, which the render refuses.
    LSoundSource stream = has_stream ? *source : LSoundSource();
    const int32_t rate = stream->GetRate();
    const uint8_t channels = stream->GetChannels();

    LSoundSinkBase* sink = nullptr;
    std::function<float()> result;
    switch (method) {
    case SimplePeak: {
        auto* s = new LPeakSink(rate, channels);
        result = [s] { return s->Result(); };
        sink = s;
        break;
    }
    case AverageRms:
    case PerceivedDba: {
        // The same handle goes in and out, so each band filters the result of the band before it.
        // The caller's own handle is left as it was.
        if (method == PerceivedDba)
            for (const WeightingBand& band : kWeighting)
                PeakingBiquadProcess(band.gain, band.centre, kWeightingQ).CreateStream(stream, stream);
        auto* s = new RmsLevelSink(rate, channels);
        result = [s] { return s->GetLevel(); };
        sink = s;
        break;
    }
    case IntegratedEbu: {
        stream = LSoundSource(new LLoudnessWeightingSource(stream));
        auto* s = new LGatedLoudnessSink(rate, channels);
        result = [s] { return s->Result(); };
        sink = s;
        break;
    }
    default: {
        auto* s = new LLevelHistogramSink(rate, channels, window ? *window : kDefaultWindowMs, percentile);
        result = [s] { return s->Result(); };
        sink = s;
        break;
    }
    }
    // Holds the sink until the function returns, because result still reads it through a plain
    // pointer after the render.
    LSoundSink held(sink);

    SoundWriteJob job;
    job.title = text;
    job.source = stream.Get();
    job.sink = sink;
    const uint32_t status = WriteSourceToSink(task, &job);
    if (status == kWriteDone) {
        // After a cancel or a failure the source is not rewound and level keeps the 0.0 set at the
        // start.
        if (has_stream)
            (*source)->Seek(0);
        if (level)
            *level = result();
    }
    return status;
}
