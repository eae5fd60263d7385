// The Speed Change and Speed and Pitch Change dialogs without a display: the
// conversions between percentage, duration and semitones, the value controls'
// ranges and places, the commands and which fields follow, the factory and
// user presets, the speed guard on a stream that reports a huge length, the
// OK check and the preview streams.

#include "effects/framework/dialogs/pitch_change_dialog.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"

#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/number_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

using fwtest::ReadToEnd;
using fwtest::StrongestHz;

// Checks the arithmetic behind the speed, pitch and key dialogs first, then the dialogs themselves
// through a fixture that opens them on made-up sounds. A dialog starts from the percentage in the
// fixture's value and writes it back there when OK accepts it. Tests change a field and send its
// command, then read the other fields, the recorded alerts, the stored presets or the preview
// stream. This constant, about 1.35 Hz, is how far a measured tone may lie from the expected one.
constexpr double kBinHz = 44100.0 / 32768.0;

TEST(SpeedPitchConversions, DurationsPercentagesAndSemitones)
{
    // 1.2345 s: 54441 frames, 1234 whole milliseconds.
    EXPECT_EQ(SoundMilliseconds(54441, 44100), 1234);
    // The duration is built from whole milliseconds, so the exact 1.23449 s gives 1.234.
    EXPECT_DOUBLE_EQ(DurationFromPercent(54441, 44100, 100), 1.234);
    struct Case
    {
        // 441000 frames at 44100 Hz last 10 s, and the duration is 10 x 100 / percent: 200 gives 5
        // s and 1 gives 1000 s. The loop checks the same pairs in both directions.
        double percent, seconds;
    } tenSeconds[] = {{200, 5}, {50, 20}, {100, 10}, {400, 2.5}, {1, 1000}};
    for (const Case& c : tenSeconds) {
        EXPECT_DOUBLE_EQ(DurationFromPercent(441000, 44100, c.percent), c.seconds) << c.percent;
        EXPECT_DOUBLE_EQ(PercentFromDuration(441000, 44100, c.seconds), c.percent) << c.seconds;
    }
    EXPECT_DOUBLE_EQ(PercentFromDuration(441000, 44100, 8), 125);
    // No sound, no rate.
    EXPECT_EQ(DurationFromPercent(0, 44100, 100), 0.0);
    // A zero rate or percentage would be a divisor, so these calls must answer 0 instead of
    // infinity or NaN.
    EXPECT_EQ(DurationFromPercent(441000, 0, 100), 0.0);
    EXPECT_EQ(DurationFromPercent(441000, 44100, 0), 0.0);
    EXPECT_EQ(PercentFromDuration(441000, 0, 5), 0.0);
    // A length whose product with 1000 would overflow 64 bits.
    EXPECT_EQ(SoundMilliseconds(int64_t(1) << 62, 44100), (int64_t(1) << 62) / 44100 * 1000 +
                                                              ((int64_t(1) << 62) % 44100) * 1000 / 44100);

    // NaN fails every ordered comparison, so a plain minimum and maximum test could let it
    // through; it has to come out as the lowest speed, 1. 0.5 and -3 rise to 1 and 500 drops to
    // 400.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [in, out] : {std::pair{nan, 1.0}, {0.5, 1.0}, {-3.0, 1.0}, {500.0, 400.0}, {125.5, 125.5}})
        EXPECT_EQ(ClampSpeedPercent(in), out) << in;

    // Semitones are 12 x log2(percent / 100): 400 percent is two octaves, so 24.
    EXPECT_EQ(SemitonesFromPercent(400), 24.0);
    EXPECT_NEAR(SemitonesFromPercent(1), -79.7262742772967, 1e-12);
    EXPECT_NEAR(SemitonesFromPercent(150), 7.0195500, 1e-7);
    // The expected percentages are written with three decimals, hence the tolerance of half a
    // thousandth.
    EXPECT_NEAR(PercentFromSemitones(10), 178.180, 5e-4);
    EXPECT_NEAR(PercentFromSemitones(-7), 66.742, 5e-4);
    EXPECT_NEAR(PercentFromSemitones(3), 118.921, 5e-4);
    EXPECT_DOUBLE_EQ(PercentFromSemitones(SemitonesFromPercent(37.5)), 37.5);
}

