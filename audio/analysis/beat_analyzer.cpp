/*
 * Turns the audio of one cache id into a list of beat positions with a tempo. Analyze cuts the
 * sound into ten-second windows that overlap by half and runs each through a series of filters
 * until the autocorrelation of its energy changes yields a tempo. A second correlation, against a
 * comb of pulses, then places the beats inside the window. The per-window findings are weighed
 * against each other, and the outcome is either an even grid or a list of uneven positions. That
 * is appended to the side file, after which the status bit is set and the event posted, in that
 * order.
 */
#include "audio/analysis/beat_analyzer.h"

#include "audio/analysis/result_append.h"
#include "audio/analysis/type_classifier.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/channel_convert.h"
#include "audio/stream/fft.h"
#include "audio/stream/one_pole_filter.h"
#include "audio/stream/sample_array.h"
#include "core/files/sdf_types.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One energy difference is taken per 25 frames, so every correlation lag below counts steps of 25
// frames. At 44100 Hz a lag of 882 is 22050 frames, or half a second.
constexpr int64_t kHop = 25;
constexpr int64_t kRmsFrames = 500;
constexpr double kTiny = 2.220446049250313e-16; // 2^-52

struct FilterSetting
{
    bool highPass;
    int32_t corner;
};
// The order is the order of trial: a later row is used only when the earlier ones gave no
// acceptable peak in the window.
constexpr FilterSetting kSettings[10] = {{true, 3000}, {true, 2000}, {true, 1500}, {true, 1000},
                                         {true, 2},    {false, 20},  {false, 40},  {false, 80},
                                         {false, 200}, {false, 400}};

// An n of 0 to 8 gives 8, and 9 gives 16.
uint64_t PowerOfTwoAtLeast(uint64_t n)
{
    uint64_t p = 8; // the correlator's smallest size
    while (p < n)
        p <<= 1;
    return p;
}

// Reads W frames of the filtered mono stream from s0 into x (zeroed first).
void ReadFiltered(LSoundSource& mono, LSoundTime s0, bool highPass, int32_t corner, float* x, int64_t frames)
{
    // The same mono stream is read again for every filter, and the previous pass has moved it, so
    // it must go back to the window's start first.
    mono->Seek(s0);
    LSoundSource filtered;
    if (highPass) {
        HighPassProcess process;
        process.frequency = corner;
        process.percent = 100;
        process.CreateStream(filtered, mono);
    } else {
        LowPassProcess process;
        process.frequency = corner;
        process.CreateStream(filtered, mono);
    }
    // Nothing that Read returns is looked at below, so frames it leaves untouched, as may happen
    // past the end of the sound, count as silence.
    memset(x, 0, static_cast<size_t>(frames) * sizeof(float));
    for (int64_t at = 0; at < frames;) {
        const int64_t n = std::min<int64_t>(8192, frames - at);
        filtered->Read(x + at, n);
        at += n;
    }
}

// Circular correlation of a and b over n values into out; false when refused.
bool Correlate(const float* a, const float* b, float* out, uint64_t n)
{
    LCrossCorrelator correlator;
    if (!correlator.Init(n))
        return false;
    correlator.Correlate(a, b, out);
    return true;
}

// Distance from x to the nearest point of the grid that runs through g with step p, in either
// direction. For x 130, g 0 and p 50 the remainder is 30, more than half a step, so the result is
// 20. Without a positive step it is the plain distance.
int64_t GridDistance(int64_t x, int64_t g, int64_t p)
{
    if (p <= 0)
        return std::llabs(x - g);
    int64_t d = std::llabs(x - g) % p;
    if (d > p / 2)
        d = p - d;
    return d;
}

// Frames per beat, truncated: 44100 Hz at 120 beats per minute gives 22050. The tempo must not be
// zero.
int64_t PeriodOf(int32_t rate, double tempo)
{
    return static_cast<int64_t>(static_cast<double>(rate) * (60.0 / tempo));
}

