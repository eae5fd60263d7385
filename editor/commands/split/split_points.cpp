/*
 * Turns the levels of short audio blocks into split positions or a silence threshold, and collects
 * sound regions as split ranges. FindAutoSplitPoints makes three passes: it measures the blocks,
 * gathers silent runs, then picks one run after another near the wanted interval. The two task
 * classes only pass their members to a static function, which also runs under another task
 * context. Cancelling differs: the point search leaves no points, while the threshold scan still
 * writes a proposal from the blocks read so far.
 */
#include "editor/commands/split/split_points.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/decibel.h"
#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/stream_time.h"
#include "core/threads/task_context.h"
#include "editor/commands/split/split_request.h"
#include "editor/filewindow/edit_document.h"
#include "effects/processors/silence_tools.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Limits come before the cast because converting an out-of-range double to signed char is
// undefined. Inside the limits the fraction is dropped toward zero.
signed char ClampDb(double v)
{
    if (v >= 128)
        return 127;
    if (v <= -127)
        return -127;
    return static_cast<signed char>(v);
}

// Halves away from zero, then clamped.
signed char RoundDb(double x)
{
    return ClampDb(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

// The offset of 128 puts 0 dB at index 128; levels from ClampDb use indices 1 to 255.
float Amp(signed char d)
{
    return DecibelAmplitudeTable()[d + 128];
}

// A silent run that a cut may fall into. The score grows with the run's length and quietness.
struct Candidate
{
    int64_t durationMs;
    signed char levelDb;
    int64_t startFrame;
    int32_t score;
};

} // namespace

signed char SplitBlockLevel(const float* samples, LSoundTime frames, uint8_t channels)
{
    const float m = MeanSquare(samples, frames, channels);
    if (m == 0)
        return -127;
    // The logarithm needs a nonzero mean square, hence the return above. For m = 0.001 it gives 10
    // * log10(0.002) = -26.98, truncated to -26.
    const float lg = std::log10(2.0f * m);
    return ClampDb(std::trunc(10.0 * double(lg)));
}

// The points grow as they are found (at most 2N + 1): room reserved from the
// length alone could be gigabytes for a short interval.
KRSplitPointSearch::KRSplitPointSearch(KREditDocument* doc, int64_t ms) : document(doc), intervalMs(ms) {}

void FindAutoSplitPoints(LTaskContext* task, KRSplitPointSearch* search)
{
    LNullTaskContext none;
    if (!task)
        task = &none;
    // Cleared first and filled only at the very end, so every early return leaves an empty result.
    search->count = 0;
    search->points.clear();
    task->SetStatusText("Looking for the best split points", 0);
    task->SetStatusText("Please Wait", 1);

    KREditDocument* document = search->document;
    if (!document || document->openFailed)
        return;
    const LCutListAudio& sound = document->sound;
    const int64_t r = sound.GetRate();
    // The product is the interval in thousandths of a frame, so anything below 1000 is less than
    // one frame.
    if (r < 1 || search->intervalMs * r < 1000 || sound.SegmentCount() == 0)
        return;
    const int64_t length = sound.GetLength();
    if (length == 0)
        return;
    const int64_t I = MillisecondsToFrames(search->intervalMs, int32_t(r));
    const int64_t N = (length + I - 1) / I;
    // A block is 1/20 second, capped at 8192 frames: 2205 at 44100 Hz. Rates below 20 give 0 and
    // are refused.
    const int64_t B = std::min<int64_t>(r / 20, 8192);
    if (B <= 0)
        return;
    // Only whole blocks are measured; a shorter remainder at the end is not looked at.
    const int64_t K = length / B;
    if (K == 0)
        return;

    // Reading: one level byte per block.
    task->SetStatusText("Reading the file", 1);
    LSoundSource stream;
    CreateCutListSource(stream, sound);
    const uint8_t channels = stream.IsEmpty() ? 1 : std::max<uint8_t>(1, stream->GetChannels());
    std::vector<float> buffer(size_t(B) * channels);
    std::vector<signed char> levels(static_cast<size_t>(K));
    // The first and last tenth do not influence the threshold, so a quiet lead-in or ending cannot
    // skew it. With 100 blocks, 10 to 90 count.
    const int64_t midFirst = K / 10, midLast = 9 * (K / 10);
    signed char smallest = 127, largest = -127;
    double progress = 0;
    for (int64_t i = 0; i < K; ++i) {
        if (task->IsCancelled())
            return;
        if (stream.IsEmpty())
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        else
            stream->Read(buffer.data(), B);
        levels[i] = SplitBlockLevel(buffer.data(), B, channels);
        if (midFirst <= i && i <= midLast) {
            smallest = std::min(smallest, levels[i]);
            largest = std::max(largest, levels[i]);
        }
        // This pass and the next each advance the bar by a third; picking adds nothing.
        progress += 0.333 / double(K);
        task->SetProgress(progress);
    }
    stream.Release();
    buffer.clear();

    // 10 % of the way from the quietest middle block to the loudest, in amplitude.
    const float a = Amp(smallest) + (Amp(largest) - Amp(smallest)) / 10.0f;
    // Amplitudes 0.001 and 1.0 give a = 0.1009, which is -19.9 dB and rounds to -20. The test for
    // zero keeps the logarithm defined.
    const signed char T = a > 0 ? RoundDb(20.0 * std::log10(double(a))) : -127;

    // Silent runs; each closes at its first loud block, which it counts.
    task->SetStatusText("Looking for silences", 1);
    // Only a loud block closes a run, so silence lasting to the final block never becomes a
    // candidate.
    std::vector<Candidate> candidates;
    bool open = false;
    int64_t s = 0;
    float sum = 0;
    for (int64_t i = 0; i < K; ++i) {
        if (task->IsCancelled())
            return;
        if (levels[i] <= T) {
            if (!open) {
                open = true;
                s = i;
                sum = 0;
            }
            sum += Amp(levels[i]);
        } else if (open) {
            open = false;
            // Silent blocks 10 to 13 closed by block 14 give n = 5, or 250 ms with blocks of 2205
            // frames at 44100 Hz.
            const int64_t n = i - s + 1;
            Candidate c;
            c.durationMs = FramesToMilliseconds(B * n, int32_t(r));
            const float average = sum / float(n);
            c.levelDb = average > 0 ? RoundDb(20.0 * std::log10(double(average))) : -127;
            c.startFrame = s * B;
            // Short runs score 0 but stay in the list, so one can still be picked when nothing
            // better follows.
            if (c.durationMs < 500) {
                c.score = 0;
            } else {
                // 1000 ms at amplitude 0.01 scores about 1,000,000. A zero amplitude is replaced
                // to avoid dividing by it, and the score is capped before the conversion to
                // int32_t.
                float d = Amp(c.levelDb) / 10.0f;
                if (d == 0)
                    d = FLT_EPSILON;
                const double v = std::trunc(double(c.durationMs) / double(d));
                c.score = v >= double(INT32_MAX) ? INT32_MAX : int32_t(v);
            }
            candidates.push_back(c);
            sum = 0;
        }
        progress += 0.333 / double(K);
        task->SetProgress(progress);
    }

    // Picking.
    task->SetStatusText("Finding the optimal split points", 1);
    std::vector<int64_t> points;
    int64_t pos = 0;
    if (length >= I) {
        for (;;) {
            // Reaching 2N points counts as giving up: like a cancel, it discards the points
            // gathered here.
            if (task->IsCancelled() || int64_t(points.size()) >= 2 * N)
                return;
            const Candidate* best = nullptr;
            double bestWeight = -1;
            for (const Candidate& c : candidates) {
                // Only runs starting after the last cut qualify, so each cut lies beyond the one
                // before and the loop must end.
                if (c.startFrame <= pos)
                    continue;
                // The miss is the distance from the ideal cut, pos + I, in percent of the whole
                // length; each full percent multiplies the score by 0.7. A miss of 2.5 % truncates
                // to 2 and leaves a factor of 0.49.
                const double miss = std::fabs(double(c.startFrame - pos - I)) / double(length) * 100.0;
                const double weight = std::trunc(double(c.score) * std::pow(0.7, std::trunc(miss)));
                // The strict comparison gives a tie to the earlier run, and starting from -1 lets
                // a weight of 0 win.
                if (weight > bestWeight) {
                    bestWeight = weight;
                    best = &c;
                }
            }
            if (!best)
                break;
            pos = best->startFrame + MillisecondsToFrames(best->durationMs, int32_t(r)) / 2;
            points.push_back(pos);
            if (length - pos < I)
                break;
        }
    }
    // Closes the last part. When the file is shorter than one interval this is the sole point.
    if (pos < length)
        points.push_back(length);
    search->points = std::move(points);
    search->count = uint32_t(search->points.size());
}

KRSilenceThresholdTask::KRSilenceThresholdTask(LWindow* owner, const LSoundSource& s, signed char db)
    : LTaskWorker(owner, "Calculating Silence Threshold", 0), stream(s), thresholdDb(db)
{
}

// Good for one scan: afterwards the stream member is reset and thresholdDb holds the proposal
// instead of the starting value.
void KRSilenceThresholdTask::Run()
{
    result = Scan(this, &stream, &thresholdDb);
}

int KRSilenceThresholdTask::Scan(LTaskContext* task, LSoundSource* stream, signed char* thresholdDb)
{
    LNullTaskContext none;
    if (!task)
        task = &none;
    task->SetStatusText("Calculating Silence Threshold", 0);
    task->SetStatusText("Please Wait...", 1);
    const bool has = stream && !stream->IsEmpty() && stream->Get() != GetNullSoundSource();
    int64_t block = 2205;
    uint8_t channels = 1;
    int64_t length = 0;
    if (has) {
        const int64_t rate = (*stream)->GetRate();
        block = rate > 163839 ? 8192 : rate / 20;
        channels = std::max<uint8_t>(1, (*stream)->GetChannels());
        length = (*stream)->GetLength();
    }
    int result = 0;
    signed char T = *thresholdDb;
    if (block > 0) {
        std::vector<float> buffer(size_t(block) * channels);
        // At least 1, so a stream shorter than one block does not divide the progress by zero.
        const double blocks = double(std::max<int64_t>(1, length / block));
        int64_t done = 0;
        for (int64_t at = 0; at < length; at += block, ++done) {
            if (task->IsCancelled()) {
                T = ClampDb(double(T) + 6);
                result = 1;
                break;
            }
            task->SetProgress(double(done) / blocks);
            const int64_t n = std::min(block, length - at);
            (*stream)->Read(buffer.data(), n);
            const signed char level = SplitBlockLevel(buffer.data(), n, channels);
            // The starting value takes part in the minimum and so caps the proposal: starting at
            // -20, the result is at most -14.
            if (level < T)
                T = level;
            // A block at -54 dB ends the scan, as -54 + 6 = -48; one at -53 does not. Quieter
            // blocks could not change the result any more.
            if (ClampDb(double(T) + 6) <= -48) {
                T = -48;
                result = 2; // stopped early; reported as done
                break;
            }
        }
    }
    // The margin is added only here for a full scan; the cancel branch has already added it and
    // the early stop has set the final value.
    if (result == 0)
        T = ClampDb(double(T) + 6);
    if (result == 2)
        result = 0;
    *thresholdDb = T;
    if (stream)
        stream->Reset();
    return result;
}

KRSilentRegionSearchTask::KRSilentRegionSearchTask(LWindow* owner, KREditDocument* doc, signed char db,
                                                   int64_t ms, KRSplitRange** list)
    : LTaskWorker(owner, "Looking for silences", 0), document(doc), thresholdDb(db), minimumMs(ms),
      ranges(list)
{
}

void KRSilentRegionSearchTask::Run()
{
    result = Search(this, document, thresholdDb, minimumMs, ranges);
}

// Returning 2 leaves *ranges as it was. Otherwise *ranges must be null or a valid list, since new
// nodes go after its last one.
int KRSilentRegionSearchTask::Search(LTaskContext* task, KREditDocument* document, signed char thresholdDb,
                                     int64_t minimumMs, KRSplitRange** ranges)
{
    if (!document)
        return 2;
    LSoundSource stream;
    CreateCutListSource(stream, document->sound);
    if (stream.IsEmpty() || stream->GetStatus() != 0)
        return 2;
    SilenceSplitParams params;
    params.thresholdDb = thresholdDb;
    params.minimumSilenceMs = minimumMs;
    std::vector<SoundRegion> regions;
    const int result = int(FindSoundRegions(task, &params, &stream, &regions));
    // Regions are appended whatever the result says, so the caller may have nodes to free even
    // after a nonzero return.
    for (const SoundRegion& region : regions)
        AppendSplitRange(ranges, region.start, region.end);
    return result;
}
