// Reduce Reverb and the Anonymous Effect without a display. Reduce Reverb:
// the level shown within -10..0 dB, presets that store into the caller's
// level at once, one dereverberation per level in a "Preparing Preview"
// window, nothing before the dialog shows, cancelled runs kept out of the
// cache. The Anonymous Effect: slider ranges, the distortion level table,
// built-in and user presets, the stored "VoiceChange" values, the speed
// guard and the chain's length and pitch.

#include "effects/framework/dialogs/anonymous_voice_dialog.h"
#include "effects/framework/dialogs/reduce_reverb_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"
#include "effects/processors/spectral_dereverb.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "toolkit/paint/meters/db_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Noise bursts every half second with exponentially decaying tails.
std::vector<float> Reverberant(LSoundTime frames)
{
    // The fixed seed gives the same noise at each call, so reopening a dialog gives it the same
    // input.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> x(size_t(frames), 0.0f);
    const LSoundTime period = 44100 / 2;
    for (LSoundTime i = 0; i < frames; ++i) {
        const double t = double(i % period) / 44100.0;
        // Full level for 40 ms, then a drop to half and a decay with a time constant of 0.12 s. At
        // t = 0.16 the envelope is 0.5 / e, about 0.18, and just before the next burst about 0.01.
        const double envelope = t < 0.04 ? 1.0 : std::exp(-(t - 0.04) / 0.12) * 0.5;
        x[size_t(i)] = float(envelope) * noise(rng);
    }
    return x;
}

// Sums the squares over [from, to), ending early where the samples end. Indices equal frames only
// for mono data.
double Energy(const std::vector<float>& x, LSoundTime from, LSoundTime to)
{
    double e = 0;
    for (LSoundTime i = from; i < to && i < LSoundTime(x.size()); ++i)
        e += double(x[size_t(i)]) * x[size_t(i)];
    return e;
}

// Rewinds the source and reads it whole as interleaved samples. An empty source gives an empty
// vector.
std::vector<float> All(const LSoundSource& s)
{
    std::vector<float> out;
    if (s.IsEmpty())
        return out;
    s->Seek(0);
    out.resize(size_t(s->GetLength()) * s->GetChannels());
    for (size_t at = 0; at < out.size();) {
        // The offset counts samples while Read takes frames, hence the division by the channels.
        // The last block is shorter: 88,200 mono samples are 86 blocks of 1024 and one of 136.
        const LSoundTime frames = std::min<LSoundTime>(1024, LSoundTime(out.size() - at) / s->GetChannels());
        s->Read(out.data() + at, frames);
        at += size_t(frames) * s->GetChannels();
    }
    return out;
}

class ReverbAndVoiceDialogs : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        fwtest::EffectDialogFixture::SetUp();
        // Keeps cached sound inside the fixture's own folder. It follows the base SetUp, which
        // prepares that folder.
        SetCacheFolder((config.Folder() + "/soundcache").c_str());
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself, so it is destroyed here only if still
        // alive.
        if (window && window->IsAlive())
            window->DestroyWindow();
        // The pointer refers to one of the dialogs reset next and must not outlive it.
        window = nullptr;
        reverb.reset();
        anonymous.reset();
        SetCacheFolder("");
        fwtest::EffectDialogFixture::TearDown();
    }
    // Builds the dialog over two seconds of bursts and shows it unless told not to. The dialog
    // writes through the pointer to the fixture's level, where tests read the result.
    ReduceReverbDialog* OpenReverb(bool show = true, LSoundPlayer* player = nullptr)
    {
        samples = Reverberant(2 * kRate);
        const LSoundSource in(new TestBufferSource(kRate, 1, samples, kPeakBoundPcm));
        reverb = std::make_unique<ReduceReverbDialog>(in, in, player, &level);
        reverb->previewShown = false;
        if (show)
            Show(reverb.get(), kReduceReverbWidthUnits, kReduceReverbHeightUnits);
        return reverb.get();
    }
    AnonymousVoiceDialog* OpenAnonymous(const LSoundSource& in)
    {
        // There is no player here: the tests take the preview stream and read it themselves.
        anonymous = std::make_unique<AnonymousVoiceDialog>(in, in, nullptr, &distortion);
        anonymous->previewShown = false;
        return Show(anonymous.get(), kAnonymousWidthUnits, kAnonymousHeightUnits);
    }
    // Returns the stream the dialog would play. When it is the same object as playInput, nothing
    // was processed.
    static LSoundSource Preview(KREffectDialog* d)
    {
        LSoundSource out;
        d->MakePreviewStream(out, &d->playInput);
        return out;
    }

    int32_t level = -12;
    DistortionProcess distortion;
    std::vector<float> samples;
    std::unique_ptr<ReduceReverbDialog> reverb;
    std::unique_ptr<AnonymousVoiceDialog> anonymous;
};

