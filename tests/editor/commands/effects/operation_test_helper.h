#pragma once

// For effect operation tests: a task that cancels at its n-th check, the
// samples of a sound, and tone levels and the strongest frequency of a sound
// measured with the FFT.

#include "audio/storage/cache_streams.h"
#include "audio/stream/fft.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Answers "cancelled" from its n-th question on.
struct CancelAtCheck : LNullTaskContext
{
    explicit CancelAtCheck(int n) : n(n) {}
    bool IsCancelled() override { return ++asked >= n; }
    int n;
    int asked = 0;
};

namespace operationtest {

constexpr uint64_t kOrder = 15; // 32768 frames, 1.35 Hz a bin at 44100 Hz

// Every sample of the sound, interleaved.
inline std::vector<float> Samples(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    const LSoundTime length = sound.GetLength();
    std::vector<float> out(size_t(length) * sound.GetChannels());
    for (LSoundTime done = 0; done < length; done += kStreamBlockFrames)
        source->Read(out.data() + done * sound.GetChannels(), std::min(kStreamBlockFrames, length - done));
    return out;
}

// The magnitudes of channel 0 of frames [from, from + 32768), Hann-windowed.
inline std::vector<double> Spectrum(const LCutListAudio& sound, LSoundTime from)
{
    const size_t n = size_t(1) << kOrder;
    LSoundSource source;
    CreateCutListSource(source, sound);
    source->Seek(from);
    const size_t ch = sound.GetChannels();
    std::vector<float> frames(n * ch), re(n), im(n, 0.0f);
    for (size_t done = 0; done < n; done += size_t(kStreamBlockFrames))
        source->Read(frames.data() + done * ch, kStreamBlockFrames);
    for (size_t i = 0; i < n; ++i)
        re[i] = frames[i * ch] * float(0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    LFFT fft;
    EXPECT_TRUE(fft.Init(kOrder));
    fft.Forward(re.data(), im.data());
    std::vector<double> magnitude(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        magnitude[k] = std::hypot(double(re[k]), double(im[k]));
    return magnitude;
}

// The level (dB) of the tone at hz: the largest bin near it.
inline double ToneLevelDb(const LCutListAudio& sound, LSoundTime from, double hz)
{
    const std::vector<double> m = Spectrum(sound, from);
    const long centre = std::lround(hz * double(size_t(1) << kOrder) / sound.GetRate());
    double best = 0;
    for (long k = centre - 3; k <= centre + 3; ++k)
        best = std::max(best, m[size_t(k)]);
    return 20 * std::log10(best);
}

// The frequency of the strongest bin and the width of one bin, in Hz.
inline double StrongestFrequency(const LCutListAudio& sound, LSoundTime from, double* binHz)
{
    const std::vector<double> m = Spectrum(sound, from);
    *binHz = double(sound.GetRate()) / double(size_t(1) << kOrder);
    return double(std::max_element(m.begin() + 1, m.end()) - m.begin()) * *binHz;
}

} // namespace operationtest
