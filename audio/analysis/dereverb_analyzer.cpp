/*
 * Measures how quickly loud passages die away in a sound and stores the result in its side file.
 * EstimateReverb takes the power of overlapping windows, counts their levels per channel, and uses
 * a low percentile of those levels to choose loud windows, whose next 30 windows fill the decay
 * histograms. Analyze builds the input from the cut list and passes itself as the task, so a
 * cancel ends the work with nothing stored. The event is posted only after a successful write.
 */
#include "audio/analysis/dereverb_analyzer.h"

#include "audio/analysis/result_append.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/range_source.h"
#include "audio/stream/one_pole_filter.h"
#include "audio/stream/sample_array.h"
#include "core/files/sdf_types.h"
#include "core/threads/task_context.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr LSoundTime kHop = 256;
constexpr LSoundTime kWindow = 512;
constexpr int kLags = 30;

// The symmetric limits keep histogram indices within 256 bins: level + 128 gives 1 … 255 and level
// + 127 gives 0 … 254.
int ClampLevel(long v)
{
    return static_cast<int>(std::clamp(v, -127L, 127L));
}

// Owns the window powers, so an early return from EstimateReverb, cancelled or refused, frees what
// was allocated so far.
struct WindowArrays
{
    std::vector<float*> powers; // one per channel
    ~WindowArrays()
    {
        for (float* p : powers)
            FreeSampleArray(p);
    }
};

// The mean square at the given percentile of each channel's window levels.
void LevelPercentiles(const std::vector<std::vector<uint32_t>>& histograms, LSoundTime windows, float percent,
                      std::vector<float>* out)
{
    // With fewer than 10 windows the 10 percent target truncates to 0, and the level stays at
    // -127.
    const float target = std::trunc(static_cast<float>(windows) * percent / 100.0f);
    out->assign(histograms.size(), 0.0f);
    for (size_t c = 0; c < histograms.size(); ++c) {
        int level = -127;
        if (target > 0.0f) {
            double sum = 0.0;
            int b = 0;
            for (; b < 256; ++b) {
                sum += histograms[c][b];
                if (sum >= target)
                    break;
            }
            // Bin b counts level b - 128, and the level used is one step higher. For 1000 windows
            // at 10 percent the target is 100; if the count gets there in bin 88 (level -40), the
            // result is -39. The min covers a loop that ran to its end.
            level = ClampLevel(std::min(b, 255) + 1 - 128);
        }
        (*out)[c] = std::pow(10.0f, static_cast<float>(level) / 20.0f) * 0.5f;
    }
}

} // namespace

int ReverbWindowLevel(float meanSquare)
{
    if (meanSquare <= 0.0f)
        return -127;
    // The factor 2 puts a full-scale sine, whose mean square is 0.5, at level 0; a mean square of
    // 0.05 gives -20.
    return ClampLevel(std::lround(20.0 * std::log10(2.0 * static_cast<double>(meanSquare))));
}

