/*
 * Checks the tone and noise generators against values worked out from their arithmetic: wave
 * tables, phase steps, levels, sweeps, stereo, noise tables and spectra. Each test starts from
 * default settings, changes a few fields, builds a source either through CreateToneSource or
 * directly as KRToneSource or KRNoiseSource, and then reads float samples or inspects tables and
 * increments. The generator rate is read from the settings store, so the fixture must redirect
 * that store before a source is created. The frequency helpers near the stereo and colour tests
 * turn samples into amplitudes or band levels, so those results can be compared with tolerances
 * instead of sample by sample.
 */
#include "tools/tone/tone_source.h"

#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// One full cycle of the 32-bit phase. An increment converts back to hertz as increment * rate /
// 2^32.
constexpr double kTwo32 = 4294967296.0;

// A private settings store, so the generator rate comes from the test.
class ToneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/klangor-tone-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The final 1 overwrites a value already in the environment, so every test gets its own
        // empty store even though all of them run in one process.
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    void TearDown() override { (void)system(("rm -rf '" + root_ + "'").c_str()); }

    // Flags are set after InitToneSettings so that the argument wins over the initial value.
    // Passing 0 clears kToneDuration and gives an open-ended stream.
    static KRToneSettings Defaults(uint16_t flags = kToneDuration)
    {
        KRToneSettings s;
        InitToneSettings(s);
        s.flags = flags;
        return s;
    }

    // Reads in blocks and returns interleaved samples, so offsets are frames times channels. The
    // last block is cut to fit: 5001 frames in blocks of 777 end with one of 339. Varying the
    // block size shows whether state carries over between reads.
    static std::vector<float> Render(LSoundSource& src, LSoundTime frames, LSoundTime block = 1000)
    {
        std::vector<float> out(size_t(frames) * src->GetChannels());
        for (LSoundTime at = 0; at < frames; at += block) {
            const LSoundTime n = std::min(block, frames - at);
            src->Read(out.data() + size_t(at) * src->GetChannels(), n);
        }
        return out;
    }

    std::string root_;
};

// Amplitude of one frequency in one channel of interleaved samples.
double Amplitude(const std::vector<float>& s, int channels, int channel, double hz, double rate)
{
    // Correlates the channel with a rotating unit vector at hz. The factor 2 / frames turns the
    // sum into a peak amplitude, which is accurate when the span holds whole cycles: 4410 frames
    // at 44100 hold 100 cycles of 1000 Hz.
    std::complex<double> acc;
    const size_t frames = s.size() / channels;
    for (size_t i = 0; i < frames; ++i)
        acc += double(s[i * channels + channel]) *
               std::polar(1.0, -2 * std::numbers::pi * hz * double(i) / rate);
    return 2.0 * std::abs(acc) / double(frames);
}

using ToneSourceTest = ToneFixture;

TEST_F(ToneSourceTest, WaveTablesHoldTheWrittenEntries)
{
    struct Case
    {
        uint8_t waveform;
        // Tables hold 32768 entries per cycle, so 8192 is a quarter cycle and 16384 a half. The
        // triangle peaks at 8192, while the sawtooth reaches 1 at 16384 and jumps to nearly -1 at
        // the next entry.
        int index;
        float value;
    } cases[] = {
        {kToneSine, 0, 0.0f},
        {kToneSine, 8192, 1.0f},
        {kToneSine, 24576, -1.0f},
        {kToneSquare, 0, 1.0f},
        {kToneSquare, 16383, 1.0f},
        {kToneSquare, 16384, -1.0f},
        {kToneSquare, 32767, -1.0f},
        {kToneTriangular, 1, 1.0f / 8192},
        {kToneTriangular, 8191, 8191.0f / 8192},
        {kToneTriangular, 8192, 1.0f},
        {kToneTriangular, 16383, 1.0f / 8192},
        {kToneTriangular, 16384 + 8192, -1.0f},
        {kToneTriangular, 32767, -1.0f / 8192},
        {kToneSawtooth, 1, 1.0f / 16384},
        {kToneSawtooth, 16384, 1.0f},
        {kToneSawtooth, 16385, -16383.0f / 16384},
        {kToneSawtooth, 32767, -1.0f / 16384},
        {kToneImpulse, 8192, 0.0f},
    };
    for (const Case& c : cases) {
        KRToneSettings s = Defaults();
        s.waveform = c.waveform;
        KRToneSource src(s, 44100);
        EXPECT_NEAR(src.Table()[c.index], c.value, 1e-7) << int(c.waveform) << " entry " << c.index;
    }
}

