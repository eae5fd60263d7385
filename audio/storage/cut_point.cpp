/*
 * Moves a proposed edit position to a nearby place that suits a cut: a segment boundary, a beat, a
 * quiet point or a zero crossing. SnapToCutPoint ties the searches together: it tries boundaries
 * first, then beats, then quiet points, and lets FindZeroCrossing settle the last two on the
 * stream itself. Quiet points come from the peak values in each cache file's .grf file, one per
 * block of kPeakBlockFrames frames, so they are only as fine as a block. Positions and limits
 * count frames in the list, which is only read here.
 */
#include "audio/storage/cut_point.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/sound_source.h"
#include "core/settings/system_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace {

constexpr int64_t kRecordsPerRead = 32;

LSoundTime Distance(LSoundTime a, LSoundTime b)
{
    return a > b ? a - b : b - a;
}

// The merged positive peak of every record covering [a, b) of one cache
// segment's stretch, appended to values; a missing file adds nothing.
void CollectSegment(const LCutListSegment& segment, uint8_t channels, LSoundTime fileFrom, LSoundTime fileTo,
                    std::vector<uint16_t>* values)
{
    // Frames before the file's start are silence.
    while (fileFrom < std::min<LSoundTime>(fileTo, 0)) {
        values->push_back(0);
        fileFrom += kPeakBlockFrames;
    }
    // The loop above moves in whole blocks and can step past fileTo when the stretch ends before
    // or just after the file's start.
    if (fileFrom >= fileTo)
        return;
    const std::string path = GetCacheFilePath(segment.id, ".grf");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A channel count of 0 would make the record size 0, and the division of n below would fail.
    const int ch = channels == 0 ? 1 : channels;
    int64_t record = fileFrom / kPeakBlockFrames;
    // fileTo is exclusive, so the last frame needed is fileTo - 1. If a block were 100 frames,
    // frames 250 to 400 would need records 2 and 3.
    const int64_t lastRecord = (fileTo - 1) / kPeakBlockFrames;
    std::vector<LPeakEntry> raw(static_cast<size_t>(kRecordsPerRead * ch));
    std::vector<LPeakEntry> merged(kRecordsPerRead);
    while (record <= lastRecord) {
        const int64_t want = std::min(kRecordsPerRead, lastRecord - record + 1);
        ssize_t n;
        do {
            // A record is one 4-byte entry per channel, so both the size and the file position
            // scale with ch.
            n = pread(fd, raw.data(), static_cast<size_t>(want * ch * 4),
                      static_cast<off_t>(record * ch * 4));
        } while (n < 0 && errno == EINTR);
        // Only whole records count. A short read moves on by what arrived and asks again; end of
        // file or an error gives 0 and ends the loop, keeping the values gathered so far.
        const int64_t got = n > 0 ? n / (ch * 4) : 0;
        if (got < 1)
            break;
        MergePeakChannels(raw.data(), static_cast<uint8_t>(ch), got, merged.data());
        for (int64_t i = 0; i < got; ++i)
            values->push_back(merged[i].positive);
        record += got;
    }
    close(fd);
}

} // namespace

