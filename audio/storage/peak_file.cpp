#include "audio/storage/peak_file.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/peak_file_scanner.h"
#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"
#include "core/files/file_io.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint16_t EncodePeakLevel(float level)
{
    if (level == 0.0f)
        return 0;
    if (!(level <= 15.848932f)) // above +24 dBFS, and NaN
        return 65535;
    double scaled = static_cast<double>(level) * static_cast<double>(kPeakScale);
    if (scaled < 0)
        scaled = 0;
    uint16_t value = static_cast<uint16_t>(static_cast<uint32_t>(scaled) & 0xFFFF);
    return value == 0 ? 1 : value;
}

float DecodePeakLevel(uint16_t value)
{
    return value == 65535 ? 16.0f : static_cast<float>(value) / kPeakScale;
}

void RescalePeakEntry(LPeakEntry* entry, float gain)
{
    if (gain == 1.0f)
        return;
    entry->positive = EncodePeakLevel(DecodePeakLevel(entry->positive) * gain);
    entry->negative = EncodePeakLevel(DecodePeakLevel(entry->negative) * gain);
}

void MergePeakChannels(const LPeakEntry* in, uint8_t channels, int64_t count, LPeakEntry* out)
{
    if (channels == 0)
        return;
    for (int64_t r = 0; r < count; ++r) {
        LPeakEntry merged;
        for (uint8_t c = 0; c < channels; ++c) {
            const LPeakEntry& e = in[r * channels + c];
            merged.positive = std::max(merged.positive, e.positive);
            merged.negative = std::max(merged.negative, e.negative);
        }
        out[r] = merged;
    }
}

void LPeakBlock::Init(uint8_t channels)
{
    channels_ = channels == 0 ? 1 : channels;
    max_.assign(channels_, 0.0f);
    min_.assign(channels_, 0.0f);
    frames_in_block_ = 0;
    // A step covers a common multiple of the channel count and four floats;
    // short ones take several so that each vector keeps its own accumulator.
    const int period = channels_ * 4 / std::gcd(int(channels_), 4);
    step_vectors_ = period / 4;
    if (step_vectors_ < 3)
        step_vectors_ = 4;
    lane_channels_.resize(size_t(step_vectors_) * 4);
    for (size_t i = 0; i < lane_channels_.size(); ++i)
        lane_channels_[i] = static_cast<uint8_t>(i % channels_);
}

void LPeakBlock::Reset(int64_t framesInBlock)
{
    std::fill(max_.begin(), max_.end(), 0.0f);
    std::fill(min_.begin(), min_.end(), 0.0f);
    frames_in_block_ = framesInBlock;
}

