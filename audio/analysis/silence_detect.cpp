/*
 * Finds silence by comparing block levels from the peak files with a threshold taken from the
 * sound itself. DetectSilence first gathers a histogram and the quietest level, turns them into a
 * threshold, then hands over to trim or middle mode, which slide a short window over the batches
 * from WalkBatches. Trim mode scans from each end and then moves both edges outwards along a fade
 * by measuring decoded audio. Results travel in the request, which has to start zeroed, and the
 * passes depend on fields set by the one before.
 */
#include "audio/analysis/silence_detect.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Must stay in descending order: SilenceLevelBin counts the entries at or above a level, and
// ComputeSilenceThreshold takes the last entry above the minimum as its neighbour.
const uint16_t kSilenceLevelTable[26] = {3685, 3284, 2927, 2608, 2325, 2072, 1846, 1646, 1467,
                                         1038, 735,  520,  368,  260,  185,  131,  93,   66,
                                         46,   33,   16,   8,    4,    2,    1,    0};

namespace {

// Measure does not look past a batch, so windows near its edge are cut short. Another size moves
// those places and can change results.
constexpr int64_t kBatchBlocks = 8192;

// A null task means the run cannot be cancelled.
bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

int RoundDb(double value)
{
    // Written as a negated comparison so that NaN and minus infinity end up here too.
    if (!(value > -127.0))
        return -127;
    return static_cast<int>(std::clamp(std::round(value), -127.0, 127.0));
}

int DbOfLevel(uint16_t level)
{
    if (level == 0)
        return -127;
    return RoundDb(20.0 * std::log10(static_cast<double>(level) / static_cast<double>(kPeakScale)));
}

// A batch of block levels (the largest of the 2 x C values of each block).
struct Batch
{
    std::vector<uint16_t> levels;
    int64_t firstPosition = 0; // frame position of levels[0] in the list
};

// Calls visit for every batch of every segment, in order or from the end.
// visit returns false to stop the walk. Returns false when it was stopped.
bool WalkBatches(const LCutListAudio& list, bool backwards, const std::function<bool(const Batch&)>& visit)
{
    // Must not be 0, since byte counts are divided by it below; DetectSilence checks this before
    // any walk.
    const int64_t channels = list.GetChannels();
    std::vector<int64_t> starts;
    int64_t at = 0;
    for (const LCutListSegment& s : list.GetSegments()) {
        // Positions come from segment lengths alone, so a segment skipped below still takes up its
        // time and later blocks keep their true place.
        starts.push_back(at);
        at += s.length;
    }
    std::vector<const LCutListSegment*> segments;
    for (const LCutListSegment& s : list.GetSegments())
        segments.push_back(&s);
    std::vector<uint16_t> raw(static_cast<size_t>(kBatchBlocks * channels * 2));
    for (size_t k = 0; k < segments.size(); ++k) {
        const size_t index = backwards ? segments.size() - 1 - k : k;
        const LCutListSegment& segment = *segments[index];
        if (segment.id == kSilenceCacheId)
            continue;
        // Whole blocks only; the frames left over at the end of a segment are not looked at.
        const int64_t count = segment.length / kPeakBlockFrames;
        if (count <= 0)
            continue;
        const std::string path = GetCacheFilePath(segment.id, ".grf");
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // contributes no blocks
        const int64_t firstBlock = std::max<int64_t>(segment.offset, 0) / kPeakBlockFrames;
        int64_t done = 0;
        bool stop = false;
        while (done < count && !stop) {
            const int64_t n = std::min(kBatchBlocks, count - done);
            // Backwards, batches are taken from the end but keep ascending order inside. With
            // 10000 blocks the first batch covers 1808 to 9999 and the second 0 to 1807.
            const int64_t from = backwards ? count - done - n : done;
            const size_t bytes = static_cast<size_t>(n * channels * 4);
            const ssize_t got =
                pread(fd, raw.data(), bytes, static_cast<off_t>((firstBlock + from) * channels * 4));
            // A block is two 16-bit values per channel, hence 4 bytes times channels. A block cut
            // off by the end of the file is dropped, and a read error counts as no blocks.
            const int64_t whole = got <= 0 ? 0 : got / (channels * 4);
            Batch batch;
            batch.levels.resize(static_cast<size_t>(whole));
            for (int64_t b = 0; b < whole; ++b) {
                uint16_t level = 0;
                for (int64_t v = 0; v < channels * 2; ++v)
                    level = std::max(level, raw[static_cast<size_t>(b * channels * 2 + v)]);
                batch.levels[static_cast<size_t>(b)] = level;
            }
            batch.firstPosition = starts[index] + from * kPeakBlockFrames;
            if (whole > 0 && !visit(batch)) {
                close(fd);
                return false;
            }
            if (whole < n)
                stop = true; // a short read ends the segment
            done += n;
        }
        close(fd);
    }
    return true;
}

struct Window
{
    int64_t run = 0;
    bool endedInside = false; // a block at or below T ended the run
    uint32_t excess = 0;
};

// The run of blocks above T from index i, forwards (step 1) or backwards
// (step -1), at most length blocks, never past the batch.
Window Measure(const std::vector<uint16_t>& levels, int64_t i, int64_t length, int step, uint16_t threshold)
{
    Window w;
    uint32_t sum = 0; // 32-bit on purpose: stored results depend on the wrap
    const int64_t size = static_cast<int64_t>(levels.size());
    for (int64_t k = 0; k < length; ++k) {
        const int64_t at = i + k * step;
        if (at < 0 || at >= size)
            break;
        const uint16_t level = levels[static_cast<size_t>(at)];
        if (level <= threshold) {
            w.endedInside = true;
            break;
        }
        const uint32_t d = static_cast<uint32_t>(level - threshold);
        // Two blocks 50000 above the threshold add up to 5000000000, which wraps to 705032704; the
        // excess then becomes 26552 / 2 = 13276.
        sum += d * d;
        ++w.run;
    }
    // The root is divided by the run, not taken of the mean, so an even excess d over n blocks
    // gives about d / sqrt(n). Both divisions drop the fraction.
    if (w.run > 0)
        w.excess = static_cast<uint32_t>(std::sqrt(static_cast<double>(sum))) / static_cast<uint32_t>(w.run);
    return w;
}

void CloseSilence(SilenceRangeList* out, const SilenceRange& s, int64_t gap)
{
    if (out->empty()) {
        out->push_back(s);
        return;
    }
    SilenceRange& last = out->back();
    if (s.start - last.end <= gap) {
        last.end = s.end;
    } else if (last.end - last.start <= gap) {
        last.start = s.start;
        last.end = s.end;
    } else {
        out->push_back(s);
    }
}

int Statistics(SilenceDetectRequest* r, LTaskContext* task)
{
    // The zeroed request would hold the minimum at 0 for good, so it starts at the largest level.
    // It stays there when no block can be read.
    r->minLevel = 65535;
    bool cancelled = false;
    WalkBatches(*r->sound, false, [&](const Batch& b) {
        for (uint16_t level : b.levels) {
            ++r->blocks;
            r->minLevel = std::min(r->minLevel, level);
            ++r->histogram[SilenceLevelBin(level)];
        }
        // The walk's return value is not used; the flag tells a cancel from a normal end.
        if (Cancelled(task)) {
            cancelled = true;
            return false;
        }
        return true;
    });
    if (cancelled)
        return kSilenceCancelled;
    ComputeSilenceThreshold(r);
    return Cancelled(task) ? kSilenceCancelled : kSilenceDone;
}

// Collects silences in one forward walk. The open silence lives outside the callback, so it
// carries on across batches and segments; a segment the walk skips yields no window and neither
// opens nor closes one.
int MiddleMode(SilenceDetectRequest* r, LTaskContext* task, uint16_t T, int64_t W)
{
    const int64_t gap = MillisecondsToFrames(30, r->sound->GetRate());
    bool open = false;
    SilenceRange current;
    bool cancelled = false;
    int64_t visited = 0;
    WalkBatches(*r->sound, false, [&](const Batch& b) {
        const int64_t size = static_cast<int64_t>(b.levels.size());
        for (int64_t i = 0; i < size;) {
            if ((++visited & 15) == 0 && Cancelled(task)) {
                cancelled = true;
                return false;
            }
            const int64_t p = b.firstPosition + i * kPeakBlockFrames;
            const Window w = Measure(b.levels, i, W, 1, T);
            // Being above T is not enough, the excess must beat T as well. With T 260 and a window
            // of five blocks, levels of 1000 give 1654 / 5 = 330 and are loud, levels of 800 give
            // 1207 / 5 = 241 and still count as silence.
            const bool loud = w.run > 0 && w.excess > T;
            if (!loud) {
                if (!open) {
                    open = true;
                    current = SilenceRange{p, p, 0};
                }
                current.end = p + kPeakBlockFrames - 1;
            } else if (open) {
                // The silence takes in the first block of the loud window that ends it.
                current.end = p + kPeakBlockFrames - 1;
                CloseSilence(&r->ranges, current, gap);
                open = false;
            }
            // A run cut off by a quiet block is passed over together with that block; otherwise
            // the window slides by one block.
            i += (w.run > 0 && w.endedInside) ? w.run + 1 : 1;
        }
        return true;
    });
    if (cancelled)
        return kSilenceCancelled;
    // A silence still open at the end is added directly, so it is neither merged with the previous
    // one nor able to replace it.
    if (open)
        r->ranges.push_back(current);
    return kSilenceDone;
}

// Root mean square of all channels over hop frames from start.
float LevelAt(LSoundSourceBase* s, int64_t start, int64_t hop, std::vector<float>* buffer)
{
    const int channels = std::max<int>(1, s->GetChannels());
    buffer->resize(static_cast<size_t>(hop * channels));
    s->Seek(start);
    s->Read(buffer->data(), hop);
    double sum = 0.0;
    for (float v : *buffer)
        sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(buffer->size())));
}