// ---- Reduce Reverb ----

TEST_F(ReverbAndVoiceDialogs, ReverbLevelShowsWithinItsRangeAndPresetsStoreAtOnce)
{
    ReduceReverbDialog* d = OpenReverb();
    EXPECT_EQ(d->nsWindow->Title(), "Dereverb");
    EXPECT_STREQ(d->GetPresetName(), "ReduceReverb");
    // The first run's -12 dB lies below the floor: shown and stored as -10.
    EXPECT_EQ(d->LevelShown(), -10);
    // Only a minimum is asked for, as the list may hold more rows than the built-in ones.
    ASSERT_EQ(Count(kReduceReverbPresetComboId) >= 4, true);
    const char* names[] = {"Select Preset", "Light", "Medium", "Heavy"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ItemText(kReduceReverbPresetComboId, i), names[i]);

    // Row 0 changes nothing: after row 3 it keeps -2, and after row 2 it keeps -4. The order of
    // the steps is what shows this.
    struct Step
    {
        int row;
        int32_t shown, stored;
    } steps[] = {{3, -2, -2}, {0, -2, -2}, {1, -8, -8}, {2, -4, -4}, {0, -4, -4}};
    for (const Step& s : steps) {
        Choose(kReduceReverbPresetComboId, s.row);
        EXPECT_EQ(d->LevelShown(), s.shown) << s.row;
        EXPECT_EQ(level, s.stored) << "before OK, row " << s.row;
    }
    // A user preset keeps "Level" and reads it back into the caller's level.
    LdB<signed char> six(-6);
    LDBEdit::SetValue(d->view.get(), kReduceReverbLevelId, &six);
    // The name becomes part of the settings key, so it must be in place before WritePresetValues.
    std::snprintf(d->currentName, sizeof d->currentName, "%s", "Room");
    d->WritePresetValues();
    // The fallback 0 differs from -6, so a value that was not written fails here.
    EXPECT_EQ(ReadSettingInt("EffectPresets\\ReduceReverb\\Room", "Level", 0), -6);
    // Moves the level to -8 first, so that only reading the preset can bring back -6.
    Choose(kReduceReverbPresetComboId, 1);
    d->ReadPresetValues("Room");
    EXPECT_EQ(level, -6);
    EXPECT_EQ(d->LevelShown(), -6);

    // OK stores what is shown.
    reverb.reset();
    // The dialog it pointed to has just been deleted.
    window = nullptr;
    level = -12;
    d = OpenReverb();
    // Without this call the test could not tell the level shown from the level stored by OK.
    ASSERT_TRUE(d->OnOK());
    EXPECT_EQ(level, -10);
}

TEST_F(ReverbAndVoiceDialogs, DereverbGainTakesMinus128AsMinus127)
{
    const struct
    {
        int32_t level;
        double gain;
    } cases[] = {{0, 1.0}, {-4, 0.630957344}, {-8, 0.398107171}, {-127, 4.46683592e-7}, {-128, 4.46683592e-7}};
    // The tolerance scales with the gain. A fixed 1e-6 would accept even 0 for the gain at -127
    // dB, which is about 4.5e-7.
    for (const auto& c : cases)
        EXPECT_NEAR(DereverbGain(c.level), c.gain, c.gain * 1e-6) << c.level;
}

