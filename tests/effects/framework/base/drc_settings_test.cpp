// The compression settings object: "DRCSettings" read with defaults and
// clamps from a temporary settings store, the defaults mode, the curve
// compressor stream it builds, and one meaning of Peak/RMS for it and the
// Graphic Compressor's built-in curves.

#include "effects/framework/base/drc_settings.h"
#include "effects/processors/graphic_compressor.h"

#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/processors/effect_files_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using DRCSettings = EffectFiles;

void PutSetting(const char* name, const char* value)
{
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "DRCSettings", name, value));
}

TEST_F(DRCSettings, ValuesAreReadWithDefaultsAndClamped)
{
    struct Case
    {
        const char* name;
        const char* value;
        int32_t DRCSettingsProcess::*field;
        int32_t expected;
    } cases[] = {
        {"RMSWindowLength", "5", &DRCSettingsProcess::rmsWindow, 10},
        {"RMSWindowLength", "80", &DRCSettingsProcess::rmsWindow, 50},
        {"RMSWindowLength", "33", &DRCSettingsProcess::rmsWindow, 33},
        {"RMSWindowLength", "", &DRCSettingsProcess::rmsWindow, 20},
        {"Attack", "-3", &DRCSettingsProcess::attack, 0},
        {"Attack", "1001", &DRCSettingsProcess::attack, 1000},
        {"Attack", "", &DRCSettingsProcess::attack, 20},
        {"Release", "6000", &DRCSettingsProcess::release, 5000},
        {"Release", "", &DRCSettingsProcess::release, 500},
        {"LookAhead", "101", &DRCSettingsProcess::lookAhead, 100},
        {"LookAhead", "-1", &DRCSettingsProcess::lookAhead, 0},
    };
    for (const Case& c : cases) {
        PutSetting(c.name, c.value);
        DRCSettingsProcess p(nullptr, false, nullptr, false);
        EXPECT_EQ(p.*c.field, c.expected) << c.name << "=" << c.value;
        PutSetting(c.name, "");
    }

    struct Band
    {
        const char* name;
        const char* value;
        LdB<signed char> DRCSettingsProcess::*field;
        int expected;
    } bands[] = {
        {"LowBandFilter", "-25", &DRCSettingsProcess::lowBand, -20},
        {"MidBandFilter", "7", &DRCSettingsProcess::midBand, 7},
        {"HighBandFilter", "30", &DRCSettingsProcess::highBand, 20},
    };
    for (const Band& b : bands) {
        PutSetting(b.name, b.value);
        DRCSettingsProcess p(nullptr, false, nullptr, false);
        EXPECT_EQ((p.*b.field).value, b.expected) << b.name << "=" << b.value;
    }
}

TEST_F(DRCSettings, ResponseAndMakeupGainFlags)
{
    struct Case
    {
        const char* peak;
        const char* makeup;
        bool makeupDefault;
        int rms, gain;
    } cases[] = {
        {"0", "", false, 1, 0},   // "0" means RMS; an empty makeup keeps the default
        {"0", "", true, 1, 1},    //
        {"1", "0", true, 0, 0},   // "0" turns makeup off
        {"", "yes", false, 0, 1}, // an empty response is peak; any other text turns makeup on
        {"x", "1", false, 0, 1},
    };
    for (const Case& c : cases) {
        PutSetting("PeakNotRMSResponse", c.peak);
        PutSetting("MakeupGain", c.makeup);
        DRCSettingsProcess p(nullptr, c.makeupDefault, nullptr, false);
        EXPECT_EQ(p.rmsResponse, c.rms) << c.peak << "/" << c.makeup;
        EXPECT_EQ(p.makeupGain, c.gain) << c.peak << "/" << c.makeup;
    }
}

TEST_F(DRCSettings, DefaultsModeIgnoresTheStoreAndTheStreamTakesTheValues)
{
    PutSetting("RMSWindowLength", "40");
    PutSetting("PeakNotRMSResponse", "1");
    const float attenuation = 6.0f;
    uint32_t bits;
    std::memcpy(&bits, &attenuation, sizeof bits);
    DRCCurve curve;
    DRCSettingsProcess p(&curve, true, &bits, true);
    EXPECT_EQ(p.rmsResponse, 1);
    EXPECT_EQ(p.attack, 20);
    EXPECT_EQ(p.release, 500);
    EXPECT_EQ(p.lookAhead, 0);
    EXPECT_EQ(p.rmsWindow, 20);
    EXPECT_EQ(p.makeupGain, 1);
    EXPECT_EQ(p.extraWord, bits);
    EXPECT_EQ(p.curve, &curve);

    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(200, 0.1f))));
    auto* s = dynamic_cast<DRCStream*>(out.Get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    // 20 ms at 44.1 kHz per block; the output gain is 1 / 10^(6/20).
    EXPECT_EQ(s->BlockFrames(), 882);
    EXPECT_NEAR(s->OutputGain(), 1.0 / std::pow(10.0, 0.3), 1e-6);
}

TEST_F(DRCSettings, PeakOrRmsMeansTheSameForTheDialogAndTheBuiltInCurves)
{
    // The built-in rows with the response the compressor panel shows for
    // them. Peak follows each sample; RMS measures the window's mean square,
    // which is the stream's block mode.
    struct Row
    {
        int index;
        bool peak;
    } rows[] = {{1, true}, {2, false}, {3, false}, {4, true}, {5, false}, {6, false}};
    for (const Row& r : rows) {
        // The advanced dialog stores its Peak button as "1", RMS as "0".
        PutSetting("PeakNotRMSResponse", r.peak ? "1" : "0");
        DRCCurve curve;
        DRCSettingsProcess dialog(&curve, false, nullptr, false);
        GraphicCompressorProcess effect;
        effect.ApplyPreset(r.index);
        EXPECT_EQ(DRCFactoryPresets()[r.index].peak_response != 0, r.peak) << r.index;

        const LSoundSource input(new TestBufferSource(44100, 1, std::vector<float>(4000, 0.1f)));
        LSoundSource a, b;
        dialog.CreateStream(a, input);
        effect.CreateStream(b, input);
        auto* fromDialog = dynamic_cast<DRCStream*>(a.Get());
        auto* fromEffect = dynamic_cast<CurveCompressorStream*>(b.Get());
        ASSERT_TRUE(fromDialog && fromEffect);
        EXPECT_EQ(fromDialog->BlockMode(), !r.peak) << r.index;
        EXPECT_EQ(fromEffect->BlockMode(), !r.peak) << r.index;
    }
}

} // namespace
