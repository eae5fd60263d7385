/*
 * Synthesises the audio for a tone settings record, either as a sum of table-lookup oscillators or
 * as filtered noise. CreateToneSource chooses between the two by waveform at the rate found in the
 * stored settings. The tone source fills one cycle of the waveform in its constructor, and Read
 * then steps a 32-bit phase per oscillator, retuning swept ones as the position advances. The
 * coloured noise source wraps a white noise source in a filter built from a fixed curve and hands
 * its calls on to that filter. Sources keep their position between reads, so consecutive blocks
 * join up and Seek is what restarts them.
 */
#include "tools/tone/tone_source.h"

#include "core/settings/settings_store.h"
#include "core/text/text_utilities.h"
#include "editor/files/new_file_rates.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>

namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr int32_t kSweepStep = 32; // frames between swept increment updates
constexpr int kDefaultRateIndex = 8;
constexpr int kToneTableShift = 17; // the top 15 phase bits index the table
constexpr int32_t kNoiseIndexMask = kNoiseTableSize - 1;
constexpr float kNoiseScale = 1.0f / 128.0f;
constexpr double kNoiseTableRange = 262144.0;
constexpr double kRandMax31 = 2147483647.0;

// Gains for -127..127 dB; entry 0 (-127 dB) is silence.
struct LevelTable
{
    float gain[255] = {};
    LevelTable()
    {
        for (int d = -126; d <= 127; ++d)
            gain[d + 127] = float(std::pow(10.0, d / 20.0));
    }
};

// The table is built on the first call and shared from then on. An index is the level plus 127, so
// -20 dB reads entry 107, a gain of 0.1.
const LevelTable& Levels()
{
    static const LevelTable table;
    return table;
}

// trunc(v) kept modulo 2^32, as the phase accumulator wraps.
uint32_t WrapIncrement(double v)
{
    // A log sweep from 0 Hz has an infinite or NaN ratio, and multiplying that by the zero start
    // increment gives NaN. Converting NaN to an integer is undefined, so the increment becomes 0.
    if (!std::isfinite(v))
        return 0;
    // fmod keeps the sign of its input, so a negative remainder is moved up by one full turn: -1
    // becomes 4294967295, which steps the phase back by one.
    double t = std::fmod(std::trunc(v), kTwoTo32);
    if (t < 0)
        t += kTwoTo32;
    return uint32_t(t);
}

// Writes one cycle, starting at phase zero, with values in -1..1. The literal bounds below fill
// 32768 entries, matching the 15 index bits, so table size, shift and these loops have to change
// together.
void FillToneTable(float* t, uint8_t waveform)
{
    switch (waveform) {
    case kToneSine:
        for (int i = 0; i < kToneTableSize; ++i)
            t[i] = float(std::sin(i * 2.0 * std::numbers::pi / kToneTableSize));
        break;
    case kToneSquare:
        for (int i = 0; i < kToneTableSize; ++i)
            t[i] = i < kToneTableSize / 2 ? 1.0f : -1.0f;
        break;
    // Rises from 0 to 1 at entry 8192, falls back towards 0 at 16384, then repeats that half
    // negated.
    case kToneTriangular:
        for (int i = 0; i < 8192; ++i)
            t[i] = float(i) / 8192.0f;
        for (int j = 0; j < 8192; ++j)
            t[8192 + j] = float(8192 - j) / 8192.0f;
        for (int i = 0; i < 16384; ++i)
            t[16384 + i] = -t[i];
        break;
    // Climbs to 1 at entry 16384, then jumps to just above -1 and climbs back towards 0. The
    // second loop mirrors the first: entry 16385 is minus entry 16383, and entry 32767 is minus
    // entry 1.
    case kToneSawtooth:
        for (int i = 0; i <= 16384; ++i)
            t[i] = float(i) / 16384.0f;
        for (int k = 0; k <= 16382; ++k)
            t[16385 + k] = -t[16383 - k];
        break;
    default: // impulses come from the phase wrap, not the table
        std::fill(t, t + kToneTableSize, 0.0f);
        break;
    }
}

// White needs no column because it is flat, so the columns run one behind the colour numbers. Pink
// loses 3 dB per octave (-4 at 100 Hz, -7 at 200 Hz) and brown 6, while blue and violet gain 3 and
// 6.
struct ColourPoint
{
    float hz;
    float db[5]; // pink, brown, blue, violet, grey
};