TEST_F(ReverbAndVoiceDialogs, ReverbPreviewsOnceALevelWithTheDereverberation)
{
    ReduceReverbDialog* hidden = OpenReverb(false);
    // Nothing is worked out before the dialog shows.
    EXPECT_EQ(Preview(hidden).Get(), hidden->playInput.Get());
    // The input itself came back, and no dereverberation was run for it.
    EXPECT_EQ(hidden->jobs, 0);
    Show(hidden, kReduceReverbWidthUnits, kReduceReverbHeightUnits);
    ReduceReverbDialog* d = hidden;

    // Sets the control and then sends its command, the way an edit by the user reaches the dialog.
    auto levelTo = [&](int32_t db) {
        const LdB<signed char> v(static_cast<signed char>(db));
        LDBEdit::SetValue(d->view.get(), kReduceReverbLevelId, &v);
        d->OnCommand(kReduceReverbLevelCommand, 0);
    };
    std::vector<std::vector<float>> heard;
    // Going back to -4 is the point: three previews, but only two levels to work out.
    for (int32_t db : {-4, -8, -4}) {
        levelTo(db);
        // With false the watcher only records the windows and lets the run finish. With true, as
        // in the cancel test below, it cancels.
        auto watch = fwtest::WatchModalWindows(false);
        heard.push_back(All(Preview(d)));
        fwtest::StopWatching(*watch);
        ASSERT_EQ(heard.back().size(), samples.size()) << db;
    }
    EXPECT_EQ(d->jobs, 2);
    EXPECT_EQ(heard[0], heard[2]) << "the cached -4 dB result";
    EXPECT_NE(heard[0], heard[1]);

    // The same as the dereverberation run on its own with 10^(-4/20).
    LSoundSource in(new TestBufferSource(kRate, 1, samples, kPeakBoundPcm));
    auto* sink = new TestVectorSink(kRate, 1);
    LSoundSink out(sink);
    // A second reference keeps the sink alive for the raw pointer read below, whatever the job
    // does with the one it was given.
    LSoundSink keep = out;
    LSpectralDereverb job(&in, &out, float(std::pow(10.0, -4 / 20.0)));
    ASSERT_EQ(job.Run(nullptr), 0);
    ASSERT_EQ(sink->samples.size(), heard[0].size());
    // Collects the largest difference, so a mismatch gives one failure and not one per sample.
    double worst = 0;
    for (size_t i = 0; i < heard[0].size(); ++i)
        worst = std::max(worst, double(std::fabs(sink->samples[i] - heard[0][i])));
    EXPECT_LT(worst, 1e-6);
    // And the tails went down more than the bursts.
    const LSoundTime from = kRate / 2, burst = kRate / 25;
    // The share of energy left in the burst that starts at half a second. The 40 ms window is as
    // long as the burst Reverberant makes.
    const double burstShare = Energy(heard[0], from, from + burst) / Energy(samples, from, from + burst);
    // The same share for the tail, from 0.1 s after the start of that burst up to the next one, so
    // no burst falls inside.
    const double tailShare =
        Energy(heard[0], from + kRate / 10, from + kRate / 2) / Energy(samples, from + kRate / 10, from + kRate / 2);
    EXPECT_LT(tailShare, burstShare);
}

