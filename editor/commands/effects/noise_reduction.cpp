/*
 * Measures a noise level per frequency bin and channel, then subtracts it from audio block by
 * block. A sample taken from the user's selection goes into one process-wide record, which the
 * sample operation later loads into its own state; the automatic operation measures and subtracts
 * on the same input instead. Estimation and subtraction meet only in the state's Spectrum arrays,
 * so a state must be initialised, then filled, then used. Both operations write into a BlockRun's
 * sink and pass the caller's sound to Finish only once the subtraction has returned done.
 */
#include "editor/commands/effects/noise_reduction.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/system_info.h"
#include "core/threads/task_context.h"
#include "editor/commands/effects/block_run.h"

#include <algorithm>
#include <cmath>
#include <new>

const char* const kNoiseSampleMismatchMessage =
    "The noise sample you took is not compatible with the selection you are attempting to apply it to.";

namespace {

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

// Reads up to frames frames from the stream (it stops at `left`), zeros after.
void ReadPadded(LSoundSourceBase& in, float* into, LSoundTime frames, LSoundTime left, size_t channels)
{
    // A negative `left` counts as nothing to read and gives a block of silence. With frames 4096
    // and left 1000, 1000 frames are read and the other 3096 are zeroed, so `into` must hold
    // frames x channels floats.
    const LSoundTime n = std::clamp<LSoundTime>(left, 0, frames);
    if (n > 0)
        in.Read(into, n);
    std::fill(into + size_t(n) * channels, into + size_t(frames) * channels, 0.0f);
}

// The copy's run and the state for its format; false when either is unusable.
bool Prepare(const BlockRun& run, SpectralSubtractionState& state)
{
    // The order of the tests matters: run.input is only dereferenced once the run is known to be
    // usable.
    return run.Usable() && state.Init(run.input->GetRate(), run.input->GetChannels());
}

} // namespace

CapturedNoiseProfile& TheCapturedNoiseProfile()
{
    static CapturedNoiseProfile profile;
    return profile;
}

bool HasCapturedNoiseProfile()
{
    return TheCapturedNoiseProfile().frameSize > 0;
}

std::unique_ptr<uint32_t[]> AllocateLevelHistogram(uint64_t bins, uint64_t availableMemory)
{
    // Keeps the byte count below from wrapping around to a small number that would pass the memory
    // test.
    if (bins > UINT64_MAX / (256 * sizeof(uint32_t)))
        return nullptr;
    const uint64_t bytes = bins * 256 * sizeof(uint32_t);
    // A bin takes 1024 bytes, so up to 976 bins skip the memory test. 1024 bins are 1,048,576
    // bytes and need at least 2,097,152 available.
    if (bytes > 1000000 && bytes > availableMemory / 2)
        return nullptr;
    // The trailing parentheses zero the counters; the estimate increments them without clearing
    // them first.
    return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[bins * 256]());
}

std::unique_ptr<uint32_t[]> AllocateLevelHistogram(uint64_t bins)
{
    return AllocateLevelHistogram(bins, GetAvailableMemory());
}

int NoiseLevelOf(double magnitude)
{
    // Written as a negated comparison so that NaN also ends here and never reaches the conversion
    // to int.
    if (!(magnitude > 0))
        return -127;
    // The reference magnitude itself gives 0 dB; a magnitude of 1.0 gives 3.01, rounded to 3. An
    // infinite magnitude is held to 127 by the clamp.
    const double db = std::round(20.0 * std::log10(magnitude / kNoiseLevelReference));
    return int(std::clamp(db, -127.0, 127.0));
}