// The colour curves, before each colour's offset.
constexpr ColourPoint kColourPoints[] = {
    {20, {0, 0, -43.966f, -71.932f, 0}},
    {30, {0, 0, -42.211f, -68.422f, 0}},
    {40, {-0.034f, -0.072f, -40.966f, -65.932f, -2.599f}},
    {50, {-1, -2.003f, -40, -64, -5.504f}},
    {60, {-1.789f, -3.581f, -39.211f, -62.422f, -8.001f}},
    {70, {-2.456f, -4.916f, -38.544f, -61.087f, -10.17f}},
    {80, {-3.034f, -6.072f, -37.966f, -59.932f, -12.071f}},
    {90, {-3.544f, -7.091f, -37.456f, -58.912f, -13.751f}},
    {100, {-4, -8.003f, -37, -58, -15.246f}},
    {200, {-7, -14.003f, -34, -52, -24.333f}},
    {300, {-8.755f, -17.513f, -32.245f, -48.49f, -28.604f}},
    {400, {-10, -20.003f, -31, -46, -31.049f}},
    {500, {-10.966f, -21.935f, -30.034f, -44.068f, -32.609f}},
    {600, {-11.755f, -23.513f, -29.245f, -42.49f, -33.673f}},
    {700, {-12.422f, -24.847f, -28.578f, -41.156f, -34.431f}},
    {800, {-13, -26.003f, -28, -40, -34.987f}},
    {900, {-13.51f, -27.023f, -27.49f, -38.98f, -35.403f}},
    {1000, {-13.966f, -27.935f, -27.034f, -38.068f, -35.719f}},
    {1500, {-15.721f, -31.444f, -25.279f, -34.559f, -36.458f}},
    {2000, {-16.966f, -33.935f, -24.034f, -32.068f, -36.549f}},
    {2500, {-17.932f, -35.866f, -23.068f, -30.137f, -36.38f}},
    {3000, {-18.721f, -37.444f, -22.279f, -28.559f, -36.084f}},
    {3500, {-19.388f, -38.779f, -21.612f, -27.224f, -35.724f}},
    {4000, {-19.966f, -39.935f, -21.034f, -26.068f, -35.328f}},
    {4500, {-20.476f, -40.954f, -20.524f, -25.049f, -34.913f}},
    {5000, {-20.932f, -41.866f, -20.068f, -24.137f, -34.488f}},
    {5500, {-21.344f, -42.691f, -19.656f, -23.312f, -34.061f}},
    {6000, {-21.721f, -43.444f, -19.279f, -22.559f, -33.634f}},
    {6500, {-22.067f, -44.137f, -18.933f, -21.866f, -33.211f}},
    {7000, {-22.388f, -44.779f, -18.612f, -21.224f, -32.792f}},
    {7500, {-22.687f, -45.376f, -18.313f, -20.627f, -32.38f}},
    {8000, {-22.966f, -45.935f, -18.034f, -20.068f, -31.974f}},
    {8500, {-23.228f, -46.459f, -17.772f, -19.544f, -31.575f}},
    {9000, {-23.476f, -46.954f, -17.524f, -19.049f, -31.184f}},
    {9500, {-23.71f, -47.422f, -17.29f, -18.581f, -30.801f}},
    {10000, {-23.932f, -47.866f, -17.068f, -18.137f, -30.426f}},
    {10500, {-24.143f, -48.289f, -16.857f, -17.715f, -30.058f}},
    {11000, {-24.344f, -48.691f, -16.656f, -17.312f, -29.698f}},
    {11500, {-24.537f, -49.076f, -16.463f, -16.927f, -29.346f}},
    {12000, {-24.721f, -49.444f, -16.279f, -16.559f, -29.001f}},
    {12500, {-24.897f, -49.798f, -16.103f, -16.205f, -28.664f}},
    {13000, {-25.067f, -50.137f, -15.933f, -15.866f, -28.333f}},
    {13500, {-25.23f, -50.464f, -15.77f, -15.539f, -28.01f}},
    {14000, {-25.388f, -50.779f, -15.612f, -15.224f, -27.694f}},
    {14500, {-25.54f, -51.083f, -15.46f, -14.92f, -27.384f}},
    {15000, {-25.687f, -51.376f, -15.314f, -14.627f, -27.081f}},
    {15500, {-25.828f, -51.66f, -15.172f, -14.343f, -26.784f}},
    {16000, {-25.966f, -51.935f, -15.034f, -14.068f, -26.493f}},
    {16500, {-26.099f, -52.201f, -14.901f, -13.802f, -26.208f}},
    {17000, {-26.228f, -52.459f, -14.772f, -13.544f, -25.93f}},
    {17500, {-26.354f, -52.71f, -14.646f, -13.293f, -25.656f}},
    {18000, {-26.476f, -52.954f, -14.524f, -13.049f, -25.389f}},
    {18500, {-26.594f, -53.191f, -14.406f, -12.812f, -25.126f}},
    {19000, {-26.71f, -53.422f, -14.29f, -12.581f, -24.869f}},
    {19500, {-26.822f, -53.647f, -14.178f, -12.356f, -24.617f}},
    {20000, {-26.932f, -53.866f, -14.068f, -12.137f, -24.37f}},
};
static_assert(std::size(kColourPoints) == 56);

