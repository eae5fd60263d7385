/*
 * Runs the vocal, drum and voice jobs through one common routine. The input is resampled to a
 * working rate if needed and written into a separation sink, which fills one or two cached outputs
 * through a shared io object. The outputs are then converted back to the input's rate. Results are
 * 0 for done, 1 for cancelled and 2 for failed, and a separate flag marks a sink that could not be
 * set up. The mode decides which of the outputs exist.
 */
#include "neural/separation/separation_jobs.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/neural_separation_io.h"
#include "audio/stream/resample.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/threads/task_context.h"
#include "neural/separation/separation_sink.h"

namespace {

enum class JobKind
{
    kVocals,
    kDrums,
    kVoice,
};

const char* Title(JobKind kind, uint32_t mode)
{
    static const char* const kVocalTitles[] = {"Reducing Vocals", "Isolating Vocals", "Splitting Vocals and Music"};
    static const char* const kDrumTitles[] = {"Reducing Drums", "Isolating Drums",
                                              "Splitting Drums and Other Instruments"};
    if (kind == JobKind::kVoice)
        return "Cleaning Noisy Voice";
    const uint32_t m = mode < 3 ? mode : 2;
    return kind == JobKind::kVocals ? kVocalTitles[m] : kDrumTitles[m];
}

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

// One description for the three jobs. strength is read for vocals only, and a null output is
// skipped both when sinks are made and when rates are converted back.
struct JobPlan
{
    JobKind kind;
    uint32_t mode;
    uint32_t strength;
    LCutListAudio* input;
    LCutListAudio* outputA; // null when the mode does not produce it
    LCutListAudio* outputB;
    bool* componentUnavailable;
};

int RunJob(LTaskContext* task, const JobPlan& plan)
{
    if (!plan.input || plan.mode > kSeparationSplit)
        return 2;
    const int32_t rate = plan.input->GetRate();
    const uint8_t channels = plan.input->GetChannels();
    const int32_t working = SeparationWorkingRate(rate);
    if (task) {
        task->SetStatusText(Title(plan.kind, plan.mode), 0);
        task->SetStatusText("Please wait...", 1);
    }
    int result = 0;
    {
        // Separation fills the first three quarters of the progress; the rest is kept for the
        // conversion back.
        LSubTaskContext separation(task, 0.0, 0.75);
        LSoundSource stream;
        CreateCutListSource(stream, *plan.input);
        if (rate != working)
            ResampleProcess(working, 1).CreateStream(stream, stream);
        const int32_t streamChannels = stream.Get() ? stream->GetChannels() : 1;
        KRNeuralSeparationIO io(uint32_t(working), streamChannels, plan.kind == JobKind::kVocals ? 0 : 1);
        io.mode = plan.mode;
        if (plan.kind == JobKind::kVocals)
            io.strength = plan.strength;
        // Slot 0 is outputA and slot 1 is outputB. Each wanted list is cached at the working rate
        // but with the input's own channel count.
        for (int which = 0; which < 2; ++which) {
            LCutListAudio* target = which == 0 ? plan.outputA : plan.outputB;
            if (!target)
                continue;
            LSoundSink cache;
            CreateAudioCacheSink(cache, target, working, channels);
            io.SetOutput(which, cache);
        }
        LSoundSink sink;
        if (plan.kind == JobKind::kVocals) {
            CreateVocalSeparationStream(sink, &io, &separation);
        } else {
            KRSeparationModel* model = plan.kind == JobKind::kDrums
                                           ? static_cast<KRSeparationModel*>(
                                                 new KRDrumSeparationModel(uint8_t(io.channels), plan.mode))
                                           : new KRVoiceCleaningModel(uint8_t(io.channels), plan.mode);
            sink = LSoundSink(new KRSeparationSink(&io, &separation, model));
        }
        // Tested before any audio is written, so a sink that failed during setup is reported as an
        // unavailable component and not as a failed write.
        if (sink->HasFailed()) {
            // A missing model while the user cancelled is a cancellation.
            if (Cancelled(task))
                return 1;
            if (plan.componentUnavailable)
                *plan.componentUnavailable = true;
            return 2;
        }
        if (plan.kind == JobKind::kDrums && Cancelled(task))
            return 1;
        SoundWriteJob job;
        job.title = "Please wait...";
        job.source = stream.Get();
        job.sink = sink.Get();
        job.limit = 1;
        result = WriteSourceToSink(&separation, &job);
        // The last batch leaves the sink now, so a failure there counts.
        sink->Finish();
        // An earlier cancel or error from the write is kept; only a result of 0 can turn into a
        // failure here.
        if (result == 0 && sink->HasFailed())
            result = 2;
        // For drums a cancel seen after the last batch overrides even a finished or failed result.
        if (plan.kind == JobKind::kDrums && Cancelled(task))
            result = 1;
        // The sink works through pointers to io and separation, so it is let go while both still
        // exist.
        sink.Release();
    }
    // At an unchanged rate the caches already have their final format.
    if (result != 0 || rate == working)
        return result;
    struct Back
    {
        LCutListAudio* list;
        double offset, scale;
    };
    // Progress ranges for the conversions: with two outputs the first runs from 0.75 to 0.9 and
    // the second from 0.9 to 1. Voice has one output, which takes 0.9 to 1.
    const Back back[] = {
        {plan.outputA, plan.kind == JobKind::kVoice ? 0.9 : 0.75, plan.kind == JobKind::kVoice ? 0.1 : 0.15},
        {plan.outputB, 0.9, 0.1},
    };
    for (const Back& b : back) {
        if (!b.list)
            continue;
        LSubTaskContext range(task, b.offset, b.scale);
        const int converted = ConvertAudioFormat(&range, {b.list, rate, channels});
        if (converted != 0)
            return converted;
    }
    return 0;
}

// Together with IfB this maps the mode to outputs: reduce fills A, isolate fills B and split fills
// both.
LCutListAudio* IfA(uint32_t mode, LCutListAudio* list)
{
    return mode == kSeparationReduce || mode == kSeparationSplit ? list : nullptr;
}

LCutListAudio* IfB(uint32_t mode, LCutListAudio* list)
{
    return mode == kSeparationIsolate || mode == kSeparationSplit ? list : nullptr;
}

} // namespace

