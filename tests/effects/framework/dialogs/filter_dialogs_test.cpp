// The high-pass, low-pass and band-pass dialogs without a display, in a
// temporary settings store: their preset rows, the row the low-pass dialog
// opens on, a factory row setting the caller's frequency, a user preset's
// "Frequency", the band-pass dialog's fixed opening values and band order,
// and previews that are the filter objects' own streams at those values
// (checked against the objects and, for the band, against sox-made tones).
// A low-pass change while the preview plays on the null device is heard in
// place, without a stop.

#include "effects/framework/dialogs/filter_dialogs.h"

#include "audio/stream/band_pass.h"
#include "audio/stream/biquad.h"
#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/preset_prompt_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

using fwtest::WaitFor;

// Sources, reference streams and frame counts share this rate, so kRate / 2 frames last half a
// second.
constexpr int32_t kRate = 44100;
constexpr uint32_t kDevice = 31;

// The default amplitude of 0.5 peaks at about -6 dBFS. For example, 200 Hz over 22050 frames gives
// 100 full cycles.
std::vector<float> Sine(double hz, int64_t frames, double amplitude = 0.5)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int64_t f = 0; f < frames; ++f)
        s[size_t(f)] = float(amplitude * std::sin(2 * M_PI * hz * double(f) / kRate));
    return s;
}

// A sox-made mono tone of a second.
std::vector<float> SoxTone(int hz)
{
    const std::string raw = "/tmp/klangor-filter-dialog-tone.f32";
    // The volume matches the default amplitude of Sine. A failed run is recorded but does not stop
    // the helper, so the caller checks the length of the result before relying on it.
    EXPECT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 -t raw " + raw + " synth 1 sine " +
                       std::to_string(hz) + " vol 0.5"));
    std::vector<float> s = ReadRawFloats(raw);
    std::remove(raw.c_str());
    return s;
}

// Each call builds a new source with its own read position, so reading a preview cannot move the
// reference stream's input.
LSoundSource Source(const std::vector<float>& s)
{
    return LSoundSource(new TestBufferSource(kRate, 1, s, 1.0f));
}

// The buffer starts as zeros, so a stream that ends early leaves silence at the end. Seeking to
// the start first lets two streams be compared sample by sample.
std::vector<float> ReadAll(LSoundSource s, size_t frames)
{
    std::vector<float> out(frames);
    s->Seek(0);
    s->Read(out.data(), int64_t(frames));
    return out;
}

// The peak in dBFS from the first tenth on (the filters settle before).
double SettledPeakDb(const std::vector<float>& s)
{
    float peak = 0;
    for (size_t i = s.size() / 10; i < s.size(); ++i)
        peak = std::max(peak, std::fabs(s[i]));
    // The floor keeps the logarithm finite: pure silence gives -180 dB instead of minus infinity.
    return 20 * std::log10(std::max(peak, 1e-9f));
}