// White, pink, brown, blue, violet, grey.
constexpr float kColourOffsets[6] = {5.4f, 18.0f, 22.0f, 20.5f, 18.0f, 21.5f};

} // namespace

// End and right-hand frequencies are set as well as the left start, so turning on sweep or stereo
// over the defaults still gives a steady 440 Hz in both channels.
void InitToneSettings(KRToneSettings& s)
{
    s = KRToneSettings();
    std::fill(std::begin(s.startFrequency), std::end(s.startFrequency), 440.0);
    std::fill(std::begin(s.endFrequency), std::end(s.endFrequency), 440.0);
    std::fill(std::begin(s.startFrequencyRight), std::end(s.startFrequencyRight), 440.0);
    std::fill(std::begin(s.endFrequencyRight), std::end(s.endFrequencyRight), 440.0);
}

// The setting holds an index into kNewFileRates, not a rate in Hz. An absent or out-of-range index
// falls back to the default entry, and the chosen text is then parsed as a number.
int32_t ToneGeneratorRate()
{
    int32_t index = ReadSettingInt("Settings", "SampleRate", kDefaultRateIndex);
    if (index < 0 || index >= int32_t(std::size(kNewFileRates)))
        index = kDefaultRateIndex;
    return int32_t(std::atoi(kNewFileRates[index]));
}

float ToneLevelGain(int8_t db)
{
    // An int8_t can hold -128, which would read entry -1 of the table, so the level is held at the
    // silent level first.
    const int d = std::max<int>(db, kToneSilentLevel);
    return Levels().gain[d + 127];
}

// Relies on the noise waveforms being numbered in the order of kColourOffsets, starting at white;
// other values are clamped to the nearest end. Each gain is the curve value plus the colour's
// offset, so pink at 1000 Hz is -13.966 + 18 = 4.034 dB.
void FillNoiseColourCurve(LEQCurve& curve, uint8_t waveform)
{
    const int colour = std::clamp<int>(waveform - kToneWhiteNoise, 0, 5);
    curve = LEQCurve();
    curve.PointCount = std::size(kColourPoints);
    for (size_t i = 0; i < std::size(kColourPoints); ++i) {
        curve.Points[i].frequency = kColourPoints[i].hz;
        const float db = colour == 0 ? 0.0f : kColourPoints[i].db[colour - 1];
        curve.Points[i].gain = db + kColourOffsets[colour];
    }
}

void CreateToneSource(LSoundSource& out, const KRToneSettings& settings)
{
    const int32_t rate = ToneGeneratorRate();
    if (settings.waveform <= kToneImpulse) {
        out = LSoundSource(new KRToneSource(settings, rate));
        return;
    }
    // Noise takes only the duration and waveform from the record. A length of 0 stands for no set
    // duration, which GetLength reports as one minute.
    const LSoundTime length =
        (settings.flags & kToneDuration) ? MillisecondsToFrames(settings.duration, rate) : 0;
    out = LSoundSource(new KRColouredNoiseSource(rate, length, settings.waveform));
}

// Tones.

