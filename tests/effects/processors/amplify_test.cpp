// Amplify: the stream, its parameter and presets, and its chunks against
// bytes assembled by hand.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/amplify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

using AmplifyChunks = EffectFiles;

// The samples in x are interleaved stereo at 44100 Hz, so x needs an even count; peak is the bound
// the source declares, not one measured from x.
LSoundSource Over(AmplifyProcess& p, const std::vector<float>& x, float peak)
{
    LSoundSource in(new TestBufferSource(44100, 2, x, peak));
    LSoundSource out;
    p.CreateStream(out, in);
    return out;
}

TEST(AmplifyStream, GainsAndPeakBounds)
{
    // Six samples make three stereo frames, which is why three frames are read back below.
    const std::vector<float> x = {0.1f, -0.3f, 0.7f, 1.0f, 1e-30f, -0.0f};
    struct Case
    {
        float gain;
        // The bound expected of the output is not the product of gain and input bound: gains up to
        // 1 keep the input's 1.0, while anything above, even 1.0001, gives 16.
        float peak;
    } cases[] = {{1.0f, 1.0f}, {2.0f, 16.0f}, {0.5f, 1.0f}, {1.0001f, 16.0f}, {0.0f, 1.0f}};
    for (const Case& c : cases) {
        AmplifyProcess p;
        p.gain = c.gain;
        LSoundSource out = Over(p, x, 1.0f);
        EXPECT_EQ(out->GetPeakBound(), c.peak) << c.gain;
        const std::vector<float> y = ReadFrames(*out, 3, 3);
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(y[i], x[i] * c.gain) << c.gain;
    }
    // At 100 % the samples come through bit for bit, NaN included.
    AmplifyProcess unity;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LSoundSource out = Over(unity, {nan, 0.25f}, 1.0f);
    const std::vector<float> y = ReadFrames(*out, 1, 1);
    // NaN never equals itself, so the bytes are compared instead of the values.
    EXPECT_EQ(std::memcmp(&y[0], &nan, 4), 0);
}

TEST(AmplifyStream, WithoutAnInputReadsZeros)
{
    AmplifyProcess p;
    p.gain = 3.0f;
    LSoundSource none;
    none.Release();
    LSoundSource out;
    p.CreateStream(out, none);
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
    EXPECT_EQ(out->GetRate(), 44100);
    // Filled with ones first, so that a Read which left the buffer alone would fail the comparison
    // with zeros.
    std::vector<float> y(10, 1.0f);
    out->Read(y.data(), 10);
    EXPECT_EQ(y, std::vector<float>(10, 0.0f));
}

TEST(AmplifyProcess, ParameterShowsTheGainRoundedUp)
{
    AmplifyProcess p;
    LSoundProcessParamInfo info;
    p.GetParamInfo(0, info);
    EXPECT_EQ(info.kind, LSoundProcessParamInfo::kInteger);
    EXPECT_EQ(info.size, 4u);
    EXPECT_STREQ(info.name, "Gain Percentage");
    EXPECT_STREQ(info.unit, "%");
    EXPECT_EQ(info.minimum.As<int32_t>(), 1);
    EXPECT_EQ(info.maximum.As<int32_t>(), 400);
    EXPECT_EQ(info.current.As<int32_t>(), 100);

    const int16_t v = 250;
    p.SetParam(0, &v);
    EXPECT_EQ(p.gain, 2.5f);
    p.gain = 0.333f;
    // 33.3 % shows as 34, where rounding to nearest would give 33.
    EXPECT_EQ(p.ShownPercent(), 34);
    p.gain = 0.495f;
    EXPECT_EQ(p.ShownPercent(), 50);

    // Whatever percentage is set shows as itself, and the value the
    // description holds sets it again.
    for (int16_t percent = 1; percent <= 400; ++percent) {
        // A bare ceiling would not pass here: 0.07f is slightly more than 0.07, so times 100 in
        // double precision it exceeds 7 and would show as 8.
        p.SetParam(0, &percent);
        p.GetParamInfo(0, info);
        ASSERT_EQ(info.current.As<int32_t>(), percent);
        const float gain = p.gain;
        p.SetParam(0, info.current.bytes);
        ASSERT_EQ(p.gain, gain);
    }
    // There is no parameter 1, so the gain stays at the 400 % of the loop's last pass instead of
    // becoming 2.5.
    p.SetParam(1, &v);
    EXPECT_EQ(p.gain, 4.0f);
}

