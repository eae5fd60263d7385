/*
 * Tests the one-pole low-pass and high-pass on three levels: the streams they create, the presets
 * and parameters of the process objects, and settings saved to an SDF file. The stream tests feed
 * a constant 1.0, whose response has a closed form in the coefficient, and use the input's
 * counters to see what a seek reads. The settings tests write a file through a fixture and read it
 * back into a fresh process, so Write has to come before Read.
 */
#include "audio/stream/one_pole_filter.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

TEST(OnePoleFilter, CoefficientsAndHighPassStepResponse)
{
    auto* in = new TestBufferSource(44100, 1, std::vector<float>(100, 1.0f), 1.0f);
    LSoundSource input(in);
    LowPassProcess lp;
    LSoundSource low;
    lp.CreateStream(low, input);
    auto* lps = static_cast<LLowPassSource*>(low.Get());
    // The default frequency is 1600 Hz, and the value agrees with 1 - exp(-2 * pi * 1600 / 44100)
    // = 0.2038.
    EXPECT_NEAR(lps->Coefficient(), 0.2038, 1e-4);
    EXPECT_FLOAT_EQ(low->GetPeakBound(), 2.0f);

    HighPassProcess hp;
    // The high-pass starts at 50 Hz by default; it needs the low-pass's frequency for the two
    // coefficients to be equal.
    hp.frequency = 1600;
    LSoundSource high;
    hp.CreateStream(high, LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(200, 1.0f))));
    const float a = static_cast<LHighPassSource*>(high.Get())->Coefficient();
    EXPECT_FLOAT_EQ(a, lps->Coefficient());
    // Reading 7 frames at a time makes the filter carry its state from one read to the next; a
    // state lost between reads would restart the decay.
    auto out = ReadAll(*high, 100, 7);
    // The step passes whole at first and then decays: 1.0, 0.796, 0.634. Samples are interleaved,
    // hence the factor 2, and both channels must match.
    for (int n = 1; n <= 20; ++n) {
        EXPECT_NEAR(out[(n - 1) * 2], std::pow(1.0 - a, n - 1), 1e-5) << n;
        EXPECT_FLOAT_EQ(out[(n - 1) * 2], out[(n - 1) * 2 + 1]);
    }
    // The low-pass of a constant rises towards it: 1 - (1 - a)^n.
    auto lo = ReadAll(*low, 10, 3);
    for (int n = 1; n <= 10; ++n)
        EXPECT_NEAR(lo[n - 1], 1.0 - std::pow(1.0 - a, n), 1e-5);
}

TEST(OnePoleFilter, SeekClearsLowPassAndPreRollsHighPass)
{
    struct Case
    {
        LSoundTime target;
        LSoundTime preroll;
    };
    // The pre-roll is the target limited to 512 frames. For 10000 the input is read from 9488,
    // which leaves it exactly at the target with the filter state settled.
    for (const Case c : {Case{0, 0}, Case{100, 100}, Case{10000, 512}}) {
        SCOPED_TRACE(c.target);
        auto* in = new TestBufferSource(44100, 1, std::vector<float>(20000, 1.0f));
        LSoundSource input(in);
        LHighPassSource hp(input, 1000);
        // Clears the counters after construction, so that they show the seek's own reads.
        in->reads = 0;
        in->max_request = 0;
        hp.Seek(c.target);
        EXPECT_EQ(in->position, c.target);
        EXPECT_EQ(in->max_request, c.preroll);
        EXPECT_EQ(in->reads, c.preroll ? 1 : 0);
    }
    auto* in = new TestBufferSource(44100, 1, std::vector<float>(2000, 1.0f));
    LSoundSource input(in);
    LLowPassSource lp(input, 1000);
    // Brings the filter state close to 1.0. If the seek kept it, the next sample would be near 1.0
    // instead of the coefficient, which is what one step from 0 gives.
    auto warm = ReadAll(lp, 500);
    in->reads = 0;
    lp.Seek(100);
    EXPECT_EQ(in->reads, 0);
    float x;
    lp.Read(&x, 1);
    EXPECT_NEAR(x, lp.Coefficient(), 1e-6); // from a cleared state
}

