// The local neural jobs behind the main window's tools: the runner that
// `RunNeuralJob` calls for vocals, drums and the noisy voice, and the AI
// method of Reduce Vocals.

#include "app/mainwindow/commands/neural_separation_runner.h"

#include "app/mainwindow/commands/live_effect_engines.h"
#include "app/mainwindow/commands/online_neural_job.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/mix_source.h"
#include "effects/processors/amplify.h"
#include "neural/separation/separation_jobs.h"

#include <algorithm>

namespace {

// Amplify shares the split mode because its remix needs both stems, the voice and the music,
// although it ends as one sound.
uint32_t ModeOf(NeuralStem stem)
{
    switch (stem) {
    case NeuralStem::kReduce:
    case NeuralStem::kClean:
        return kSeparationReduce;
    case NeuralStem::kIsolate:
        return kSeparationIsolate;
    case NeuralStem::kSplit:
    case NeuralStem::kAmplify:
        break;
    }
    return kSeparationSplit;
}

// voice x voicePercent + music x musicPercent, rendered over *out.
int MixStems(LTaskContext* task, const LCutListAudio& voice, const LCutListAudio& music, int32_t voicePercent,
             int32_t musicPercent, LCutListAudio* out)
{
    auto* mix = new LMixSource(voice.GetRate(), voice.GetChannels());
    LSoundSource mixed(mix);
    for (auto [list, percent] : {std::pair{&voice, voicePercent}, std::pair{&music, musicPercent}}) {
        LSoundSource stem;
        CreateCutListSource(stem, *list);
        // The percentage becomes a gain: 150 gives 1.5, 100 leaves the stem's level as it is and 0
        // silences it.
        stem = LSoundSource(new AmplifyStream(stem, float(percent) / 100.0f));
        if (!mix->AddInput(stem))
            return 2;
    }
    // The mix is rendered into a local list and copied over only on status 0, so a failed render
    // leaves the caller's sound as it was.
    LCutListAudio result;
    const int status = RenderStreamToAudio(task, {&result, mixed.Get()});
    if (status == 0)
        *out = result;
    return status;
}

} // namespace

// Runs the separation or cleaning that the kind selects on request->audio, then writes the chosen
// stem back over that same audio. The stem picks the mode, and the mode picks which output is
// kept.
int RunLocalNeuralJob(LTaskContext* task, NeuralJobRequest* request)
{
    if (!request || !request->audio)
        return kNeuralJobFailed;
    const uint32_t mode = ModeOf(request->stem);
    LCutListAudio* kept = nullptr;  // what replaces the selection
    LCutListAudio* other = nullptr; // the other stem of a split
    int result = kNeuralJobFailed;
    VocalSeparationRequest vocal;
    DrumSeparationRequest drum;
    VoiceCleaningRequest voice;
    switch (request->kind) {
    case NeuralJobKind::kSeparateVocals:
        // A negative level is raised to 0 before the cast; -1 would otherwise become 4294967295.
        vocal.strength = uint32_t(std::max(0, request->level));
        vocal.mode = mode;
        vocal.input = request->audio;
        result = RunVocalSeparation(task, &vocal);
        // Set before the result is looked at, so the caller can read it after a failed run too.
        request->downloadFailed = vocal.componentUnavailable;
        // The remix replaces the audio here and returns early, so request->other is not written
        // for Amplify.
        if (result == kNeuralJobDone && request->stem == NeuralStem::kAmplify)
            return MixStems(task, vocal.outputB, vocal.outputA, request->voicePercent, request->musicPercent,
                            request->audio);
        // Output A holds the music and B the voice: reduce keeps A, isolate keeps B, and split
        // keeps B and hands A on as the other stem.
        kept = mode == kSeparationReduce ? &vocal.outputA : &vocal.outputB;
        other = mode == kSeparationSplit ? &vocal.outputA : nullptr;
        break;
    case NeuralJobKind::kSeparateDrums:
        drum.mode = mode;
        drum.input = request->audio;
        result = RunDrumSeparation(task, &drum);
        request->downloadFailed = drum.componentUnavailable;
        kept = mode == kSeparationReduce ? &drum.outputA : &drum.outputB;
        other = mode == kSeparationSplit ? &drum.outputA : nullptr;
        break;
    case NeuralJobKind::kCleanNoisyVoice:
        voice.input = request->audio;
        result = RunVoiceCleaning(task, &voice);
        request->downloadFailed = voice.componentUnavailable;
        kept = &voice.output;
        break;
    case NeuralJobKind::kOnline:
        // The online service has a runner of its own.
        return kNeuralJobFailed;
    }
    // Past this point the run has succeeded; any other result leaves the request's audio
    // unreplaced.
    if (result != kNeuralJobDone)
        return result;
    *request->audio = *kept;
    if (other)
        request->other = *other;
    return kNeuralJobDone;
}

void InstallLocalNeuralJobRunner()
{
    // A null request also goes to the local runner, which answers it with kNeuralJobFailed.
    SetNeuralJobRunner([](LTaskContext* task, NeuralJobRequest* request) {
        if (request && request->kind == NeuralJobKind::kOnline)
            return RunOnlineNeuralJob(task, request);
        return RunLocalNeuralJob(task, request);
    });
}

int LiveEffectEngines::SeparateVocals(LTaskContext* task, int32_t level, LCutListAudio* sound)
{
    if (!sound)
        return 2;
    VocalSeparationRequest request;
    request.strength = uint32_t(std::max(0, level));
    request.mode = kSeparationReduce;
    request.input = sound;
    const int result = RunVocalSeparation(task, &request);
    // Result 2 becomes 3 when the component was unavailable, so the caller can tell that from
    // other failures; the sound is replaced only on 0.
    if (result == 2 && request.componentUnavailable)
        return 3;
    if (result == 0)
        *sound = request.outputA;
    return result;
}
