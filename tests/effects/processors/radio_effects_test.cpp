// AM Radio and Telephone: their pipelines from the formulas, the telephone
// band, and the band filter measured on generated sines.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/frequency_response.h"
#include "effects/processors/radio_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using RadioChunks = EffectFiles;

// A reference curve of three straight pieces, mirrored for negative input. The slopes are k1 up to
// a quarter of the level, k2 up to the level and k3 above it. The offsets c2 and c3 make
// neighbouring pieces meet, so there is no jump. With d = 0.05 the slopes are 1.033, 0.989 and
// 0.95; with d = 0 the output equals the input.
double DistortionCurve(double x, double d, double level)
{
    const double t1 = 0.25 * level, t2 = level;
    const double k2 = 1 - 0.22 * d, k1 = 1 + 0.66 * d, k3 = 1 - d;
    const double c2 = (k1 - k2) * t1, c3 = k2 * level + c2 - k3 * level;
    if (-t1 < x && x < t1)
        return k1 * x;
    if (x >= t1)
        return x < t2 ? k2 * x + c2 : k3 * x + c3;
    return x > -t2 ? k2 * x - c2 : k3 * x - c3;
}

// Covers from up to but not including to; the range must not be empty, or the division is by zero.
double Rms(const std::vector<float>& y, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(y[i]) * y[i];
    return std::sqrt(sum / double(to - from));
}

// The level change of a sine through a stream, in dB, away from both ends.
double GainDb(LSoundProcess& process, double hz, double rate, float amplitude = 0.5f)
{
    // Three seconds must outlast the 2 x 8192 frames dropped below. At 8000 Hz that leaves 24000 -
    // 16384 = 7616 frames to measure.
    const size_t frames = size_t(3 * rate);
    const std::vector<float> x = Sine(hz, rate, frames, amplitude);
    LSoundSource out;
    process.CreateStream(out, LSoundSource(new TestBufferSource(int32_t(rate), 1, x)));
    const std::vector<float> y = ReadFrames(*out, LSoundTime(frames), 4096);
    return 20.0 * std::log10(Rms(y, 8192, frames - 8192) / Rms(x, 8192, frames - 8192));
}

TEST(TelephoneBand, BinsForTheRate)
{
    // Without an input the rate is ignored and the bins are those of 44100 Hz. At 600 Hz both ends
    // stop at 2048, the highest bin.
    struct Case
    {
        bool input;
        int32_t rate;
        int32_t lo, hi;
    } cases[] = {
        {true, 44100, 27, 334}, {true, 8000, 153, 1844}, {true, 48000, 25, 307},  {true, 11025, 111, 1338},
        {false, 0, 27, 334},    {true, 1, 13, 167},      {true, 600, 2048, 2048},
    };
    for (const Case& c : cases) {
        // Starts at -1, which no row expects, so an output left unwritten is noticed.
        int32_t lo = -1, hi = -1;
        TelephoneBand(c.input, c.rate, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.rate;
        EXPECT_EQ(hi, c.hi) << c.rate;
    }
}

// The band filter alone, as the Telephone builds it at 44100 Hz.
class TelephoneFilter : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override
    {
        int32_t lo, hi;
        TelephoneBand(true, input->GetRate(), &lo, &hi);
        // A local that is gone before the stream is read, so the stream must carry what it needs
        // from the gains.
        LFrequencyResponseProcess response;
        FillTelephoneResponse(response, lo, hi);
        response.CreateStream(out, input);
    }
};

TEST(TelephoneFilter, PassesSpeechAndTakesTheRestDown)
{
    TelephoneFilter filter;
    EXPECT_NEAR(GainDb(filter, 1000.0, 44100.0), 0.0, 0.5);
    EXPECT_LT(GainDb(filter, 100.0, 44100.0), -20.0);
    EXPECT_LT(GainDb(filter, 8000.0, 44100.0), -20.0);

    LFrequencyResponseProcess response;
    // The upper bin is exclusive: 27 to 333 pass at 100 percent, while 26 and 334 are already 0.
    FillTelephoneResponse(response, 27, 334);
    EXPECT_EQ(response.gains[26], 0.0);
    EXPECT_EQ(response.gains[27], 100.0);
    EXPECT_EQ(response.gains[333], 100.0);
    EXPECT_EQ(response.gains[334], 0.0);
    EXPECT_EQ(response.gains[2048], 0.0);
}

