/*
 * Enhances speech, reduces noise and removes reverberation by passing the audio through stages
 * that wrap a stream or render it into a new cut list. RunChain tries the online separation first
 * and falls back on the offline stages when that separation fails; WrapStream and Process both go
 * through it and hand on its output. DereverbOperation works on overlapping chunks and joins the
 * stretches it keeps. The installed services sit in one shared object. A stage that fails or is
 * cancelled leaves the caller's audio as it was.
 */
#include "editor/commands/effects/enhancer_operations.h"

#include "audio/analysis/dereverb_analyzer.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/range_source.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/resample.h"
#include "audio/stream/sound_sink.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "effects/framework/base/drc_settings.h"
#include "effects/processors/curve_compressor.h"
#include "effects/processors/normalize.h"
#include "effects/processors/spectral_dereverb.h"

#include <algorithm>

namespace {

EnhancerServices& Services()
{
    static EnhancerServices services;
    return services;
}

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

void Status(LTaskContext* task, const char* text)
{
    if (task)
        task->SetStatusText(text, 0);
}

constexpr float kEnhancerDereverbGain = 0.7943282f; // -2 dB
constexpr float kEnhancerCeiling = 0.99997f;

// Normalises the stream in place to level dB by the method.
int Normalize(LTaskContext* task, int method, signed char level, LSoundSource* stream)
{
    // The result is cast to int and callers compare it with kEffectDone, so the two sets of status
    // values must agree.
    return int(NormalizeToDb(task, method, &level, stream));
}

// The compressor effect object with the stored curve and the value.
void CompressWithValue(LSoundSource* stream, int32_t value)
{
    LEQCurve curve;
    ReadDRCCurvePoints(curve, kDRCPointsSection);
    // The new stream takes the old one as its input, so it is built in a separate handle before
    // the old handle is replaced.
    LSoundSource out;
    BuildCompressorParameters(&curve, 0, value).CreateStream(out, *stream);
    *stream = out;
}

// The offline chain's fixed compressor: RMS blocks of 20 ms, attack 20 ms,
// release 500 ms, no look-ahead or weighting, no output gain.
void CompressFixed(LSoundSource* stream)
{
    LEQCurve curve;
    ReadDRCCurvePoints(curve, kDRCPointsSection);
    const LdB<signed char> zero(0);
    const float attenuation = -6.0f;
    *stream = LSoundSource(new CurveCompressorStream(*stream, &curve, 1, 20, 500, 0, 20, &zero, &zero, &zero, 0,
                                                     &attenuation));
}

void Limit(LSoundSource* stream)
{
    // The ceiling lies just under 1.0, and both chains limit after their last normalisation so
    // that no later gain lifts a peak above it.
    LSoundSource out;
    PeakLimiterProcess(kEnhancerCeiling).CreateStream(out, *stream);
    *stream = out;
}

// Renders the stream into a new cache that becomes the list.
int RenderInto(LTaskContext* task, LCutListAudio* list, const LSoundSource& stream)
{
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return kEffectFailed;
    LCutListAudio rendered;
    const int status = RenderStreamToAudio(task, {&rendered, stream.Get()});
    // The list is replaced after a complete render, so a failure or cancel leaves the caller's
    // list as it was.
    if (status == kEffectDone)
        *list = rendered;
    return status;
}

// Runs the dereverb job from the stream into a new cache that becomes list.
int DereverbInto(LTaskContext* task, LSoundSource& stream, float gain, LCutListAudio* list)
{
    const int32_t rate = stream->GetRate();
    const uint8_t channels = stream->GetChannels();
    LCutListAudio result;
    result.SetFormat(rate, channels);
    LSoundSink sink;
    CreateAudioCacheSink(sink, &result, rate, channels);
    if (sink.IsEmpty() || sink->HasFailed())
        return kEffectFailed;
    LSoundSink keep = sink; // the job lets go of its handle at the end
    int status;
    {
        LSpectralDereverb job(&stream, &sink, gain);
        status = job.Run(task);
    }
    // A done status alone is not taken as proof that the writes worked: the sink is asked too,
    // before its handles are released.
    const bool failed = keep->HasFailed();
    sink.Release();
    keep.Release();
    if (status != kEffectDone)
        return status;
    if (failed)
        return kEffectFailed;
    *list = result;
    return kEffectDone;
}

} // namespace

void SetEnhancerServices(EnhancerServices services)
{
    // RunChain keeps a reference to this object for its whole run, so the services should be set
    // before an operation starts and not during one.
    Services() = std::move(services);
}

const EnhancerServices& TheEnhancerServices()
{
    return Services();
}

bool IsOnlineSeparationAllowed()
{
    char host[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "", host);
    return host[0] != 0 && Services().separateAudioOnline != nullptr;
}