TEST(SpeedPitchConversions, DurationPlacesGuardAndRescale)
{
    struct Case
    {
        // The cases fit a budget of five characters shared by the decimals, the whole digits of
        // the larger bound and a minus sign. 1000 takes four and leaves 1 place, 123.4 takes three
        // and leaves 2, and 9 with the sign of -1.5 leaves 3. 1000000 uses up more than the budget
        // and gives 0, not a negative count.
        double a, b;
        int32_t places;
    } cases[] = {{2.5, 1000, 1}, {0, 0, 4}, {0.3, 123.4, 2}, {2500, 1000000, 0}, {-1.5, 9, 3}, {12, 99999, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DurationDecimalPlaces(c.a, c.b), c.places) << c.a << " " << c.b;

    // At 1 percent a sound gets 100 times as long, which takes this length to about 2^63 frames,
    // the edge of a signed 64-bit count. At 2 percent it needs half of that and fits.
    const int64_t huge = int64_t(std::ldexp(1.0, 63) / 100);
    EXPECT_FALSE(SpeedFitsLength(huge, 1.0));
    EXPECT_TRUE(SpeedFitsLength(huge, 2.0));
    EXPECT_TRUE(SpeedFitsLength(0, 1.0));
    // The lowest speed offered must pass the guard itself, or a corrected value would be refused
    // again.
    EXPECT_TRUE(SpeedFitsLength(huge, LowestSpeedPercent(huge)));
    EXPECT_NEAR(LowestSpeedPercent(huge), 1.05, 1e-9);

    // The position is divided by the old factor and multiplied by the new one: 44100 / 2 x 1 =
    // 22050.
    EXPECT_EQ(RescalePreviewPosition(44100, 2.0, 1.0), 22050);
    EXPECT_EQ(RescalePreviewPosition(33333, 3.0, 1.5), 16666); // trunc(11111) x 1.5, truncated
    // An old factor of 0 can't be divided by, so the position stays as it is.
    EXPECT_EQ(RescalePreviewPosition(500, 0.0, 2.0), 500);
}

// Keeps at most one dialog of each kind. Opening the same kind again destroys the earlier one, so
// a pointer from the previous call must not be used afterwards.
class SpeedDialogs : public fwtest::EffectDialogFixture
{
protected:
    // The dialogs must be gone before the base fixture is torn down, and window is cleared ahead
    // of them so that it can't be left pointing at a destroyed one.
    void TearDown() override
    {
        window = nullptr;
        speed.reset();
        pitch.reset();
        keyDialog.reset();
        fwtest::EffectDialogFixture::TearDown();
    }
    // Set value before calling this: the dialog takes its starting percentage from it and keeps
    // its address for the result. The player may be null when the test plays nothing.
    SpeedChangeDialog* OpenSpeed(LSoundSource sound, bool showDuration = true, LSoundPlayer* player = nullptr)
    {
        speed = std::make_unique<SpeedChangeDialog>(sound, sound, player, &value, showDuration);
        // Some sounds here only report a length: no waveform is drawn.
        speed->previewShown = false;
        return Show(speed.get(), kSpeedChangeWidthUnits, kSpeedChangeHeightUnits);
    }
    SpeedAndPitchDialog* OpenSpeedPitch(LSoundSource sound, bool showDuration = true)
    {
        pitch = std::make_unique<SpeedAndPitchDialog>(sound, sound, nullptr, &value, showDuration);
        pitch->previewShown = false;
        return Show(pitch.get(), kSpeedPitchWidthUnits, kSpeedPitchHeightUnits);
    }
    // What a user's entry does: the control's value, then its command.
    void Enter(KRSliderDecimalDialog& w, double v)
    {
        // Setting the value alone leaves the other fields unchanged; the command sent next is what
        // makes them follow.
        w.SetValueDouble(v);
        window->OnCommand(w.notifyCommand, 0);
    }
    // Text typed into the control's input, not clamped.
    static void Type(KRSliderDecimalDialog& w, double v)
    {
        // Writes straight into the text field inside the value control, past the range limit of
        // SetValueDouble. That is how a test gets 450 into a field that ends at 400, so that OnOK
        // has something to refuse.
        auto* input = controls_detail::Find<LCocoaInputUpDownImpl>(w.binding.window, w.binding.id);
        ASSERT_NE(input, nullptr);
        input->textField->SetStringValue(std::to_string(v));
    }

    // pitchMode chooses between the two forms of one dialog: true opens Pitch Change, false opens
    // Key Change. The key is the detected key's text, and an empty one means that none was
    // detected.
    PitchChangeDialog* OpenPitch(bool pitchMode, const char* key, LSoundSource sound = Reporting(kRate))
    {
        keyDialog = std::make_unique<PitchChangeDialog>(sound, sound, nullptr, &value, pitchMode, key);
        keyDialog->previewShown = false;
        return Show(keyDialog.get(), kPitchChangeWidthUnits, kPitchChangeHeightUnits);
    }

    // Both the input and the output of a dialog. Tests compare it after OnOK to see whether a
    // result was handed back.
    double value = 100.0;
    std::unique_ptr<PitchChangeDialog> keyDialog;
    std::unique_ptr<SpeedChangeDialog> speed;
    std::unique_ptr<SpeedAndPitchDialog> pitch;
};

TEST_F(SpeedDialogs, ControlsTitlesRangesAndPlaces)
{
    value = 50.0;
    SpeedChangeDialog* d = OpenSpeed(Reporting(10 * kRate));
    EXPECT_EQ(d->nsWindow->Title(), "Speed Change");
    EXPECT_EQ(d->percentWindow.dmin, 1.0);
    EXPECT_EQ(d->percentWindow.dmax, 400.0);
    EXPECT_EQ(d->percentWindow.places, 3u);
    // The duration range comes from the speed limits: 10 s at 400 percent is 2.5 s, and at 1
    // percent 1000 s. These bounds give one decimal place.
    EXPECT_EQ(d->durationWindow.dmin, 2.5);
    EXPECT_EQ(d->durationWindow.dmax, 1000.0);
    EXPECT_EQ(d->durationWindow.places, 1u);
    EXPECT_EQ(d->Percent(), 50.0);
    EXPECT_EQ(d->durationWindow.GetValueDouble(), 20.0);
    // These row numbers are what the later tests pass to Choose: 1 is Original, 2 Faster and 3
    // Slower.
    const char* rows[] = {"Select Preset", "Original", "Faster", "Slower", "Save Preset...", "Delete Preset"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ItemText(kSpeedChangePresetComboId, i), rows[i]);
    int w = 0, h = 0;
    d->GetSize(&w, &h);
    // The width is given in character widths and rounded to the nearest pixel.
    EXPECT_EQ(w, int(71.25f * d->charWidthPixels + 0.5f));

    value = 400.0;
    SpeedAndPitchDialog* p = OpenSpeedPitch(Reporting(10 * kRate));
    EXPECT_EQ(p->nsWindow->Title(), "Speed and Pitch Change");
    // The semitone range is the percentage range converted, so its ends belong to 1 and 400
    // percent.
    EXPECT_EQ(p->semitoneWindow.dmin, -79.7262742772967);
    EXPECT_EQ(p->semitoneWindow.dmax, 24.0);
    EXPECT_EQ(p->semitoneWindow.GetValueDouble(), 24.0);
    EXPECT_EQ(p->durationWindow.GetValueDouble(), 2.5);
    EXPECT_EQ(ItemText(kSpeedPitchPresetComboId, 2), "Faster");
}

TEST_F(SpeedDialogs, SpeedChangeFieldsFollowEachOther)
{
    SpeedChangeDialog* d = OpenSpeed(Reporting(10 * kRate));
    // Set by code: nothing follows until the command.
    d->percentWindow.SetValueDouble(200);
    // Still the duration of 100 percent, since no command has been sent yet.
    EXPECT_EQ(d->durationWindow.GetValueDouble(), 10.0);
    window->OnCommand(kSpeedChangePercentId, 0);
    EXPECT_EQ(d->durationWindow.GetValueDouble(), 5.0);

    struct Case
    {
        // A duration out of range is first pulled into it, and the percentage follows from the
        // limit: 5000 s becomes 1000 s and 1 percent, 1 s becomes 2.5 s and 400 percent.
        double seconds, percent, shown;
    } cases[] = {{8, 125, 8}, {20, 50, 20}, {5000, 1, 1000}, {1, 400, 2.5}};
    for (const Case& c : cases) {
        Enter(d->durationWindow, c.seconds);
        EXPECT_DOUBLE_EQ(d->Percent(), c.percent) << c.seconds;
        EXPECT_EQ(d->durationWindow.GetValueDouble(), c.shown) << c.seconds;
    }
    for (auto [row, percent] : {std::pair{2, 125.0}, {3, 75.0}, {1, 100.0}}) {
        Choose(kSpeedChangePresetComboId, row);
        EXPECT_EQ(d->Percent(), percent) << row;
        // The field shows tenths of a second: 75 percent of a 10 s sound gives 13.33 s, read back
        // as 13.3.
        EXPECT_DOUBLE_EQ(d->durationWindow.GetValueDouble(), std::round(10000.0 / percent) / 10) << row;
    }
    Choose(kSpeedChangePresetComboId, 0);
    EXPECT_EQ(d->Percent(), 100.0) << "Select Preset changes nothing";
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SpeedDialogs, SpeedAndPitchFieldsPresetsAndHiddenDuration)
{
    SpeedAndPitchDialog* d = OpenSpeedPitch(Reporting(10 * kRate));
    struct Case
    {
        int row;
        // The presets are defined in semitones and the percentage is derived from them, rounded to
        // three places: 10 semitones give 178.180 and a duration of 5.6 s.
        double semitones, percent;
    } presets[] = {{2, 10, 178.180}, {3, -7, 66.742}, {1, 0, 100}};
    for (const Case& c : presets) {
        Choose(kSpeedPitchPresetComboId, c.row);
        EXPECT_EQ(d->semitoneWindow.GetValueDouble(), c.semitones) << c.row;
        EXPECT_NEAR(d->Percent(), c.percent, 1e-9) << c.row;
        EXPECT_NEAR(d->durationWindow.GetValueDouble(), std::round(10000.0 / c.percent) / 10, 1e-9) << c.row;
    }
    Enter(d->percentWindow, 400);
    EXPECT_EQ(d->semitoneWindow.GetValueDouble(), 24.0);
    EXPECT_EQ(d->durationWindow.GetValueDouble(), 2.5);
    // 20 s for a 10 s sound is half speed, which is one octave down.
    Enter(d->durationWindow, 20);
    EXPECT_EQ(d->Percent(), 50.0);
    EXPECT_NEAR(d->semitoneWindow.GetValueDouble(), -12.0, 5e-4);
    Enter(d->semitoneWindow, 12);
    EXPECT_EQ(d->Percent(), 200.0);
    EXPECT_EQ(d->durationWindow.GetValueDouble(), 5.0);

    // Without the duration row the duration never moves the percentage.
    value = 150.0;
    // 2.5 s would mean 400 percent if the hidden field still counted, so an unchanged 150 proves
    // that it is ignored. Semitones still drive the percentage.
    SpeedAndPitchDialog* hidden = OpenSpeedPitch(Reporting(10 * kRate), false);
    Enter(hidden->durationWindow, 2.5);
    EXPECT_EQ(hidden->Percent(), 150.0);
    Enter(hidden->semitoneWindow, -12);
    EXPECT_EQ(hidden->Percent(), 50.0);
}

TEST_F(SpeedDialogs, GuardOnAStreamNearTheLargestLength)
{
    const int64_t huge = int64_t(std::ldexp(1.0, 63) / 100);
    SpeedChangeDialog* d = OpenSpeed(Reporting(huge));
    EXPECT_TRUE(alerts.empty()) << "100 % passes";
    // The guard does two things on a speed that is too low: it shows one alert and raises the
    // field to the lowest speed that fits, about 1.05 percent.
    Enter(d->percentWindow, 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Change can't be applied");
    EXPECT_EQ(alerts[0].detail, "You can't apply a speed this low to this file as it will increase the size of the "
                                "file beyond the maximum size allowed by Klangor.");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    // The field holds three decimals, so the corrected value may differ by half a thousandth.
    EXPECT_NEAR(d->Percent(), 1.05, 5e-4);
    EXPECT_TRUE(SpeedFitsLength(huge, d->Percent()));

    // The preview keeps 1.0 while the guard fails.
    d->percentWindow.SetValueDouble(1);
    LSoundSource out;
    d->MakePreviewStream(out, &d->playInput);
    EXPECT_EQ(d->resultFactor, 1.0);
    EXPECT_EQ(alerts.size(), 1u) << "the preview's guard shows nothing";
    // OK runs the guard with its message and stays open.
    value = 77.0;
    // 77 is a marker that neither the dialog nor the guard would produce, so finding it afterwards
    // shows that a refused OK writes nothing back.
    EXPECT_FALSE(d->OnOK());
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(value, 77.0);
    // The refused OK also corrected the field, so the same preview call now gets 1.05 percent, a
    // factor of 0.0105.
    d->MakePreviewStream(out, &d->playInput);
    EXPECT_NEAR(d->resultFactor, 0.0105, 5e-6);

    SpeedAndPitchDialog* p = OpenSpeedPitch(Reporting(huge));
    Enter(p->percentWindow, 1);
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[2].message, "Change can't be applied");
}

TEST_F(SpeedDialogs, OkRefusesAboveFourHundredAndHandsBackThePercentage)
{
    struct Case
    {
        bool speedOnly;
        const char* message;
    } cases[] = {{true, "Speed Change Percent must be less than 400"},
                 {false, "Speed-Pitch Change Percent must be less than 400"}};
    for (const Case& c : cases) {
        // The alerts are emptied for each case, because the count below must be that of one
        // refusal.
        alerts.clear();
        value = 100.0;
        // The two branches have different pointer types, so one is cast to the shared base to give
        // the conditional a common type.
        SpeedPitchDialogBase* d = c.speedOnly ? static_cast<SpeedPitchDialogBase*>(OpenSpeed(Reporting(kRate)))
                                              : OpenSpeedPitch(Reporting(kRate));
        Type(d->percentWindow, 450);
        EXPECT_FALSE(d->OnOK());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, c.message);
        EXPECT_EQ(alerts[0].detail, "Invalid value");
        EXPECT_EQ(value, 100.0);
        // The same dialog must accept a valid value after a refusal, with no need to reopen it.
        Type(d->percentWindow, 137.5);
        EXPECT_TRUE(d->OnOK());
        EXPECT_EQ(value, 137.5);
    }
}