namespace {

// One record: per channel the encoded maximum and negated minimum, little-endian.
void EncodePeakRecord(const std::vector<float>& max, const std::vector<float>& min, int channels,
                      uint8_t* record)
{
    for (int c = 0; c < channels; ++c) {
        uint16_t pos = EncodePeakLevel(max[c]);
        uint16_t neg = EncodePeakLevel(-min[c]);
        record[c * 4] = static_cast<uint8_t>(pos);
        record[c * 4 + 1] = static_cast<uint8_t>(pos >> 8);
        record[c * 4 + 2] = static_cast<uint8_t>(neg);
        record[c * 4 + 3] = static_cast<uint8_t>(neg >> 8);
    }
}

// A sample replaces the maximum only when greater and the minimum only when
// smaller, so NaN never enters and -0.0 never replaces the starting +0.0:
// the result is the same whatever order the samples are visited in.
void FoldFramesScalar(float* max, float* min, int ch, const float* frames, int64_t k)
{
    for (int c = 0; c < ch; ++c) {
        float hi = max[c];
        float lo = min[c];
        const float* p = frames + c;
        for (int64_t i = 0; i < k; ++i, p += ch) {
            if (*p > hi)
                hi = *p;
            if (*p < lo)
                lo = *p;
        }
        max[c] = hi;
        min[c] = lo;
    }
}

#if defined(__SSE2__)

// The largest lane count a step needs: 255 channels give a step of 1020 floats.
constexpr int kMaxStepVectors = 255;

// maxps(x, acc) is "x > acc ? x : acc" and minps(x, acc) "x < acc ? x : acc",
// the scalar rule lane by lane, NaN included. Steps of four and of three
// vectors keep their accumulators in registers.
void FoldSteps4(__m128* hi, __m128* lo, const float* p, int64_t steps)
{
    __m128 h0 = hi[0], h1 = hi[1], h2 = hi[2], h3 = hi[3];
    __m128 l0 = lo[0], l1 = lo[1], l2 = lo[2], l3 = lo[3];
    for (int64_t s = 0; s < steps; ++s, p += 16) {
        const __m128 x0 = _mm_loadu_ps(p), x1 = _mm_loadu_ps(p + 4);
        const __m128 x2 = _mm_loadu_ps(p + 8), x3 = _mm_loadu_ps(p + 12);
        h0 = _mm_max_ps(x0, h0);
        h1 = _mm_max_ps(x1, h1);
        h2 = _mm_max_ps(x2, h2);
        h3 = _mm_max_ps(x3, h3);
        l0 = _mm_min_ps(x0, l0);
        l1 = _mm_min_ps(x1, l1);
        l2 = _mm_min_ps(x2, l2);
        l3 = _mm_min_ps(x3, l3);
    }
    hi[0] = h0, hi[1] = h1, hi[2] = h2, hi[3] = h3;
    lo[0] = l0, lo[1] = l1, lo[2] = l2, lo[3] = l3;
}

void FoldSteps3(__m128* hi, __m128* lo, const float* p, int64_t steps)
{
    __m128 h0 = hi[0], h1 = hi[1], h2 = hi[2];
    __m128 l0 = lo[0], l1 = lo[1], l2 = lo[2];
    for (int64_t s = 0; s < steps; ++s, p += 12) {
        const __m128 x0 = _mm_loadu_ps(p), x1 = _mm_loadu_ps(p + 4), x2 = _mm_loadu_ps(p + 8);
        h0 = _mm_max_ps(x0, h0);
        h1 = _mm_max_ps(x1, h1);
        h2 = _mm_max_ps(x2, h2);
        l0 = _mm_min_ps(x0, l0);
        l1 = _mm_min_ps(x1, l1);
        l2 = _mm_min_ps(x2, l2);
    }
    hi[0] = h0, hi[1] = h1, hi[2] = h2;
    lo[0] = l0, lo[1] = l1, lo[2] = l2;
}

void FoldStepsAny(__m128* hi, __m128* lo, int nv, const float* p, int64_t steps)
{
    for (int64_t s = 0; s < steps; ++s, p += 4 * nv) {
        for (int v = 0; v < nv; ++v) {
            const __m128 x = _mm_loadu_ps(p + 4 * v);
            hi[v] = _mm_max_ps(x, hi[v]);
            lo[v] = _mm_min_ps(x, lo[v]);
        }
    }
}

// Folds whole steps of frames with vectors whose lanes hold fixed channels:
// a step spans a common multiple of the channel count and four floats.
// The lanes start at 0, which the block's maximum and minimum already hold
// or pass. Returns the frames folded; the caller folds the rest.
int64_t FoldFramesVector(float* max, float* min, int ch, int nv, const uint8_t* laneChannels,
                         const float* frames, int64_t k)
{
    const int64_t stepFloats = 4 * int64_t(nv);
    const int64_t steps = k * ch / stepFloats;
    if (steps == 0)
        return 0;
    __m128 hi[kMaxStepVectors];
    __m128 lo[kMaxStepVectors];
    for (int v = 0; v < nv; ++v)
        hi[v] = lo[v] = _mm_setzero_ps();
    if (nv == 4)
        FoldSteps4(hi, lo, frames, steps);
    else if (nv == 3)
        FoldSteps3(hi, lo, frames, steps);
    else
        FoldStepsAny(hi, lo, nv, frames, steps);
    alignas(16) float lanes[4];
    for (int v = 0; v < nv; ++v) {
        const uint8_t* channel = laneChannels + 4 * v;
        _mm_store_ps(lanes, hi[v]);
        for (int l = 0; l < 4; ++l)
            if (lanes[l] > max[channel[l]])
                max[channel[l]] = lanes[l];
        _mm_store_ps(lanes, lo[v]);
        for (int l = 0; l < 4; ++l)
            if (lanes[l] < min[channel[l]])
                min[channel[l]] = lanes[l];
    }
    return steps * stepFloats / ch;
}

// A whole block of 256 frames for one, two or four channels (a step of
// four vectors, each lane of which keeps one channel): folded from zero and
// reduced in registers to the block's maximum and minimum per channel, which
// go to hi and lo. The accumulators never hold NaN or -0.0 (see the scalar
// rule), so the order of the reduction cannot change a result.
void FoldWholeBlock(const float* p, int ch, float* hi, float* lo)
{
    __m128 h[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    __m128 l[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    FoldSteps4(h, l, p, kPeakBlockFrames * ch / 16);
    __m128 m = _mm_max_ps(_mm_max_ps(h[0], h[1]), _mm_max_ps(h[2], h[3]));
    __m128 n = _mm_min_ps(_mm_min_ps(l[0], l[1]), _mm_min_ps(l[2], l[3]));
    if (ch <= 2) { // lanes 2 and 3 hold the channels of lanes 0 and 1
        m = _mm_max_ps(m, _mm_movehl_ps(m, m));
        n = _mm_min_ps(n, _mm_movehl_ps(n, n));
    }
    if (ch == 1) {
        m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 1));
        n = _mm_min_ps(n, _mm_shuffle_ps(n, n, 1));
    }
    _mm_storeu_ps(hi, m);
    _mm_storeu_ps(lo, n);
}

#endif

} // namespace