// Gathers one peak value per block across the window, then looks for the places where the level
// starts to rise again. The list's ends are tested before the window, so p < 1 gives 0 and p at or
// past the end gives the length even if low and high exclude them. On false, out holds p.
bool FindQuietPoint(const LCutListAudio& list, LSoundTime p, LSoundTime low, LSoundTime high, bool nearest,
                    LSoundTime* out)
{
    *out = p;
    const LSoundTime length = list.GetLength();
    if (p < 1) {
        *out = 0;
        return true;
    }
    if (p >= length) {
        *out = length;
        return true;
    }
    if (p < low || p > high)
        return false;
    const LSoundTime a = std::max<LSoundTime>(low, 0);
    const LSoundTime b = std::min(high, length);
    if (b <= a)
        return false;
    // The block count is rounded up, with one more per segment because a segment can begin in the
    // middle of a block.
    const uint64_t slots =
        static_cast<uint64_t>((b - a + kPeakBlockFrames - 1) / kPeakBlockFrames) + list.SegmentCount();
    if (!IsAllocationAllowed(slots * sizeof(uint16_t), GetAvailableMemory()))
        return false;
    std::vector<uint16_t> v;
    v.reserve(static_cast<size_t>(slots));
    LSoundTime start = 0, base = -1;
    for (const LCutListSegment& segment : list.GetSegments()) {
        const LSoundTime end = start + segment.length;
        const LSoundTime from = std::max(a, start);
        const LSoundTime to = std::min(b, end);
        if (from < to) {
            // Where the first value's block begins: records are aligned to
            // the cache file, not to the window.
            if (base < 0) {
                // If a block were 100 frames, a window part starting at 1000 in the list and at
                // 250 in the file would have its first record begin at file frame 200, so base is
                // 950.
                const LSoundTime fileFrom = segment.offset + (from - start);
                base = segment.id != kSilenceCacheId && fileFrom >= 0 ? from - fileFrom % kPeakBlockFrames
                                                                      : from;
            }
            if (segment.id == kSilenceCacheId) {
                v.insert(v.end(), static_cast<size_t>((to - from + kPeakBlockFrames - 1) / kPeakBlockFrames),
                         0);
            } else {
                CollectSegment(segment, list.GetChannels(), segment.offset + (from - start),
                               segment.offset + (to - start), &v);
            }
        }
        if (end >= b)
            break;
        start = end;
    }

    // Valleys: a valley ends at the first value above the lowest one since
    // the last rise; its strength is how long the rise lasts.
    const size_t n = v.size();
    bool found = false;
    int64_t bestStrength = -1;
    LSoundTime bestPosition = 0;
    const LSoundTime target = p - a;
    size_t i = 0;
    uint16_t lowest = n > 0 ? v[0] : 0;
    // In the values 5 3 2 4 6 1 the lowest falls to 2, the rise starts at i = 3 and stops at j =
    // 5, and the strength is 5 - 3 + 1 = 3. The position reported is the block where the rise
    // starts, and the search resumes with the value at j as the new lowest.
    for (size_t k = 1; k < n; ++k) {
        // Equal values extend the valley, so a flat stretch counts up to its last block.
        if (v[k] <= lowest) {
            lowest = v[k];
            continue;
        }
        i = k;
        size_t j = i + 1;
        while (j < n && v[j] >= v[j - 1])
            ++j;
        const int64_t strength = static_cast<int64_t>(std::min(j, n - 1) - i + 1);
        const LSoundTime position = static_cast<LSoundTime>(i) * kPeakBlockFrames;
        if (nearest) {
            // The comparison is strict, so of two equally distant valleys the earlier one stays.
            if (!found || Distance(position, target) < Distance(bestPosition, target))
                bestPosition = position;
        } else if (strength > bestStrength) {
            bestStrength = strength;
            bestPosition = position;
        }
        found = true;
        if (j >= n)
            break;
        lowest = v[j];
        k = j;
        // A later rise can reach a strength of n - j - 1 at most, and an equal one would not
        // replace the best. With n = 10 and j = 6 that limit is 3.
        if (!nearest && bestStrength >= static_cast<int64_t>(n - j - 1))
            break;
    }
    if (!found)
        return false;
    // The rise's block start, never outside the window asked for.
    *out = std::clamp<LSoundTime>(base + bestPosition, a, b);
    return true;
}

// beats must be in ascending order: below is overwritten until the beats pass p, and the first one
// above p ends the loop. For beats at 100 and 200 and p = 150 both are 50 away, so tie decides,
// and kEarlier gives 100. p itself comes back when no beat qualifies.
LSoundTime FindBeatNear(const std::vector<LSoundTime>& beats, LSoundTime p, LSoundTime low, LSoundTime high,
                        LBeatTie tie)
{
    bool haveBelow = false, haveAbove = false;
    LSoundTime below = 0, above = 0;
    for (LSoundTime beat : beats) {
        if (beat < low)
            continue;
        if (beat == p)
            return p;
        if (beat < p) {
            below = beat;
            haveBelow = true;
        } else if (beat <= high) {
            above = beat;
            haveAbove = true;
            break;
        }
    }
    if (haveBelow && haveAbove) {
        const LSoundTime down = p - below, up = above - p;
        if (down < up || (down == up && tie == LBeatTie::kEarlier))
            return below;
        return above;
    }
    if (haveBelow)
        return below;
    return haveAbove ? above : p;
}