int32_t SeparationWorkingRate(int32_t rate)
{
    // 48000 stays as it is and any other rate works at 44100, so 32000 Hz input is resampled up
    // and its outputs are converted back to 32000.
    return rate == 48000 ? 48000 : 44100;
}

int RunVocalSeparation(LTaskContext* task, VocalSeparationRequest* request)
{
    if (!request)
        return 2;
    return RunJob(task, {JobKind::kVocals, request->mode, request->strength, request->input,
                         IfA(request->mode, &request->outputA), IfB(request->mode, &request->outputB),
                         &request->componentUnavailable});
}

int RunDrumSeparation(LTaskContext* task, DrumSeparationRequest* request)
{
    if (!request)
        return 2;
    return RunJob(task, {JobKind::kDrums, request->mode, 1, request->input, IfA(request->mode, &request->outputA),
                         IfB(request->mode, &request->outputB), &request->componentUnavailable});
}

int RunVoiceCleaning(LTaskContext* task, VoiceCleaningRequest* request)
{
    if (!request)
        return 2;
    // Cleaning is a reduce job with one output, so the second slot stays null.
    return RunJob(task, {JobKind::kVoice, kSeparationReduce, 1, request->input, &request->output, nullptr,
                         &request->componentUnavailable});
}

// Takes ownership of both lists, which must be distinct objects made with new, because the
// destructor deletes each of them.
KRStemPreviewMixSource::KRStemPreviewMixSource(int32_t rate, uint8_t channels, LCutListAudio* first,
                                               LCutListAudio* second)
    : LMixSource(rate, channels), first_(first), second_(second)
{
}

KRStemPreviewMixSource::~KRStemPreviewMixSource()
{
    delete first_;
    delete second_;
}
