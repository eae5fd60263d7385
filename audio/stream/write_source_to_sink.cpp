#include "audio/stream/write_source_to_sink.h"

#include "audio/stream/crossfade.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/resample.h"
#include "audio/stream/sample_array.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <vector>

namespace {

// Cancellation may pump a progress window's modal loop, so it is asked only
// every so many reads and writes.
constexpr int64_t kCancelEvery = 16;
constexpr double kCreepStep = 0.005;
constexpr double kCreepLimit = 0.99;
constexpr int kStableChecks = 10;

enum class LengthMode
{
    Checking,
    Settled,
    Following,
};

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

} // namespace

uint8_t WriteSourceToSink(LTaskContext* task, const SoundWriteJob* job)
{
    if (!job)
        return kWriteFailed;
    if (task) {
        task->SetStatusText(job->title ? job->title : "", 0);
        task->SetStatusText("Please wait...", 1);
        task->SetProgress(0.0);
    }
    LSoundSource stream(job->source);
    LSoundSink sink(job->sink);
    if (Cancelled(task))
        return kWriteCancelled;
    if (stream->GetStatus() != kStreamOk || sink->HasFailed())
        return kWriteFailed;

    ConvertSourceFormat(sink->GetRate(), sink->GetChannels(), stream);
    LSoundTime total = stream->GetLength();
    LSoundTime remaining = total - stream->GetPosition();
    if (remaining <= 0)
        return kWriteDone;

    // Only what lies beyond the sink's own codes needs the limiter, which
    // otherwise rescaled every full-scale block of an unedited file.
    const float kept = std::max(kPeakOfIntegerCodes, sink->GetPeakKept());
    if (job->limit && stream->GetPeakBound() > kept)
        PeakLimiterProcess(kept).CreateStream(stream, stream);
    if (job->crossfade) {
        const int32_t rate = stream->GetRate();
        const LSoundTime length = rate < 20 ? 1 : std::min<LSoundTime>(remaining / 10, rate / 10);
        CrossfadeProcess(static_cast<uint64_t>(length), LSoundSource(job->second))
            .CreateStream(stream, stream);
    }

    const int ch = stream->GetChannels();
    LSampleArray chunk;
    int blocks = kWriteChunkBlocks;
    if (!chunk.TryAllocate(uint64_t(ch) * kStreamBlockFrames * kWriteChunkBlocks)) {
        blocks = 1;
        if (!chunk.TryAllocate(uint64_t(ch) * kStreamBlockFrames))
            return kWriteFailed;
    }
    const double step = double(blocks) * double(kStreamBlockFrames) / double(remaining);

    // The end a stream that is not growing may reach: what it declared when
    // it was first seen not growing, and one block more.
    LSoundTime cap = -1;
    bool overrun = false;
    const auto bound = [&]() {
        if (!job->bounded || stream->IsGrowing())
            return;
        if (cap < 0)
            cap = total + kStreamBlockFrames;
        if (total > cap) {
            overrun = true;
            total = cap;
            remaining = total - stream->GetPosition();
        }
    };
    bound();

    int64_t counter = 0;
    double progress = 0.0;
    LengthMode mode = LengthMode::Checking;
    int stable = 0;
    for (;;) {
        if (counter % kCancelEvery == 0 && Cancelled(task))
            return kWriteCancelled;
        if (job->bounded && job->freeSpace && stream->IsGrowing() &&
            job->freeSpace(job->roomFolder ? job->roomFolder : "/") < job->roomReserve)
            return kWriteNoRoom;

        // Read the whole chunk before writing, so file readers and writers
        // alternate in long runs; into the sink's own memory where it lends
        // it, which saves copying every frame once more.
        float* space = sink->WriteSpace(LSoundTime(blocks) * kStreamBlockFrames);
        float* const base = space ? space : chunk.Get();
        const bool wasGrowing = stream->IsGrowing();
        // A lending sink writes nothing out when it takes a block, so each
        // block can be handed over as soon as it is read, while it is still in
        // the processor's cache (the sink folds the peaks from it); a whole
        // chunk is larger than that cache. A growing stream's chunk is held
        // back: its end may turn out to lie inside it.
        const bool handEach = space && !wasGrowing;
        const LSoundTime chunkStart = stream->GetPosition();
        LSoundTime read = 0;
        int blocks_read = 0;
        for (int b = 1; b <= blocks && read < remaining; ++b) {
            const LSoundTime n = std::min(remaining - read, kStreamBlockFrames);
            stream->Read(base + int64_t(b - 1) * kStreamBlockFrames * ch, n);
            read += n;
            blocks_read = b;
            if (stream->GetStatus() != kStreamOk)
                return kWriteFailed;
            if ((counter + b) % kCancelEvery == 0 && Cancelled(task))
                return kWriteCancelled;
            if (handEach) {
                sink->WriteInPlace(n);
                if (sink->HasFailed())
                    return kWriteFailed;
            }
        }
        counter += blocks_read + 1;
        // A stream that found its end inside the chunk (a decoder drained):
        // what was read past that end is not written.
        if (wasGrowing && !stream->IsGrowing())
            remaining = std::min(remaining, std::max<LSoundTime>(0, stream->GetLength() - chunkStart));

        // Blocks already handed over still pass through here: the cancel
        // checks fall on the same counts as for a chunk handed over whole
        // (a check fewer lets a short render run past a Cancel to its end).
        for (int b = 1; b <= blocks_read && remaining > 0; ++b) {
            const LSoundTime n = std::min(remaining, kStreamBlockFrames);
            if (space && !handEach)
                sink->WriteInPlace(n);
            else if (!space)
                sink->Write(base + int64_t(b - 1) * kStreamBlockFrames * ch, n);
            if (counter % kCancelEvery == 0 && Cancelled(task))
                return kWriteCancelled;
            if (sink->HasFailed())
                return kWriteFailed;
            ++counter;
            remaining -= n;
        }

        // The length may change under us (a recording still growing, or a
        // converted length that turns out different): follow it.
        bool remeasure = false;
        if (mode == LengthMode::Checking) {
            if (stream->GetLength() - stream->GetPosition() != remaining) {
                mode = LengthMode::Following;
                remeasure = true;
            } else {
                mode = stable++ < kStableChecks ? LengthMode::Checking : LengthMode::Settled;
            }
        } else if (mode == LengthMode::Following) {
            remeasure = true;
        }
        if (!remeasure) {
            if (stream->GetLength() == total)
                progress += step;
            else
                remeasure = true;
        }
        if (remeasure) {
            total = stream->GetLength();
            const LSoundTime position = stream->GetPosition();
            remaining = total - position;
            if (total > 0 && double(position) / double(total) > progress)
                progress = std::min(progress + kCreepStep, kCreepLimit);
            bound();
        }
        if (task)
            task->SetProgress(std::min(progress, 1.0));
        if (remaining <= 0)
            return overrun ? kWriteOverrun : kWriteDone;
    }
}