// Needs at least one segment and leaves s sorted by tempo, so a caller that relies on time order
// must sort again. With an even count the upper middle value is taken: tempos 100, 120, 121 and
// 140 give median 121, deviations 0, 1, 19 and 21, and spread 19.
void MedianAndSpread(std::vector<BeatSegment>& s, double* median, double* mad)
{
    std::stable_sort(s.begin(), s.end(),
                     [](const BeatSegment& a, const BeatSegment& b) { return a.tempo < b.tempo; });
    const size_t mid = s.size() / 2;
    *median = s[mid].tempo;
    std::vector<double> dev;
    for (const BeatSegment& g : s)
        dev.push_back(std::fabs(*median - g.tempo));
    std::sort(dev.begin(), dev.end());
    *mad = dev[mid];
}

} // namespace

// d[k] is the level of the 500 frames starting at (k + 1) * 25 minus the level of those starting
// at k * 25, so an onset shows as a positive value. Each level is carried over as the next step's
// predecessor and computed once. Input shorter than 525 frames leaves all of d zero.
void BeatEnergyDifferences(const float* x, int64_t frames, int64_t count, float* d)
{
    memset(d, 0, static_cast<size_t>(std::max<int64_t>(count, 0)) * sizeof(float));
    if (frames < kRmsFrames + kHop)
        return;
    float previous = std::sqrt(MeanSquare(x, kRmsFrames, 1));
    for (int64_t k = 0; k < count; ++k) {
        const int64_t from = (k + 1) * kHop;
        // A block that would run past the end counts as level 0. Callers here pass (frames - 500)
        // / 25 as count, which keeps the last block just inside.
        const float next =
            from + kRmsFrames <= frames ? std::sqrt(MeanSquare(x + from, kRmsFrames, 1)) : 0.0f;
        d[k] = next - previous;
        previous = next;
    }
}

// A peak is recorded one step late, when the values first fall after a rise, and only if the value
// after it is still positive. The values 1, 0.5, 0.2, 0.6, 0.3 give peaks at lags 0 and 3. On a
// plateau the last lag counts, and a rise that lasts to the end gives no peak.
std::vector<BeatPeak> FindAutocorrelationPeaks(const float* a, int64_t lags)
{
    std::vector<BeatPeak> peaks;
    bool rising = false;
    float before = 0.0f; // a[-1]
    for (int64_t j = 0; j < lags; ++j) {
        if (a[j] >= before) {
            rising = true;
        } else {
            if (rising && a[j] > 0.0f)
                peaks.push_back({j - 1, before});
            rising = false;
        }
        before = a[j];
    }
    return peaks;
}

// Keeps peaks that stand out from the 80 before them. Those first 80 serve only as background, so
// the peak at lag 0 can't be accepted and fewer than 81 peaks give an empty result.
std::vector<BeatPeak> AcceptBeatPeaks(const std::vector<BeatPeak>& peaks)
{
    std::vector<BeatPeak> accepted;
    const int64_t n = static_cast<int64_t>(peaks.size());
    if (n < 81)
        return accepted;
    for (int64_t i = 80; i < n; ++i) {
        const BeatPeak& p = peaks[i];
        if (p.value < 0.04f)
            continue;
        // The nine nearest predecessors are left out of the background. The sum has 71 values, so
        // the bar is about 3.6 times their mean: a steady background of 0.02 demands roughly
        // 0.073.
        double sum = 0.0;
        for (int64_t j = i - 80; j <= i - 10; ++j)
            sum += peaks[j].value;
        if (p.value < 4.1 * sum / 80.0)
            continue;
        // The peak must also be steep on both sides, by at least 0.0008 per lag against near
        // neighbours. A peak 10 lags away has to be at least 0.008 lower. Neighbours closer than 4
        // lags are not compared, which leaves twins for MergeTwinPeaks.
        bool ok = true;
        for (int64_t j = i - 80; j < i && ok; ++j) {
            const int64_t gap = p.lag - peaks[j].lag;
            if (gap >= 4 && gap <= 24 && (p.value - peaks[j].value) / static_cast<double>(gap) < 0.0008)
                ok = false;
        }
        for (int64_t j = i + 1; j <= i + 5 && j < n && ok; ++j) {
            const int64_t gap = peaks[j].lag - p.lag;
            if (gap >= 4 && gap <= 19 && (peaks[j].value - p.value) / static_cast<double>(gap) > -0.0008)
                ok = false;
        }
        if (ok)
            accepted.push_back(p);
    }
    return accepted;
}