TEST_F(ReverbAndVoiceDialogs, ChangesWhilePlayingMarkThePreviewStaleAndTheNextPlayRendersThem)
{
    platform::audio::testing::SetClock(platform::audio::testing::Clock::kManual);
    // Declared before the dialog opens, since the dialog keeps a pointer to it.
    LSoundPlayer player;
    ReduceReverbDialog* d = OpenReverb(true, &player);
    // Presses the play button, which starts or stops, and returns whether a preview window
    // appeared. So true means that something was rendered.
    auto play = [&] {
        auto watch = fwtest::WatchModalWindows(false);
        d->OnCommand(kEffectPlayButtonId, 0);
        fwtest::StopWatching(*watch);
        // The window the preview ran in, seen at every step it showed.
        for (const std::string& t : watch->titles)
            EXPECT_EQ(t, "Preparing Preview");
        return !watch->titles.empty();
    };
    // Moves the device in whole blocks of 512, so the distance is rounded up: 4410 frames take
    // nine blocks, or 4608 frames.
    auto advance = [&](int64_t frames) {
        for (int64_t done = 0; done < frames; done += 512) {
            ASSERT_TRUE(fwtest::WaitFor([&] { return player.output.GetBufferedFrames() >= 4096; }));
            platform::audio::testing::Pump(512);
        }
    };
    EXPECT_TRUE(play());
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_EQ(d->jobs, 1);
    advance(kRate / 10);

    // A level change, then a preset: neither runs a job nor stops the play.
    auto changes = {std::function<void()>([&] {
                        const LdB<signed char> v(static_cast<signed char>(-6));
                        LDBEdit::SetValue(d->view.get(), kReduceReverbLevelId, &v);
                        d->OnCommand(kReduceReverbLevelCommand, 0);
                    }),
                    std::function<void()>([&] { Choose(kReduceReverbPresetComboId, 2, kEffectPresetChangedCommand); })};
    for (const std::function<void()>& change : changes) {
        const int64_t before = player.output.position.load();
        // Should a change open a window after all, it is cancelled and its title recorded, and the
        // check below fails.
        auto watch = fwtest::WatchModalWindows(true);
        change();
        fwtest::StopWatching(*watch);
        // The message is built only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(watch->titles.empty()) << watch->titles.front();
        // Still the one job from the first play: the change is only marked as stale.
        EXPECT_EQ(d->jobs, 1);
        EXPECT_TRUE(d->previewStale);
        EXPECT_TRUE(player.IsPlaying());
        advance(kRate / 10);
        // IsPlaying alone could hold with a stuck output, so the position has to advance as well.
        EXPECT_GT(player.output.position.load(), before);
    }
    // List row 2 is entry 1 of the table, because row 0 is "Select Preset".
    EXPECT_EQ(d->LevelShown(), kReduceReverbPresets[1].level);

    // Stop, then Play: the preset's level, rendered once.
    EXPECT_FALSE(play());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(play());
    // The -6 dB in between was replaced by the preset before the next play, so it never cost a
    // job.
    EXPECT_EQ(d->jobs, 2);
    EXPECT_FALSE(d->previewStale);
    ASSERT_FALSE(d->cache.empty());
    // The newest result sits at the front, ahead of the one from the first play.
    EXPECT_EQ(d->cache.front()->level, kReduceReverbPresets[1].level);
    // Ends the use of the player, a local that is gone before TearDown deletes the dialog.
    d->DestroyWindow();
}

TEST_F(ReverbAndVoiceDialogs, ACancelledReverbPreviewIsNotCached)
{
    ReduceReverbDialog* d = OpenReverb();
    auto watch = fwtest::WatchModalWindows(true);
    const LSoundSource s = Preview(d);
    fwtest::StopWatching(*watch);
    ASSERT_FALSE(watch->titles.empty());
    EXPECT_EQ(watch->titles[0], "Preparing Preview");
    EXPECT_EQ(s.Get(), d->playInput.Get()) << "the input plays";
    // A cached partial result would be played at the next request for the same level as if it were
    // complete.
    EXPECT_TRUE(d->cache.empty());
    EXPECT_TRUE(d->previewRunFailed);
    // Asked again, it runs again.
    EXPECT_EQ(All(Preview(d)).size(), samples.size());
    // Both runs count, the cancelled one too.
    EXPECT_EQ(d->jobs, 2);
    EXPECT_FALSE(d->cache.empty());
}

// ---- Anonymous Effect ----

