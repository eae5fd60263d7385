#include "app/mainwindow/commands/enhancer_services.h"

#include "app/mainwindow/commands/tool_commands.h"

int CleanNoisyVoiceThroughNeuralJob(LTaskContext* task, CleanVoiceRequest* request)
{
    if (!request || !request->input || !request->output)
        return kNeuralJobFailed;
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

void InstallEnhancerServices()
{
    EnhancerServices services;
    services.cleanNoisyVoice = CleanNoisyVoiceThroughNeuralJob;
    SetEnhancerServices(std::move(services));
}