// Joins two almost equal peaks two lags apart into one at the lag between them. Peaks of 0.500 at
// 100 and 0.502 at 102 become 0.502 at 101. The earlier entry stays in the list with value 0, so
// DominantPeaks has to run afterwards to drop it. Needs the peaks in rising lag order.
void MergeTwinPeaks(std::vector<BeatPeak>* peaks)
{
    std::vector<BeatPeak>& p = *peaks;
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i].lag - p[i - 1].lag == 2 && std::fabs(p[i].value - p[i - 1].value) < 0.003f) {
            p[i].lag -= 1;
            p[i].value = std::max(p[i].value, p[i - 1].value);
            p[i - 1].value = 0.0f;
        }
    }
}

// A peak survives when no strictly higher one lies within 299 lags; equal neighbours therefore
// both stay.
std::vector<BeatPeak> DominantPeaks(const std::vector<BeatPeak>& peaks)
{
    std::vector<BeatPeak> kept;
    for (size_t i = 0; i < peaks.size(); ++i) {
        bool dominant = true;
        for (size_t j = 0; j < peaks.size() && dominant; ++j) {
            if (j != i && std::llabs(peaks[j].lag - peaks[i].lag) <= 299 && peaks[j].value > peaks[i].value)
                dominant = false;
        }
        if (dominant)
            kept.push_back(peaks[i]);
    }
    return kept;
}

// Converts lags to tempos and brings them above 70 and up to 140 by whole multiples, since a peak
// may span several beats. At 44100 Hz lag 882 is 120 directly, and lag 1764 is 60, which doubles
// to 120, so both support the same tempo. Returns 0 when no candidate falls in the range.
double TempoFromPeaks(const std::vector<BeatPeak>& dominant, int32_t rate)
{
    struct Candidate
    {
        double tempo;
        int64_t lag;
        float value;
    };
    static const int kMultipliers[] = {1, 2, 3, 4, 8, 16};
    std::vector<Candidate> candidates;
    for (const BeatPeak& p : dominant) {
        if (p.lag == 0)
            return 0.0;
        const double t = static_cast<double>(rate) / (25.0 * static_cast<double>(p.lag)) * 60.0;
        for (int m : kMultipliers) {
            const double c = m * t;
            if (c > 140.0)
                break;
            if (c > 70.0)
                candidates.push_back({c, p.lag, p.value});
        }
    }
    if (candidates.empty())
        return 0.0;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.tempo < b.tempo; });
    // Clusters of neighbours less than 0.4 apart; the biggest, then the
    // strongest, then the later one.
    size_t bestStart = 0, bestSize = 0;
    float bestValue = -1.0f;
    for (size_t start = 0; start < candidates.size();) {
        size_t end = start + 1;
        float value = candidates[start].value;
        while (end < candidates.size() && candidates[end].tempo - candidates[end - 1].tempo < 0.4) {
            value = std::max(value, candidates[end].value);
            ++end;
        }
        const size_t size = end - start;
        if (size > bestSize || (size == bestSize && value >= bestValue)) {
            bestStart = start;
            bestSize = size;
            bestValue = value;
        }
        start = end;
    }
    // This is the lowest tempo of the winning cluster. Among candidates within 0.4 of it the
    // longest lag wins, because one lag step matters less there: 882 against 883 moves the tempo
    // from 120 to 119.86, but 1764 against 1765 only to 119.93.
    const double t0 = candidates[bestStart].tempo;
    const Candidate* chosen = nullptr;
    for (const Candidate& c : candidates) {
        if (std::fabs(c.tempo - t0) <= 0.4 && (!chosen || c.lag > chosen->lag))
            chosen = &c;
    }
    return chosen ? chosen->tempo : 0.0;
}

