/*
 * Rewrites a sound into a new cache through a BlockRun, which supplies the input and the sink and
 * puts the result in place through Finish. Finish comes last and is reached only after a full run,
 * so an early return on a cancel or failure leaves the sound alone. The offset correction reads
 * its input twice, reverse reads it from the end, and the gain control lets its engine build a
 * stream that is then written out.
 */
#include "editor/commands/effects/sound_operations.h"

#include "editor/commands/effects/block_run.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/resample.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/threads/task_context.h"
#include "effects/processors/auto_gain.h"

#include <algorithm>
#include <vector>

namespace {

// A null task counts as not cancelled, so the operations can run without one.
bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

void Progress(LTaskContext* task, double fraction)
{
    if (task)
        task->SetProgress(fraction);
}

} // namespace

int DCOffsetOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    if (sound->GetLength() == 0)
        return kEffectDone; // nothing to centre: it stays empty
    BlockRun run(*sound);
    if (!run.Usable())
        return kEffectFailed;
    LSoundSourceBase& in = *run.input;
    const size_t ch = in.GetChannels();
    const LSoundTime length = in.GetLength();
    // Held to at least 1 because both the progress and the mean divide by it.
    const double len = double(std::max<LSoundTime>(length, 1));
    if (Cancelled(task))
        return kEffectCancelled;
    std::vector<float> block(size_t(kStreamBlockFrames) * ch);
    std::vector<double> sum(ch, 0.0);
    for (LSoundTime at = in.GetPosition(); at < length;) {
        const LSoundTime n = std::min(length - at, kStreamBlockFrames);
        in.Read(block.data(), n);
        // Samples are interleaved: with two channels, index 5 gives 5 % 2 = 1, the second channel.
        for (size_t i = 0; i < size_t(n) * ch; ++i)
            sum[i % ch] += block[i];
        at += n;
        Progress(task, 0.5 * double(at) / len);
        if (Cancelled(task))
            return kEffectCancelled;
    }
    // The first pass used up the input, so the second has to go back to the start.
    in.Seek(0);
    std::vector<float> mean(ch);
    // A channel holding 0.1 and 0.3 has the mean 0.2 and comes out as -0.1 and 0.1.
    for (size_t c = 0; c < ch; ++c)
        mean[c] = float(sum[c] / len);
    for (LSoundTime at = 0; at < length;) {
        const LSoundTime n = std::min(length - at, kStreamBlockFrames);
        in.Read(block.data(), n);
        for (size_t i = 0; i < size_t(n) * ch; ++i)
            block[i] -= mean[i % ch];
        run.sink->Write(block.data(), n);
        at += n;
        Progress(task, 0.5 + 0.5 * double(at) / len);
        if (Cancelled(task))
            return kEffectCancelled;
    }
    return run.Finish(sound);
}

int AGCOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    BlockRun run(*sound);
    if (!run.Usable())
        return kEffectFailed;
    LSoundSource converted = run.input;
    // Feeds the engine at the rate and channel count of the sink that its result goes to.
    ConvertSourceFormat(run.sink->GetRate(), run.sink->GetChannels(), converted);
    const AgcSettings defaults;
    LNullTaskContext quiet;
    LTaskContext& context = task ? *task : quiet;
    // Declared outside the block so that the engine and its stream are destroyed before Finish
    // runs.
    int status;
    {
        AgcEngine engine(converted, settings ? *settings : defaults);
        LSoundSource levelled = engine.Run(context);
        // Tested before the stream's state, so a cancel is reported as a cancel and not as a
        // failure.
        if (Cancelled(task))
            return kEffectCancelled;
        if (levelled.IsEmpty() || levelled->GetStatus() != kStreamOk)
            return kEffectFailed;
        SoundWriteJob job;
        job.title = GetName();
        job.source = levelled.Get();
        job.sink = run.sink.Get();
        job.limit = 1;
        status = WriteSourceToSink(task, &job);
    }
    if (status != kEffectDone)
        return status;
    return run.Finish(sound);
}

int ReverseOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    if (sound->GetLength() == 0)
        return kEffectDone;
    BlockRun run(*sound);
    if (!run.Usable())
        return kEffectFailed;
    LSoundTime total = 0;
    for (const LCutListSegment& segment : sound->GetSegments())
        total += segment.length;
    if (task) {
        task->SetStatusText("Reversing Sound", 0);
        task->SetStatusText("Please Wait...", 1);
    }
    LSoundSourceBase& in = *run.input;
    const size_t ch = in.GetChannels();
    std::vector<float> block(size_t(kStreamBlockFrames) * ch), reversed(block.size());
    LSoundTime done = 0;
    // Walks down from the end; with blocks of 4 frames, 10 frames would be read as 6-9, 2-5 and
    // 0-1.
    for (LSoundTime end = total; end > 0;) {
        if (Cancelled(task))
            return kEffectCancelled;
        const LSoundTime n = std::min(end, kStreamBlockFrames);
        in.Seek(end - n);
        in.Read(block.data(), n);
        // Moves whole frames, so the channels keep their order: in a block of 4, output frame 0
        // takes input frame 3.
        for (LSoundTime f = 0; f < n; ++f)
            std::copy_n(block.data() + size_t(n - 1 - f) * ch, ch, reversed.data() + size_t(f) * ch);
        run.sink->Write(reversed.data(), n);
        end -= n;
        done += n;
        Progress(task, double(done) / double(total));
    }
    if (Cancelled(task))
        return kEffectCancelled;
    return run.Finish(sound);
}