TEST_F(SpeedDialogs, UserPresetsStoreThousandthsAndReadBack)
{
    SpeedChangeDialog* d = OpenSpeed(Reporting(10 * kRate));
    Enter(d->percentWindow, 123.4567);
    // WritePresetValues takes the preset's name from currentName, so it has to be filled in first.
    std::snprintf(d->currentName, sizeof d->currentName, "%s", "Quick");
    d->WritePresetValues();
    char key[260];
    d->MakePresetKey(key, "Quick");
    // Presets are stored as whole thousandths: 123.4567 is shown as 123.457 and saved as 123457.
    EXPECT_EQ(ReadSettingInt(key, "SpeedChange", -1), 123457) << "the control shows three places";
    // Moves the field away from the saved value, so that reading the preset back has a visible
    // effect.
    Enter(d->percentWindow, 300);
    d->ReadPresetValues("Quick");
    EXPECT_EQ(d->Percent(), 123.457);
    EXPECT_NEAR(d->durationWindow.GetValueDouble(), 8.1, 1e-9) << "the command was re-sent";
    // A preset that was never stored falls back to 100 percent, no change.
    d->ReadPresetValues("Missing");
    EXPECT_EQ(d->Percent(), 100.0);

    SpeedAndPitchDialog* p = OpenSpeedPitch(Reporting(10 * kRate));
    Enter(p->semitoneWindow, -7.25);
    std::snprintf(p->currentName, sizeof p->currentName, "%s", "Down");
    p->WritePresetValues();
    p->MakePresetKey(key, "Down");
    // This dialog stores semitones rather than the percentage, so the stored number can be
    // negative: -7.25 becomes -7250.
    EXPECT_EQ(ReadSettingInt(key, "SpeedPitchChange", 0), -7250);
    Enter(p->semitoneWindow, 3);
    p->ReadPresetValues("Down");
    EXPECT_EQ(p->semitoneWindow.GetValueDouble(), -7.25);
    EXPECT_NEAR(p->Percent(), PercentFromSemitones(-7.25), 5e-4);
    // A preset without the value means no change.
    p->ReadPresetValues("Missing");
    EXPECT_EQ(p->semitoneWindow.GetValueDouble(), 0.0);
    EXPECT_EQ(p->Percent(), 100.0);
}

