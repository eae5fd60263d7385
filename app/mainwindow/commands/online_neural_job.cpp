/*
 * Turns a job's stem and menu command into a service kind, checks the request and the network, and
 * sends the selection through SeparateAudioOnline. The answer is collected in a separate object
 * and replaces the request's audio as the last step, so a failed or cancelled job does not reach
 * that assignment.
 */
#include "app/mainwindow/commands/online_neural_job.h"

#include "core/threads/task_context.h"
#include "neural/service/ai_service.h"
#include "neural/service/online_separation.h"

int OnlineKindFor(const NeuralJobRequest& request)
{
    // The command picks drums or vocals: 7042 with kReduce gives kOnlineKindReduceDrums, any
    // command but 7042 and 7043 gives the vocal kind.
    const bool drums = request.command == 7042 || request.command == 7043;
    switch (request.stem) {
    case NeuralStem::kIsolate:
        return drums ? kOnlineKindIsolateDrums : kOnlineKindIsolateVocals;
    case NeuralStem::kReduce:
        return drums ? kOnlineKindReduceDrums : kOnlineKindReduceVocals;
    case NeuralStem::kClean:
        return kOnlineKindCleanVoice;
    case NeuralStem::kSplit:
    case NeuralStem::kAmplify:
        break;
    }
    return -1;
}

int RunOnlineNeuralJob(LTaskContext* task, NeuralJobRequest* request)
{
    if (!request || !request->audio || request->audio->GetLength() <= 0)
        return kNeuralJobFailed;
    const int kind = OnlineKindFor(*request);
    // Kind 0 is a valid one (isolate vocals), so the test is for a negative value.
    if (kind < 0)
        return kNeuralJobFailed;
    if (!IsInternetReachable())
        return kNeuralJobNoConnection;
    // The operation reports progress and tests for cancellation throughout.
    LNullTaskContext quiet;
    KROnlineSeparationRequest online;
    online.input = request->audio;
    online.kind = uint32_t(kind);
    const int status = SeparateAudioOnline(task ? task : &quiet, &online);
    if (status != 0)
        return status == 1 ? kNeuralJobCancelled : kNeuralJobFailed;
    if (online.output.GetLength() <= 0)
        return kNeuralJobFailed;
    *request->audio = online.output;
    return kNeuralJobDone;
}
