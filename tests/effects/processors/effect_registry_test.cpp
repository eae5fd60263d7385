// The factory's table: which object each chain type id makes, with what
// defaults, and the placeholders for types whose effect is not here.

#include "audio/stream/chorus.h"
#include "audio/stream/one_pole_filter.h"
#include "audio/stream/rate_relabel.h"
#include "audio/stream/unknown_process.h"
#include "audio/stream/voice_pitch_shift.h"
#include "effect_files_helper.h"
#include "effects/processors/amplify.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/distortion.h"
#include "effects/processors/doppler.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/equalizer.h"
#include "effects/processors/flanger.h"
#include "effects/processors/modulation.h"
#include "effects/processors/pitch_processes.h"
#include "effects/processors/radio_effects.h"
#include "effects/processors/reverb.h"
#include "effects/processors/three_band_eq.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Distortion reads the settings store when it is made: a temporary one.
using EffectRegistry = EffectFiles;

// The buffer starts as "?", so a GetName that writes nothing yields a visible wrong name instead
// of stray bytes. Returning a std::string makes the comparison go by content, not by pointer.
std::string NameOf(const LSoundProcess& p)
{
    char name[260] = "?";
    p.GetName(name, sizeof name);
    return name;
}

// Each row makes one object by id and checks it through the base class only. An id with no effect
// of its own still yields an object that reports that id, so a row such as 1000 expects "Unknown"
// and 1000 together.
TEST_F(EffectRegistry, EachTypeIdMakesItsObject)
{
    struct Case
    {
        // Unsigned, so that ids above the signed range can stand in the table as they are.
        uint32_t type;
        const char* name;
        int32_t editor;
        bool usable;
    } cases[] = {
        {1, "Amplify", 1, true},
        {2, "Compressor", 1, true},
        {3, "Echo", 1, true},
        {4, "Chorus", 1, true},
        {5, "Distortion", 1, true},
        {6, "High Pass", 1, true},
        {7, "Flanger", 1, true},
        {8, "Reverb", 1, true},
        {9, "Equalizer", 2, true},
        {10, "Parametric EQ", 3, true},
        {11, "Graphic EQ", 3, true},
        {12, "Visual EQ", 4, true},
        {13, "Pitch Shifter", 1, true},
        {14, "Pitch Shifter", 1, true},
        {15, "Low Pass", 1, true},
        {16, "Unnamed Effect", 1, true},
        {17, "3 Band Equalizer", 1, true},
        {19, "Tremolo", 1, true},
        {20, "Vibrato", 1, true},
        {21, "Doppler", 1, true},
        {22, "Wah-Wah", 1, true},
        {24, "Voice Pitch Shifter", 1, true},
        {28, "AM Radio", 6, true},
        {29, "Telephone", 6, true},
        {39, "Amplify Advanced (Separate Channels)", 1, true},
        {40, "Delay", 1, true},
        // Effects of later work, and ids that never had one, keep their id.
        {18, "Unknown", 1, true},
        {27, "Phaser", 1, true},
        {42, "Unknown", 1, true},
        {1000, "Unknown", 1, true},
        {16383, "Unknown", 1, true},
        {16385, "Unknown", 1, true},
        {32765, "Unknown", 1, true},
        {32768, "Unknown", 1, true},
        {0xFFFFFFF0u, "Unknown", 1, true}, // negative as a signed id
        // Hosted plug-ins are kept but never run here.
        {32766, "Unknown", 1, false},
        {32767, "", 32767, false},
    };
    for (const Case& c : cases) {
        // The factory hands over a raw pointer that the caller must delete. The unique_ptr does so
        // at the end of each pass.
        std::unique_ptr<LSoundProcess> p(CreateSoundProcess(c.type));
        // This has to stop the test, since the lines below dereference the pointer. The id is
        // streamed because the loop gives no other hint of which row failed.
        ASSERT_TRUE(p) << c.type;
        // The cast makes the comparison unsigned: 0xFFFFFFF0 given to the factory matches an id
        // that reads back as -16.
        EXPECT_EQ(uint32_t(p->GetTypeId()), c.type);
        EXPECT_EQ(NameOf(*p), c.name) << c.type;
        EXPECT_EQ(p->GetEditorKind(), c.editor) << c.type;
        EXPECT_EQ(p->IsUsable(), c.usable) << c.type;
        // A new object is active, carries no value and is linked to nothing. Putting it into a
        // chain is left to whoever asked for it.
        EXPECT_EQ(p->bypass, 0);
        EXPECT_EQ(p->value, 0u);
        EXPECT_EQ(p->next, nullptr);
    }
    // Null is a possible answer, so callers must test for it. Only these two ids are checked for
    // it: 16384 gives nothing while its neighbours 16383 and 16385 in the table give placeholders.
    EXPECT_EQ(CreateSoundProcess(0), nullptr);
    EXPECT_EQ(CreateSoundProcess(16384), nullptr);
}