// Runs one dialog at a time against caller values kept in the fixture. The Open helpers pass the
// addresses of those values, Choose and OnCommand change them through the dialog, and Preview
// reads the stream that the dialog makes from them.
class FilterDialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // The temporary store must be in place before a dialog opens, because saving a preset
        // writes to the settings.
        ASSERT_TRUE(config.Enter("filterdialogs"));
        prompts.Install();
        pa::testing::ResetAll();
        pa::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 1;
        table = {d};
        // The device table is a member because its address is handed over here; TearDown takes it
        // back before the fixture goes away.
        pa::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        // The dialog goes first, while the prompts, the device table and the settings store it may
        // use are still in place.
        dialog.reset();
        prompts.Uninstall();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        // Closing can leave posted work behind. It is run to the end here, before the settings
        // store is left, so that nothing spills into the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    // Opens the dialog and hands its ownership to the dialog member, which destroys any earlier
    // one. The returned pointer keeps the concrete type and is valid only until that member is
    // reset or replaced.
    template <class D> D* Show(std::unique_ptr<D> d, float heightUnits)
    {
        D* raw = d.get();
        // Adding 0.5 before the cut to int rounds to the nearest pixel, so 438.6 becomes 439.
        const int w = int(kFilterDialogWidthUnits * raw->charWidthPixels + 0.5f);
        const int h = int(heightUnits * raw->charHeightPixels + 0.5f);
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(raw, w, h, platform::kStyleTitled, false, nullptr));
        raw->PrepareAndShow(kPositionOnScreen, false);
        dialog = std::move(d);
        return raw;
    }
    HighPassDialog* OpenHighPass(const std::vector<float>& s, LSoundPlayer* player = nullptr)
    {
        return Show(
            std::make_unique<HighPassDialog>(Source(s), Source(s), player, kHighPassDialogTitle, &frequency),
            kFrequencyDialogHeightUnits);
    }
    LowPassDialog* OpenLowPass(const std::vector<float>& s, LSoundPlayer* player = nullptr)
    {
        return Show(
            std::make_unique<LowPassDialog>(Source(s), Source(s), player, kLowPassDialogTitle, &lowPass),
            kFrequencyDialogHeightUnits);
    }
    BandPassDialog* OpenBandPass(const std::vector<float>& s)
    {
        return Show(std::make_unique<BandPassDialog>(Source(s), Source(s), nullptr, kBandPassDialogTitle,
                                                     &bottom, &top, &sections),
                    kBandPassDialogHeightUnits);
    }
    platform::View* V() { return dialog->view.get(); }
    // The text buffer is reused for each row; this works because push_back stores a separate
    // string every time.
    std::vector<std::string> Rows(int32_t combo)
    {
        std::vector<std::string> rows;
        char text[260];
        for (int i = 0; i < LPullDownList::GetItemCount(V(), combo); ++i)
            rows.push_back(LPullDownList::GetItemText(V(), combo, i, text));
        return rows;
    }
    // The command goes straight to the dialog with no event queue between, so a test can check the
    // caller's values on the next line.
    void Choose(int32_t combo, int row)
    {
        LPullDownList::SetSelectedIndex(V(), combo, row);
        dialog->OnCommand(kEffectPresetChangedCommand, 0);
    }
    // Builds the preview from a new source over the given samples, not from the sources the dialog
    // was opened with, so one open dialog can be tried on several inputs.
    std::vector<float> Preview(const std::vector<float>& input)
    {
        LSoundSource out;
        LSoundSource in = Source(input);
        dialog->MakePreviewStream(out, &in);
        EXPECT_EQ(out->GetStatus(), kStreamOk);
        return ReadAll(out, input.size());
    }

    fwtest::ConfigSandbox config;
    fwtest::PresetPrompts prompts;
    std::vector<pa::Device> table;
    int32_t frequency = 1000;
    LowPassProcess lowPass;
    // These values deliberately match none of the band-pass dialog's opening values (20, 20000 and
    // 1), so a test can tell that opening the dialog replaced them.
    int32_t bottom = 7, top = 9;
    int64_t sections = 5;
    std::unique_ptr<KREffectDialog> dialog;
};

