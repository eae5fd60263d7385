/*
 * Carries a selection to the stem separator and back through a temporary WAV file. The stem and
 * command are first turned into an operation number, then the network is probed, the file written
 * and its size checked, and the request sent. The answer is decoded into a separate sound that
 * replaces the request's audio at the very end, so every earlier return skips that assignment.
 */
#include "app/mainwindow/commands/online_stem_runner.h"

#include "audio/io/wave/wave_sink.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/text/vector.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "neural/service/ai_service.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace {

// 24-bit keeps the selection's detail; the service answers in a format of its own.
int WriteSelectionWave(LTaskContext* task, const LCutListAudio& audio, const char* path)
{
    LSoundSource source;
    CreateCutListSource(source, audio);
    LSoundSink sink;
    CreateWaveSink(&sink, path, uint32_t(audio.GetRate()), audio.GetChannels(), 24, false);
    if (sink.IsEmpty() || sink->HasFailed())
        return kNeuralJobFailed;
    std::unique_ptr<LSubTaskContext> part;
    // The export reports into the 0.0 to 0.2 part of the caller's progress. Without a task, part
    // stays null and the write gets a null context.
    if (task)
        part = std::make_unique<LSubTaskContext>(task, 0.0, 0.2);
    SoundWriteJob job;
    job.title = "Process Audio";
    job.source = source.Get();
    job.sink = sink.Get();
    const int status = WriteSourceToSink(part.get(), &job);
    // Passed on unchanged: RunOnlineNeuralJob returns it as the job's own result.
    if (status != 0)
        return status;
    // Failure is asked about again after Finish, because completing the file can itself fail.
    sink->Finish();
    return sink->HasFailed() ? kNeuralJobFailed : kNeuralJobDone;
}

// The temporary file goes on every path.
struct TempFile
{
    std::string path;
    ~TempFile()
    {
        // An empty path means no file was made, so there is nothing to remove.
        if (!path.empty())
            unlink(path.c_str());
    }
};

} // namespace

int StemOperationFor(const NeuralJobRequest& request)
{
    const bool drums = request.command == 7042 || request.command == 7043;
    switch (request.stem) {
    case NeuralStem::kIsolate:
        return drums ? kStemOpIsolateDrums : kStemOpIsolateVocals;
    case NeuralStem::kReduce:
        return drums ? kStemOpReduceDrums : kStemOpReduceVocals;
    case NeuralStem::kClean:
        return kStemOpCleanVoice;
    case NeuralStem::kSplit:
    case NeuralStem::kAmplify:
        break;
    }
    // The operations start at 1, which leaves 0 free for "none".
    return 0;
}

int RunOnlineNeuralJob(LTaskContext* task, NeuralJobRequest* request)
{
    if (!request || !request->audio || request->audio->GetLength() <= 0)
        return kNeuralJobFailed;
    const int operation = StemOperationFor(*request);
    if (operation == 0)
        return kNeuralJobFailed;
    if (!IsInternetReachable())
        return kNeuralJobNoConnection;
    // Declared before the file exists, so each return below removes it, cancelled and failed jobs
    // included.
    TempFile upload;
    upload.path = MakeClipboardTempFile(".wav");
    if (upload.path.empty())
        return kNeuralJobFailed;
    int status = WriteSelectionWave(task, *request->audio, upload.path.c_str());
    if (status != kNeuralJobDone)
        return status;
    // Too large for the service: failed, with nothing sent.
    if (!CanSendForStemSeparation(upload.path.c_str()))
        return kNeuralJobFailed;
    LVector<uint8_t> answer;
    uint32_t detail = kStemDetailNone;
    status = RequestStemSeparation(task, upload.path.c_str(), operation, &answer, &detail);
    if (status != 0)
        return status == 1 ? kNeuralJobCancelled : kNeuralJobFailed;
    LCutListAudio result;
    // Decoded into its own object: a broken or cancelled decode must not touch the selection.
    status = PasteWaveBytes(task, answer.Data(), answer.Count(), &result);
    if (status != 0)
        return status == 1 ? kNeuralJobCancelled : kNeuralJobFailed;
    if (result.GetLength() <= 0)
        return kNeuralJobFailed;
    *request->audio = result;
    return kNeuralJobDone;
}