// Finds where in a beat period the energy rises fall, as a frame offset from the window's start,
// by correlating the differences with seven unit pulses one period apart. Returns 0 when it can't
// tell.
int64_t BeatPhaseOffset(const float* dn, int64_t count, int64_t period)
{
    const int64_t h = period / kHop;
    const int64_t w = period / 50;
    // A period below 50 frames makes the bin width w zero, and w is a divisor further down.
    if (period <= 0 || w <= 0)
        return 0;
    // Twice the longer input, padded with zeros, keeps the circular wrap-around out of the lower
    // half of the lags, the only half that votes.
    const uint64_t n2 = PowerOfTwoAtLeast(static_cast<uint64_t>(2 * std::max(count, 7 * h)));
    float* d = AllocateSampleArray(n2);
    float* q = AllocateSampleArray(n2);
    float* c = AllocateSampleArray(n2);
    int64_t offset = 0;
    if (d && q && c) {
        memset(d, 0, n2 * sizeof(float));
        memset(q, 0, n2 * sizeof(float));
        memcpy(d, dn, static_cast<size_t>(count) * sizeof(float));
        for (int64_t k = 0; k < 7; ++k)
            q[k * h] = 1.0f;
        if (Correlate(d, q, c, n2)) {
            float top = c[0];
            for (uint64_t k = 1; k < n2; ++k)
                top = std::max(top, c[k]);
            if (top != 0.0f) {
                // Lags within 3 percent of the maximum vote for their position inside the period.
                // With period 22050 the bins are 441 frames wide; lag 1000 is frame 25000, which
                // folds to 2950 and bin 6, and that bin stands for offset 2646. The extra bin
                // takes the remainder when the period is no multiple of w.
                std::vector<uint32_t> bins(static_cast<size_t>(period / w + 1), 0);
                for (uint64_t k = 0; k < n2 / 2; ++k) {
                    if (c[k] / top > 0.97f)
                        ++bins[static_cast<size_t>((kHop * static_cast<int64_t>(k)) % period / w)];
                }
                size_t best = 0;
                for (size_t b = 1; b < bins.size(); ++b) {
                    if (bins[b] > bins[best])
                        best = b;
                }
                offset = (static_cast<int64_t>(best) * w) % period;
            }
        }
    }
    FreeSampleArray(d);
    FreeSampleArray(q);
    FreeSampleArray(c);
    return offset;
}

// The sign of the result steers the caller: positive is a tempo, -1 means no peak was accepted and
// another filter may do better, and 0 ends the search for this window. Zero covers a silent
// window, failed memory or correlator setup, and peaks that lead to no tempo in range.
double WindowTempo(const float* x, int64_t frames, int32_t rate)
{
    const int64_t count = std::max<int64_t>((frames - kRmsFrames) / kHop, 0);
    const uint64_t p2 = PowerOfTwoAtLeast(static_cast<uint64_t>(count));
    // Doubling the size pads the differences with zeros, so the p2 lags searched are free of
    // wrap-around. A window of 441000 frames gives 17620 differences, p2 32768 and n1 65536.
    const uint64_t n1 = 2 * p2;
    float* d = AllocateSampleArray(n1);
    float* a = AllocateSampleArray(n1);
    double tempo = 0.0;
    if (d && a) {
        memset(d, 0, n1 * sizeof(float));
        BeatEnergyDifferences(x, frames, count, d);
        if (Correlate(d, d, a, n1)) {
            float top = a[0];
            for (uint64_t k = 1; k < n1; ++k)
                top = std::max(top, a[k]);
            if (top > 0.0f) {
                // Scaling the maximum to 1 makes the fixed thresholds of AcceptBeatPeaks
                // independent of how loud the window is.
                for (uint64_t k = 0; k < n1; ++k)
                    a[k] /= top;
                std::vector<BeatPeak> accepted =
                    AcceptBeatPeaks(FindAutocorrelationPeaks(a, static_cast<int64_t>(p2)));
                if (!accepted.empty()) {
                    MergeTwinPeaks(&accepted);
                    tempo = TempoFromPeaks(DominantPeaks(accepted), rate);
                } else {
                    tempo = -1.0; // try the next filter
                }
            }
        }
    }
    FreeSampleArray(d);
    FreeSampleArray(a);
    return tempo;
}

// Moves confidence c up when tempos a and b differ by less than the spread s, and down otherwise.
// For c 0.5 and s 2, a difference of 1 gives k 0.5 and 0.75; a difference of 10 gives k -0.25 and
// 0.375. As k stays between -1 and 1 and scales the distance to the nearer end, a c from 0 to 1
// stays in that range.
float AdjustTempoConfidence(float c, double s, double a, double b)
{
    const double d = std::fabs(a - b);
    double k;
    if (std::fabs(s) <= kTiny && d <= kTiny) {
        k = 0.9;
    } else if (std::fabs(s) <= kTiny) {
        k = -0.5;
    } else {
        const float r = static_cast<float>(d / s);
        if (std::fabs(r) <= std::ldexp(1.0f, -23))
            k = 0.999;
        else if (r < 1.0f)
            k = 1.0 - r;
        else if (r < 10.0f)
            k = -r / 20.0;
        else
            k = -0.9;
    }
    return static_cast<float>(c + k * std::min<double>(c, 1.0 - c));
}