bool IsVoiceCleanerInstalled()
{
    const EnhancerServices& s = Services();
    return s.cleanNoisyVoice && s.voiceCleanerInstalled && s.voiceCleanerInstalled();
}

bool IsReverberantEnough(float amount)
{
    // The sum is rounded to float before the comparison: an amount of 0.85 passes, while 0.84
    // gives 0.89 and does not.
    const float sum = amount + 0.05f;
    return sum >= 0.9f;
}

int AudioEnhancerOperation::RunChain(LTaskContext* task, const LSoundSource& input)
{
    usedOnline = dereverberated = false;
    output = LCutListAudio();
    if (input.IsEmpty() || input->GetStatus() != kStreamOk)
        return kEffectFailed;
    const EnhancerServices& services = Services();
    LCutListAudio working;
    LSoundSource s = input;
    int status = kEffectFailed;

    // Online: only when a host is set, the service is installed and reachable;
    // a separation that fails (2) falls back on the offline chain.
    if (IsOnlineSeparationAllowed() && services.isInternetReachable && services.isInternetReachable()) {
        // Six equal shares: stage 3, the separation, covers 2/6 to 3/6 of the progress. With a
        // null task the stages get null instead of these contexts.
        auto stage = [task](int k) { return LSubTaskContext(task, (k - 1) / 6.0, 1 / 6.0); };
        LSubTaskContext s1 = stage(1), s2 = stage(2), s3 = stage(3), s4 = stage(4), s5 = stage(5), s6 = stage(6);
        Status(task, "Enhancing Audio");
        status = Normalize(task ? &s1 : nullptr, 0, 0, &s);
        if (status != kEffectDone)
            return status;
        status = RenderInto(task ? &s2 : nullptr, &working, s);
        if (status != kEffectDone)
            return status;
        SeparationRequest request;
        CreateCutListSource(request.input, working);
        request.audio = &working;
        request.mode = 4;
        request.result.SetFormat(44100, 1);
        status = services.separateAudioOnline(task ? &s3 : nullptr, &request);
        if (status == kEffectDone) {
            usedOnline = true;
            working = request.result;
            CreateCutListSource(s, working);
            status = Normalize(task ? &s4 : nullptr, 4, 3, &s);
            if (status != kEffectDone)
                return status;
            CompressWithValue(&s, 250);
            // Compression changes the loudness, so the stream is normalised again to the same
            // level before the limiter.
            status = Normalize(task ? &s5 : nullptr, 4, 3, &s);
            if (status != kEffectDone)
                return status;
            Limit(&s);
            return RenderInto(task ? &s6 : nullptr, &output, s);
        }
        // A cancel ends the chain here; a failed separation goes on to the offline stages. The
        // normalising and rendering before the separation return their failures directly, without
        // that fallback.
        if (status != kEffectFailed)
            return status;
        // The online attempt normalised s and read from it, so the offline chain starts again from
        // the input at frame 0 with an empty list.
        s = input;
        s->Seek(0);
        working = LCutListAudio();
    }

    auto stage = [task](int k) { return LSubTaskContext(task, (k - 1) / 7.0, 1 / 7.0); };
    LSubTaskContext t1 = stage(1), t2 = stage(2), t3 = stage(3), t4 = stage(4), t5 = stage(5), t6 = stage(6),
                    t7 = stage(7);
    Status(task, "Enhancing Audio");
    status = Normalize(task ? &t1 : nullptr, 0, 0, &s);
    if (status != kEffectDone)
        return status;

    Status(task, "Applying Dereverb");
    ReverbEstimate estimate;
    estimate.input = s;
    ConvertSourceFormat(s->GetRate(), 1, estimate.input);
    const int reverb = EstimateReverb(task ? &t2 : nullptr, &estimate);
    estimate.input.Reset();
    // The estimate has read the source behind s, so it is wound back before the dereverb or the
    // render.
    s->Seek(0);
    if (reverb == kReverbCancelled || Cancelled(task))
        return kEffectCancelled;
    // An estimate that failed is no error: the audio is then rendered without dereverberation. An
    // estimate of 0.9 gives 0.95 and takes the dereverb branch.
    if (reverb == kReverbDone && IsReverberantEnough(estimate.reverb)) {
        status = DereverbInto(task ? &t3 : nullptr, s, kEnhancerDereverbGain, &working);
        dereverberated = status == kEffectDone;
    } else {
        Status(task, "Enhancing Audio");
        status = RenderInto(task ? &t3 : nullptr, &working, s);
    }
    if (status != kEffectDone)
        return status;

    LCutListAudio cleaned;
    CleanVoiceRequest request{&working, &cleaned};
    // The cleaner is required offline: without it the chain fails here, even when the earlier
    // stages succeeded.
    status = services.cleanNoisyVoice ? services.cleanNoisyVoice(task ? &t4 : nullptr, &request) : kEffectFailed;
    if (status != kEffectDone)
        return status;
    working = cleaned;
    CreateCutListSource(s, working);

    status = Normalize(task ? &t5 : nullptr, 4, 3, &s);
    if (status != kEffectDone)
        return status;
    CompressFixed(&s);
    CompressWithValue(&s, 250);
    status = Normalize(task ? &t6 : nullptr, 4, 3, &s);
    if (status != kEffectDone)
        return status;
    Limit(&s);
    return RenderInto(task ? &t7 : nullptr, &output, s);
}