// Least-squares slope in dB per step. Callers pass at least 10 values; none at all would give 0,
// as den stays 0.
float SlopeOf(const float* v, int64_t n)
{
    double mean = 0.0;
    for (int64_t i = 0; i < n; ++i)
        mean += v[i];
    mean /= static_cast<double>(n);
    double num = 0.0, den = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        // Centred on n / 2, not on the mean index. The sign is unaffected, but the size comes out
        // slightly small: for ten values on a line of slope 1 it is 82.5 / 85, about 0.97.
        const double x = static_cast<double>(i) - static_cast<double>(n) / 2.0;
        num += (v[i] - mean) * x;
        den += x * x;
    }
    return den == 0.0 ? 0.0f : static_cast<float>(num / den);
}

// The number of usable steps and the best one; -1 when no refinement.
int64_t FadeRefinement(SilenceDetectRequest* r, LTaskContext* task, LSoundSourceBase* s, bool head, int64_t e,
                       int64_t floorPos, int64_t total)
{
    const int64_t hop = r->hop;
    const int64_t h = hop / 2;
    const int64_t step = hop - h;
    // Counts the half-hop steps that fit between the edge and the outer end of the sound. With e
    // 48000 and hop 1920 the head has 46080 / 960 = 48.
    const int64_t n = head ? std::max<int64_t>(0, e - hop) / h : std::max<int64_t>(0, total - e) / h;
    if (n < 10)
        return -1;
    // Steps inside the floor stretch need no search. A head floor ending at 9600 takes off 10 of
    // the 48 and leaves 38; if nothing would be left, all steps are searched.
    int64_t k = head ? floorPos / h : (total - floorPos) / h;
    if (n <= k)
        k = 0;
    const int64_t m = n - k;
    const int64_t length = s->GetLength();
    std::vector<float> scratch;
    // Index 0 is the edge itself, and a rising j leads away from the sound, back in time for the
    // head and forward for the tail. A negative slope therefore means a fade still falling, for
    // both ends.
    auto level = [&](int64_t j) {
        int64_t start = head ? e - j * step : e + j * step;
        if (j > 0)
            start = std::clamp<int64_t>(start, 0, std::max<int64_t>(0, length - hop));
        const float l = LevelAt(s, start, hop, &scratch);
        return l > 0.0f ? 20.0f * std::log10(l) : -127.0f;
    };
    // dB values in batches of at most min(n, 10000), topped up when fewer
    // than 50 remain.
    const int64_t batchSize = std::min<int64_t>(n, 10000);
    std::vector<float> db;
    int64_t batchFirst = 0;
    // Drops the values before j and decodes more behind the rest, so memory stays bounded on long
    // fades. It replaces db, so pointers into it must be taken afresh after each call.
    auto ensure = [&](int64_t j) {
        if (j - batchFirst + 50 > static_cast<int64_t>(db.size()) &&
            batchFirst + static_cast<int64_t>(db.size()) < m) {
            std::vector<float> next(db.begin() + (j - batchFirst), db.end());
            const int64_t from = j + static_cast<int64_t>(next.size());
            for (int64_t q = from; q < std::min(m, j + batchSize); ++q)
                next.push_back(level(q));
            db.swap(next);
            batchFirst = j;
        }
    };
    // Stands if the level falls all the way: the loop ends with 10 steps remaining, which is j = m
    // - 10.
    int64_t best = m < 11 ? m - 1 : m - 10;
    int64_t j = 0;
    int64_t remaining = m;
    bool first = true;
    while (remaining >= 11) {
        if (Cancelled(task))
            break;
        ensure(j);
        const float* v = db.data() + (j - batchFirst);
        const int64_t left = static_cast<int64_t>(db.size()) - (j - batchFirst);
        if (left < 10)
            break;
        // The ten nearest values still fall, so the fade goes on and the next flat spot counts as
        // a new candidate.
        if (SlopeOf(v, 10) < 0.0f) {
            ++j, --remaining, first = true;
            continue;
        }
        // Remembers where the short slope first stopped falling. While only the longer slope keeps
        // falling, first is false and this candidate is kept.
        if (first)
            best = j;
        // At least 10, because remaining is 11 or more and left 10 or more here.
        const int64_t q = std::min<int64_t>({50, remaining, left});
        if (SlopeOf(v, q) < -0.00001f) {
            ++j, --remaining, first = false;
            continue;
        }
        // Flat and within 30 dB of the floor ends the search: with a floor of -60 dB, no value of
        // the stretch may exceed -30 dB.
        if (*std::max_element(v, v + q) <= static_cast<float>(r->floorDb) + 30.0f) {
            best = j;
            break;
        }
        // Flat but too loud for the floor: a fall over all loaded values means a plateau within a
        // longer fade, so the search goes on.
        if (SlopeOf(v, left) < -0.0000001f) {
            ++j, --remaining, first = true;
            continue;
        }
        best = j;
        break;
    }
    return best;
}