// Builds a histogram of whole-dB levels per channel and bin, then reads the requested percentile
// from each one. It consumes the input to its end, so a caller that needs the audio again has to
// seek back. The state's profile is written only after the last block, so a cancelled run leaves
// it as it was.
int EstimateNoiseProfile(LTaskContext* task, LSoundSource& input, uint32_t percentile,
                         SpectralSubtractionState& state)
{
    const uint64_t n = state.N();
    if (n == 0 || n > 8192 || input.IsEmpty())
        return kEffectFailed;
    const uint64_t half = n / 2;
    const size_t ch = state.Channels();
    std::vector<std::unique_ptr<uint32_t[]>> histograms;
    for (size_t c = 0; c < ch; ++c) {
        histograms.push_back(AllocateLevelHistogram(half));
        if (!histograms.back())
            return kEffectFailed; // the others go with the vector
    }

    LSoundSourceBase& in = *input;
    const LSoundTime total = std::max<LSoundTime>(in.GetLength() - in.GetPosition(), 0);
    std::vector<float> block(size_t(n) * ch);
    float* re = state.Real();
    float* im = state.Imaginary();
    const float* window = state.Window();
    uint64_t blocks = 0;
    for (LSoundTime done = 0; done < total;) {
        ReadPadded(in, block.data(), LSoundTime(n), total - done, ch);
        done = std::min<LSoundTime>(done + LSoundTime(n), total);
        // The last block counts as a whole one even when most of it is padding, which pulls its
        // levels down in short inputs.
        ++blocks;
        for (size_t c = 0; c < ch; ++c) {
            for (uint64_t i = 0; i < n; ++i) {
                re[i] = block[i * ch + c] * window[i];
                im[i] = 0.0f;
            }
            state.Transform().Forward(re, im);
            uint32_t* h = histograms[c].get();
            for (uint64_t k = 0; k < half; ++k) {
                const double m = std::sqrt(double(re[k]) * re[k] + double(im[k]) * im[k]);
                // Levels -127..127 land in slots 1..255 of the bin's 256 counters, so the index
                // cannot leave the bin's row.
                ++h[k * 256 + uint64_t(128 + NoiseLevelOf(m))];
            }
        }
        if (task)
            task->SetProgress(double(done) / double(total));
        if (Cancelled(task))
            return kEffectCancelled;
    }

    // Kept multiplied by 100 until the division below. Ten blocks at percentile 30 give 300, so
    // the count to reach is 3; three blocks give 90, which is under one block, and each bin then
    // stays at -127 dB.
    const uint64_t t = blocks * percentile;
    for (size_t c = 0; c < ch; ++c) {
        const uint32_t* h = histograms[c].get();
        double* profile = state.Spectrum(uint8_t(c));
        for (uint64_t k = 0; k < half; ++k) {
            int estimate = -127;
            if (t >= 100) {
                uint64_t sum = 0;
                int i = 0;
                // Walks from the quietest slot upwards. If 3 of 10 blocks lie at -60 dB and none
                // below, the sum reaches 3 in slot 68 and the estimate becomes 68 - 127 = -59.
                // Slot 255 ends the walk in any case.
                for (;; ++i) {
                    sum += h[k * 256 + uint64_t(i)];
                    if (sum >= t / 100 || i == 255)
                        break;
                }
                estimate = std::clamp(i - 127, -127, 127);
            }
            profile[k] = kNoiseLevelReference * std::pow(10.0, estimate / 20.0);
        }
    }
    return kEffectDone;
}

// Works with frames of N that advance by q = N/4. Each pass isolates the noise part of a frame and
// subtracts it, cross-faded, from the samples in the middle half of that frame. A block needs two
// passes to finish, so output trails input by one pass.
int SpectralSubtraction(LTaskContext* task, LSoundSource& input, LSoundSink& sink, SpectralSubtractionState& state)
{
    const uint64_t n = state.N();
    if (n == 0 || input.IsEmpty() || sink.IsEmpty())
        return kEffectFailed;
    const uint64_t q = n / 4, half = n / 2;
    const size_t ch = state.Channels();
    LSoundSourceBase& in = *input;

    // W: the last N input frames (three blocks of silence before the first
    // block); A: the block being finished and the next one.
    std::vector<float> w(size_t(n) * ch, 0.0f), a(size_t(2 * q) * ch, 0.0f), e(n);
    const LSoundTime length = std::max<LSoundTime>(in.GetLength() - in.GetPosition(), 0);
    LSoundTime unread = length;
    auto readBlock = [&](float* into) {
        ReadPadded(in, into, LSoundTime(q), unread, ch);
        unread = std::max<LSoundTime>(unread - LSoundTime(q), 0);
    };
    // Puts the first block in the last quarter; the shift at the start of the first pass moves it
    // to the third, where its subtraction begins.
    readBlock(w.data() + size_t(3 * q) * ch);

    // Exactly the input's length is written: the processed silence after it
    // would lengthen every selection by a hop.
    LSoundTime remaining = length;
    float* re = state.Real();
    float* im = state.Imaginary();
    const float* window = state.Window();
    const double* gain = state.BinWeights();
    // A sample already at or beyond full scale is left unclamped.
    auto subtract = [](float value, double amount) {
        const double r = double(value) - amount;
        if (value > -1.0f && value < 1.0f)
            return float(std::clamp(r, -1.0, 1.0));
        return float(r);
    };
    for (bool first = true;; first = false) {
        if (remaining < 1)
            return kEffectDone;
        std::move(w.begin() + ptrdiff_t(q * ch), w.end(), w.begin());
        readBlock(w.data() + size_t(3 * q) * ch);
        for (size_t c = 0; c < ch; ++c) {
            for (uint64_t i = 0; i < n; ++i) {
                re[i] = w[i * ch + c] * window[i];
                im[i] = 0.0f;
            }
            state.Transform().Forward(re, im);
            const double* profile = state.Spectrum(uint8_t(c));
            for (uint64_t k = 0; k < half; ++k) {
                const double m = std::sqrt(double(re[k]) * re[k] + double(im[k]) * im[k]);
                const double noise = profile[k] * gain[k];
                // The spectrum is reduced to the noise, not to the cleaned signal. With m = 4 and
                // noise = 1 the bin is scaled by 0.25, and that quarter is subtracted later. A bin
                // at or below its noise level stays whole and is therefore removed entirely.
                if (m - noise > 0) {
                    const double f = noise / m;
                    re[k] = float(re[k] * f);
                    im[k] = float(im[k] * f);
                    // Bins 1 to half - 1 have a mirror at n - k that must be scaled alike for the
                    // inverse to remain real. Bin 0 has none.
                    if (k >= 1) {
                        re[n - k] = float(re[n - k] * f);
                        im[n - k] = float(im[n - k] * f);
                    }
                }
            }
            state.Transform().Inverse(re, im);
            // Undoes the analysis window. Only e[q] to e[3q - 1] is used below.
            for (uint64_t i = 0; i < n; ++i)
                e[i] = re[i] / window[i];
            const double dq = double(q);
            // The two ramps add up to one full subtraction per sample: this pass takes i/q of its
            // estimate, and the previous pass already took (q - i)/q of its own. At i = q/4 that
            // is 0.25 and 0.75.
            for (uint64_t i = 0; i < q; ++i) {
                float& v = a[i * ch + c];
                v = subtract(v, double(i) / dq * e[q + i]);
            }
            for (uint64_t j = 0; j < q; ++j)
                a[(q + j) * ch + c] = subtract(w[(2 * q + j) * ch + c], double(q - j) / dq * e[2 * q + j]);
        }
        // After the first pass the front half of `a` holds no input block yet, so nothing is
        // written. Later passes write q frames, and the last one only what remains.
        if (!first) {
            const LSoundTime out = std::min<LSoundTime>(LSoundTime(q), remaining);
            sink->Write(a.data(), out);
            remaining -= out;
        }
        // The half-finished block moves to the front, where the next pass completes it.
        std::copy(a.begin() + ptrdiff_t(q * ch), a.end(), a.begin());
        if (task)
            task->SetProgress(length > 0 ? double(length - remaining) / double(length) : 1.0);
        if (Cancelled(task))
            return kEffectCancelled;
    }
}

int SampleNoiseReductionOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    BlockRun run(*sound);
    SpectralSubtractionState state;
    if (!Prepare(run, state))
        return kEffectFailed;
    const CapturedNoiseProfile& captured = TheCapturedNoiseProfile();
    // The profile is indexed by bin, so it only fits a state of the same N. Before any sample was
    // taken frameSize is 0, which matches no nonzero N.
    if (uint64_t(std::max(captured.frameSize, 0)) != state.N() || captured.channels != state.Channels() ||
        captured.profiles.size() < state.Channels()) {
        if (task)
            task->ShowMessage(kNoiseSampleMismatchMessage);
        return kEffectFailed;
    }
    for (uint8_t c = 0; c < state.Channels(); ++c) {
        const std::vector<double>& from = captured.profiles[c];
        std::copy_n(from.begin(), std::min<size_t>(from.size(), state.N() / 2), state.Spectrum(c));
    }
    const int status = SpectralSubtraction(task, run.input, run.sink, state);
    if (status != kEffectDone)
        return status;
    return run.Finish(sound);
}

int AutoNoiseReductionOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    BlockRun run(*sound);
    SpectralSubtractionState state;
    if (!Prepare(run, state))
        return kEffectFailed;
    LSubTaskContext estimate(task, 0.0, 0.5);
    int status = EstimateNoiseProfile(task ? &estimate : nullptr, run.input, percentile, state);
    if (status != kEffectDone)
        return status;
    // The estimate has read the input to its end, and the subtraction takes its length from the
    // current position. Without the rewind it would find nothing left and write no frames.
    run.input->Seek(0);
    LSubTaskContext subtract(task, 0.5, 0.5);
    status = SpectralSubtraction(task ? &subtract : nullptr, run.input, run.sink, state);
    if (status != kEffectDone)
        return status;
    return run.Finish(sound);
}

int TakeNoiseSample(LTaskContext* task, const LCutListAudio& sound, LSoundTime start, LSoundTime end)
{
    if (end < start)
        return kEffectDone;
    if (task)
        task->SetStatusText("Get Noise Sample", 0);
    LCutListAudio copy;
    sound.CopyRangeTo(start, end, &copy);
    LSoundSource stream;
    CreateCutListSource(stream, copy);
    if (stream.IsEmpty())
        return kEffectFailed;
    SpectralSubtractionState state;
    if (!state.Init(stream->GetRate(), stream->GetChannels()))
        return kEffectFailed;
    const int status = EstimateNoiseProfile(task, stream, 90, state);
    if (status != kEffectDone)
        return status;
    // The shared record is touched only from here on, after the last early return, so a failed or
    // cancelled measurement keeps the previous sample.
    CapturedNoiseProfile& captured = TheCapturedNoiseProfile();
    captured.frameSize = int32_t(state.N());
    captured.channels = stream->GetChannels();
    // Every channel gets its array, zero-filled where the state has none.
    captured.profiles.assign(captured.channels, std::vector<double>(state.N() / 2, 0.0));
    for (uint8_t c = 0; c < std::min(captured.channels, state.Channels()); ++c)
        std::copy_n(state.Spectrum(c), state.N() / 2, captured.profiles[c].begin());
    return kEffectDone;
}