TEST_F(FilterDialogTest, HighPassRowsAndTheRadioPresetAtFourKilohertz)
{
    HighPassDialog* d = OpenHighPass(Sine(200, kRate / 2));
    EXPECT_EQ(d->nsWindow->Title(), "High-Pass Filter");
    EXPECT_EQ(
        Rows(kHighPassPresetComboId),
        (std::vector<std::string>{"Select Preset", "General Audio Cleanup", "Radio / Telephone Quality Audio",
                                  "Save Preset...", "Delete Preset"}));
    // The fixture's 1000 Hz equals neither factory row (200 and 4000), so the list stays on its
    // heading row.
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kHighPassPresetComboId), 0);
    EXPECT_EQ(d->frequencyWindow.GetValue(), 1000);

    Choose(kHighPassPresetComboId, 2);
    EXPECT_EQ(frequency, 4000);
    EXPECT_EQ(d->frequencyWindow.GetValue(), 4000);
    Choose(kHighPassPresetComboId, 1);
    EXPECT_EQ(frequency, 200);

    // The preview is the second-order high-pass object's stream at the frequency.
    Choose(kHighPassPresetComboId, 2);
    // 200 Hz lies a factor of 20 below the 4000 Hz corner, about 4.3 octaves. At 12 dB an octave
    // that is some 52 dB, which leaves room beyond the 40 dB asked for below.
    const std::vector<float> low = Sine(200, kRate / 2), high = Sine(12000, kRate / 2);
    for (const std::vector<float>* in : {&low, &high}) {
        LSoundSource expected;
        HighPassBiquadProcess(4000).CreateStream(expected, Source(*in));
        // The samples must be equal, not merely close: the dialog has to run the same filter with
        // the same frequency.
        EXPECT_EQ(Preview(*in), ReadAll(expected, in->size()));
    }
    // Two octaves and more below the corner at 12 dB an octave; well above it, passed.
    EXPECT_LT(SettledPeakDb(Preview(low)) - SettledPeakDb(low), -40.0);
    EXPECT_NEAR(SettledPeakDb(Preview(high)), SettledPeakDb(high), 0.5);
}

TEST_F(FilterDialogTest, FrequencyPresetsOfTheUserKeepFrequency)
{
    HighPassDialog* d = OpenHighPass(Sine(200, 4410));
    d->frequencyWindow.SetValue(750);
    // SetValue only fills the edit window; the command with the window's id makes the dialog copy
    // the number into the caller's variable.
    d->OnCommand(kHighPassFrequencyId, 0);
    EXPECT_EQ(frequency, 750);
    // The answer has to be queued before the row is chosen, because the name is asked for while
    // Choose runs.
    prompts.Queue({{"Rumble", true}});
    // The list ends with the save and delete rows, so two from the end is "Save Preset...": row 3
    // of 5. After saving, "Rumble" takes row 3 and pushes those two down.
    Choose(kHighPassPresetComboId, LPullDownList::GetItemCount(V(), kHighPassPresetComboId) - 2);
    // The fallback of -1 shows up if the key was not written, so it cannot be mistaken for a
    // stored frequency.
    EXPECT_EQ(ReadSettingInt("EffectPresets\\HighPass\\Rumble", "Frequency", -1), 750);
    ASSERT_EQ(Rows(kHighPassPresetComboId)[3], "Rumble");

    // Moving to 4000 first matters: with the frequency still at 750, choosing "Rumble" would prove
    // nothing.
    Choose(kHighPassPresetComboId, 2);
    EXPECT_EQ(frequency, 4000);
    Choose(kHighPassPresetComboId, 3);
    EXPECT_EQ(frequency, 750);
    EXPECT_EQ(d->frequencyWindow.GetValue(), 750);
    EXPECT_STREQ(d->currentName, "Rumble");
}