TEST(TelephoneProcess, BandThenALightDistortion)
{
    // The amplitude 0.05 stays under the first bend at 0.398 / 4 = 0.0995, so the distortion is a
    // plain gain of about 0.56 dB and the band can be measured through it.
    TelephoneProcess telephone;
    // Below a quarter of -8 dB the curve is the straight k1 = 1 + 0.066.
    EXPECT_NEAR(GainDb(telephone, 1000.0, 44100.0, 0.05f), 20.0 * std::log10(1.066), 0.5);
    EXPECT_LT(GainDb(telephone, 100.0, 44100.0, 0.05f), -20.0);
    // The band follows the rate: 1 kHz still passes at 8000 Hz.
    EXPECT_NEAR(GainDb(telephone, 1000.0, 8000.0, 0.05f), 20.0 * std::log10(1.066), 0.5);
    EXPECT_EQ(telephone.GetEditorKind(), 6);
    EXPECT_EQ(telephone.GetParamCount(), 0);
    EXPECT_EQ(telephone.GetPresetCount(), 0);
}

TEST(AMRadioProcess, HighPassLowPassAndDistortion)
{
    const double rate = 44100.0;
    const std::vector<float> x = Noise(5000, 9);
    AMRadioProcess radio;
    LSoundSource out;
    radio.CreateStream(out, LSoundSource(new TestBufferSource(int32_t(rate), 1, x)));
    const std::vector<float> y = ReadFrames(*out, 5000, 512);

    // Coefficients of two one-pole filters, at 100 Hz and 5000 Hz. The loop repeats the chain
    // sample by sample in double: high-pass, low-pass, then the curve.
    const double a_high = 1.0 - std::exp(-2.0 * M_PI * 100.0 / rate);
    const double a_low = 1.0 - std::exp(-2.0 * M_PI * 5000.0 / rate);
    const double level = std::pow(10.0, -8.0 / 20.0);
    double s_high = 0.0, s_low = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        // The difference is taken before the state moves, and this d is the high-pass output.
        // Updating s_high first would give a different signal.
        const double d = x[i] - s_high;
        s_high += a_high * d;
        s_low += (d - s_low) * a_low;
        ASSERT_NEAR(y[i], DistortionCurve(s_low, 0.05, level), 1e-5) << i;
    }
    EXPECT_EQ(radio.GetEditorKind(), 6);
    EXPECT_EQ(radio.GetParamCount(), 0);
}

TEST_F(RadioChunks, OnlyTheHeader)
{
    for (int32_t type : {28, 29}) {
        std::unique_ptr<LSoundProcess> p;
        if (type == 28)
            p = std::make_unique<AMRadioProcess>();
        else
            p = std::make_unique<TelephoneProcess>();
        p->bypass = 1;
        p->value = 3;
        Write("a", [&](LSDFWriter& w) { p->WriteSettings(w); });
        EXPECT_EQ(Bytes("a"), sdf::File(sdf::Header(1, 3))) << type;
        // An unrelated chunk stands before the header and has to be skipped. The stored bypass of
        // 2 must read back as 1, while the value 8 is kept as it is.
        Put("b", sdf::File(sdf::Container(4096, sdf::UInt32(8192, 5) + sdf::Header(2, 8))));
        // Cleared so that the 1 checked below can only come from the file.
        p->bypass = 0;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { p->ReadSettings(r, it.Current()); });
        EXPECT_EQ(p->bypass, 1) << type;
        EXPECT_EQ(p->value, 8u) << type;
    }
}

} // namespace
