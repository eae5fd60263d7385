/*
 * Masters a track in two measuring passes and one rendering pass. The untreated track is measured
 * first, and its RMS level shapes a chain of high pass, equaliser and compressor. That chain is
 * measured in turn, so that the make-up gain can account for what it did to the level. Gain and
 * limiter are then added and everything is rendered into a separate list, which is assigned to the
 * track as the last step; an earlier return leaves the track alone.
 */
#include "effects/processors/one_click_master.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/biquad.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/threads/task_context.h"
#include "effects/processors/amplify.h"
#include "effects/processors/compressor.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/frequency_response.h"
#include "effects/processors/level_measure.h"

#include <algorithm>
#include <cmath>

namespace {

// Settings for full strength. The base frequency and the two dB values shrink in proportion to the
// strength, k sets how far the compression ratio rises above 1, and the remaining fields apply
// unscaled.
struct StyleConstants
{
    int32_t highPassBase;
    float lowDbPerStrength;
    float highHz;
    float highDbPerStrength;
    double k;
    int64_t attack;
    int64_t release;
};

// Indexed by the style value, so the rows must keep the order of OneClickMasterStyle.
constexpr StyleConstants kStyles[3] = {
    {20, -1.0f, 6000.0f, 1.0f, 1.0, 20, 200},
    {70, -2.0f, 3000.0f, 2.0f, 2.0, 5, 120},
    {70, -2.0f, 3000.0f, 2.0f, 3.0, 5, 120},
};

constexpr float kLimitMinus1Db = 0.8912509f;

uint32_t Measure(LTaskContext* task, LSoundSource* stream, float* level, int method)
{
    const int64_t window = 50;
    return MeasureStreamLevel(task, stream, level, method, "Finding Peak", &window, 0.95f);
}

} // namespace

OneClickMasterPlan PlanOneClickMaster(uint32_t style, uint32_t strength, float rmsLevel)
{
    // A style above 2 takes the last row here, which keeps the index in range; OneClickMaster
    // itself refuses such a style.
    const StyleConstants& c = kStyles[std::min<uint32_t>(style, 2)];
    const double s = strength / 100.0;
    OneClickMasterPlan plan;
    // Truncation could reach 0 Hz: a base of 20 at strength 3 gives 0.6, which is raised to 1.
    plan.highPassHz = std::max<int32_t>(1, static_cast<int32_t>(c.highPassBase * s));
    plan.lowGainDb = static_cast<float>(c.lowDbPerStrength * s);
    plan.highHz = c.highHz;
    plan.highGainDb = static_cast<float>(c.highDbPerStrength * s);
    // From the RMS level also when the loudness is measured: the threshold
    // sits 6 dB above the average.
    const long t = std::lround(20.0 * std::log10(static_cast<double>(rmsLevel)) + 6.0);
    // An RMS level of 0.1 is -20 dB and gives -14. The level must be above 0, because the
    // logarithm of 0 has no finite value to round.
    plan.thresholdDb = static_cast<signed char>(std::clamp<long>(t, -48, -6));
    const double r = 1.0 + s * c.k;
    // Music at strength 50 has r = 1.5 and a ratio of about 0.33; podcast at strength 100 has r =
    // 4 and 0.75.
    plan.ratio = 1.0 - 1.0 / r;
    plan.attackMs = c.attack;
    plan.releaseMs = c.release;
    return plan;
}

float OneClickMasterTargetDb(uint32_t style, bool mono)
{
    if (style == kMasterMusic)
        return -14.0f;
    if (style == kMasterPodcast && mono)
        return -19.0f;
    return -16.0f;
}

double OneClickMasterGainDb(double strength, double targetDb, double inDb, double outDb)
{
    // With strength 1, target -14, in -20 and out -23, the result is 6 + 3 = 9 dB, which brings
    // the chain from -23 to -14. At strength 0.5 it is 6 dB. Only boost is capped; a track louder
    // than the target is turned down by the full share.
    return strength * std::min(12.0, targetDb - inDb) + inDb - outDb;
}