KRToneSource::KRToneSource(const KRToneSettings& s, int32_t rate)
    : LSoundSourceBase(rate, (s.flags & kToneStereo) ? 2 : 1, kPeakBoundUnknown),
      table_(new float[kToneTableSize])
{
    stereo_ = (s.flags & kToneStereo) ? 1 : 0;
    if (s.flags & kToneDuration)
        length_ = int32_t(MillisecondsToFrames(s.duration, rate));
    FillToneTable(table_.get(), s.waveform);
    // A sweep needs a length, because its progress is a fraction of it. This has to come before
    // the oscillators are set up, since InitOscillator reads logarithmic_ to decide what sweepTerm
    // holds.
    if ((s.flags & (kToneSweep | kToneLogSweep)) && length_ >= 1) {
        countdown_ = kSweepStep;
        logarithmic_ = (s.flags & kToneLogSweep) ? 1 : 0;
    }
    toneCount_ = std::min<int32_t>(s.toneCount, kMaxTones);
    for (int i = 0; i < toneCount_; ++i) {
        // Both channels of a tone share one level. Without per-tone levels it is 0 dB, a gain of
        // 1, and tones are summed unscaled, so three of them can peak at 3.
        const int8_t level = (s.flags & kTonePerToneVolume) ? s.relativeAmplitude[i] : 0;
        InitOscillator(left_[i], s.startFrequency[i], s.endFrequency[i], level, s.waveform);
        if (stereo_)
            InitOscillator(right_[i], s.startFrequencyRight[i], s.endFrequencyRight[i], level, s.waveform);
    }
}

void KRToneSource::InitOscillator(KRToneOscillator& o, double fs, double fe, int8_t level,
                                  uint8_t waveform) const
{
    // One cycle is 2^32 phase units, so k converts Hz to units per frame. At 44100 Hz, 440 Hz
    // gives an increment of 42852281, about 327 table entries per frame.
    const double k = kTwoTo32 / double(rate_);
    o.impulse = waveform == kToneImpulse ? 1 : 0;
    o.startIncrement = o.increment = WrapIncrement(k * fs);
    o.phase = 0;
    // Holds the end-to-start frequency ratio for a log sweep, or the signed increment difference
    // for a linear one, which is negative when the pitch falls.
    o.sweepTerm = logarithmic_ ? fe / fs : k * fe - double(o.startIncrement);
    o.gain = ToneLevelGain(level);
}

// Works from the start increment and the fraction x each time, so rounding doesn't build up over a
// long sweep. Halfway from 440 to 880 Hz, the linear form gives 660 Hz and the logarithmic one
// about 622 Hz.
void KRToneSource::UpdateSweep(KRToneOscillator& o, double x) const
{
    if (logarithmic_)
        o.increment = WrapIncrement(std::pow(o.sweepTerm, x) * double(o.startIncrement));
    else
        o.increment = WrapIncrement(double(o.startIncrement) + std::trunc(o.sweepTerm * x));
}

namespace {

inline float Sample(KRToneOscillator& o, const float* table)
{
    const uint32_t before = o.phase;
    // Unsigned overflow is the cycle wrap. The phase moves before the lookup, so the first sample
    // is one increment into the cycle.
    o.phase += o.increment;
    // A sum smaller than the old phase means a cycle has just ended, and that frame alone carries
    // the impulse. An increment of 2^30 fires on every fourth frame.
    if (o.impulse)
        return o.phase < before ? o.gain : 0.0f;
    return table[o.phase >> kToneTableShift] * o.gain;
}

} // namespace

// Writes one float per frame, or two interleaved as left then right in stereo, so the buffer must
// hold frames times channels. Nothing stops it at the length; the caller has to.
void KRToneSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const float* table = table_.get();
    float* p = buffer;
    for (LSoundTime f = 0; f < frames; ++f) {
        float l = 0.0f;
        for (int i = 0; i < toneCount_; ++i)
            l += Sample(left_[i], table);
        *p++ = l;
        if (stereo_) {
            float r = 0.0f;
            for (int i = 0; i < toneCount_; ++i)
                r += Sample(right_[i], table);
            *p++ = r;
        }
        // The countdown carries over between calls and x uses the absolute position, so block size
        // doesn't alter the sweep. With a length of 44100, the first update follows frame 31 with
        // x = 31/44100 and is heard from frame 32. A negative countdown means no sweep.
        if (countdown_ >= 0 && --countdown_ == 0) {
            if (length_ >= 1) {
                const double x = double(position_ + f) / double(length_);
                for (int i = 0; i < toneCount_; ++i) {
                    UpdateSweep(left_[i], x);
                    if (stereo_)
                        UpdateSweep(right_[i], x);
                }
            }
            countdown_ = kSweepStep;
        }
    }
    if (length_ >= 1)
        position_ += frames;
}