// One pointer is reused for all types. Each reset deletes the object before it, so a reference
// such as chorus or flanger is valid only up to the next reset. The static_casts are unchecked:
// the class named must be the one the factory makes for that id, or the read is undefined.
TEST_F(EffectRegistry, DefaultsOnCreation)
{
    std::unique_ptr<LSoundProcess> p(CreateSoundProcess(1));
    EXPECT_EQ(static_cast<AmplifyProcess&>(*p).gain, 1.0f);

    p.reset(CreateSoundProcess(4));
    auto& chorus = static_cast<ChorusProcess&>(*p);
    EXPECT_EQ(chorus.delay_ms, 40);
    EXPECT_EQ(chorus.frequency, 0.5);
    EXPECT_EQ(chorus.depth_percent, 5);
    EXPECT_EQ(chorus.gain_percent, 70);

    p.reset(CreateSoundProcess(3));
    EXPECT_EQ(static_cast<EchoProcess&>(*p).gain, 50);
    EXPECT_EQ(static_cast<EchoProcess&>(*p).time, 1000);
    p.reset(CreateSoundProcess(40));
    EXPECT_EQ(static_cast<DelayProcess&>(*p).gain, 50);
    EXPECT_EQ(static_cast<DelayProcess&>(*p).repeats, 1);
    EXPECT_EQ(static_cast<DelayProcess&>(*p).time, 1000);
    p.reset(CreateSoundProcess(7));
    auto& flanger = static_cast<FlangerProcess&>(*p);
    EXPECT_EQ(flanger.delay_ms, 5);
    EXPECT_EQ(flanger.frequency, 0.5);
    EXPECT_EQ(flanger.depth_percent, 70);
    EXPECT_EQ(flanger.gain_percent, 60);
    p.reset(CreateSoundProcess(8));
    auto& reverb = static_cast<ReverbProcess&>(*p);
    EXPECT_EQ(reverb.decay, 100u);
    EXPECT_EQ(reverb.diffusion, 20);
    EXPECT_EQ(reverb.wet, 0);
    EXPECT_EQ(reverb.dry, 0);

    p.reset(CreateSoundProcess(6));
    EXPECT_EQ(static_cast<HighPassProcess&>(*p).frequency, 50);
    EXPECT_EQ(static_cast<HighPassProcess&>(*p).percent, 100);
    p.reset(CreateSoundProcess(15));
    EXPECT_EQ(static_cast<LowPassProcess&>(*p).frequency, 1600);

    p.reset(CreateSoundProcess(13));
    EXPECT_EQ(static_cast<PitchShifterProcess&>(*p).factor, 1.0);
    EXPECT_EQ(static_cast<PitchShifterProcess&>(*p).flag, 0);
    p.reset(CreateSoundProcess(24));
    EXPECT_EQ(static_cast<VoicePitchShifterProcess&>(*p).ratio, 1.0);
    EXPECT_EQ(static_cast<VoicePitchShifterProcess&>(*p).preserve_formants, 1);

    p.reset(CreateSoundProcess(14));
    EXPECT_EQ(static_cast<PitchShiftProcess&>(*p).ratio, 1.0);
    EXPECT_EQ(static_cast<PitchShiftProcess&>(*p).option, 1);
    p.reset(CreateSoundProcess(16));
    // Checked through the base class, as no member of the concrete type is needed.
    EXPECT_EQ(p->GetParamCount(), 0);
    p.reset(CreateSoundProcess(17));
    auto& eq = static_cast<ThreeBandEQProcess&>(*p);
    EXPECT_EQ(eq.low, 0);
    EXPECT_EQ(eq.mid, 0);
    EXPECT_EQ(eq.high, 0);
    EXPECT_EQ(eq.GetParamCount(), 3);
    p.reset(CreateSoundProcess(19));
    EXPECT_EQ(static_cast<TremoloProcess&>(*p).frequency, 5.0);
    EXPECT_EQ(static_cast<TremoloProcess&>(*p).depth, 50);
    p.reset(CreateSoundProcess(20));
    EXPECT_EQ(static_cast<VibratoProcess&>(*p).frequency, 10.0);
    // 0.19 has no exact binary form, so this equality holds only while the field is a double set
    // from the same literal. A float field would widen to a different value and fail.
    EXPECT_EQ(static_cast<VibratoProcess&>(*p).depth, 0.19);
    p.reset(CreateSoundProcess(21));
    auto& doppler = static_cast<DopplerProcess&>(*p);
    // The value is 250 / 9, which no double holds exactly, so the comparison allows a few units in
    // the last place.
    EXPECT_DOUBLE_EQ(doppler.velocity, 27.77777777777778);
    EXPECT_EQ(doppler.horizontal, 10);
    EXPECT_EQ(doppler.vertical, 10);
    EXPECT_EQ(doppler.envelope, 1);
    p.reset(CreateSoundProcess(22));
    auto& wah = static_cast<WahWahProcess&>(*p);
    EXPECT_EQ(wah.resonance, 80);
    EXPECT_EQ(wah.depth, 100);
    EXPECT_EQ(wah.centre, 500);
    EXPECT_EQ(wah.wah_frequency, 5.0);

    p.reset(CreateSoundProcess(9));
    // The reference points into the object p owns. It stays valid to the end because p is not
    // reset again.
    const LEQCurve& curve = static_cast<EqualizerProcess&>(*p).curve;
    // Two points at 0 dB, one at each end, make a flat curve: a new equalizer leaves the level
    // alone.
    EXPECT_EQ(curve.PointCount, 2u);
    EXPECT_EQ(curve.Points[0].frequency, 10.0f);
    EXPECT_EQ(curve.Points[0].gain, 0.0f);
    EXPECT_EQ(curve.Points[1].frequency, 20000.0f);
    EXPECT_EQ(curve.Points[1].gain, 0.0f);
    EXPECT_EQ(curve.LogFrequencyScale, 1);
    EXPECT_EQ(curve.BandMode, 0);
    EXPECT_EQ(curve.BandCount, 0);
    EXPECT_EQ(curve.GraphValues[0], 255);
    EXPECT_EQ(curve.GraphValues[1], 255);
    // Both start at values other than the expected ones, so the result shows that the call writes
    // width and height.
    uint32_t w = 1, h = 2;
    p->GetEditorSize(&w, &h);
    EXPECT_EQ(w, 500u);
    EXPECT_EQ(h, 250u);
    // For this effect the parameter count follows the number of curve points, here the two default
    // ones.
    EXPECT_EQ(p->GetParamCount(), 2);
}

TEST(PluginPlaceholder, ClonesStayUnusable)
{
    // Built directly, without the factory. The id is a constructor argument, so Clone has to carry
    // it over for the copy to report 32767 as well.
    PluginPlaceholderProcess p(32767);
    std::unique_ptr<LSoundProcess> copy(p.Clone());
    EXPECT_EQ(copy->GetTypeId(), 32767);
    EXPECT_FALSE(copy->IsUsable());
    EXPECT_FALSE(copy->HasPluginEditor());
}

} // namespace