TEST_F(ToneSourceTest, DefaultsGiveOneSecondOfMono440StartingPastTheFirstEntry)
{
    KRToneSettings s = Defaults();
    LSoundSource src;
    CreateToneSource(src, s);
    ASSERT_EQ(src->GetRate(), 44100);
    EXPECT_EQ(src->GetChannels(), 1);
    EXPECT_EQ(src->GetLength(), 44100);
    std::vector<float> y = Render(src, 3);
    // Increment trunc(440 x 2^32 / 44100) = 42852281; the phase moves before the lookup.
    const uint64_t inc = 42852281;
    for (int i = 0; i < 3; ++i) {
        // The top 15 bits of the 32-bit phase select one of 32768 entries, and the mask imitates
        // the wrap of the 32-bit sum. The first sample uses entry 42852281 >> 17 = 326, not entry
        // 0.
        const uint64_t index = ((inc * uint64_t(i + 1)) & 0xFFFFFFFFu) >> 17;
        EXPECT_FLOAT_EQ(y[i], float(std::sin(double(index) * 2 * std::numbers::pi / 32768))) << i;
    }
    EXPECT_EQ((inc >> 17), 326u);
    EXPECT_EQ(src->GetPosition(), 3);
}

TEST_F(ToneSourceTest, RateComesFromTheNewFileRateIndex)
{
    // The stored text is an index into a list of rates, not a rate in hertz. Indices outside the
    // list, here 15 and -1, fall back to 44100 just as a missing setting does.
    struct Case
    {
        const char* stored; // nullptr: nothing stored
        int32_t rate;
    } cases[] = {{nullptr, 44100}, {"0", 6000}, {"9", 48000}, {"14", 192000}, {"15", 44100}, {"-1", 44100}};
    int n = 0;
    for (const Case& c : cases) {
        // The store is rewritten or cleared on every pass, because a value left from the previous
        // case would decide the rate of this one.
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "Settings", "SampleRate", c.stored);
        else
            DeleteSetting("Settings", "SampleRate");
        EXPECT_EQ(ToneGeneratorRate(), c.rate) << (c.stored ? c.stored : "none");
        LSoundSource src;
        KRToneSettings s = Defaults();
        s.waveform = n++ % 2 ? kTonePinkNoise : kToneSine; // both kinds of stream
        CreateToneSource(src, s);
        EXPECT_EQ(src->GetRate(), c.rate);
        EXPECT_EQ(src->GetLength(), c.rate); // one second
    }
}

TEST_F(ToneSourceTest, OpenEndedStreamReportsAMinuteAndGoesOn)
{
    KRToneSettings s = Defaults(0);
    s.waveform = kToneSquare;
    LSoundSource src;
    CreateToneSource(src, s);
    // Without kToneDuration the length is a nominal 60 seconds, and reads past it still deliver
    // signal.
    EXPECT_EQ(src->GetLength(), 44100 * 60);
    std::vector<float> y = Render(src, 44100 * 61, 8192);
    double tail = 0;
    for (size_t i = 44100 * 60; i < y.size(); ++i)
        tail += std::fabs(y[i]);
    EXPECT_NEAR(tail / 44100.0, 1.0, 1e-6); // a full-scale square beyond the minute
}