TEST(AmplifyProcess, PresetsAndDefaults)
{
    AmplifyProcess p;
    EXPECT_EQ(p.GetPresetCount(), 4);
    const char* names[] = {"Quarter Volume", "Half Volume", "Double Volume", "Triple Volume"};
    const float gains[] = {0.25f, 0.5f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i) {
        char name[kPresetNameSize] = {};
        p.GetPresetName(i, name);
        EXPECT_STREQ(name, names[i]);
        p.ApplyPreset(i);
        EXPECT_EQ(p.gain, gains[i]);
        EXPECT_EQ(p.FindMatchingPreset(), i);
    }
    // Indices outside 0..3 change nothing, so the gain of the last preset, 3.0, remains.
    p.ApplyPreset(4);
    p.ApplyPreset(-1);
    EXPECT_EQ(p.gain, 3.0f);
    // Presets are matched by the percentage shown, not the exact gain: 0.501 shows 51 and matches
    // none, while 0.495 matches the half volume preset.
    p.gain = 0.501f;
    EXPECT_EQ(p.FindMatchingPreset(), -1);
    p.gain = 0.495f; // shows 50
    EXPECT_EQ(p.FindMatchingPreset(), 1);
    p.SetDefaults();
    EXPECT_EQ(p.gain, 1.0f);

    p.gain = 1.5f;
    p.bypass = 1;
    p.value = 5;
    // The copy takes over the gain, but its bypass and value start at zero. The caller owns it.
    std::unique_ptr<LSoundProcess> copy(p.Clone());
    EXPECT_EQ(static_cast<AmplifyProcess&>(*copy).gain, 1.5f);
    EXPECT_EQ(copy->bypass, 0);
    EXPECT_EQ(copy->value, 0u);
}

TEST_F(AmplifyChunks, WrittenInTheChunkLayoutAndReadInAnyForm)
{
    AmplifyProcess p;
    p.gain = 0.75f;
    p.value = 9;
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // The process's value goes into the header, and the gain follows as a float chunk with id
    // 8193.
    EXPECT_EQ(Bytes("a"), sdf::File(sdf::Header(0, 9) + sdf::Float(8193, 0.75f)));

    const std::string two("\x11\x22", 2);
    float partly = 1.0f;
    // Only the two low bytes of 1.0f are replaced, giving 0x3F802211, about 1.00104 on a
    // little-endian machine.
    std::memcpy(&partly, "\x11\x22", 2);
    // Chunk 8192 holds the gain as a signed integer with 24 fraction bits: 8388608 / 16777216 =
    // 0.5. Cut short it counts as 0, whereas a short 8193 keeps the remaining bytes of the gain
    // already there.
    struct Case
    {
        const char* what;
        std::string body;
        float gain;
    } cases[] = {
        {"the gain after unknown chunks", sdf::UInt32(9000, 1) + sdf::Float(8193, 0.75f) + sdf::Header(),
         0.75f},
        {"the older fixed-point gain", sdf::Header() + sdf::UInt32(8192, 8388608), 0.5f},
        {"a negative fixed-point gain", sdf::UInt32(8192, uint32_t(-16777216)), -1.0f},
        {"a short fixed-point chunk", sdf::Raw(8192, "\x01\x02"), 0.0f},
        {"a short float replaces its leading bytes", sdf::Raw(8193, two), partly},
        {"nothing known", sdf::Header(), 1.0f},
    };
    for (const Case& c : cases) {
        Put("b", sdf::File(sdf::Container(4096, c.body)));
        // A new process for each body, since the short float and the unknown chunks build on the
        // default gain of 1.0.
        AmplifyProcess back;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
        EXPECT_EQ(back.gain, c.gain) << c.what;
    }

    // Neither id is 8193, so the gain has to be found by its place: the first float is taken and
    // the 9.0 after it must not replace it.
    Put("c", sdf::File(sdf::Float(1, 1.25f) + sdf::Float(2, 9.0f)));
    AmplifyProcess positional;
    Read("c", [&](LSDFReader& r, LSDFChunkIterator& it) { positional.ReadSettingsPositional(r, it); });
    EXPECT_EQ(positional.gain, 1.25f);
}

} // namespace