bool WritePeakBlock(int fd, LPeakBlock* block)
{
    uint8_t record[4 * 255];
    const int ch = block->channels_;
    EncodePeakRecord(block->max_, block->min_, ch, record);
    std::fill(block->max_.begin(), block->max_.end(), 0.0f);
    std::fill(block->min_.begin(), block->min_.end(), 0.0f);
    return fd < 0 || WriteFully(fd, record, static_cast<size_t>(ch) * 4);
}

void LPeakBlock::AppendRecord(std::vector<uint8_t>* out)
{
    uint8_t record[4 * 255];
    EncodePeakRecord(max_, min_, channels_, record);
    out->insert(out->end(), record, record + size_t(channels_) * 4);
    std::fill(max_.begin(), max_.end(), 0.0f);
    std::fill(min_.begin(), min_.end(), 0.0f);
}

void LPeakBlock::Fold(const float* frames, int64_t count, std::vector<uint8_t>* out)
{
    const int ch = channels_;
#if defined(__SSE2__)
    // Whole blocks, the common case, without the per-lane bookkeeping of a
    // block that a write starts or ends inside.
    if (step_vectors_ == 4 && (ch == 1 || ch == 2 || ch == 4) && frames_in_block_ == 0 &&
        count >= kPeakBlockFrames) {
        const int64_t whole = count / kPeakBlockFrames;
        const size_t start = out->size();
        out->resize(start + size_t(whole) * size_t(ch) * 4);
        uint8_t* record = out->data() + start;
        alignas(16) float hi[4];
        alignas(16) float lo[4];
        for (int64_t b = 0; b < whole; ++b, frames += kPeakBlockFrames * ch, record += ch * 4) {
            FoldWholeBlock(frames, ch, hi, lo);
            for (int c = 0; c < ch; ++c) {
                // The block's own values start at 0, as a fresh block's do.
                const float top = hi[c] > max_[size_t(c)] ? hi[c] : max_[size_t(c)];
                const float bottom = lo[c] < min_[size_t(c)] ? lo[c] : min_[size_t(c)];
                const uint16_t pos = EncodePeakLevel(top);
                const uint16_t neg = EncodePeakLevel(-bottom);
                record[c * 4] = uint8_t(pos);
                record[c * 4 + 1] = uint8_t(pos >> 8);
                record[c * 4 + 2] = uint8_t(neg);
                record[c * 4 + 3] = uint8_t(neg >> 8);
                max_[size_t(c)] = 0.0f;
                min_[size_t(c)] = 0.0f;
            }
        }
        count -= whole * kPeakBlockFrames;
    }
#endif
    while (count > 0) {
        const int64_t k = std::min(kPeakBlockFrames - frames_in_block_, count);
        int64_t done = 0;
#if defined(__SSE2__)
        if (!lane_channels_.empty())
            done = FoldFramesVector(max_.data(), min_.data(), ch, step_vectors_, lane_channels_.data(),
                                    frames, k);
#endif
        FoldFramesScalar(max_.data(), min_.data(), ch, frames + done * ch, k - done);
        frames += k * ch;
        count -= k;
        frames_in_block_ += k;
        if (frames_in_block_ == kPeakBlockFrames) {
            AppendRecord(out);
            frames_in_block_ = 0;
        }
    }
}