TEST_F(ToneSourceTest, LevelsAddWithoutScalingAndFollowTheDecibelTable)
{
    // A square wave shows the summed gain in every sample.
    struct Case
    {
        uint16_t flags;
        int8_t first, second;
        uint8_t tones;
        // Sum of the tone gains, each 10^(dB / 20). For 6 and -20 dB that is 1.995 + 0.1 = 2.095,
        // so output may exceed 1.
        double peak;
    } cases[] = {
        {kToneDuration, 0, 0, 2, 2.0},                         // no normalisation
        {kToneDuration, -127, -127, 1, 1.0},                   // levels ignored without flag 16
        {kToneDuration | kTonePerToneVolume, -127, 0, 1, 0.0}, // silent
        {kToneDuration | kTonePerToneVolume, -128, 0, 1, 0.0}, // -128 reads as -127
        {kToneDuration | kTonePerToneVolume, -126, 0, 1, std::pow(10.0, -126 / 20.0)},
        {kToneDuration | kTonePerToneVolume, -6, -127, 2, std::pow(10.0, -6 / 20.0)},
        {kToneDuration | kTonePerToneVolume, 6, -20, 2, std::pow(10.0, 0.3) + std::pow(10.0, -1.0)},
        {kToneDuration | kTonePerToneVolume, 127, 0, 1, std::pow(10.0, 127 / 20.0)},
    };
    for (const Case& c : cases) {
        KRToneSettings s = Defaults(c.flags);
        s.waveform = kToneSquare;
        s.toneCount = c.tones;
        s.relativeAmplitude[0] = c.first;
        s.relativeAmplitude[1] = c.second;
        LSoundSource src;
        CreateToneSource(src, s);
        std::vector<float> y = Render(src, 2000);
        float peak = 0;
        for (float v : y)
            peak = std::max(peak, std::fabs(v));
        // The tolerance scales with the expected peak, so the silent cases get a tolerance of zero
        // and must produce exact zeros.
        EXPECT_NEAR(peak, c.peak, c.peak * 1e-6) << int(c.first) << "/" << int(c.second);
    }
}

TEST_F(ToneSourceTest, ImpulsesFallOnEveryPhaseWrap)
{
    KRToneSettings s = Defaults();
    s.waveform = kToneImpulse;
    s.startFrequency[0] = 1000.0;
    LSoundSource src;
    CreateToneSource(src, s);
    std::vector<float> y = Render(src, 44100);
    std::vector<size_t> at;
    for (size_t i = 0; i < y.size(); ++i) {
        if (y[i] != 0.0f) {
            ASSERT_EQ(y[i], 1.0f) << i;
            at.push_back(i);
        }
    }
    // The increment is truncated, so a second of 1000 Hz holds slightly less than 1000 full phase
    // cycles, and the last wrap may fall just outside the span.
    ASSERT_GE(at.size(), 999u);
    EXPECT_LE(at.size(), 1000u);
    for (size_t i = 1; i < at.size(); ++i) {
        const size_t gap = at[i] - at[i - 1];
        // One cycle lasts 44.1 frames. Wraps land on whole frames, so the spacing is mostly 44
        // with an occasional 45.
        ASSERT_TRUE(gap == 44 || gap == 45) << gap << " at " << at[i];
    }
}

TEST_F(ToneSourceTest, SweepsStepEvery32FramesToTheLinearOrLogarithmicMidpoint)
{
    struct Case
    {
        uint16_t flags;
        double middle; // Hz at the update nearest half a second
    } cases[] = {
        {kToneDuration | kToneSweep, 550.0},
        {kToneDuration | kToneSweep | kToneLogSweep, 100.0 * std::sqrt(10.0)},
    };
    for (const Case& c : cases) {
        KRToneSettings s = Defaults(c.flags);
        s.startFrequency[0] = 100.0;
        s.endFrequency[0] = 1000.0;
        KRToneSource src(s, 44100);
        // Reading one frame per call exposes the exact frame of each increment change, and
        // requires the 32-frame step count to survive across reads.
        std::vector<float> one(1);
        uint32_t last = src.Left(0).increment;
        std::vector<LSoundTime> changes;
        for (LSoundTime f = 0; f < 22050; ++f) {
            src.Read(one.data(), 1);
            if (src.Left(0).increment != last) {
                changes.push_back(f);
                last = src.Left(0).increment;
            }
        }
        ASSERT_FALSE(changes.empty());
        for (LSoundTime f : changes)
            ASSERT_EQ((f + 1) % 32, 0) << f;
        // The last update was at frame 22047, x = 22047 / 44100.
        EXPECT_EQ(changes.back(), 22047);
        // At x = 0.49993 the linear sweep stands at about 549.94 Hz, just short of the 550 Hz
        // midpoint, which the 0.5 Hz tolerance covers.
        const double hz = double(src.Left(0).increment) * 44100.0 / kTwo32;
        EXPECT_NEAR(hz, c.middle, 0.5) << c.flags;
        // Seeking to the start must also undo the sweep, or a replay would begin at the frequency
        // reached so far.
        src.Seek(0);
        EXPECT_EQ(src.Left(0).increment, src.Left(0).startIncrement);
    }
}