TEST_F(FilterDialogTest, LowPassOpensOnTheMatchingRow)
{
    // Three of the frequencies belong to a factory row and must select it. 1234 belongs to none
    // and must give row 0 while the edit window still shows 1234.
    struct Case
    {
        int32_t hz;
        int row;
    } cases[] = {{3400, 3}, {1234, 0}, {50, 1}, {20000, 8}};
    for (const Case& c : cases) {
        lowPass.frequency = c.hz;
        LowPassDialog* d = OpenLowPass(Sine(440, 4410));
        EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kLowPassPresetComboId), c.row) << c.hz;
        EXPECT_EQ(d->frequencyWindow.GetValue(), c.hz);
        // Closing here means the next turn changes lowPass.frequency with no dialog open on it.
        dialog.reset();
    }
    lowPass.frequency = 3400;
    LowPassDialog* d = OpenLowPass(Sine(440, 4410));
    EXPECT_EQ(d->nsWindow->Title(), "Low Pass Filter");
    const std::vector<std::string> rows = Rows(kLowPassPresetComboId);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[3], "Human Voice Intelligible");
    EXPECT_EQ(rows[8], "Cut Inaudible High Frequencies");
    Choose(kLowPassPresetComboId, 2);
    EXPECT_EQ(lowPass.frequency, 330);
    // The preview is the caller's object's own stream.
    const std::vector<float> in = Sine(5000, kRate / 4);
    LSoundSource expected;
    // A separate object set to the same 330 Hz serves as the reference, so the comparison does not
    // depend on the object the dialog works on.
    LowPassProcess reference;
    reference.frequency = 330;
    reference.CreateStream(expected, Source(in));
    EXPECT_EQ(Preview(in), ReadAll(expected, in.size()));
}

TEST_F(FilterDialogTest, BandPassOpensAtItsDefaultsAndOrdersTheBand)
{
    BandPassDialog* d = OpenBandPass(Sine(300, 4410));
    EXPECT_EQ(d->nsWindow->Title(), "Band Pass Filter");
    // The fixture held 7, 9 and 5 before, so the dialog ignores the caller's values on opening and
    // writes its own into them.
    EXPECT_EQ(bottom, 20);
    EXPECT_EQ(top, 20000);
    EXPECT_EQ(sections, 1);
    EXPECT_EQ(d->topWindow.GetValue(), 20000);
    EXPECT_EQ(Rows(kBandPassPresetComboId),
              (std::vector<std::string>{"Select Preset", "Low Frequencies Only", "Middle Frequencies Only",
                                        "High Frequencies Only"}));
    Choose(kBandPassPresetComboId, 2);
    EXPECT_EQ(bottom, 300);
    EXPECT_EQ(top, 1000);
    EXPECT_EQ(sections, 1);
    EXPECT_EQ(d->bottomWindow.GetValue(), 300);

    // OnOK must leave the bottom below the top. Reversed edges are swapped. Equal edges are moved
    // one hertz apart by lowering the bottom, 800/800 to 799/800, except at 1, where the top rises
    // instead and gives 1/2.
    struct Case
    {
        int32_t bottom, top, wantBottom, wantTop;
    } cases[] = {{500, 200, 200, 500}, {1, 1, 1, 2}, {800, 800, 799, 800}, {200, 500, 200, 500}};
    for (const Case& c : cases) {
        // The values are written past the edit windows, straight into the caller's variables,
        // which are what OnOK puts in order.
        bottom = c.bottom;
        top = c.top;
        ASSERT_TRUE(d->OnOK());
        EXPECT_EQ(bottom, c.wantBottom) << c.bottom << "/" << c.top;
        EXPECT_EQ(top, c.wantTop) << c.bottom << "/" << c.top;
    }
}

TEST_F(FilterDialogTest, BandPassPreviewRunsTheOrderedBand)
{
    BandPassDialog* d = OpenBandPass(Sine(300, 4410));
    // The edges are entered in reverse on purpose. They stay reversed in the caller's variables,
    // so the preview has to order them itself.
    d->bottomWindow.SetValue(500);
    d->OnCommand(kBandPassBottomId, 0);
    d->topWindow.SetValue(200);
    d->OnCommand(kBandPassTopId, 0);
    d->sectionsWindow.SetValue(2);
    d->OnCommand(kBandPassSectionsId, 0);
    EXPECT_EQ(bottom, 500) << "the caller's values hold what the windows show";
    EXPECT_EQ(sections, 2);

    // 316 Hz is the geometric middle of 200 and 500 (the square root of 100000), and 4000 Hz is
    // three doublings above 500.
    const std::vector<float> inside = SoxTone(316), outside = SoxTone(4000);
    // Stops the test if sox gave nothing, since two empty streams would compare as equal.
    ASSERT_EQ(inside.size(), size_t(kRate));
    for (const std::vector<float>* in : {&inside, &outside}) {
        LSoundSource expected;
        BandPassProcess band;
        // The reference gets the edges in the right order, so equality shows that the preview
        // swapped 500 and 200.
        band.low_hz = 200;
        band.high_hz = 500;
        band.sections = 2;
        band.CreateStream(expected, Source(*in));
        EXPECT_EQ(Preview(*in), ReadAll(expected, in->size()));
    }
    // The band's centre passes; three octaves above, a fourth-order edge cuts deep.
    EXPECT_NEAR(SettledPeakDb(Preview(inside)), SettledPeakDb(inside), 1.0);
    EXPECT_LT(SettledPeakDb(Preview(outside)) - SettledPeakDb(outside), -40.0);
}

