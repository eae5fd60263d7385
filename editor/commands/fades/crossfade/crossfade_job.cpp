/*
 * Turns two sounds into one result in three parts: the head before both fades, a rendered overlap,
 * and the tail after it. ProcessCrossfade converts both sounds to the job's format, cuts head and
 * tail off, pads what is left to a common length, lays a gain curve over each sound and mixes the
 * two streams in blocks. PrepareFadeOutStream does the fade-out side and may run twice, because
 * padding the fade-in sound can lengthen the overlap. The job's sounds are cut in place, so a run
 * needs them filled afresh.
 */
#include "editor/commands/fades/crossfade/crossfade_job.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_sink.h"
#include "core/threads/task_context.h"
#include "toolkit/paint/widgets/crossfade_clip_view.h"

#include <algorithm>
#include <vector>

// Each segment becomes whole milliseconds by itself, so for a list of many segments the sum can
// differ from its total frame count converted once. Code that needs the exact end uses GetLength()
// instead.
int64_t CutListLengthMs(const LCutListAudio& list)
{
    int64_t ms = 0;
    for (const LCutListSegment& segment : list.GetSegments())
        ms += CrossfadeFramesToMs(segment.length, list.GetRate());
    return ms;
}

CrossfadeJob::CrossfadeJob(int32_t r, uint8_t c) : rate(r), channels(c) {}

CrossfadeJob::~CrossfadeJob() = default;

int64_t CrossfadeJob::MsToFrames(int64_t ms) const
{
    return CrossfadeMsToFrames(ms, rate);
}

// Example: offset 0, fade length 1000 and a sound of 800 ms give e = 1000, so 200 ms of silence
// are appended. If the fade-in side then reaches 1400 ms, another 400 ms go in at e, where the
// gain is already 0.
void CrossfadeJob::PrepareFadeOutStream()
{
    int64_t a = CutListLengthMs(fadeOutSound);
    const int64_t e = fadeOutOffset + fadeOutLength;
    if (e > a) {
        // Appended at the real end: a length in whole milliseconds may lie a
        // few frames before it.
        fadeOutSound.InsertSilence(fadeOutSound.GetLength(), MsToFrames(e - a));
        a = e;
    }
    // Once padded, the fade-in sound already holds its leading silence.
    const int64_t t = CutListLengthMs(fadeInSound) + (fadeInPadded ? 0 : fadeInOffset);
    if (t > a) {
        fadeOutSound.InsertSilence(MsToFrames(e), MsToFrames(t - a));
        a = t;
    }
    FadeEffect effect;
    effect.curve = fadeOutType;
    // Full gain up to the fade's start, down to 0 at e, then 0 to the padded end.
    effect.points = {
        {0, 1.0f}, {MsToFrames(fadeOutOffset), 1.0f}, {MsToFrames(e), 0.0f}, {MsToFrames(a), 0.0f}};
    CreateCutListSource(fadeOutSource, fadeOutSound);
    effect.CreateStream(fadeOutStream, fadeOutSource);
}

namespace {

bool StatusAndCancelled(LTaskContext* task, const char* text, int line)
{
    task->SetStatusText(text, line);
    return task->IsCancelled();
}

} // namespace