// Forward searches from anchor to end and backward from 0 to anchor; any other direction covers 0
// to end.
void BeatSearchRange(uint32_t direction, LSoundTime anchor, LSoundTime end, LSoundTime* low, LSoundTime* high)
{
    *low = direction == kBeatSearchForward ? anchor : 0;
    *high = direction == kBeatSearchBackward ? anchor : end;
}

bool SnapToNearestBeat(const LCutListAudio& list, LSoundTime p, LSoundTime low, LSoundTime high,
                       const std::vector<LSoundTime>& beats, LSoundTime* out)
{
    *out = p;
    // This comes before the tests for the list's ends, so without beats even a p of 0 gives false.
    if (beats.empty())
        return false;
    const LSoundTime length = list.GetLength();
    if (p < 1) {
        *out = 0;
        return true;
    }
    if (p >= length) {
        *out = length;
        return true;
    }
    if (p < low || p > high)
        return false;
    // The nearest of all beats first, then whether it lies in the range.
    const LSoundTime best = FindBeatNear(beats, p, INT64_MIN, INT64_MAX, LBeatTie::kEarlier);
    // A nearer beat outside the range makes the call fail even if another lies inside. With beats
    // at 95 and 130, p = 105 and a range of 100 to 150, the nearest is 95 and the result is false.
    if (best < std::max<LSoundTime>(low, 0) || best > std::min(high, length))
        return false;
    *out = best;
    return true;
}

// The position is both returned and stored in out. A null stream, or one whose status is not
// kStreamOk, gives 0, and a window narrower than 4 frames leaves p where it is unless p is at or
// past the stream's end.
LSoundTime SnapToCutPoint(const LCutListAudio& list, LSoundSourceBase* stream, LSoundTime p, LSoundTime low,
                          LSoundTime high, const std::vector<LSoundTime>& beats, LSoundTime* out)
{
    *out = 0;
    if (p == 0 || !stream || stream->GetStatus() != kStreamOk)
        return 0;
    const LSoundTime streamLength = stream->GetLength();
    const LSoundTime length = list.GetLength();
    if (streamLength <= p)
        return *out = streamLength;
    if (high - low < 4)
        return *out = p;
    if (p >= length)
        return *out = length;
    const LSoundTime a = std::max<LSoundTime>(low, 0);
    const LSoundTime b = std::min(high, length);
    if (p >= low && p <= high) {
        // A segment boundary close by is the cleanest cut of all.
        bool have = false;
        LSoundTime best = 0;
        LSoundTime start = 0;
        for (const LCutListSegment& segment : list.GetSegments()) {
            if (start == p)
                return *out = p;
            if (start + segment.length >= a && (!have || Distance(start, p) < Distance(best, p))) {
                best = start;
                have = true;
            }
            // Segment starts only ascend, so past p the distance can't shrink any more.
            if (start > p)
                break;
            start += segment.length;
        }
        // The closest start may still lie outside the window, and then the beats and quiet points
        // get their turn.
        if (have && best >= a && best <= b)
            return *out = best;
    }
    LSoundTime found = p;
    LSoundTime beat = 0;
    if (SnapToNearestBeat(list, p, low, high, beats, &beat)) {
        LSoundTime quiet = 0;
        // The window ends at the beat, and the zero crossing search is in turn limited to quiet,
        // so this branch looks for the cut at or before the beat.
        if (FindQuietPoint(list, beat, low, beat, true, &quiet))
            FindZeroCrossing(stream, quiet, low, quiet, &found);
        else if (beat < p)
            FindZeroCrossing(stream, beat, low, p, &found);
        else
            FindZeroCrossing(stream, beat, low, high, &found);
    } else {
        LSoundTime quiet = p;
        // With no beat to hold on to, the strongest valley in the window is asked for instead of
        // the nearest one.
        if (!FindQuietPoint(list, p, low, high, false, &quiet))
            quiet = p;
        FindZeroCrossing(stream, quiet, low, high, &found);
    }
    return *out = found;
}
