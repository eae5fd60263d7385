/*
 * Finds plateaus of equal samples with a small state machine per channel that is fed block by
 * block. The state carries an open run from one call to the next, so a plateau across a block
 * border counts as one; positions passed in must therefore follow on from each other.
 * DetectClipping reads the interleaved blocks, and at the end feeds one zero sample to finish runs
 * still open.
 */
#include "audio/analysis/clip_detector.h"

#include "audio/stream/sample_array.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kClipThreshold = 0.031622777f; // -30 dBFS
constexpr int64_t kMinClippedRun = 5;
constexpr int64_t kBlockFrames = 8192;

float ThresholdWithSignOf(float x)
{
    return x < 0.0f ? -kClipThreshold : kClipThreshold;
}

} // namespace

int DetectClippedRuns(LClipDetectorState* state, const float* samples, int64_t frames, int stride,
                      int64_t position, std::vector<LClipEvent>* events)
{
    if (!state || !samples || !events || stride < 1)
        return 2;
    for (int64_t f = 0; f < frames; ++f) {
        const float x = samples[f * stride];
        const int64_t p = position + f;
        // From a default state, the reference outside a run is plus or minus the threshold, so a
        // sample of at least that magnitude opens a run of length 1.
        if (state->state != kClipInRun) {
            if (x * state->reference < 0.0f)
                state->reference = ThresholdWithSignOf(x);
            if (std::fabs(x) >= std::fabs(state->reference)) {
                state->state = kClipInRun;
                state->runStart = p;
                state->reference = x;
                state->runLength = 1;
            } else {
                state->state = kClipIdle;
            }
            continue;
        }
        if (x * state->reference >= 0.0f && std::fabs(x) >= std::fabs(state->reference)) {
            // A louder sample restarts the run at itself. For 0.1, 0.2, five times 0.5 and then
            // 0.3, starting at frame 0, the run restarts at frame 2 and is reported as start 2,
            // length 5.
            if (std::fabs(x) > std::fabs(state->reference)) {
                state->runStart = p;
                state->reference = x;
                state->runLength = 1;
            } else {
                ++state->runLength;
            }
            continue;
        }
        // kClipReported acts like kClipIdle on the next sample; it only marks that the run just
        // ended was long enough.
        state->state = state->runLength >= kMinClippedRun ? kClipReported : kClipIdle;
        state->reference = ThresholdWithSignOf(x);
        if (state->state == kClipReported)
            events->push_back({state->runStart, state->runLength});
    }
    return 0;
}

int DetectClipping(LTaskContext* task, LSoundSourceBase* stream, std::vector<std::vector<LClipEvent>>* lists)
{
    if (!lists || !stream || stream->GetStatus() != 0)
        return 2;
    const int channels = stream->GetChannels();
    if (channels < 1)
        return 2;
    lists->assign(channels, {});
    std::vector<LClipDetectorState> states(channels);
    LSampleArray buffer;
    if (!buffer.TryAllocate(static_cast<uint64_t>(kBlockFrames) * channels))
        return 2;
    const LSoundTime total = stream->GetLength();
    for (;;) {
        const LSoundTime position = stream->GetPosition();
        const LSoundTime length = stream->GetLength();
        if (task && task->IsCancelled())
            return 1;
        if (position >= length)
            break;
        // total is the length at the start, so a stream that grows meanwhile is read only up to
        // there.
        const LSoundTime n = std::min<LSoundTime>(total - position, kBlockFrames);
        if (n < 1)
            break;
        stream->Read(buffer.Get(), n);
        if (stream->GetStatus() != 0)
            return 2;
        // A stream that does not move on would keep us here for ever.
        if (stream->GetPosition() <= position)
            return 2;
        // Starting at sample c with a stride of channels picks one channel out of the interleaved
        // block.
        for (int c = 0; c < channels; ++c)
            DetectClippedRuns(&states[c], buffer.Get() + c, n, channels, position, &(*lists)[c]);
        if (task && total > 0)
            task->SetProgress(static_cast<double>(stream->GetPosition()) / static_cast<double>(total));
    }
    // A silent sample after the end closes every open run.
    const float closing = 0.0f;
    int result = 0;
    // Zero passes the sign test but is smaller than the reference of an open run, which ends it.
    for (int c = 0; c < channels; ++c)
        if (DetectClippedRuns(&states[c], &closing, 1, 1, total, &(*lists)[c]) != 0)
            result = 2;
    return result;
}