// Works on its own copy of the segments, which it reorders, edits and thins out. out is written
// only when the result is true; false means that no segment or no usable beat spacing was left. A
// lone segment skips the comparison and keeps the confidence it came with.
bool ReconcileBeatSegments(std::vector<BeatSegment> s, int32_t rate, int64_t length, BeatResult* out)
{
    const auto byStart = [](const BeatSegment& a, const BeatSegment& b) { return a.start < b.start; };
    if (s.size() >= 2) {
        double median, mad;
        MedianAndSpread(s, &median, &mad);
        bool changed = false;
        static const double kFactors[] = {0.25, 0.5, 0.75, 1.33, 1.5};
        // A tempo far from the median may be the same beat counted at another ratio. With median
        // 120 and spread 0.1, a tempo of 80 is 40 away, beyond the limit of 2, and 80 * 1.5 hits
        // the median, so it becomes 120.
        for (BeatSegment& g : s) {
            if (std::fabs(median - g.tempo) <= 20.0 * mad)
                continue;
            for (double f : kFactors) {
                if (std::fabs(median - f * g.tempo) < 0.5) {
                    g.tempo *= f;
                    changed = true;
                    break;
                }
            }
        }
        if (changed)
            MedianAndSpread(s, &median, &mad);
        // The median step left the segments in tempo order, but the neighbours compared below must
        // be neighbours in time.
        std::stable_sort(s.begin(), s.end(), byStart);
        for (size_t i = 0; i < s.size(); ++i) {
            float c = AdjustTempoConfidence(s[i].confidence, mad, median, s[i].tempo);
            if (i > 0)
                c = AdjustTempoConfidence(c, mad, s[i].tempo, s[i - 1].tempo);
            if (i + 1 < s.size())
                c = AdjustTempoConfidence(c, mad, s[i].tempo, s[i + 1].tempo);
            s[i].confidence = c;
        }
    }
    std::stable_sort(s.begin(), s.end(), byStart);
    // With spread 0, an end segment that differs from both the median and its only neighbour goes
    // from 0.5 to 0.25 to 0.125 and is dropped here.
    s.erase(std::remove_if(s.begin(), s.end(), [](const BeatSegment& g) { return g.confidence < 0.13f; }),
            s.end());
    if (s.empty())
        return false;

    // The segment that most others agree with sets the grid.
    const int64_t tau = rate / 25;
    size_t reference = 0;
    int bestCount = -1;
    // Each candidate walks through the others in time order and moves its grid to every segment
    // that fits within 40 ms, so slow drift still counts as agreement. On equal counts the
    // earliest segment stays the reference.
    for (size_t a = 0; a < s.size(); ++a) {
        int64_t g = s[a].phase, p = PeriodOf(rate, s[a].tempo);
        int count = 0;
        for (size_t b = 0; b < s.size(); ++b) {
            if (b == a || GridDistance(s[b].phase, g, p) > tau)
                continue;
            ++count;
            g = s[b].phase;
            p = PeriodOf(rate, s[b].tempo);
        }
        if (count > bestCount) {
            bestCount = count;
            reference = a;
        }
    }
    {
        const BeatSegment ref = s[reference];
        const int64_t p = PeriodOf(rate, ref.tempo);
        std::vector<BeatSegment> kept;
        // Unlike the count above, this test holds the reference's own grid fixed.
        for (size_t i = 0; i < s.size(); ++i) {
            if (i == reference || GridDistance(s[i].phase, ref.phase, p) <= tau)
                kept.push_back(s[i]);
        }
        s.swap(kept);
    }

    std::vector<int64_t> positions;
    for (size_t i = 0; i < s.size(); ++i) {
        const int64_t p = PeriodOf(rate, s[i].tempo);
        if (p <= 0)
            continue;
        // Each segment predicts beats back to the previous phase and on to the next one, or to the
        // ends of the sound, with at least ten each way. Neighbours thus predict the same beats
        // twice, and the merging below averages them.
        const int64_t previous = i == 0 ? 0 : s[i - 1].phase;
        const int64_t bound = i + 1 < s.size() ? s[i + 1].phase : length;
        int64_t before = (s[i].phase - previous) / p;
        int64_t after = (bound - s[i].phase) / p;
        if (before <= 9)
            before = 10;
        if (after <= 9)
            after = 10;
        for (int64_t j = -before; j < after; ++j) {
            const int64_t at = s[i].phase + j * p;
            if (at >= 0)
                positions.push_back(at);
        }
    }
    std::sort(positions.begin(), positions.end());
    const int64_t near = MillisecondsToFrames(80, rate);
    std::vector<int64_t> beats;
    // Sorted predictions less than 80 ms from their predecessor form one beat at their mean. At
    // 44100 Hz, 22050 and 22100 become 22075, while 44100 stays separate.
    for (size_t i = 0; i < positions.size();) {
        size_t j = i + 1;
        int64_t sum = positions[i];
        while (j < positions.size() && positions[j] - positions[j - 1] < near)
            sum += positions[j++];
        beats.push_back(sum / static_cast<int64_t>(j - i));
        i = j;
    }
    if (beats.empty())
        return false;

    int64_t smallest = 0, largest = 0, total = 0;
    bool any = false;
    for (size_t i = 1; i < beats.size(); ++i) {
        const int64_t gap = beats[i] - beats[i - 1];
        if (gap == 0)
            continue;
        smallest = any ? std::min(smallest, gap) : gap;
        largest = any ? std::max(largest, gap) : gap;
        any = true;
        total += gap;
    }
    const size_t n = beats.size();
    // The range of the gaps, divided by their number. With 21 beats, gaps from 22000 to 22200 give
    // 10 and an even grid; gaps up to 22600 give 30 and the uneven result with quality 2.
    const double spread = n >= 2 ? static_cast<double>(largest - smallest) / static_cast<double>(n - 1) : 0.0;
    if (n >= 2 && spread >= 20.0) {
        // In the uneven case the tempo is a fixed 1, not a measurement; the averaged positions
        // carry the result.
        out->tempo = 1.0f;
        out->quality = spread < 40.0 ? 2 : 1;
        out->grid = 0;
        out->positions.assign(beats.begin(), beats.end());
        return true;
    }
    const double gap = n >= 2 ? static_cast<double>(total) / static_cast<double>(n - 1) : 0.0;
    // Also catches a single beat, which has no gap to build a grid from.
    if (std::fabs(gap) <= kTiny)
        return false;
    out->positions.clear();
    int64_t last = 0;
    // Each position is computed from the first beat, so truncation doesn't add up along the grid.
    // The list ends with the first position at or beyond length and holds at least one entry.
    for (int64_t k = 0; k == 0 || last < length; ++k) {
        last = beats[0] + static_cast<int64_t>(static_cast<double>(k) * gap);
        out->positions.push_back(static_cast<uint64_t>(last));
    }
    out->tempo = static_cast<float>(static_cast<double>(rate) * 60.0 / gap);
    out->grid = 1;
    out->quality = 3;
    return true;
}