uint32_t OneClickMaster(LTaskContext* task, const OneClickMasterRequest& request)
{
    LNullTaskContext none;
    if (!task)
        task = &none;
    LCutListAudio* sound = request.sound;
    if (request.style > 2 || request.strength > 100 || !sound || sound->GetRate() == 0)
        return 2;
    if (task->IsCancelled())
        return 1;
    if (request.strength == 0 || sound->SegmentCount() == 0 || sound->GetLength() == 0)
        return 0;
    const double s = request.strength / 100.0;

    LSoundSource source;
    CreateCutListSource(source, *sound);
    float level1 = 0.0f;
    {
        // The stages take a start and a share of the whole progress: 0.15, 0.2, 0.3 and 0.35 add
        // up to 1.
        LSubTaskContext stage(task, 0.0, 0.15);
        if (uint32_t status = Measure(&stage, &source, &level1, AverageRms))
            return status;
    }
    if (level1 == 0.0f)
        return 0; // silent, or quieter than the measurement's gate
    source->Seek(0);
    float level2 = 0.0f;
    {
        LSubTaskContext stage(task, 0.15, 0.2);
        if (uint32_t status = Measure(&stage, &source, &level2, IntegratedEbu))
            return status;
    }
    // A loudness of 0 means there was no usable reading, so the RMS level, known to be above 0
    // here, stands in.
    bool loudness = level2 != 0.0f;
    float input = loudness ? level2 : level1;

    const OneClickMasterPlan plan = PlanOneClickMaster(request.style, request.strength, level1);
    LSoundSource chain;
    HighPassBiquadProcess(plan.highPassHz).CreateStream(chain, source);
    LEQCurve curve;
    // The 0 dB neighbours confine the two gains to their regions. highHz is 3000 or 6000, so the
    // frequencies stay in ascending order.
    const LEQPoint points[7] = {{10, 0},          {80, 0},       {250, plan.lowGainDb}, {1000, 0},
                                {plan.highHz, plan.highGainDb}, {16000, 0}, {20000, 0}};
    curve.PointCount = 7;
    std::copy(std::begin(points), std::end(points), curve.Points);
    curve.LogFrequencyScale = 1;
    curve.BandMode = 0;
    curve.BandCount = 0;
    curve.GraphValues[0] = 255;
    curve.GraphValues[1] = 255;
    LFrequencyResponseProcess response;
    curve.FillFrequencyResponse(response, chain.IsEmpty() ? kDefaultSampleRate : chain->GetRate());
    response.CreateStream(chain, chain);
    CompressorProcess compressor;
    compressor.bypass = 0;
    compressor.threshold = LdB<signed char>(plan.thresholdDb);
    compressor.factor = CompressorProcess::FactorOfRatio(plan.ratio);
    compressor.attack = plan.attackMs;
    compressor.release = plan.releaseMs;
    compressor.limit = LdB<signed char>(0);
    compressor.CreateStream(chain, chain);

    float level3 = 0.0f;
    {
        LSubTaskContext stage(task, 0.35, 0.3);
        if (uint32_t status = Measure(&stage, &chain, &level3, loudness ? IntegratedEbu : AverageRms))
            return status;
        // The chain can be too quiet for a loudness reading even if the track was not. Both sides
        // then switch to RMS, since the gain formula needs input and output measured the same way.
        if (level3 == 0.0f && loudness) {
            if (uint32_t status = Measure(&stage, &chain, &level3, AverageRms))
                return status;
            loudness = false;
            input = level1;
        }
    }
    if (level3 == 0.0f)
        return 2;

    // Loudness readings are linear relative to -23 dB, so a reading of 1.0 means -23. The offset
    // cancels in the in - out part but is needed when comparing with the target.
    const double offset = loudness ? -23.0 : 0.0;
    const double in = 20.0 * std::log10(static_cast<double>(input)) + offset;
    const double out = 20.0 * std::log10(static_cast<double>(level3)) + offset;
    const bool mono = chain.IsEmpty() || chain->GetChannels() == 1;
    const double gain = OneClickMasterGainDb(s, OneClickMasterTargetDb(request.style, mono), in, out);

    chain->Seek(0);
    AmplifyProcess amplify;
    amplify.gain = static_cast<float>(std::pow(10.0, gain / 20.0));
    amplify.CreateStream(chain, chain);
    PeakLimiterProcess(kLimitMinus1Db).CreateStream(chain, chain);

    LCutListAudio rendered;
    {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &rendered, sound->GetRate(), sound->GetChannels());
        SoundWriteJob job;
        job.title = "One Click Master";
        job.source = chain.Get();
        job.sink = sink.Get();
        job.crossfade = 0;
        job.limit = 1;
        LSubTaskContext stage(task, 0.65, 0.35);
        if (uint8_t status = WriteSourceToSink(&stage, &job))
            return status;
    } // the sink hands its cache file to the list as it goes
    // A cancel that arrives after the last block was written still leaves the track unchanged.
    if (task->IsCancelled())
        return 1;
    *sound = rendered;
    return 0;
}