TEST_F(ToneSourceTest, StereoChannelsFollowTheirOwnFrequencies)
{
    KRToneSettings s = Defaults(kToneDuration | kToneStereo);
    s.startFrequency[0] = 1000.0;
    s.startFrequencyRight[0] = 3000.0;
    LSoundSource src;
    CreateToneSource(src, s);
    ASSERT_EQ(src->GetChannels(), 2);
    std::vector<float> y = Render(src, 4410);
    // Checking each channel for the other's frequency as well catches swapped or mixed channels,
    // which a test of the wanted tone alone could miss.
    EXPECT_NEAR(Amplitude(y, 2, 0, 1000.0, 44100), 1.0, 0.01);
    EXPECT_LT(Amplitude(y, 2, 0, 3000.0, 44100), 0.01);
    EXPECT_NEAR(Amplitude(y, 2, 1, 3000.0, 44100), 1.0, 0.01);
    EXPECT_LT(Amplitude(y, 2, 1, 1000.0, 44100), 0.01);
}

TEST_F(ToneSourceTest, SeekingBackReproducesTheStart)
{
    struct Case
    {
        uint16_t flags;
        uint8_t waveform;
    } cases[] = {
        {kToneDuration, kToneSine},
        {kToneDuration | kToneStereo | kToneSweep, kToneTriangular},
        {kToneDuration | kToneSweep | kToneLogSweep, kToneSawtooth},
        {0, kToneImpulse},
    };
    for (const Case& c : cases) {
        KRToneSettings s = Defaults(c.flags);
        s.waveform = c.waveform;
        s.toneCount = 3;
        s.startFrequency[1] = 777.7;
        s.endFrequency[1] = 5000.0;
        s.startFrequencyRight[2] = 1234.5;
        LSoundSource src;
        CreateToneSource(src, s);
        // 5001 is 156 * 32 + 9, so the seek happens nine frames into a sweep step, with phases and
        // increments away from their start values.
        Render(src, 5001, 777); // leaves the sweep mid-step
        src->Seek(0);
        EXPECT_EQ(src->GetPosition(), 0);
        std::vector<float> again = Render(src, 3000, 1000);
        LSoundSource fresh;
        CreateToneSource(fresh, s);
        // The comparison is exact. The two streams are also read in different block sizes, so the
        // output may not depend on how reads are divided.
        EXPECT_EQ(again, Render(fresh, 3000, 3000)) << int(c.waveform);
    }
}

using NoiseSourceTest = ToneFixture;