int EstimateReverb(LTaskContext* context, ReverbEstimate* estimate)
{
    LSoundSource& stream = estimate->input;
    const int32_t rate = stream.IsEmpty() ? kDefaultSampleRate : stream->GetRate();
    const LSoundTime length = stream.IsEmpty() ? 0 : stream->GetLength();
    const LSoundTime tenMinutes = static_cast<LSoundTime>(rate) * 600;
    const LSoundTime frames = length >= tenMinutes ? tenMinutes : length + 1;
    LSoundSource range;
    CreateRangeSource(range, stream, 0, frames);
    HighPassProcess highPass;
    highPass.frequency = 300;
    highPass.percent = 100;
    LSoundSource input;
    highPass.CreateStream(input, range);
    const uint8_t channels = input->GetChannels();
    const LSoundTime windows = input->GetLength() / kHop;

    // Window powers.
    context->SetStatusText("Calculating RMS Windows", 0);
    WindowArrays arrays;
    for (uint8_t c = 0; c < channels; ++c) {
        float* p = windows > 0 ? AllocateSampleArray(static_cast<uint64_t>(windows)) : nullptr;
        if (windows > 0 && !p)
            return kReverbNoDecayData; // refused: too many windows for the memory at hand
        if (p)
            memset(p, 0, static_cast<size_t>(windows) * sizeof(float));
        arrays.powers.push_back(p);
    }
    std::vector<float> ring(static_cast<size_t>(kWindow) * channels);
    const size_t hopFloats = static_cast<size_t>(kHop) * channels;
    for (LSoundTime w = 0; w < windows; ++w) {
        if (context->IsCancelled())
            return kReverbCancelled;
        // Windows overlap by half: the first reads 512 frames, each later one moves the newer 256
        // down and reads 256 behind them. The windows must therefore be taken in order.
        if (w == 0) {
            input->Read(ring.data(), kWindow);
        } else {
            memmove(ring.data(), ring.data() + hopFloats, hopFloats * sizeof(float));
            input->Read(ring.data() + hopFloats, kHop);
        }
        for (uint8_t c = 0; c < channels; ++c)
            arrays.powers[c][w] = ChannelMeanSquare(c, ring.data(), kWindow, channels);
    }

    // Level histograms.
    context->SetStatusText("Calculating DB Histogram", 0);
    std::vector<std::vector<uint32_t>> histograms(channels, std::vector<uint32_t>(256, 0));
    for (uint8_t c = 0; c < channels; ++c) {
        for (LSoundTime w = 0; w < windows; ++w)
            ++histograms[c][ReverbWindowLevel(arrays.powers[c][w]) + 128];
    }
    if (context->IsCancelled())
        return kReverbCancelled;

    std::vector<float> p10, p15, p90;
    const struct
    {
        float percent;
        std::vector<float>* out;
    } percentiles[] = {{10.0f, &p10}, {15.0f, &p15}, {90.0f, &p90}};
    for (const auto& p : percentiles) {
        context->SetStatusText("Calculating Noise Floor", 0);
        LevelPercentiles(histograms, windows, p.percent, p.out);
        if (context->IsCancelled())
            return kReverbCancelled;
    }
    int range_db = 0;
    // Percentile powers are above 0 even for silence, so the ratio is defined, and its value is
    // the difference of the two levels: -20 against -60 gives 40. The widest channel counts.
    for (uint8_t c = 0; c < channels; ++c)
        range_db = std::max(range_db, ClampLevel(std::lround(20.0 * std::log10(p90[c] / p15[c]))));
    estimate->dynamicRange = static_cast<uint8_t>(range_db);

    // Decay histograms: how levels fall over the next 30 windows after loud ones.
    context->SetStatusText("Calculating Reverb Histogram", 0);
    if (windows - kLags < 1)
        return kReverbNoDecayData;
    const float tiny = std::ldexp(1.0f, -23);
    float best = -127.0f;
    bool anyValid = false;
    std::vector<std::vector<uint32_t>> decay(kLags, std::vector<uint32_t>(256));
    for (uint8_t c = 0; c < channels; ++c) {
        for (auto& h : decay)
            std::fill(h.begin(), h.end(), 0u);
        const float* power = arrays.powers[c];
        // On the 20 log10 scale used here the limits lie 6 and 26 above the 10th percentile. A
        // start window must reach hi, and a later window counts only if it reaches lo, which keeps
        // the noise floor out of the decay.
        const float lo = 1.9952623f * p10[c];
        const float hi = 19.952623f * p10[c];
        // w + k is at most windows - 2, so each lag stays inside the power array.
        for (LSoundTime w = 0; w <= windows - 32; ++w) {
            if (context->IsCancelled())
                return kReverbCancelled;
            const float b = power[w];
            if (std::fabs(b) <= tiny || b < hi)
                continue;
            for (int k = 1; k <= kLags; ++k) {
                const float v = power[w + k];
                if (std::fabs(v) <= tiny || v < lo)
                    continue;
                const int r = ClampLevel(std::lround(20.0 * std::log10(static_cast<double>(v) / b)));
                ++decay[k - 1][r + 127];
            }
        }
        double s = 0.0;
        int valid = 0;
        for (int k = 0; k < kLags; ++k) {
            uint32_t total = 0;
            // Bin 127 means no change and lower bins mean a fall, so rises are not counted. A lag
            // with fewer than 50 entries is left out.
            for (int i = 0; i <= 127; ++i)
                total += decay[k][i];
            if (total < 50)
                continue;
            ++valid;
            // Finds the steep end of the falls: with a total of 1000 the loop stops at the 21st
            // lowest entry. The total is larger than the threshold, so it stops at bin 127 at the
            // latest.
            const uint32_t threshold = total / 50;
            uint32_t running = 0;
            int j = 0;
            for (; j < 256; ++j) {
                running += decay[k][j];
                if (running > threshold)
                    break;
            }
            // Bin j is a change of j - 127, and one step less is used: j = 97, a fall of 30, adds
            // 10^(-31/20), about 0.028. Bin 0 would give -128 and is held at -127.
            s += j == 0 ? std::pow(10.0, -127.0 / 20.0) : std::pow(10.0, (j - 128) / 20.0);
        }
        if (valid == 0)
            continue;
        anyValid = true;
        // Lags left out count as the mean of the valid ones: with 20 valid lags the sum grows by
        // 1.5.
        if (valid < kLags)
            s *= static_cast<double>(kLags) / valid;
        const float e = s > 0.0 ? static_cast<float>(20.0 * std::log10(s)) : -127.0f;
        best = std::max(best, e);
    }
    if (!anyValid)
        return kReverbNoDecayData;
    // The channel with the highest decay sum decides; -20 gives about 0.5 and -45 about 0.
    estimate->reverb = best * 0.020000005f + 0.9f;
    return kReverbDone;
}