void AudioEnhancerOperation::WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input)
{
    out.Reset();
    if (RunChain(task, input) == kEffectDone)
        CreateCutListSource(out, output);
}

int AudioEnhancerOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    LSoundSource input;
    CreateCutListSource(input, *sound);
    const int status = RunChain(task, input);
    if (status != kEffectDone)
        return status;
    *sound = output;
    return kEffectDone;
}

int AINoiseReductionOperation::Reduce(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    // The check also proves that the separation function is set; calling an empty std::function
    // would throw.
    if (!IsOnlineSeparationAllowed()) {
        if (task)
            task->ShowMessage(kOnlineSeparationMissingText);
        return kEffectFailed;
    }
    SeparationRequest request;
    CreateCutListSource(request.input, *sound);
    request.audio = sound;
    request.mode = 4;
    request.result.SetFormat(44100, 1);
    const int status = Services().separateAudioOnline(task, &request);
    if (status == kEffectDone)
        *sound = request.result;
    return status;
}

std::vector<DereverbChunk> PlanDereverbChunks(LSoundTime total, int32_t rate)
{
    std::vector<DereverbChunk> chunks;
    // A rate of 0 would make the loop step 0, and the loop would never end for a total above 0.
    if (rate <= 0)
        return chunks;
    const LSoundTime chunk = 30 * LSoundTime(rate), overlap = 15 * LSoundTime(rate);
    // For 70 s the jobs run over 0 to 45, 15 to 70 and 45 to 70, and the kept parts are 0 to 30,
    // 30 to 60 and 60 to 70. The kept parts meet without gap or overlap, so joined they cover the
    // total once.
    for (LSoundTime p = 0; p < total; p += chunk) {
        const LSoundTime e = std::min(p + chunk, total);
        chunks.push_back({std::max<LSoundTime>(p - overlap, 0), std::min(e + overlap, total), p, e});
    }
    return chunks;
}

int DereverbOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    const LSoundTime total = sound->GetLength();
    if (total < 1)
        return kEffectFailed;
    const int32_t rate = sound->GetRate();
    const uint8_t channels = sound->GetChannels();
    LCutListAudio output;
    output.SetFormat(rate, channels);
    LSoundSource input;
    CreateCutListSource(input, *sound);
    if (input.IsEmpty() || input->GetStatus() != kStreamOk)
        return kEffectFailed;
    for (const DereverbChunk& c : PlanDereverbChunks(total, rate)) {
        if (Cancelled(task))
            return kEffectCancelled;
        // Each job's share of the progress is its kept stretch.
        LSubTaskContext progress(task, double(c.keepFrom) / double(total),
                                 double(c.keepTo - c.keepFrom) / double(total));
        LSoundSource range;
        CreateRangeSource(range, input, c.from, c.to - c.from);
        if (range.IsEmpty())
            return kEffectFailed;
        range->Seek(0);
        LCutListAudio piece;
        const int status = DereverbInto(task ? &progress : nullptr, range, level, &piece);
        if (status != kEffectDone)
            return status; // the copy stays as it was
        // The context in front is cut first, so the kept stretch starts at frame 0 and the second
        // cut can be counted from there. In the chunk that keeps 30 to 60 s, 15 s go from the
        // front, then everything after 30 s.
        piece.DeleteRange(0, c.keepFrom - c.from);
        if (c.to > c.keepTo)
            piece.DeleteRange(c.keepTo - c.keepFrom, piece.GetLength());
        output.Insert(output.GetLength(), piece);
    }
    // The last piece has no context cut from its end, so the joined length can differ from total.
    // Surplus frames are cut off; when frames are missing, the first out frames are replaced and
    // the rest of the input stays, so 69 s out of 70 leave the last second as it was.
    const LSoundTime out = output.GetLength();
    if (out > total) {
        output.DeleteRange(total, out);
        *sound = output;
    } else if (out < total) {
        sound->DeleteRange(0, out);
        sound->Insert(0, output);
    } else {
        *sound = output;
    }
    return sound->GetLength() > 0 ? kEffectDone : kEffectFailed;
}
