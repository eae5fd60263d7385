/*
 * Connects the audio enhancer to the neural job runner and to the online separation service.
 * Installing fills one table of callbacks and hands it over; later requests reach the two
 * adapters, which check the request, run the backend call and pass its audio back on success.
 */
#include "app/mainwindow/commands/enhancer_services.h"

#include "app/mainwindow/commands/tool_commands.h"
#include "app/components/components_folder.h"
#include "neural/separation/separation_model.h"
#include "neural/service/ai_service.h"
#include "neural/service/online_separation.h"

int CleanNoisyVoiceThroughNeuralJob(LTaskContext* task, CleanVoiceRequest* request)
{
    if (!request || !request->input || !request->output)
        return kNeuralJobFailed;
    // The job gets a copy, so the caller's input stays as it was and the output is written only
    // after a finished job.
    LCutListAudio audio = *request->input;
    NeuralJobRequest job;
    job.command = 4610;
    job.kind = NeuralJobKind::kCleanNoisyVoice;
    job.stem = NeuralStem::kClean;
    job.audio = &audio;
    const int status = RunNeuralJob(task, &job);
    if (status == kNeuralJobDone)
        *request->output = audio;
    // A job that could not reach the service is a failure to the chain.
    return status == kNeuralJobNoConnection ? kNeuralJobFailed : status;
}

int SeparateThroughOnlineService(LTaskContext* task, SeparationRequest* request)
{
    // Any mode but noise is refused here, before the service is contacted.
    if (!request || !request->audio || request->mode != kOnlineKindNoise)
        return kEffectFailed;
    KROnlineSeparationRequest online;
    online.input = request->audio;
    online.kind = kOnlineKindNoise;
    const int status = SeparateAudioOnline(task, &online);
    if (status == 0)
        request->result = online.output;
    return status;
}

void InstallEnhancerServices()
{
    EnhancerServices services;
    services.cleanNoisyVoice = CleanNoisyVoiceThroughNeuralJob;
    services.voiceCleanerInstalled = [] {
        std::string path;
        return FindComponent((std::string(kNoisyVoiceComponent) + ".nn").c_str(), path);
    };
    // Allowed only with "Settings"/"SeparationHost" set (IsOnlineSeparationAllowed).
    services.separateAudioOnline = SeparateThroughOnlineService;
    services.isInternetReachable = IsInternetReachable;
    // The table is moved away, so nothing may be added to it after this call.
    SetEnhancerServices(std::move(services));
}