LSoundTime KRToneSource::GetLength()
{
    return length_ != 0 ? length_ : LSoundTime(rate_) * 60;
}

// Phases return to zero whatever the target frame. A swept tone picks up the frequency for its new
// position at the next sweep update.
void KRToneSource::Seek(LSoundTime frame)
{
    position_ = frame;
    for (int i = 0; i < kMaxTones; ++i) {
        left_[i].increment = left_[i].startIncrement;
        left_[i].phase = 0;
        right_[i].increment = right_[i].startIncrement;
        right_[i].phase = 0;
    }
    // The sweep steps restart with the oscillators, so a rewound sweep repeats itself.
    if (countdown_ >= 0)
        countdown_ = kSweepStep;
}

// Noise.

KRNoiseSource::KRNoiseSource(int32_t rate, LSoundTime length)
    : LSoundSourceBase(rate, 1, kPeakBoundUnknown), table_(new float[kNoiseTableSize]), length_(length)
{
    // Seeding happens once per process, however many noise sources are created and from whichever
    // thread.
    static std::once_flag seeded;
    std::call_once(seeded, SeedRandom);
    float* t = table_.get();
    for (int k = 0; k < kNoiseTableSize; ++k) {
        const float v = float(double(std::rand()) * kNoiseTableRange / kRandMax31);
        // Alternating signs make even entries zero or positive and odd ones zero or negative.
        t[k] = (k & 1) ? -v : v;
    }
}

void KRNoiseSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const float* t = table_.get();
    for (LSoundTime i = 0; i < frames; ++i) {
        // At the end of the table, the next picked entry sets both where the following pass starts
        // and the bits XORed into its samples, so passes differ without new random numbers. If v
        // is -5, the pass covers the last five entries, and an entry of 100 becomes -97 before
        // scaling. The masking needs a table size that is a power of two.
        if (sample_ > kNoiseIndexMask) {
            if (pick_ >= kNoiseTableSize)
                pick_ = 0;
            const int32_t v = int32_t(t[pick_++]);
            sample_ = v & kNoiseIndexMask;
            mask_ = v;
        }
        buffer[i] = float(int32_t(t[sample_]) ^ mask_) * kNoiseScale;
        ++sample_;
    }
    if (length_ > 0)
        position_ += frames;
}

LSoundTime KRNoiseSource::GetLength()
{
    return length_ != 0 ? length_ : LSoundTime(rate_) * 60;
}

// Any seek returns to the first frame. The table is kept and the zero mask leaves the first pass
// unaltered, so the same noise plays again.
void KRNoiseSource::Seek(LSoundTime)
{
    position_ = 0;
    sample_ = pick_ = mask_ = 0;
}

// The curve is turned into a response for this rate, and the filter stream made from it reads from
// a new white noise source of the given length.
KRColouredNoiseSource::KRColouredNoiseSource(int32_t rate, LSoundTime length, uint8_t waveform)
    : LSoundSourceBase(rate, 1, kPeakBoundUnknown)
{
    LEQCurve curve;
    FillNoiseColourCurve(curve, waveform);
    LFrequencyResponseProcess response;
    curve.FillFrequencyResponse(response, rate);
    response.CreateStream(filter_, LSoundSource(new KRNoiseSource(rate, length)));
}

void KRColouredNoiseSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    // With no filter stream, the buffer is still filled, with silence, while position and length
    // report 0.
    if (filter_.IsEmpty()) {
        std::fill(buffer, buffer + frames, 0.0f);
        return;
    }
    filter_->Read(buffer, frames);
}

LSoundTime KRColouredNoiseSource::GetPosition()
{
    return filter_.IsEmpty() ? 0 : filter_->GetPosition();
}

LSoundTime KRColouredNoiseSource::GetLength()
{
    return filter_.IsEmpty() ? 0 : filter_->GetLength();
}

void KRColouredNoiseSource::Seek(LSoundTime frame)
{
    if (!filter_.IsEmpty())
        filter_->Seek(frame);
}