TEST_F(ReverbAndVoiceDialogs, AnonymousDistortionLevelsByDegree)
{
    // The pairs sit on both sides of each step, at 30, 50 and 80, so a boundary moved by one is
    // noticed.
    const struct
    {
        int32_t degree, db;
    } cases[] = {{0, -12}, {29, -12}, {30, -18}, {49, -18}, {50, -26}, {79, -26}, {80, -32}, {100, -32}};
    for (const auto& c : cases) {
        EXPECT_EQ(AnonymousDistortionDb(c.degree), c.db) << c.degree;
        DistortionProcess p;
        SetAnonymousDistortion(&p, c.degree);
        // The degree is kept as a fraction and the level as a linear gain: 30 becomes 0.3, and its
        // -18 dB about 0.126.
        EXPECT_DOUBLE_EQ(p.degree, c.degree / 100.0);
        EXPECT_FLOAT_EQ(p.level, float(std::pow(10.0, c.db / 20.0))) << c.degree;
        EXPECT_EQ(p.gain, 100u);
    }
}

TEST_F(ReverbAndVoiceDialogs, AnonymousPresetsSlidersAndStoredValues)
{
    AnonymousVoiceDialog* d = OpenAnonymous(Sine(200, kRate));
    EXPECT_EQ(d->nsWindow->Title(), "Anonymous Effect");
    const char* names[] = {"Previously Used", "Original", "Rough Voice", "Sharp Voice"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ItemText(kAnonymousPresetComboId, i), names[i]);
    // First run: the defaults.
    EXPECT_EQ(d->pitchWindow.GetValue(), 100);
    EXPECT_DOUBLE_EQ(d->Speed(), 100.0);
    EXPECT_EQ(d->distortionWindow.GetValue(), 0);
    // The ranges: 50..300, 10.0..400.0, 0..100.
    d->pitchWindow.SetValue(30);
    d->speedWindow.SetValueDouble(5.0);
    d->distortionWindow.SetValue(150);
    // The controls hold the limits by themselves, with no command sent: 30 rises to 50, 5.0 to
    // 10.0, and 150 falls to 100.
    EXPECT_EQ(d->pitchWindow.GetValue(), 50);
    EXPECT_DOUBLE_EQ(d->Speed(), 10.0);
    EXPECT_EQ(d->distortionWindow.GetValue(), 100);

    struct Row
    {
        int row;
        int32_t pitch;
        double speed;
        int32_t degree;
    } rows[] = {{2, 75, 127.0, 50}, {3, 175, 127.0, 50}, {1, 100, 100.0, 0}};
    // Row 0 is left out, since it shows the stored values and not fixed ones. It is tested after
    // OK.
    for (const Row& r : rows) {
        Choose(kAnonymousPresetComboId, r.row);
        EXPECT_EQ(d->pitchWindow.GetValue(), r.pitch) << r.row;
        EXPECT_DOUBLE_EQ(d->Speed(), r.speed) << r.row;
        EXPECT_EQ(d->distortionWindow.GetValue(), r.degree) << r.row;
    }

    // OK: the three "VoiceChange" values and the caller's distortion.
    Choose(kAnonymousPresetComboId, 2);
    ASSERT_TRUE(d->OnOK());
    char text[kSettingTextSize];
    // The speed is stored as text with 16 decimals, the pitch and the distortion as integers.
    ReadSettingString(kSettingsCurrentUser, "VoiceChange", "VocalAnonymizeSpeedChange", "", text);
    EXPECT_STREQ(text, "127.0000000000000000");
    EXPECT_EQ(ReadSettingInt("VoiceChange", "VocalAnonymizePitchChange", 0), 75);
    EXPECT_EQ(ReadSettingInt("VoiceChange", "VocalAnonymizeDistortion", 0), 50);
    // The fixture's object was passed by pointer, so OK must have filled it: 50 gives 0.5 and -26
    // dB.
    EXPECT_DOUBLE_EQ(distortion.degree, 0.5);
    EXPECT_FLOAT_EQ(distortion.level, float(std::pow(10.0, -26 / 20.0)));

    // "Previously Used" reads them back.
    Choose(kAnonymousPresetComboId, 1);
    // "Original" has just put 100, 100.0 and 0 into the controls, so the old values can only come
    // from the store.
    Choose(kAnonymousPresetComboId, 0);
    EXPECT_EQ(d->pitchWindow.GetValue(), 75);
    EXPECT_DOUBLE_EQ(d->Speed(), 127.0);
    EXPECT_EQ(d->distortionWindow.GetValue(), 50);

    // A user preset keeps the speed in thousandths, truncated.
    const struct
    {
        double speed, back;
        int32_t stored;
    } speeds[] = {{127.5, 127.5, 127500}, {33.3, 33.3, 33300}};
    for (const auto& s : speeds) {
        d->speedWindow.SetValueDouble(s.speed);
        std::snprintf(d->currentName, sizeof d->currentName, "%s", "Mine");
        d->WritePresetValues();
        EXPECT_EQ(ReadSettingInt("EffectPresets\\Anonymous Effect\\Mine", "vaSpeed", 0), s.stored);
        // Moves the speed away, so that the value checked next must have come from the preset.
        d->speedWindow.SetValueDouble(200.0);
        d->ReadPresetValues("Mine");
        EXPECT_NEAR(d->Speed(), s.back, 1e-9);
    }
}