TEST_F(SpeedDialogs, PreviewStreamsChangeSpeedAndPitch)
{
    value = 200.0;
    SpeedChangeDialog* d = OpenSpeed(Sine(440, 2 * kRate));
    LSoundSource out;
    d->MakePreviewStream(out, &d->playInput);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(d->resultFactor, 2.0);
    std::vector<float> y = ReadToEnd(*out, 4 * kRate);
    EXPECT_NEAR(double(y.size()), double(kRate), kRate * 0.01) << "2 s at 200 % last 1 s";
    // The tone stays at 440 Hz although the sound is half as long: this dialog changes speed
    // without pitch.
    EXPECT_NEAR(StrongestHz(y, 4000, kRate), 440.0, kBinHz);

    SpeedAndPitchDialog* p = OpenSpeedPitch(Sine(440, 2 * kRate));
    Enter(p->percentWindow, 150);
    p->MakePreviewStream(out, &p->playInput);
    // Here the pitch moves with the speed: 440 x 1.5 = 660 Hz, and 2 s shrink to about 1.33 s.
    EXPECT_EQ(p->resultFactor, 1.5);
    y = ReadToEnd(*out, 4 * kRate);
    EXPECT_NEAR(double(y.size()), 2.0 * kRate / 1.5, kRate * 0.01);
    EXPECT_NEAR(StrongestHz(y, 2000, kRate), 660.0, kBinHz);
}