TEST_F(NoiseSourceTest, FirstPassReadsTheTableThenTheMaskedPicks)
{
    KRNoiseSource noise(44100, 0);
    const float* t = noise.Table();
    double even = 0, odd = 0;
    for (int k = 0; k < kNoiseTableSize; ++k) {
        ASSERT_LE(std::fabs(t[k]), 262144.0f) << k;
        // Signs alternate by position: even entries are zero or positive, odd ones zero or
        // negative. This gives the noise both polarities from magnitudes of one range.
        ASSERT_TRUE(k % 2 ? t[k] <= 0 : t[k] >= 0) << k;
        (k % 2 ? odd : even) += t[k];
    }
    // Uniform over 0..262144: the halves average +-131072.
    EXPECT_NEAR(even / (kNoiseTableSize / 2), 131072.0, 1000.0);
    EXPECT_NEAR(odd / (kNoiseTableSize / 2), -131072.0, 1000.0);

    // Two extra frames cross the end of the table, the first point where output stops being a
    // plain copy of it.
    std::vector<float> y(kNoiseTableSize + 2);
    for (size_t at = 0; at < y.size(); at += 8192)
        noise.Read(y.data() + at, std::min<LSoundTime>(8192, LSoundTime(y.size() - at)));
    for (int k = 0; k < kNoiseTableSize; ++k)
        ASSERT_EQ(y[k], float(int32_t(t[k])) / 128.0f) << k;
    // Past the table: the first pick sets both the index and the XOR mask.
    const int32_t m0 = int32_t(t[0]);
    // Entry 0 lies between 0 and 262144, below 2^20, so the mask leaves it unchanged here. A pick
    // of 300 would start at entry 300 and XOR each value with 300.
    const int32_t i0 = m0 & 0xFFFFF;
    EXPECT_EQ(y[kNoiseTableSize], float(int32_t(t[i0]) ^ m0) / 128.0f);
    EXPECT_EQ(y[kNoiseTableSize + 1], float(int32_t(t[(i0 + 1) & 0xFFFFF]) ^ m0) / 128.0f);
}

TEST_F(NoiseSourceTest, TablesOfOneProcessDifferAndSeekRestarts)
{
    // Seeding again per stream would repeat a table made in the same millisecond.
    KRNoiseSource a(44100, 44100), b(44100, 44100);
    EXPECT_NE(std::vector<float>(a.Table(), a.Table() + 64), std::vector<float>(b.Table(), b.Table() + 64));

    EXPECT_EQ(a.GetLength(), 44100);
    EXPECT_EQ(KRNoiseSource(8000, 0).GetLength(), 8000 * 60);
    std::vector<float> start(500), later(500);
    a.Read(start.data(), 500);
    a.Read(later.data(), 500);
    EXPECT_EQ(a.GetPosition(), 1000);
    // A noise stream has one seek target: whatever position is asked for, even 2^40, it goes back
    // to 0 and repeats the same samples.
    for (LSoundTime p : {LSoundTime(0), LSoundTime(250), LSoundTime(1) << 40}) {
        a.Seek(p);
        EXPECT_EQ(a.GetPosition(), 0);
        a.Read(later.data(), 500);
        EXPECT_EQ(later, start) << p;
    }
}