TEST_F(FilterDialogTest, ALowPassChangeWhilePlayingIsHeardInPlace)
{
    // With the manual clock the device takes frames only when Pump is called, so the test decides
    // exactly how much is played before and after the change.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    // Three seconds are far more than the two half-second stretches played below, so the tone
    // cannot run out and pass for the filter's effect.
    const std::vector<float> tone = Sine(5000, 3 * kRate);
    lowPass.frequency = 20000;
    LSoundPlayer player;
    OpenLowPass(tone, &player);
    dialog->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    // Plays in blocks of 512 and so rounds up: 22050 frames take 44 blocks, or 22528 frames.
    // Waiting for 16384 buffered frames before each block lets the player keep ahead, so an
    // underrun would not come from the test pumping too fast.
    auto play = [&](int64_t frames) {
        for (int64_t done = 0; done < frames; done += 512) {
            ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() >= 16384; }));
            pa::testing::Pump(512);
        }
    };
    play(kRate / 2);
    // Returns a copy of all the device has played so far, so its size marks the current position.
    auto tapped = [&] { return pa::testing::GetTap(kDevice).channels.at(0); };
    const int64_t changedAt = int64_t(tapped().size());
    Choose(kLowPassPresetComboId, 1); // "Very Low Frequencies Only", 50 Hz
    EXPECT_EQ(lowPass.frequency, 50);
    EXPECT_TRUE(player.IsPlaying()) << "no stop";
    play(kRate / 2);
    EXPECT_EQ(pa::testing::GetTap(kDevice).underruns, 0u) << "no gap";

    const std::vector<int32_t> tap = tapped();
    // The tap holds 32-bit integer samples; dividing by the largest one brings the peak to full
    // scale 1 before it is turned into decibels.
    auto level = [&](int64_t from, int64_t to) {
        double peak = 0;
        for (int64_t f = from; f < to; ++f)
            peak = std::max(peak, std::fabs(double(tap[size_t(f)])) / 2147483647.0);
        return 20 * std::log10(std::max(peak, 1e-9));
    };
    ASSERT_GE(int64_t(tap.size()), changedAt + kRate / 2);
    const double before = level(changedAt - kRate / 4, changedAt);
    // The tone starts at about -6 dB and a one-pole at 20 kHz takes only some 0.3 dB from 5 kHz,
    // so about -6.3 dB is expected.
    EXPECT_GT(before, -8.0) << "5 kHz through a 20 kHz one-pole low-pass";
    // Sound already in the ring when the row changed is still played with the old filter, so
    // measuring starts after repositionKeep frames, plus a tenth of a second for the new filter to
    // settle.
    const int64_t settled = changedAt + player.output.ring.repositionKeep + kRate / 10;
    // A one-pole at 50 Hz: 5 kHz lies 100 times above the corner, about -40 dB.
    EXPECT_LT(level(settled, int64_t(tap.size())), before - 30.0);
    // The player is local to this test while the dialog lives until TearDown, so the window is
    // closed here, while the player it points to still exists.
    dialog->DestroyWindow();
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