TEST_F(SpeedDialogs, APlayingPreviewFollowsAValueChange)
{
    // With the manual clock the device takes frames only when the test pumps them, so the playback
    // does not depend on the machine's timing.
    platform::audio::testing::SetClock(platform::audio::testing::Clock::kManual);
    LSoundPlayer player;
    SpeedChangeDialog* d = OpenSpeed(Sine(440, 4 * kRate), true, &player);
    d->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    // Waits for a well-filled buffer before every block of 512 frames, so a slow producer thread
    // can't cause an underrun that the test would blame on the switch. The count is rounded up to
    // whole blocks.
    auto play = [&](int64_t frames) {
        for (int64_t done = 0; done < frames; done += 512) {
            ASSERT_TRUE(fwtest::WaitFor([&] { return player.output.GetBufferedFrames() >= 16384; }));
            platform::audio::testing::Pump(512);
        }
    };
    play(kRate / 4);
    const LSoundSource before = player.Source();
    // Row 2 is Faster, 125 percent, so the factor becomes 1.25 while the player keeps running.
    Choose(kSpeedChangePresetComboId, 2);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_NE(player.Source().Get(), before.Get()) << "the new speed plays in place";
    EXPECT_EQ(d->resultFactor, 1.25);
    play(kRate / 4);
    // Checked after another quarter second, so it covers the change of source as well as the
    // playback on either side.
    EXPECT_EQ(platform::audio::testing::GetTap(kDevice).underruns, 0u);
    // The player is a local and the fixture's dialog outlives it, so the window must be closed
    // here, while the dialog's pointer to the player is still valid.
    d->DestroyWindow();
    EXPECT_FALSE(player.IsPlaying());
}

