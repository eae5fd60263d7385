/*
 * Scales a stream so that its measured level meets a target. NormalizeStream does the work on a
 * job: it measures, divides, and replaces the job's handle with the scaled stream, leaving the
 * measured level and the gain in the job for the caller. NormalizeToDb fills such a job from a
 * level in whole dB. MakeCompressorStream stands apart and wraps its input in a compressor with
 * fixed settings.
 */
#include "effects/processors/normalize.h"

#include "audio/stream/level_sinks.h"
#include "audio/stream/peak_limiter.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "effects/processors/amplify.h"
#include "effects/processors/compressor.h"
#include "effects/processors/level_measure.h"

#include <cmath>

namespace {

constexpr int64_t kRmsWindowMs = 50;
// -1 dB: the ceiling after a loudness normalisation.
constexpr float kLoudnessCeiling = 0.8912509f;

} // namespace

void NormalizeSettings::Read(const char* section)
{
    preset = ReadSettingInt(section, "NormalizePreset", 0);
    target = ReadSettingFloat(section, "NormalizeTargetPeak", 1.0f);
    method = ReadSettingInt(section, "NormalizeMethod", 0);
    percentile = ReadSettingFloat(section, "NormalizePercentile", 95.0f);
}

uint32_t NormalizeStream(LTaskContext* task, NormalizeJob* job)
{
    if (!job || !job->stream)
        return 2;
    // A damaged target (it reads as 0.0) would silence the sound.
    if (!(job->target > 0.0f) || std::isinf(job->target))
        return 2;
    const char* text =
        job->method == 0 ? "Finding Peak for Normalization" : "Finding Average Volume (RMS) for Normalization";
    const int64_t window = kRmsWindowMs;
    const uint32_t status = MeasureStreamLevel(task, job->stream, &job->measured, job->method, text, &window,
                                               job->percentile / 100.0f);
    if (status != 0)
        return status;
    // A silent stream would make the division below fail. On this path the job's gain keeps
    // whatever the caller put there, so callers preset it to 1.
    if (job->measured == 0.0f || job->target == job->measured)
        return 0;
    // A target of 0.5 with a measured level of 0.25 gives a gain of 2.
    job->gain = job->target / job->measured;
    AmplifyProcess amplify;
    amplify.gain = job->gain;
    amplify.CreateStream(*job->stream, *job->stream);
    // A loudness target says nothing about peaks, so the gain may lift them past full scale. The
    // limiter therefore has to come after the amplifier.
    if (job->method == 4)
        PeakLimiterProcess(kLoudnessCeiling).CreateStream(*job->stream, *job->stream);
    return 0;
}

uint32_t NormalizeToDb(LTaskContext* task, int method, const signed char* levelDb, LSoundSource* stream)
{
    if (task)
        task->SetStatusText("Normalizing", 0);
    NormalizeJob job;
    job.Read("Settings");
    job.stream = stream;
    job.measured = 0.0f;
    job.gain = 1.0f;
    job.preset = 0;
    job.method = method;
    job.percentile = 95.0f;
    // A null level counts as 0 dB, a factor of 1; -20 dB gives 0.1.
    const double db = levelDb ? *levelDb : 0;
    job.target = static_cast<float>(std::pow(10.0, db / 20.0));
    // Method 4 measures relative to the reference, so the absolute level has to be put on the same
    // scale before the two are divided.
    if (method == 4)
        job.target = static_cast<float>(job.target / LGatedLoudnessSink::kReference);
    return NormalizeStream(task, &job);
}

void MakeCompressorStream(LSoundSource* out, LSoundSource* input, signed char thresholdDb)
{
    if (!out || !input)
        return;
    CompressorProcess compressor;
    compressor.bypass = 0;
    compressor.threshold = LdB<signed char>(thresholdDb);
    compressor.factor = CompressorProcess::FactorOfRatio(0.5);
    compressor.attack = 20;
    compressor.release = 500;
    compressor.limit = LdB<signed char>(0);
    compressor.CreateStream(*out, *input);
}