// Mean power density of a mono signal per octave band centred on each of
// the given frequencies: averaged 8192-point periodograms with a Hann window.
std::vector<double> OctaveBandDensityDb(const std::vector<float>& x, double rate,
                                        const std::vector<double>& centres)
{
    // The transform below needs a power of two. Input shorter than this contributes no segment,
    // leaving zero power and minus infinity in decibels.
    const size_t n = 8192;
    std::vector<double> power(n / 2 + 1, 0.0);
    std::vector<std::complex<double>> buf(n);
    // Segments overlap by half, and a partial one at the end is dropped. Averaging many of them
    // steadies the estimate, since a single periodogram of noise scatters widely.
    for (size_t at = 0; at + n <= x.size(); at += n / 2) {
        for (size_t i = 0; i < n; ++i)
            buf[i] = x[at + i] * 0.5 * (1 - std::cos(2 * std::numbers::pi * double(i) / n));
        // Iterative radix-2 transform.
        for (size_t i = 1, j = 0; i < n; ++i) {
            // Advances j as a bit-reversed counter by carrying from the top bit down: for i = 1,
            // 2, 3 it becomes 4096, 2048, 6144.
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            // Swapping only when i < j handles each pair once; a second swap would undo the first.
            if (i < j)
                std::swap(buf[i], buf[j]);
        }
        // Merges transforms of half the length into ones of length len, from pairs up to the whole
        // buffer, in place. This relies on the bit-reversed order set up above.
        for (size_t len = 2; len <= n; len <<= 1) {
            const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / double(len));
            for (size_t i = 0; i < n; i += len) {
                std::complex<double> wk = 1.0;
                for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                    const std::complex<double> u = buf[i + k], v = buf[i + k + len / 2] * wk;
                    buf[i + k] = u + v;
                    buf[i + k + len / 2] = u - v;
                }
            }
        }
        // Real input gives a mirrored spectrum, so the bins up to n / 2 hold all of it. Power is
        // left unscaled by segment count or window, a constant decibel offset that cancels when
        // bands are compared.
        for (size_t k = 0; k <= n / 2; ++k)
            power[k] += std::norm(buf[k]);
    }
    std::vector<double> out;
    for (double c : centres) {
        // Edges lie half an octave either side of the centre and round inwards. For 125 Hz at
        // 44100 that gives bins 17 to 32.
        const size_t lo = size_t(std::ceil(c / std::sqrt(2.0) * n / rate));
        const size_t hi = size_t(std::floor(c * std::sqrt(2.0) * n / rate));
        double sum = 0;
        for (size_t k = lo; k <= hi; ++k)
            sum += power[k];
        // Dividing by the bin count gives density rather than band power. Without it white noise
        // would seem to rise 3 dB per octave, because each band is twice as wide as the one
        // before.
        out.push_back(10 * std::log10(sum / double(hi - lo + 1)));
    }
    return out;
}

TEST_F(NoiseSourceTest, ColoursFollowTheirSlopesBetween125HzAnd8kHz)
{
    const std::vector<double> centres = {125, 250, 500, 1000, 2000, 4000, 8000};
    struct Case
    {
        uint8_t waveform;
        double per_octave; // dB of power density
    } cases[] = {
        {kToneWhiteNoise, 0.0}, {kTonePinkNoise, -3.0},  {kToneBrownNoise, -6.0},
        {kToneBlueNoise, 3.0},  {kToneVioletNoise, 6.0},
    };
    for (const Case& c : cases) {
        KRToneSettings s = Defaults();
        // Durations are in milliseconds: 10000 gives 441000 frames, enough for 106 overlapping
        // segments.
        s.duration = 10000;
        s.waveform = c.waveform;
        LSoundSource src;
        CreateToneSource(src, s);
        ASSERT_EQ(src->GetChannels(), 1);
        ASSERT_EQ(src->GetLength(), 441000);
        std::vector<float> y = Render(src, 441000, 8192);
        std::vector<double> db = OctaveBandDensityDb(y, 44100, centres);
        for (size_t i = 1; i < db.size(); ++i)
            EXPECT_NEAR(db[i] - db[i - 1], c.per_octave, 1.0)
                << int(c.waveform) << ": " << centres[i - 1] << " to " << centres[i] << " Hz";
        // Seven centres span six octaves, so the overall slope divides by 6. Its tighter limit
        // catches a steady drift that the 1 dB allowance per step would let through.
        EXPECT_NEAR((db.back() - db.front()) / 6.0, c.per_octave, 0.5) << int(c.waveform);
    }
}

TEST_F(NoiseSourceTest, WhiteIsTheTableLevelRaisedBy5Point4Decibels)
{
    // Uniform samples within +-2048 have an RMS of 2048 / sqrt(3); the flat curve adds 5.4 dB.
    KRToneSettings s = Defaults();
    s.waveform = kToneWhiteNoise;
    s.duration = 2000;
    LSoundSource src;
    CreateToneSource(src, s);
    std::vector<float> y = Render(src, 88200, 8192);
    double sum = 0;
    for (float v : y)
        sum += double(v) * v;
    // The expected value is about 1182.4 * 1.862 = 2202. The allowance of 15 covers the random
    // spread of the samples.
    EXPECT_NEAR(std::sqrt(sum / double(y.size())), 2048.0 / std::sqrt(3.0) * std::pow(10.0, 5.4 / 20), 15.0);
}

} // namespace