TEST(KeyNames, NotesAndTargetEntries)
{
    struct Note
    {
        const char* key;
        // Notes count semitones up from A, so C is 3 and G# is 11; major and minor share the
        // numbers. A text without a known note gives 0, the same as A.
        int note;
    } notes[] = {{"A Major", 0},  {"A# Major", 1}, {"D# Minor (Natural)", 6}, {"G# Minor (Natural)", 11},
                 {"C Major", 3},  {"F# Major", 9}, {"Nothing here", 0},        {"E Minor (Natural)", 7}};
    for (const Note& n : notes)
        EXPECT_EQ(FindKeyNote(n.key), n.note) << n.key;

    struct Entry
    {
        const char* key;
        // Entry 12 is the key itself and the shift is entry - 12. C with entry 11 is one down,
        // "-B", and entries 0 and 24 are a full octave away, told from the key by their sign.
        // "Whatever" counts as note A and as minor, so entry 14 gives "+B Minor (Natural)".
        int entry;
        const char* text;
    } entries[] = {
        {"D# Minor (Natural)", 0, "-D# Minor (Natural)"}, {"D# Minor (Natural)", 12, "D# Minor (Natural)"},
        {"D# Minor (Natural)", 13, "+E Minor (Natural)"}, {"C Major", 1, "-C# Major"},
        {"C Major", 11, "-B Major"},                      {"C Major", 24, "+C Major"},
        {"Whatever", 14, "+B Minor (Natural)"},
    };
    char text[260];
    for (const Entry& e : entries) {
        FormatTargetKey(text, e.key, e.entry);
        EXPECT_STREQ(text, e.text) << e.key << " " << e.entry;
    }
}