void LPeakBlock::FoldScalar(const float* frames, int64_t count, std::vector<uint8_t>* out)
{
    const int ch = channels_;
    while (count > 0) {
        const int64_t k = std::min(kPeakBlockFrames - frames_in_block_, count);
        FoldFramesScalar(max_.data(), min_.data(), ch, frames, k);
        frames += k * ch;
        count -= k;
        frames_in_block_ += k;
        if (frames_in_block_ == kPeakBlockFrames) {
            AppendRecord(out);
            frames_in_block_ = 0;
        }
    }
}

bool LPeakBlock::Fold(int fd, const float* frames, int64_t count)
{
    std::vector<uint8_t> records;
    Fold(frames, count, &records);
    return fd < 0 || records.empty() || WriteFully(fd, records.data(), records.size());
}

bool LPeakBlock::Flush(int fd)
{
    if (frames_in_block_ == 0)
        return true;
    frames_in_block_ = 0;
    return WritePeakBlock(fd, this);
}

void LPeakBlock::Flush(std::vector<uint8_t>* out)
{
    if (frames_in_block_ == 0)
        return;
    frames_in_block_ = 0;
    AppendRecord(out);
}

int ScanPeakFromPeakFiles(LTaskContext* task, const LCutListAudio& list, float* peak)
{
    static_assert(std::endian::native == std::endian::little, "peak records are read in place");
    *peak = 0.0f;
    const size_t segmentCount = list.SegmentCount();
    const int64_t channels = list.GetChannels() == 0 ? 1 : list.GetChannels();
    // The scanner folds the records; this walks the list's files for it.
    LPeakFileScanner scanner;
    scanner.Prepare();
    size_t done = 0;
    for (const LCutListSegment& segment : list.GetSegments()) {
        if (task && task->IsCancelled())
            return 1;
        if (segment.id == kSilenceCacheId) {
            ++done;
            continue;
        }
        const std::string path = GetCacheFilePath(segment.id, ".grf");
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 2;
        int64_t firstRecord = std::max<int64_t>(segment.offset, 0) / kPeakBlockFrames;
        lseek(fd, static_cast<off_t>(firstRecord * channels * 4), SEEK_SET);
        int64_t n = segment.length * channels / kPeakBlockFrames;
        int64_t read = 0;
        while (read < n && !scanner.Done()) {
            if (task && task->IsCancelled()) {
                close(fd);
                return 1;
            }
            if (task && segmentCount > 0)
                task->SetProgress((static_cast<double>(read) / n + done) / segmentCount);
            int64_t k = std::min<int64_t>(n - read, LPeakFileScanner::kRecordCapacity);
            const size_t bytes = static_cast<size_t>(k) * 4;
            if (ReadFully(fd, scanner.Records(), bytes) != bytes) {
                close(fd);
                return 2;
            }
            scanner.ProcessRecords(task, static_cast<uint32_t>(k));
            if (task && !scanner.Done() && task->IsCancelled()) {
                close(fd);
                return 1;
            }
            read += k;
        }
        close(fd);
        ++done;
    }
    scanner.Finish();
    *peak = scanner.Result();
    return 0;
}