// Analyzer ---------------------------------------------------------------------------

LBeatAnalyzer::LBeatAnalyzer(LAnalyzerManager* manager) : LAnalyzerThread(manager, kAnalysisEventTypeKnown) {}

// The thread calls this class's overrides, so it must have ended before the object is taken apart.
LBeatAnalyzer::~LBeatAnalyzer()
{
    StopAndWait();
}

bool LBeatAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableBeatAnalyzer");
}

// The status bit means finished, with or without beats, and keeps the id from being analysed
// again. Paths that may succeed later return without it: another audio class, no side file yet,
// cancellation or a failed write.
void LBeatAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisBeats))
        return;
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    // An earlier result is already in the side file, so only the status word needs to catch up.
    if (AudInfoHasChunk(id, kAudInfoBeats)) {
        SetStatusBit(id, kAnalysisBeats);
        return;
    }
    const uint32_t type = ReadAudioTypeClass(id);
    if (type != kAudioTypeMusic && type != kAudioTypePercussion)
        return; // woken again when a class is written
    const std::string path = GetCacheFilePath(id, ".audinfo");
    if (access(path.c_str(), F_OK) != 0)
        return;
    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    LSoundSource input;
    if (list.SegmentCount() > 0)
        CreateCutListSource(input, list);
    if (input.IsEmpty()) {
        SetStatusBit(id, kAnalysisBeats);
        return;
    }
    const int32_t rate = input->GetRate();
    const int64_t window = static_cast<int64_t>(rate) * 10;
    const int64_t length = input->GetLength();
    if (window <= 0) {
        SetStatusBit(id, kAnalysisBeats);
        return;
    }
    std::vector<BeatSegment> segments;
    bool cancelled = false;
    // Windows start every five seconds, and the last ones may reach past the end: 12 seconds of
    // sound give starts at 0, 5 and 10.
    for (int64_t s = 0; s < length; s += window / 2) {
        if (IsCancelled()) {
            cancelled = true;
            break;
        }
        input->Seek(s);
        LSoundSource mono;
        ChannelConvertProcess(1).CreateStream(mono, input);
        // The start is remembered in the mono stream's own position, to which ReadFiltered returns
        // for each filter.
        const LSoundTime s0 = mono->GetPosition();
        float* x = AllocateSampleArray(static_cast<uint64_t>(window));
        if (!x)
            continue;
        double tempo = 0.0;
        for (const FilterSetting& setting : kSettings) {
            if (IsCancelled()) {
                cancelled = true;
                break;
            }
            ReadFiltered(mono, s0, setting.highPass, setting.corner, x, window);
            tempo = WindowTempo(x, window, rate);
            if (tempo >= 0.0)
                break; // a tempo, or no chance of one in this window
        }
        // The filter loop can only leave itself, so the buffer is freed here before the window
        // loop ends too.
        if (cancelled) {
            FreeSampleArray(x);
            break;
        }
        if (tempo > 0.0) {
            const int64_t period = PeriodOf(rate, tempo);
            int64_t offset = 0;
            if (period > 0) {
                // The phase is measured through one fixed filter, whichever one gave the tempo, so
                // the phases of different windows can be compared.
                ReadFiltered(mono, s0, true, 625, x, window);
                const int64_t count = std::max<int64_t>((window - kRmsFrames) / kHop, 0);
                std::vector<float> d(static_cast<size_t>(count));
                BeatEnergyDifferences(x, window, count, d.data());
                float top = 0.0f; // the maximum is taken from 0
                for (float v : d)
                    top = std::max(top, v);
                if (top != 0.0f) {
                    for (float& v : d)
                        v /= top;
                    offset = BeatPhaseOffset(d.data(), count, period);
                }
            }
            // The phase is stored as a frame of the whole sound, not of the window. Confidence
            // starts at 0.5, where AdjustTempoConfidence has equal room both ways. Inserting in
            // front puts the latest window first; ReconcileBeatSegments sorts by start itself.
            segments.insert(segments.begin(), BeatSegment{s, s + window, s + offset, tempo, 0.5f});
        }
        FreeSampleArray(x);
    }
    // A partial set of windows is thrown away and the bit stays clear, so a later pass starts
    // afresh.
    if (cancelled)
        return;
    BeatResult result;
    if (!ReconcileBeatSegments(segments, rate, length, &result)) {
        SetStatusBit(id, kAnalysisBeats);
        return;
    }
    const bool written = AppendAnalysisResult(id, [&](LAudInfoAppender& writer) {
        writer.BeginChunk(kAudInfoBeats, kSDFContainer);
        writer.WriteFloatChunk(kAudInfoBeats + 1, result.tempo);
        writer.WriteUInt32Chunk(kAudInfoBeats + 2, result.quality);
        writer.WriteByteChunk(kAudInfoBeats + 4, result.grid);
        writer.WriteRawChunk(kAudInfoBeats + 3, result.positions.data(),
                             result.positions.size() * sizeof(uint64_t));
        writer.EndContainer(kAudInfoBeats);
    });
    if (!written)
        return;
    // The bit is set before the event goes out, so whoever reacts to the event already finds the
    // id marked.
    SetStatusBit(id, kAnalysisBeats);
    PostEvent(id, kAnalysisEventBeats);
}