TEST_F(SpeedDialogs, KeyChangeListsAndTheTargetKeyTable)
{
    PitchChangeDialog* d = OpenPitch(false, "D# Minor (Natural)");
    EXPECT_EQ(d->nsWindow->Title(), "Key Change");
    ASSERT_EQ(Count(kPitchChangeDetectedListId), 25);
    EXPECT_EQ(ItemText(kPitchChangeDetectedListId, 0), "No Key Detected");
    EXPECT_EQ(ItemText(kPitchChangeDetectedListId, 1), "A Major");
    EXPECT_EQ(ItemText(kPitchChangeDetectedListId, 13), "A Minor (Natural)");
    EXPECT_EQ(ItemText(kPitchChangeDetectedListId, 24), "G# Minor (Natural)");
    // Row 0 means no key, rows 1 to 12 are the major keys from A and 13 to 24 the minor ones. D#
    // is note 6, so its minor key is row 13 + 6 = 19.
    EXPECT_EQ(Selected(kPitchChangeDetectedListId), 19);
    ASSERT_EQ(Count(kPitchChangeTargetListId), 25);
    // Entry 12 in the middle is no shift, which matches the starting 100 percent.
    EXPECT_EQ(Selected(kPitchChangeTargetListId), 12);
    EXPECT_EQ(ItemText(kPitchChangeTargetListId, 13), "+E Minor (Natural)");
    EXPECT_TRUE(Enabled(d, kPitchChangeTargetListId));
    // In this form the key lists set the shift, so both sliders are disabled, though their values
    // still follow.
    EXPECT_FALSE(Enabled(&d->semitoneWindow, kSliderPanelSlider));
    EXPECT_FALSE(Enabled(&d->percentWindow, kSliderPanelSlider));

    // Typed values move the target entry (truncating toward zero).
    struct Typed
    {
        bool percent;
        double value;
        // The entry is 12 plus the whole semitones, kept within 0 to 24: 7.020 gives 19, -2.5
        // gives 10 and -0.5 stays at 12. 1 percent is about -79.7 semitones and ends at entry 0.
        int entry;
        double semitones, shownPercent;
    } typed[] = {
        {true, 150, 19, 7.020, 150},    {false, -2.5, 10, -2.5, 86.554}, {false, -0.5, 12, -0.5, 97.153},
        {true, 1, 0, -79.726, 1},       {false, 24, 24, 24, 400},        {false, 11.9, 23, 11.9, 198.848},
    };
    for (const Typed& t : typed) {
        Enter(t.percent ? d->percentWindow : d->semitoneWindow, t.value);
        EXPECT_EQ(Selected(kPitchChangeTargetListId), t.entry) << t.value;
        EXPECT_NEAR(d->semitoneWindow.GetValueDouble(), t.semitones, 1e-9) << t.value;
        EXPECT_NEAR(d->Percent(), t.shownPercent, 1e-9) << t.value;
    }
    // Shows where the 7.020 in the table comes from: the exact 7.01955 rounded to the control's
    // three places.
    EXPECT_NEAR(SemitonesFromPercent(150), 7.0195500, 1e-7);

    // Choosing a target: entry 15 is +3 semitones.
    Choose(kPitchChangeTargetListId, 15, kPitchChangeTargetChosenCommand);
    EXPECT_EQ(d->semitoneWindow.GetValueDouble(), 3.0);
    EXPECT_NEAR(d->Percent(), 118.921, 1e-9);
    EXPECT_EQ(Selected(kPitchChangeTargetListId), 15);
    // While the dialog selects, a selection is not a choice.
    d->targetGuard = true;
    Choose(kPitchChangeTargetListId, 2, kPitchChangeTargetChosenCommand);
    d->targetGuard = false;
    EXPECT_EQ(d->semitoneWindow.GetValueDouble(), 3.0);

    // A new detected key refills the list and keeps the relative shift.
    Choose(kPitchChangeTargetListId, 15, kPitchChangeTargetChosenCommand);
    Choose(kPitchChangeDetectedListId, 4, kPitchChangeDetectedChosenCommand);
    EXPECT_STREQ(d->keyText, "C Major");
    EXPECT_EQ(Count(kPitchChangeTargetListId), 25);
    // Row 4 is C Major. The entry stands for a shift and not for a note, so it stays at 15 and its
    // text changes to the key three semitones above C.
    EXPECT_EQ(Selected(kPitchChangeTargetListId), 15);
    EXPECT_EQ(ItemText(kPitchChangeTargetListId, 15), "+D# Major");
    EXPECT_EQ(d->semitoneWindow.GetValueDouble(), 3.0) << "the values stay";
    // "No Key Detected" empties and disables the list.
    Choose(kPitchChangeDetectedListId, 0, kPitchChangeDetectedChosenCommand);
    EXPECT_EQ(Count(kPitchChangeTargetListId), 0);
    EXPECT_FALSE(Enabled(d, kPitchChangeTargetListId));
}