// Works in three steps: a forward scan for the head edge, a backward scan for the tail edge, then
// refinement of both. The scans contain no cancel test, so a cancel takes effect after each one.
int TrimMode(SilenceDetectRequest* r, LTaskContext* task, uint16_t T, int64_t W)
{
    const int64_t total = r->sound->GetLength();
    r->headStart = r->headEnd = 0;
    r->tailStart = r->tailEnd = total;
    r->ranges.clear();
    const uint16_t minLevel = r->minLevel;
    const float threshold = r->threshold;

    // Sound found at frame 0 is a find too: a flag, not a head end of 0,
    // tells that none was found. A scan that never meets a block louder than
    // the quietest one walked a sound of one level throughout: its head ends
    // at the first loud window, not at the last.
    bool louder = false, headFound = false, headStopped = false;
    int64_t firstHead = 0;
    WalkBatches(*r->sound, false, [&](const Batch& b) {
        const int64_t size = static_cast<int64_t>(b.levels.size());
        for (int64_t i = 0; i < size; ++i) {
            const int64_t p = b.firstPosition + i * kPeakBlockFrames;
            const Window w = Measure(b.levels, i, W, 1, T);
            // Counts the blocks the window looked at, including the quiet one that stopped it, so
            // that block can mark the floor as well.
            const int64_t examined = std::min(size - i, w.run + (w.endedInside ? 1 : 0));
            for (int64_t k = 0; k < examined; ++k) {
                if (b.levels[static_cast<size_t>(i + k)] > minLevel)
                    louder = true;
                else if (!louder)
                    r->headFloorEnd = p;
            }
            // The first loud window sets the edge. The scan goes on until a loud window comes with
            // some block above the minimum seen, so a steady quietest level at the start does not
            // end it.
            if (w.run > 0 && w.excess > T) {
                const float a = static_cast<float>(w.excess) / kPeakScale;
                if (!headFound) {
                    firstHead = p;
                    r->headEnd = p;
                    headFound = true;
                } else if (a > threshold) {
                    r->headEnd = p;
                }
                if (louder && a > threshold) {
                    headStopped = true;
                    return false;
                }
            }
        }
        return true;
    });
    if (headFound && !headStopped && !louder)
        r->headEnd = firstHead;
    if (Cancelled(task))
        return kSilenceCancelled;

    // The backward windows end with their block, so the tail starts after
    // it; sound in the last examined block runs to the end, as the frames
    // after it (too few for a block) are not examined.
    louder = false;
    bool tailFound = false, tailStopped = false;
    int64_t firstTail = total, lastBlockEnd = -1;
    WalkBatches(*r->sound, true, [&](const Batch& b) {
        const int64_t size = static_cast<int64_t>(b.levels.size());
        for (int64_t i = size - 1; i >= 0; --i) {
            const int64_t p = b.firstPosition + i * kPeakBlockFrames;
            if (lastBlockEnd < 0)
                lastBlockEnd = p + kPeakBlockFrames;
            // Looks back over up to W + 1 blocks without passing index 0: at i = 2 with W = 5 it
            // covers blocks 2, 1 and 0.
            const Window w = Measure(b.levels, i, std::min(i, W) + 1, -1, T);
            const int64_t examined = std::min(i + 1, w.run + (w.endedInside ? 1 : 0));
            for (int64_t k = 0; k < examined; ++k) {
                if (b.levels[static_cast<size_t>(i - k)] > minLevel)
                    louder = true;
                else if (!louder)
                    r->tailFloorStart = p;
            }
            if (w.run > 0 && w.excess > T) {
                const float a = static_cast<float>(w.excess) / kPeakScale;
                // If blocks end 100 frames before the total and the last one is loud, the tail
                // starts at the total and is empty, so those 100 frames are not cut off.
                const int64_t end = p + kPeakBlockFrames == lastBlockEnd ? total : p + kPeakBlockFrames;
                if (!tailFound) {
                    firstTail = end;
                    r->tailStart = end;
                    tailFound = true;
                } else if (a > threshold) {
                    r->tailStart = end;
                }
                if (louder && a > threshold) {
                    tailStopped = true;
                    return false;
                }
            }
        }
        return true;
    });
    if (tailFound && !tailStopped && !louder)
        r->tailStart = firstTail;
    if (Cancelled(task))
        return kSilenceCancelled;

    if (total > 0) {
        LSoundSource stream;
        CreateCutListSource(stream, *r->sound);
        const int64_t length = stream.IsEmpty() ? 0 : stream->GetLength();
        // Nothing loud anywhere: the head covers the whole decoded length, while the tail keeps
        // its initial empty range at the end.
        if (!headFound) {
            r->headEnd = length;
        } else if (r->headFloorEnd < r->headEnd) {
            // Hop is halved and used as a divisor in the refinement, so a hop of 0 or 1 has to
            // fail first. A floor that reaches the edge leaves no fade to refine.
            if (r->hop < 2)
                return kSilenceFailed;
            const int64_t e = std::min(r->headEnd, length);
            const int64_t best = stream.IsEmpty()
                                     ? -1
                                     : FadeRefinement(r, task, stream.Get(), true, e, r->headFloorEnd, total);
            // Each step is half a hop: an edge at 48000 with hop 1920 and best 5 moves to 43200,
            // but not before the end of the floor. At -1 the edge from the peaks stays.
            if (best >= 0)
                r->headEnd = std::max({r->headStart, r->headFloorEnd, e - best * (r->hop / 2)});
        }
        // With no floor block met, the start is still 0 from the zeroed request and the tail is
        // left alone.
        if (r->tailFloorStart > r->tailStart) {
            if (r->hop < 2)
                return kSilenceFailed;
            const int64_t e = r->tailStart;
            const int64_t best =
                stream.IsEmpty() ? -1
                                 : FadeRefinement(r, task, stream.Get(), false, e, r->tailFloorStart, total);
            if (best >= 0)
                r->tailStart = std::min({r->tailFloorStart, total, r->tailStart + best * (r->hop / 2)});
        }
    }
    // Both ranges are added even when empty, so a finished trim always yields two, tail first.
    r->ranges.push_back(SilenceRange{r->tailStart, r->tailEnd, 0});
    r->ranges.push_back(SilenceRange{r->headStart, r->headEnd, 0});
    return kSilenceDone;
}

} // namespace