TEST_F(ReverbAndVoiceDialogs, AnonymousSpeedGuardSetsTheLowestSpeedThatFits)
{
    AnonymousVoiceValues stored;
    stored.speed = 10.0;
    // Written before the dialog opens, because the speed is taken over and checked on opening.
    stored.Write();
    // 2^62 frames at 10 % would be 10 x 2^62 frames long.
    const int64_t frames = int64_t(1) << 62;
    AnonymousVoiceDialog* d = OpenAnonymous(Reporting(frames));
    // The alert came while the dialog was opening, before any command was sent.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Change can't be applied");
    EXPECT_EQ(alerts[0].detail, "You can't apply a speed this low to this file as it will increase the size of the "
                                "file beyond the maximum size allowed by Klangor.");
    // L x 2^-63 x 100 + 0.05 = 50.05, which the one-decimal control cannot
    // hold: the lowest speed on its grid that fits.
    EXPECT_TRUE(SpeedFitsLength(frames, d->Speed()));
    // At 50.0 % the length would be 2^63, one more than int64_t can hold. At 50.1 % it is about
    // 1.996 x 2^62, which fits.
    EXPECT_NEAR(d->Speed(), 50.1, 1e-9);
    // A speed that fits raises nothing more.
    d->speedWindow.SetValueDouble(120.0);
    d->OnCommand(kAnonymousSpeedId, 0);
    EXPECT_EQ(alerts.size(), 1u);
    d->speedWindow.SetValueDouble(20.0);
    d->OnCommand(kAnonymousSpeedId, 0);
    // At 20 % the sound would be 5 x 2^62 frames long, so the guard speaks again.
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(ReverbAndVoiceDialogs, RoughVoiceLowersThePitchAndShortensTheSound)
{
    const LSoundSource tone = Sine(200, 2 * kRate);
    AnonymousVoiceDialog* d = OpenAnonymous(tone);
    // Row 2 sets pitch 75, speed 127.0 and distortion 50.
    Choose(kAnonymousPresetComboId, 2);
    const LSoundSource s = Preview(d);
    ASSERT_FALSE(s.IsEmpty());
    // Read as the player reads: until the stream's position reaches its end.
    s->Seek(0);
    const std::vector<float> y = fwtest::ReadToEnd(*s, 10 * kRate, 256);
    // With one channel, y.size() below is a number of frames.
    ASSERT_EQ(s->GetChannels(), 1);
    // Two seconds at 127 % last about 1.575 s.
    EXPECT_NEAR(double(y.size()) / s->GetRate(), 2.0 / 1.27, 0.01);
    const double hz = fwtest::StrongestHz(y, 2048, s->GetRate());
    // 200 Hz x 0.75 is 150 Hz. If the speed also moved the pitch, the tone would be near 190 Hz,
    // far outside the tolerance of about 1.3 Hz at 44,100.
    EXPECT_NEAR(hz, 150.0, double(s->GetRate()) / 32768.0);
}

} // namespace