TEST_F(SpeedDialogs, PitchChangeModesAndAKeyModeOpenedWithoutAKey)
{
    PitchChangeDialog* d = OpenPitch(false, "");
    EXPECT_EQ(Selected(kPitchChangeDetectedListId), 0);
    EXPECT_TRUE(Enabled(d, kPitchChangeDetectedListId));
    EXPECT_FALSE(Enabled(d, kPitchChangeTargetListId));
    EXPECT_EQ(Count(kPitchChangeTargetListId), 0);
    EXPECT_FALSE(Enabled(&d->semitoneWindow, kSliderPanelSlider));
    EXPECT_FALSE(Enabled(&d->percentWindow, kSliderPanelSlider));
    // Row 8 is the major key of note 7, E. Choosing it fills and enables the target list that was
    // empty when the dialog opened without a key.
    Choose(kPitchChangeDetectedListId, 8, kPitchChangeDetectedChosenCommand);
    EXPECT_STREQ(d->keyText, "E Major");
    EXPECT_EQ(Count(kPitchChangeTargetListId), 25);
    EXPECT_EQ(Selected(kPitchChangeTargetListId), 12);
    EXPECT_TRUE(Enabled(d, kPitchChangeTargetListId));

    PitchChangeDialog* p = OpenPitch(true, "A Major");
    EXPECT_EQ(p->nsWindow->Title(), "Pitch Change");
    struct Mode
    {
        // 0 sends no command and so checks the state on opening, which is semitones. The last row
        // returns to that mode by its radio button.
        int32_t radio;
        bool semitones, percent, key;
    } modes[] = {{0, true, false, false},
                 {kPitchChangePercentRadioId, false, true, false},
                 {kPitchChangeKeyRadioId, false, false, true},
                 {kPitchChangeSemitonesRadioId, true, false, false}};
    for (const Mode& m : modes) {
        if (m.radio)
            p->OnCommand(m.radio, 0);
        EXPECT_EQ(Enabled(&p->semitoneWindow, kSliderPanelSlider), m.semitones) << m.radio;
        EXPECT_EQ(Enabled(&p->percentWindow, kSliderPanelSlider), m.percent) << m.radio;
        EXPECT_EQ(Enabled(p, kPitchChangeDetectedListId), m.key) << m.radio;
        EXPECT_EQ(Enabled(p, kPitchChangeTargetListId), m.key) << m.radio;
    }
}

TEST_F(SpeedDialogs, PitchChangePresetsOkAndUserPresets)
{
    PitchChangeDialog* d = OpenPitch(true, "G Major");
    const char* rows[] = {"Select Preset", "Original", "Rough", "Sharp"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ItemText(kPitchChangePresetComboId, i), rows[i]);
    // These presets are defined as percentages and the semitones follow: 60 percent is 12 x
    // log2(0.6) = -8.844.
    for (auto [row, percent, semitones] : {std::tuple{2, 60.0, -8.844}, {3, 200.0, 12.0}, {1, 100.0, 0.0}}) {
        Choose(kPitchChangePresetComboId, row);
        EXPECT_EQ(d->Percent(), percent) << row;
        EXPECT_NEAR(d->semitoneWindow.GetValueDouble(), semitones, 1e-9) << row;
    }

    Enter(d->percentWindow, 87.6543);
    std::snprintf(d->currentName, sizeof d->currentName, "%s", "Lower");
    d->WritePresetValues();
    char key[260];
    d->MakePresetKey(key, "Lower");
    // This dialog stores the percentage in thousandths, so 87.6543 is first shown as 87.654 and
    // then saved as 87654.
    EXPECT_EQ(ReadSettingInt(key, "PitchChange", -1), 87654);
    Enter(d->percentWindow, 300);
    d->ReadPresetValues("Lower");
    EXPECT_EQ(d->Percent(), 87.654);
    EXPECT_NEAR(d->semitoneWindow.GetValueDouble(), -2.281, 1e-9);
    // The fallback for a missing preset is 60 percent here, the value of Rough, and not 100 as in
    // the speed dialogs.
    d->ReadPresetValues("Missing");
    EXPECT_EQ(d->Percent(), 60.0);

    // No speed guard: the duration stays, whatever the length.
    value = 100.0;
    PitchChangeDialog* huge = OpenPitch(true, "", Reporting(int64_t(std::ldexp(1.0, 63) / 100)));
    // The same entry raises an alert in the speed dialogs at this length. The single alert counted
    // below comes from the 401, so this one raised none.
    Enter(huge->percentWindow, 1);
    Type(huge->percentWindow, 401);
    EXPECT_FALSE(huge->OnOK());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Pitch Change Percent must be less than 400");
    EXPECT_EQ(alerts[0].detail, "Invalid value");
    Type(huge->percentWindow, 1);
    EXPECT_TRUE(huge->OnOK());
    EXPECT_EQ(value, 1.0);
}

TEST_F(SpeedDialogs, PitchChangePreviewKeepsTheDuration)
{
    value = 200.0;
    PitchChangeDialog* d = OpenPitch(true, "", Sine(440, 2 * kRate));
    LSoundSource out;
    d->MakePreviewStream(out, &d->playInput);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(d->resultFactor, 2.0);
    const std::vector<float> y = ReadToEnd(*out, 4 * kRate);
    // At 200 percent the tone goes up an octave to 880 Hz while the length stays at 2 s, within 10
    // ms.
    EXPECT_NEAR(double(y.size()), 2.0 * kRate, kRate * 0.01);
    EXPECT_NEAR(StrongestHz(y, 20000, kRate), 880.0, kBinHz);
}

} // namespace