// Bin b holds levels above entry b up to entry b - 1: level 100 lies between 93 and 131 and gets
// bin 16. Levels from 261 up share bin 0, so bins 1 to 13 stay empty; 0 and 1 share bin 25.
int SilenceLevelBin(uint16_t level)
{
    if (level >= 261)
        return 0;
    int count = 0;
    for (uint16_t t : kSilenceLevelTable)
        count += t >= level ? 1 : 0;
    // A level of 0 counts all 26 entries; it belongs in the last bin.
    return std::min(count, 25);
}

// A threshold other than 0 gives at least 1, so a tiny one does not turn into 0. Large ones are
// capped before the cast, as converting a float beyond the range of uint16_t is undefined.
uint16_t SilencePeakThreshold(float threshold)
{
    if (threshold == 0.0f)
        return 0;
    if (threshold > 15.848932f)
        return 65535;
    return static_cast<uint16_t>(std::max(1.0f, std::trunc(threshold * kPeakScale)));
}

void ComputeSilenceThreshold(SilenceDetectRequest* r)
{
    const uint16_t m = r->minLevel;
    int s = 0;
    if (m <= kSilenceLevelTable[0]) {
        s = -1;
        for (int i = 0; i < 26; ++i) {
            if (kSilenceLevelTable[i] == m)
                s = i;
        }
        // No exact entry: takes the one just below the minimum. For 100 the last larger entry is
        // 131 at index 15, so s becomes 16.
        if (s < 0) {
            for (int i = 0; i < 26; ++i) {
                if (kSilenceLevelTable[i] > m)
                    s = i + 1;
            }
        }
    }
    // Climbs from the quietest bin towards louder ones while the counts grow, stopping at the
    // nearest peak of the histogram. With 5, 20 and 12 blocks in bins 16, 15 and 14 it stops at
    // 15, level 131.
    int k = s;
    while (k > 0 && r->histogram[k - 1] > r->histogram[k])
        --k;
    int floorDb = DbOfLevel(m);
    int thresholdDb = DbOfLevel(kSilenceLevelTable[k]);
    // Together with the lower limit below this keeps the threshold between -60 and -24 dB, so a
    // sound that is loud throughout does not have its own level taken for silence.
    if (thresholdDb >= -23) {
        thresholdDb = -24;
        if (floorDb >= -23)
            floorDb = -24;
    }
    if (thresholdDb <= -61)
        thresholdDb = -60;
    // Fits in 8 bits because RoundDb limits values to -127..127.
    r->floorDb = static_cast<int8_t>(floorDb);
    r->thresholdDb = static_cast<int8_t>(thresholdDb);
    r->threshold = std::pow(10.0f, static_cast<float>(thresholdDb) / 20.0f);
}