// Analyzer ---------------------------------------------------------------------------

LDereverbAnalyzer::LDereverbAnalyzer(LAnalyzerManager* manager)
    : LAnalyzerThread(manager, kAnalysisEventTypeKnown)
{
}

// The stop belongs in this destructor: once it has ended, virtual calls no longer reach this
// class's Analyze and IsEnabled.
LDereverbAnalyzer::~LDereverbAnalyzer()
{
    StopAndWait();
}

bool LDereverbAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableDereverbAnalyzer");
}

void LDereverbAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisReverb))
        return;
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    if (AudInfoHasChunk(id, kAudInfoReverb)) {
        SetStatusBit(id, kAnalysisReverb);
        return;
    }
    const std::string path = GetCacheFilePath(id, ".audinfo");
    if (access(path.c_str(), F_OK) != 0)
        return;
    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    if (list.SegmentCount() == 0)
        return;
    ReverbEstimate estimate;
    CreateCutListSource(estimate.input, list);
    const int32_t rate = estimate.input->GetRate() > 0 ? estimate.input->GetRate() : kDefaultSampleRate;
    if (estimate.input->GetLength() / rate < 2)
        return; // too short to say anything; asked again at the next wake
    // Only a cancel is dropped. kReverbNoDecayData is stored too, with reverb 0.0, so the file is
    // not measured again at each wake.
    if (EstimateReverb(this, &estimate) == kReverbCancelled)
        return;
    const bool written = AppendAnalysisResult(id, [&](LAudInfoAppender& writer) {
        writer.BeginChunk(kAudInfoReverb, kSDFContainer);
        writer.WriteFloatChunk(kAudInfoReverb + 1, estimate.reverb);
        writer.WriteUInt32Chunk(kAudInfoReverb + 2, estimate.dynamicRange);
        writer.EndChunk();
    });
    if (!written)
        return;
    SetStatusBit(id, kAnalysisReverb);
    PostEvent(id, kAnalysisEventReverb);
}