uint32_t ProcessCrossfade(CrossfadeJob* job, LTaskContext* task)
{
    // A null task is replaced here, so the steps below can report and ask without testing the
    // pointer.
    LNullTaskContext quiet;
    if (!task)
        task = &quiet;
    CrossfadeJob& j = *job;
    j.fadeInPadded = false;

    if (StatusAndCancelled(task, "Preparing...", 0))
        return kCrossfadeCancelled;
    // Conversion comes before any cut, because MsToFrames counts at the job's rate.
    if (j.fadeOutSound.GetRate() != j.rate || j.fadeOutSound.GetChannels() != j.channels) {
        const int code = ConvertAudioFormat(task, {&j.fadeOutSound, j.rate, j.channels});
        if (code != 0)
            return uint32_t(code);
    }
    // The end after the fade goes; deleted to the real end, so no frames
    // below a millisecond are left behind to play after the fade.
    j.fadeOutSound.DeleteRange(j.MsToFrames(j.fadeOutStart + j.fadeOutLength), j.fadeOutSound.GetLength());

    // The earlier of the two starts becomes time zero of the overlap. With a fade-out start of
    // 5000 and a fade-in position of 5400, m is 5000 and the offsets are 0 and 400.
    const int64_t m = std::min(j.fadeOutStart, j.fadeInPosition);
    j.fadeOutOffset = j.fadeOutStart - m;
    j.fadeInOffset = j.fadeInPosition - m;
    j.head.Clear();
    j.head.KeptChunks().clear();
    j.fadeOutSound.CopyRangeTo(0, j.MsToFrames(m), &j.head);
    j.fadeOutSound.DeleteRange(0, j.MsToFrames(m));

    if (j.fadeInSound.GetRate() != j.rate || j.fadeInSound.GetChannels() != j.channels) {
        const int code = ConvertAudioFormat(task, {&j.fadeInSound, j.rate, j.channels});
        if (code != 0)
            return uint32_t(code);
    }
    j.fadeInSound.DeleteRange(0, j.MsToFrames(j.fadeInStart));

    j.tail.Clear();
    j.tail.KeptChunks().clear();
    j.tail.SetFormat(j.rate, j.channels);
    {
        const int64_t a = CutListLengthMs(j.fadeOutSound);
        // The overlap keeps enough of the fade-in sound to cover both the remaining fade-out sound
        // and the whole fade-in. With a = 1000, a fade-in of 1500 and b = 60000, x is 1500 and the
        // other 58500 ms become the tail.
        const int64_t x = std::max<int64_t>(a, j.fadeInLength);
        const int64_t b = CutListLengthMs(j.fadeInSound);
        if (x < b) {
            // To the real end, so the tail keeps its last partial millisecond.
            j.fadeInSound.CopyRangeTo(j.MsToFrames(x), j.fadeInSound.GetLength(), &j.tail);
            j.fadeInSound.DeleteRange(j.MsToFrames(x), j.fadeInSound.GetLength());
        }
    }

    task->SetProgress(0.33);
    if (StatusAndCancelled(task, "Processing Crossfade", 0))
        return kCrossfadeCancelled;
    LSubTaskContext sub(task, 0.33, 0.33);
    if (StatusAndCancelled(&sub, "Processing Fade-Out Clip", 0))
        return kCrossfadeCancelled;
    j.PrepareFadeOutStream();

    sub.SetProgress(0.33);
    if (StatusAndCancelled(&sub, "Processing Fade-In Clip", 0))
        return kCrossfadeCancelled;
    int64_t total;
    {
        int64_t b = CutListLengthMs(j.fadeInSound);
        if (j.fadeInLength > b) {
            j.fadeInSound.InsertSilence(j.fadeInSound.GetLength(), j.MsToFrames(j.fadeInLength - b));
            b = j.fadeInLength;
        }
        // The leading silence goes in after the end was padded, since the first check compares the
        // bare sound with its fade length. b is kept in step with both insertions.
        if (j.fadeInOffset > 0) {
            j.fadeInSound.InsertSilence(0, j.MsToFrames(j.fadeInOffset));
            b += j.fadeInOffset;
        }
        j.fadeInPadded = true;
        const int64_t a = CutListLengthMs(j.fadeOutSound);
        if (a > b) {
            j.fadeInSound.InsertSilence(j.fadeInSound.GetLength(), j.MsToFrames(a - b));
            total = a;
        } else {
            total = b;
        }
    }
    j.fadeInEffect.curve = j.fadeInType;
    j.fadeInEffect.points = {{j.MsToFrames(j.fadeInOffset), 0.0f},
                             {j.MsToFrames(j.fadeInOffset + j.fadeInLength), 1.0f},
                             {j.MsToFrames(total), 1.0f}};
    CreateCutListSource(j.fadeInSource, j.fadeInSound);
    j.fadeInEffect.CreateStream(j.fadeInStream, j.fadeInSource);

    // A short fade-in sound makes this second pass necessary. With 300 ms of sound, a fade-in of
    // 1000 and an offset of 400, the first pass saw 700 ms, but total is now 1400.
    if (CutListLengthMs(j.fadeOutSound) < total)
        j.PrepareFadeOutStream();

    sub.SetProgress(0.66);
    if (StatusAndCancelled(&sub, "Processing Crossfade", 0))
        return kCrossfadeCancelled;
    j.mixedSource = LSoundSource();

    const bool haveOut = !j.fadeOutStream.IsEmpty();
    const bool haveIn = !j.fadeInStream.IsEmpty();
    const int32_t outRate = haveOut ? j.fadeOutStream->GetRate() : 44100;
    const uint8_t outChannels = haveOut ? j.fadeOutStream->GetChannels() : 1;
    const LSoundTime n = j.fadeOutSound.GetLength();
    j.mixed.Clear();
    j.mixed.SetFormat(outRate, outChannels);
    bool cancelled = false, failed = false;
    if (n > 0) {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &j.mixed, outRate, outChannels);
        const size_t samples = size_t(kCrossfadeMixBlock) * outChannels;
        std::vector<float> a(samples), b(samples), out(samples);
        // The fade-in stream may carry another channel count only when no
        // fade-out stream set the format; it is then read into its own width.
        const uint8_t inChannels = haveIn ? j.fadeInStream->GetChannels() : outChannels;
        std::vector<float> wide;
        for (LSoundTime done = 0; done < n;) {
            // Once a block: each test is a turn of the progress window's session.
            if (sub.IsCancelled()) {
                cancelled = true;
                break;
            }
            const LSoundTime count = std::min(kCrossfadeMixBlock, n - done);
            const size_t used = size_t(count) * outChannels;
            // Cleared for each block, so a stream that is empty adds silence and not the samples
            // of the block before.
            std::fill(a.begin(), a.begin() + used, 0.0f);
            std::fill(b.begin(), b.begin() + used, 0.0f);
            if (haveOut)
                j.fadeOutStream->Read(a.data(), count);
            if (haveIn) {
                if (inChannels == outChannels) {
                    j.fadeInStream->Read(b.data(), count);
                } else {
                    wide.assign(size_t(count) * inChannels, 0.0f);
                    j.fadeInStream->Read(wide.data(), count);
                    for (LSoundTime f = 0; f < count; ++f)
                        for (uint8_t c = 0; c < outChannels && c < inChannels; ++c)
                            b[size_t(f) * outChannels + c] = wide[size_t(f) * inChannels + c];
                }
            }
            // Limited at both ends: clipping only the positive side would
            // shift the wave's centre.
            for (size_t i = 0; i < used; ++i)
                out[i] = std::clamp(a[i] + b[i], -1.0f, 1.0f);
            sink->Write(out.data(), count);
            done += count;
        }
        // Asked before the release, which gives the sink up. The length test has to follow the
        // release, because mixed has its file from then on, and it catches a mix shorter than n.
        failed = sink->HasFailed();
        sink.Release(); // hands the cache file to mixed
        if (!cancelled && !failed && j.mixed.GetLength() != n)
            failed = true;
    }
    if (cancelled)
        return kCrossfadeCancelled;
    if (failed) {
        j.mixed.Clear();
        return kCrossfadeWriteFailed;
    }
    CreateCutListSource(j.mixedSource, j.mixed);

    task->SetProgress(0.75);
    // The last point where cancelling leaves the former result in place; from here on it is
    // replaced.
    if (StatusAndCancelled(task, "Finalizing", 0))
        return kCrossfadeCancelled;
    j.result.SetFormat(j.rate, j.channels);
    j.result.Clear();
    // Each part is inserted at 0 and pushes the earlier ones back, so the reverse order gives
    // head, mixed, tail.
    j.result.Insert(0, j.tail);
    j.result.Insert(0, j.mixed);
    j.result.Insert(0, j.head);
    // A head of 10000 ms starts the preview at 7000; one of 2000 ms starts it at 0.
    j.previewStart = j.MsToFrames(std::max<int64_t>(CutListLengthMs(j.head) - 3000, 0));
    return kCrossfadeDone;
}