TEST(OnePoleFilter, PresetsNamesAndParameters)
{
    LowPassProcess lp;
    HighPassProcess hp;
    char name[64];
    lp.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Low Pass");
    hp.GetName(name, sizeof name);
    EXPECT_STREQ(name, "High Pass");
    EXPECT_EQ(lp.GetTypeId(), 15);
    EXPECT_EQ(hp.GetTypeId(), 6);
    EXPECT_EQ(lp.frequency, 1600);
    EXPECT_EQ(hp.frequency, 50);
    EXPECT_EQ(lp.FindMatchingPreset(), -1);
    lp.ApplyPreset(7);
    EXPECT_EQ(lp.frequency, 20000);
    EXPECT_EQ(lp.FindMatchingPreset(), 7);
    // Valid indexes are 0 to 7. Index 8 leaves the frequency as it was and yields an empty preset
    // name below.
    lp.ApplyPreset(8);
    EXPECT_EQ(lp.frequency, 20000);
    char preset[kPresetNameSize];
    lp.GetPresetName(1, preset);
    EXPECT_STREQ(preset, "Bass Only");
    lp.GetPresetName(8, preset);
    EXPECT_STREQ(preset, "");
    hp.GetPresetName(1, preset);
    EXPECT_STREQ(preset, "Radio / Telephone Quality Audio");
    hp.ApplyPreset(-1);
    EXPECT_EQ(hp.frequency, 50);
    hp.ApplyPreset(0);
    EXPECT_EQ(hp.FindMatchingPreset(), 0);
    EXPECT_EQ(lp.GetPresetCount(), 8);
    EXPECT_EQ(hp.GetPresetCount(), 2);

    LSoundProcessParamInfo info;
    int32_t hz = 777;
    hp.SetParam(0, &hz);
    hp.SetParam(1, &hz);
    hp.GetParamInfo(0, info);
    EXPECT_STREQ(info.name, "Frequency");
    EXPECT_STREQ(info.unit, "Hz");
    EXPECT_EQ(info.size, 4u);
    EXPECT_EQ(info.minimum.As<int32_t>(), 1);
    EXPECT_EQ(info.maximum.As<int32_t>(), 20000);
    EXPECT_EQ(info.current.As<int32_t>(), 777);
    EXPECT_EQ(info.kind, LSoundProcessParamInfo::kInteger);
}

TEST(OnePoleFilter, CloneKeepsSettingsAndClearsBaseFields)
{
    HighPassProcess hp;
    hp.frequency = 300;
    hp.percent = 70;
    hp.bypass = 1;
    hp.value = 9;
    // Clone returns an object the caller must delete. Frequency and percent are copied, while
    // bypass and value start again at 0.
    std::unique_ptr<LSoundProcess> c(hp.Clone());
    auto* h = static_cast<HighPassProcess*>(c.get());
    EXPECT_EQ(h->frequency, 300);
    EXPECT_EQ(h->percent, 70);
    EXPECT_EQ(h->bypass, 0);
    EXPECT_EQ(h->value, 0u);
}

// Gives each test its own temporary directory with one settings file, and wraps the settings in a
// container of id 1, which Read expects to find first.
class OnePoleSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it must be a modifiable copy and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/onepoleXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/fx.sdf";
    }
    void TearDown() override
    {
        // The file has to go first, as rmdir removes only an empty directory.
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    // O_TRUNC lets one test write a second file over the first. The helpers return void because
    // the ASSERT macros leave the function with a plain return.
    void Write(const std::function<void(LSDFWriter&)>& body)
    {
        LFileHandle file(open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault));
        w.BeginContainer(1);
        body(w);
        w.EndContainer(1);
        ASSERT_TRUE(w.Close());
    }
    void Read(LSoundProcess& p)
    {
        // Declared first and so destroyed last, after the buffer and the reader that work on its
        // descriptor.
        LFileHandle file(open(path_.c_str(), O_RDONLY));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        ASSERT_TRUE(r.Open(&buffered, kSDFTypeEffectChain));
        LSDFChunkIterator it;
        ASSERT_TRUE(r.BeginRoot(&it));
        ASSERT_EQ(it.Current().id, 1);
        p.ReadSettings(r, it.Current());
        EXPECT_TRUE(r.Usable());
    }
    std::string dir_, path_;
};

TEST_F(OnePoleSettings, RoundTripWithoutPercent)
{
    HighPassProcess hp;
    hp.frequency = 4321;
    hp.percent = 60;
    hp.bypass = 1;
    hp.value = 77;
    Write([&](LSDFWriter& w) { hp.WriteSettings(w); });
    HighPassProcess back;
    Read(back);
    EXPECT_EQ(back.frequency, 4321);
    EXPECT_EQ(back.bypass, 1);
    EXPECT_EQ(back.value, 77u);
    // Percent is not stored: the 60 set above is lost and the fresh process keeps its default of
    // 100.
    EXPECT_EQ(back.percent, 100);
}

TEST_F(OnePoleSettings, AnyOrderShortValuesAndUnknownChunks)
{
    Write([](LSDFWriter& w) {
        w.WriteUInt32(555, 1);
        // The same chunk id has two meanings: directly in the settings it holds the frequency,
        // inside the base container the bypass byte. There the 5 reads back as 1, as any set flag
        // should.
        w.WriteUInt32(kProcessBypassChunk, 900);
        w.BeginContainer(kProcessBaseChunk);
        w.WriteRaw(kProcessValueChunk, "ab", 2); // short: value kept
        w.WriteText(7, "skip me");
        w.WriteByte(kProcessBypassChunk, 5);
        w.EndContainer(kProcessBaseChunk);
    });
    LowPassProcess lp;
    lp.value = 3;
    Read(lp);
    EXPECT_EQ(lp.frequency, 900);
    EXPECT_EQ(lp.bypass, 1);
    EXPECT_EQ(lp.value, 3u);

    // A 2-byte frequency reads as 0.
    Write([](LSDFWriter& w) { w.WriteRaw(kProcessBypassChunk, "ab", 2); });
    LowPassProcess shortly;
    Read(shortly);
    EXPECT_EQ(shortly.frequency, 0);
}

} // namespace