int DetectSilence(SilenceDetectRequest* request, LTaskContext* task)
{
    if (!request || !request->sound)
        return kSilenceFailed;
    const LCutListAudio& sound = *request->sound;
    if (sound.GetRate() <= 0 || sound.GetChannels() == 0)
        return kSilenceFailed;
    if (task)
        task->SetStatusText("Detecting Silence", 0);
    // Works as a test because kSilenceDone is 0; a cancel is passed on as it is.
    if (const int status = Statistics(request, task))
        return status;
    const uint16_t T = SilencePeakThreshold(request->threshold);
    // Window length in blocks, at least 1: 48000 Hz gives 5, while 8000 Hz would give 0. The
    // product is taken in 64 bits so a high rate cannot overflow.
    const int64_t W = std::max<int64_t>(1, static_cast<int64_t>(sound.GetRate()) * 30 / 256000);
    if (request->mode == kSilenceTrimMode)
        return TrimMode(request, task, T, W);
    return MiddleMode(request, task, T, W);
}

void RemoveTrimmedSilences(SilenceDetectRequest* request, const SilenceRangeList& trim)
{
    auto inside = [&](int64_t x) {
        for (const SilenceRange& t : trim) {
            if (x >= t.start && x <= t.end)
                return true;
        }
        return false;
    };
    request->ranges.remove_if([&](const SilenceRange& s) { return inside(s.start) || inside(s.end); });
}