bool FindZeroCrossing(LSoundSourceBase* stream, LSoundTime p, LSoundTime low, LSoundTime high,
                      LSoundTime* out)
{
    *out = p;
    if (p < 1) {
        *out = 0;
        return true;
    }
    if (!stream || stream->GetStatus() != kStreamOk)
        return false;
    LSoundTime length = stream->GetLength();
    if (p >= length) {
        *out = length;
        return true;
    }
    if (p < low || p > high)
        return false;
    const int ch = stream->GetChannels();
    if (ch < 1)
        return false;
    LSoundTime a = std::max<LSoundTime>(low, 0);
    LSoundTime b = std::min(high, length);
    if (b <= a)
        return false;
    LSampleArray buffer;
    if (!buffer.TryAllocate(static_cast<uint64_t>(kStreamBlockFrames) * ch))
        return false;
    auto distance = [p](LSoundTime f) { return f > p ? f - p : p - f; };
    std::vector<float> previous(ch, 0.0f);
    // A crossing is the first frame above zero after one at or below it
    // (where a cut starts on the rise); each channel keeps its latest one.
    std::vector<LSoundTime> last(ch, -1);
    bool together = false, group = false;
    LSoundTime best = 0, bestSpan = 0, groupMid = 0;
    LSoundTime saved = stream->GetPosition();
    stream->Seek(a);
    for (LSoundTime at = a; at < b;) {
        LSoundTime n = std::min(kStreamBlockFrames, b - at);
        stream->Read(buffer.Get(), n);
        for (LSoundTime i = 0; i < n; ++i) {
            LSoundTime frame = at + i;
            bool crossed = false;
            for (int c = 0; c < ch; ++c) {
                float v = buffer[static_cast<uint64_t>(i * ch + c)];
                if (frame > a && previous[c] <= 0.0f && v > 0.0f) {
                    last[c] = frame;
                    crossed = true;
                }
                previous[c] = v;
            }
            if (!crossed)
                continue;
            LSoundTime lo = last[0], hi = last[0];
            for (int c = 1; c < ch; ++c) {
                lo = std::min(lo, last[c]);
                hi = std::max(hi, last[c]);
            }
            if (lo < 0)
                continue;
            if (lo == hi) {
                // An exact crossing replaces the best only when strictly nearer.
                if (!together || distance(lo) < distance(best))
                    best = lo;
                together = true;
            } else if (!group || hi - lo < bestSpan) {
                bestSpan = hi - lo;
                LSoundTime mid = lo + (hi - lo) / 2;
                if (!group || distance(mid) < distance(groupMid))
                    groupMid = mid;
                group = true;
            }
            // Nothing later in this block can come nearer than a crossing
            // already at or past the position.
            if (together && best >= p) {
                // Still compare the block's last frame with the next block.
                for (int c = 0; c < ch; ++c)
                    previous[c] = buffer[static_cast<uint64_t>((n - 1) * ch + c)];
                break;
            }
        }
        at += n;
    }
    stream->Seek(saved);
    if (together) {
        *out = best;
        return true;
    }
    if (group) {
        *out = groupMid;
        return true;
    }
    return false;
}
