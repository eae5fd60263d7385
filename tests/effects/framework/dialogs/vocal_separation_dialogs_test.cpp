// The AI vocal dialogs without a display: how often the separation runs per
// quality level and dialog, the mix of Amplify Vocals, rates converted back,
// the missing component's message and the retry after it, cancelled runs,
// and Reduce Vocals' methods, quality list, enabling, hint, presets and
// stored keys. The separation behind the maker is a stand-in that writes
// known parts of its input (vocals x 0.25, music x 0.75) into the job's real
// cache sinks and counts its runs.

#include "effects/framework/dialogs/vocal_separation_dialogs.h"

#include "audio/storage/cache_ids.h"
#include "effects/processors/pitch_processes.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both shares are exact in binary and add up to 1, so the two parts together give the input back.
// The tests rely on this to predict a mix: vocals at 200% and music at 100% make 0.25 x 2 + 0.75 x
// 1 = 1.25 times the input.
constexpr float kVocalShare = 0.25f, kMusicShare = 0.75f;

// Writes the known parts into the job's outputs: A (music) in modes 0 and 2,
// B (vocals) in modes 1 and 2.
class KnownPartsSink : public LSoundSinkBase
{
public:
    // Takes its rate and channel count from the job, so the sink has the format the separation was
    // asked to run at.
    KnownPartsSink(KRNeuralSeparationIO* io, bool missing)
        : LSoundSinkBase(int32_t(io->rate), uint8_t(io->channels)), io_(io)
    {
        // Fails the sink before a frame is written; this is how a test plays the absent component.
        if (missing)
            SetFailed();
    }
    void Write(const float* buffer, LSoundTime frames) override
    {
        // Samples are interleaved, so the buffers hold frames x channels values, while the outputs
        // are still told the number of frames.
        const size_t n = size_t(frames) * channels_;
        std::vector<float> vocals(n), music(n);
        for (size_t i = 0; i < n; ++i) {
            vocals[i] = buffer[i] * kVocalShare;
            music[i] = buffer[i] * kMusicShare;
        }
        // Each output is touched only in the modes that ask for it: mode 0 writes A alone, mode 1
        // writes B alone, mode 2 passes both tests and writes both.
        if (io_->mode != 1)
            io_->outputA->Write(music.data(), frames);
        if (io_->mode != 0)
            io_->outputB->Write(vocals.data(), frames);
        frames_written_ += frames;
    }

private:
    // Not owned. Write reads the mode and outputs through it at each call, so the job has to
    // outlive the sink.
    KRNeuralSeparationIO* io_;
};

// One call of the stream maker, with the job's strength kept as the level. It is recorded before
// the sink is built, so failed and cancelled runs count too.
struct SeparationRun
{
    uint32_t rate, level, mode;
};

// Opens the three dialogs over a generated stereo input and replaces the separation with
// KnownPartsSink. The tests ask a dialog for preview streams directly, then compare the audio with
// samples and the separations with runs.
class VocalDialogs : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the cache folder below is placed inside the folder of its
        // config.
        fwtest::EffectDialogFixture::SetUp();
        // Real cache files in the test's own folder.
        SetCacheFolder((config.Folder() + "/soundcache").c_str());
        // The maker holds this fixture by pointer and reads missing when it is called, so a test
        // can take the component away or bring it back between two previews of an open dialog.
        SetVocalSeparationStreamMaker([this](LSoundSink& out, KRNeuralSeparationIO* io, LTaskContext*) {
            runs.push_back({io->rate, io->strength, io->mode});
            out = LSoundSink(new KnownPartsSink(io, missing));
        });
    }
    void TearDown() override
    {
        // The window goes while its dialog object still exists. Freeing the holders first would
        // leave window pointing at a deleted object for the IsAlive call.
        if (window && window->IsAlive())
            window->DestroyWindow();
        window = nullptr;
        reduce.reset();
        isolate.reset();
        amplify.reset();
        // The installed maker refers to this fixture, so it must be gone before the fixture is.
        SetVocalSeparationStreamMaker(nullptr);
        SetCacheFolder("");
        fwtest::EffectDialogFixture::TearDown();
    }

    // Two channels, the left and right different, frames long.
    static std::vector<float> Stereo(int64_t frames, int32_t rate)
    {
        // Interleaved left and right: 440 Hz at 0.5 and 660 Hz at 0.25. Were the channels equal,
        // left minus right would be silence and the subtraction test would prove nothing.
        std::vector<float> s(size_t(frames) * 2);
        for (int64_t i = 0; i < frames; ++i) {
            s[size_t(2 * i)] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
            s[size_t(2 * i + 1)] = 0.25f * float(std::sin(2 * M_PI * 660.0 * double(i) / rate));
        }
        return s;
    }
    LSoundSource Input(int32_t rate = kRate)
    {
        // Half a second of audio, for example 11025 frames at 22050 Hz. Each call replaces
        // samples, so comparisons are valid only against the dialog opened last.
        samples = Stereo(rate / 2, rate);
        return LSoundSource(new TestBufferSource(rate, 2, samples, kPeakBoundPcm));
    }
    // The holder owns the dialog, and storing a new one deletes the previous dialog of that type.
    // Tests that reopen in a loop therefore destroy the old window first.
    template <class D> D* Open(std::unique_ptr<D>& holder, D* dialog, float w, float h)
    {
        dialog->previewShown = false;
        holder.reset(dialog);
        return Show(dialog, w, h);
    }
    // The dialog gets a pointer to the fixture's settings, so a test fills them in before it calls
    // this.
    ReduceVocalsDialog* OpenReduce(bool editor = true, int32_t rate = kRate)
    {
        const LSoundSource in = Input(rate);
        return Open(reduce, new ReduceVocalsDialog(in, in, nullptr, &settings, editor), kReduceVocalsWidthUnits,
                    kReduceVocalsHeightUnits);
    }
    IsolateVocalsDialog* OpenIsolate(bool editor = true, int32_t rate = kRate)
    {
        const LSoundSource in = Input(rate);
        return Open(isolate, new IsolateVocalsDialog(in, in, nullptr, editor), kIsolateVocalsWidthUnits,
                    kIsolateVocalsHeightUnits);
    }
    AmplifyVocalsDialog* OpenAmplify(int32_t rate = kRate)
    {
        const LSoundSource in = Input(rate);
        return Open(amplify, new AmplifyVocalsDialog(in, in, nullptr), kAmplifyVocalsWidthUnits,
                    kAmplifyVocalsHeightUnits);
    }
    // Requests the preview stream without playing it. With AI separation, a new dialog's first
    // request returns the input itself, which is why many tests call this once and drop the result
    // before they expect a run.
    static LSoundSource Preview(KREffectDialog* d)
    {
        LSoundSource out;
        d->MakePreviewStream(out, &d->playInput);
        return out;
    }
    static std::vector<float> All(const LSoundSource& s)
    {
        // An empty handle gives an empty vector, so the callers' size checks fail instead of the
        // read dereferencing nothing.
        if (s.IsEmpty())
            return {};
        // Rewinds first, so the result does not depend on what was read from the stream before.
        s->Seek(0);
        std::vector<float> out(size_t(s->GetLength()) * s->GetChannels());
        for (size_t at = 0; at < out.size();) {
            // The last block is cut to what remains: 11025 stereo frames are read as ten blocks of
            // 1024 and one of 785.
            const LSoundTime frames = std::min<LSoundTime>(1024, LSoundTime(out.size() - at) / s->GetChannels());
            s->Read(out.data() + at, frames);
            at += size_t(frames) * s->GetChannels();
        }
        return out;
    }
    // Sets both sliders before the one command, so the dialog handles the new pair together and
    // not a half-changed mix.
    static void SetGains(AmplifyVocalsDialog* d, int32_t voice, int32_t music)
    {
        d->voiceWindow.SetValue(voice);
        d->musicWindow.SetValue(music);
        d->OnCommand(kAmplifyVocalsGainCommand, 0);
    }
    // No command is sent after the index changes; the next preview or OK picks the new level up
    // from the list.
    void SelectLevel(int32_t list, int level) { LPullDownList::SetSelectedIndex(window->view.get(), list, level); }

    // Shared with the Reduce Vocals dialog by pointer; it has to stay in place as long as that
    // dialog lives.
    ReduceVocalsSettings settings;
    std::unique_ptr<ReduceVocalsDialog> reduce;
    std::unique_ptr<IsolateVocalsDialog> isolate;
    std::unique_ptr<AmplifyVocalsDialog> amplify;
    std::vector<float> samples;
    // Grows over a whole test, so tests with several cases clear it before each one.
    std::vector<SeparationRun> runs;
    // Read at each run: true makes the next separation fail, false lets it deliver its parts.
    bool missing = false;
};

// Each case opens a new dialog and walks through quality levels, checking that a level already
// separated is served from its kept result. With levels 0, 3, 0 only two runs happen, as the last
// request finds the result of the first.
TEST_F(VocalDialogs, EachLevelSeparatesOnceAndTheFirstRequestPlaysTheInput)
{
    enum Kind
    {
        kReduce,
        kIsolate,
        kAmplify,
    };
    struct Case
    {
        Kind kind;
        std::vector<int> levels;
        // Levels 1 and 3 share one result. Reduce Vocals runs at whichever of the two is asked for
        // first, so 3 then 1 gives a single run at 3, while Isolate Vocals runs at 1 in either
        // order.
        std::vector<uint32_t> separatedAt; // the level of each run
        uint32_t mode;
    } cases[] = {
        {kReduce, {0, 3, 0}, {0, 3}, 0},
        {kReduce, {1, 3}, {1}, 0},
        {kReduce, {3, 1}, {3}, 0},
        {kIsolate, {1, 3}, {1}, 1},
        {kIsolate, {3, 1}, {1}, 1}, // Premium previews as Medium
        {kIsolate, {0, 2, 0}, {0, 2}, 1},
        {kAmplify, {0, 1, 2, 1, 0}, {0, 1, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", first level " << c.levels[0]);
        runs.clear();
        KREffectDialog* d = nullptr;
        int32_t list = 0;
        if (c.kind == kReduce) {
            // Back to the default method, AI removal; the other methods do not separate at all.
            settings = ReduceVocalsSettings();
            d = OpenReduce();
            list = kReduceVocalsQualityListId;
        } else if (c.kind == kIsolate) {
            d = OpenIsolate();
            list = kIsolateVocalsQualityListId;
        } else {
            d = OpenAmplify();
            // Gains of 100 and 100 would play the input and never separate, so one of them has to
            // differ.
            SetGains(amplify.get(), 150, 100);
            list = kAmplifyVocalsQualityListId;
        }
        const LSoundSource first = Preview(d);
        // Compares the stream objects, not their audio: the first request must hand out the input
        // without wrapping or copying it.
        EXPECT_EQ(first.Get(), d->playInput.Get()) << "the input itself";
        EXPECT_TRUE(runs.empty());
        for (int level : c.levels) {
            SelectLevel(list, level);
            const LSoundSource s = Preview(d);
            ASSERT_FALSE(s.IsEmpty());
            EXPECT_EQ(s->GetLength(), kRate / 2) << level;
        }
        ASSERT_EQ(runs.size(), c.separatedAt.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].level, c.separatedAt[i]) << i;
            EXPECT_EQ(runs[i].mode, c.mode) << i;
            EXPECT_EQ(runs[i].rate, uint32_t(kRate)) << i;
        }
        // Ends the case completely: the next dialog of the same kind deletes this one, and window
        // must not keep pointing at it.
        d->DestroyWindow();
        window = nullptr;
    }
}

TEST_F(VocalDialogs, AmplifyRemixesTheCachedPairAndNeverSeparatesAtHundredAndHundred)
{
    AmplifyVocalsDialog* d = OpenAmplify();
    // Read from the stored settings.
    EXPECT_EQ(d->voiceWindow.GetValue(), 100);
    EXPECT_EQ(d->musicWindow.GetValue(), 100);
    EXPECT_EQ(Count(kAmplifyVocalsQualityListId), 3);
    EXPECT_EQ(Selected(kAmplifyVocalsQualityListId), 1);
    // Uses up the first request, which plays the input anyway. The checks below then show that the
    // gains of 100 and 100 are the reason no separation runs.
    Preview(d);
    for (int level : {0, 1, 2}) {
        SelectLevel(kAmplifyVocalsQualityListId, level);
        EXPECT_EQ(Preview(d).Get(), d->playInput.Get()) << level;
    }
    EXPECT_TRUE(runs.empty());

    // The mix is vocals x voice% + music x music%: with the known parts
    // 0.25 v + 0.75 m of the input.
    struct Case
    {
        // The factor is 0.25 x voice / 100 + 0.75 x music / 100. For 40 and 200 that is 0.1 + 1.5
        // = 1.6.
        int32_t voice, music;
        double factor;
    } cases[] = {{200, 100, 1.25}, {150, 100, 1.125}, {50, 100, 0.875}, {100, 300, 2.5}, {40, 200, 1.6}};
    // The level stays the same for all the gain pairs, so the first pair causes the one run and
    // the others have to reuse its two parts.
    SelectLevel(kAmplifyVocalsQualityListId, 1);
    for (const Case& c : cases) {
        SetGains(d, c.voice, c.music);
        const std::vector<float> got = All(Preview(d));
        ASSERT_EQ(got.size(), samples.size()) << c.voice;
        double worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(got[i] - c.factor * samples[i]));
        // A small tolerance is left for float rounding, since the parts are scaled and summed
        // while the expected value is computed in double.
        EXPECT_LT(worst, 1e-5) << c.voice << " " << c.music;
        EXPECT_EQ(runs.size(), 1u) << "a gain change only re-mixes";
    }

    // OK stores the three values.
    d->voiceWindow.SetValue(150);
    d->musicWindow.SetValue(50);
    SelectLevel(kAmplifyVocalsQualityListId, 2);
    // The sliders were set without a gain command, so OK has to read the controls themselves. The
    // fallback of -1 in the reads below shows up a key that was not written.
    ASSERT_TRUE(d->OnOK());
    EXPECT_EQ(ReadSettingInt("AmplifyVocal", "PPLevel", -1), 2);
    EXPECT_EQ(ReadSettingInt("AmplifyVocal", "VoiceLevelPercent", -1), 150);
    EXPECT_EQ(ReadSettingInt("AmplifyVocal", "MusicLevelPercent", -1), 50);
}

TEST_F(VocalDialogs, ResultsAreSeparatedAtTheWorkingRateAndCachedAtTheInputRate)
{
    // Input at 44100 and 48000 is separated at its own rate; 22050 and 96000 are converted to
    // 44100 for the run and back afterwards.
    struct Case
    {
        int32_t rate;
        uint32_t working;
    } cases[] = {{22050, 44100}, {44100, 44100}, {48000, 48000}, {96000, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        runs.clear();
        IsolateVocalsDialog* d = OpenIsolate(true, c.rate);
        Preview(d);
        const LSoundSource s = Preview(d);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].rate, c.working);
        // Results are kept by quality level, and 1 is the level selected when nothing is stored.
        const LCutListAudio& result = d->results[1];
        EXPECT_EQ(result.GetRate(), c.rate);
        EXPECT_EQ(result.GetChannels(), 2);
        // The length must survive both conversions: 11025 frames at 22050 Hz have to come back as
        // 11025.
        EXPECT_EQ(result.GetLength(), c.rate / 2) << "as long as the input";
        ASSERT_FALSE(s.IsEmpty());
        EXPECT_EQ(s->GetRate(), c.rate);
        // Without a conversion the vocals are exactly the known part.
        if (c.rate == int32_t(c.working)) {
            // Only these rates can be compared sample by sample, as resampling alters the values.
            // The odd step of 97 alternates between left and right samples.
            const std::vector<float> got = All(s);
            ASSERT_EQ(got.size(), samples.size());
            for (size_t i = 0; i < got.size(); i += 97)
                ASSERT_NEAR(got[i], kVocalShare * samples[i], 1e-6) << i;
        }
        d->DestroyWindow();
        window = nullptr;

        // Amplify converts both results back before it mixes.
        runs.clear();
        AmplifyVocalsDialog* a = OpenAmplify(c.rate);
        SetGains(a, 200, 100);
        Preview(a);
        const LSoundSource mix = Preview(a);
        // One run in mode 2 delivers both parts, so vocals and music do not cost a separation
        // each.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].rate, c.working);
        EXPECT_EQ(a->vocals[1].GetRate(), c.rate);
        EXPECT_EQ(a->music[1].GetRate(), c.rate);
        EXPECT_EQ(a->music[1].GetLength(), c.rate / 2);
        ASSERT_FALSE(mix.IsEmpty());
        EXPECT_EQ(mix->GetRate(), c.rate);
        EXPECT_EQ(mix->GetLength(), c.rate / 2);
        a->DestroyWindow();
        window = nullptr;
    }
}

TEST_F(VocalDialogs, AMissingComponentIsReportedAndAskedForAgainAtTheNextRequest)
{
    IsolateVocalsDialog* d = OpenIsolate();
    // The first request would play the input and never reach the maker, so it is spent while the
    // component is still there.
    Preview(d);
    missing = true;
    const LSoundSource empty = Preview(d);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Install-on-Demand");
    EXPECT_EQ(alerts[0].detail, "The install-on-demand component could not be download or installed. Please check "
                                "your internet connection.");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    ASSERT_FALSE(empty.IsEmpty());
    EXPECT_EQ(empty->GetLength(), 0) << "Isolate plays the empty result";
    // A rate of 0 and no segments mean that nothing was kept for this level. A failed result
    // stored here would be replayed and the retry below would never run.
    EXPECT_EQ(d->results[1].GetRate(), 0);
    EXPECT_EQ(d->results[1].SegmentCount(), 0u);

    // The component comes: the same level is separated now.
    missing = false;
    const std::vector<float> got = All(Preview(d));
    // The failed attempt and the retry each reached the maker; the number of alerts stays at one
    // because the retry succeeded.
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(alerts.size(), 1u);
    ASSERT_EQ(got.size(), samples.size());
    EXPECT_NEAR(got[1001], kVocalShare * samples[1001], 1e-6);

    // Amplify plays the input itself while the component is missing.
    d->DestroyWindow();
    // Counts for the second dialog start from zero, so its failure and retry are checked on their
    // own.
    runs.clear();
    alerts.clear();
    AmplifyVocalsDialog* a = OpenAmplify();
    SetGains(a, 200, 100);
    Preview(a);
    missing = true;
    // Unlike Isolate, which plays an empty stream, Amplify falls back to the very input object.
    EXPECT_EQ(Preview(a).Get(), a->playInput.Get());
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(a->vocals[1].GetRate(), 0);
    EXPECT_EQ(a->music[1].GetRate(), 0);
    missing = false;
    const std::vector<float> mixed = All(Preview(a));
    EXPECT_EQ(runs.size(), 2u);
    ASSERT_EQ(mixed.size(), samples.size());
    // Vocals at 200 and music at 100 give 0.25 x 2 + 0.75 = 1.25. The odd index is a right-channel
    // sample.
    EXPECT_NEAR(mixed[777], 1.25 * samples[777], 1e-5);
}

TEST_F(VocalDialogs, ACancelledRunLeavesNothingAndNoMessage)
{
    // Cancels once with the component present and once without it: in the second case the run
    // fails as well, and still no alert may appear.
    for (bool component : {true, false}) {
        SCOPED_TRACE(component);
        runs.clear();
        alerts.clear();
        missing = !component;
        IsolateVocalsDialog* d = OpenIsolate();
        Preview(d);
        // The watcher starts after the first request, which separates nothing, so the single title
        // it collects belongs to the run being cancelled.
        auto watch = fwtest::WatchModalWindows(true);
        const LSoundSource s = Preview(d);
        fwtest::StopWatching(*watch);
        EXPECT_EQ(watch->titles.size(), 1u);
        EXPECT_TRUE(alerts.empty()) << "a cancel is no failure to report";
        EXPECT_EQ(d->results[1].GetRate(), 0);
        EXPECT_EQ(s->GetLength(), 0);
        // The next request asks again and, with the component, separates.
        missing = false;
        EXPECT_EQ(Preview(d)->GetLength(), kRate / 2);
        // The cancelled run was counted when the maker was called, so the successful one is the
        // second.
        EXPECT_EQ(runs.size(), 2u);
        d->DestroyWindow();
        window = nullptr;
    }
}

TEST_F(VocalDialogs, IsolateOffersPremiumOnlyToTheEditorAndStoresItsLevel)
{
    // The editor gets four levels and other callers three. A stored 3 has no entry in the shorter
    // list and is shown as 1, while stored levels that exist are kept.
    struct Case
    {
        bool editor;
        int32_t stored;
        int count, selected;
    } cases[] = {{true, 3, 4, 3}, {false, 3, 3, 1}, {false, 0, 3, 0}, {true, 2, 4, 2}};
    for (const Case& c : cases) {
        // Written before the dialog opens, because the stored level decides the selection it is
        // built with.
        WriteSettingInt("IsoVocal", "PPLevel", c.stored);
        IsolateVocalsDialog* d = OpenIsolate(c.editor);
        EXPECT_EQ(d->nsWindow->Title(), "Isolate Vocals");
        EXPECT_EQ(Count(kIsolateVocalsQualityListId), c.count);
        EXPECT_EQ(Selected(kIsolateVocalsQualityListId), c.selected);
        // The last entry shows which list was built: index 3 is Premium, index 2 is Aggressive.
        EXPECT_EQ(ItemText(kIsolateVocalsQualityListId, c.count - 1),
                  c.editor ? "Premium (Excellent reduction)" : "Aggressive (more reduction, more artifacts)");
        SelectLevel(kIsolateVocalsQualityListId, 2);
        ASSERT_TRUE(d->OnOK());
        EXPECT_EQ(ReadSettingInt("IsoVocal", "PPLevel", -1), 2);
        d->DestroyWindow();
        window = nullptr;
    }
}

// ---- Reduce Vocals ----

TEST_F(VocalDialogs, ReduceVocalsShowsItsMethodsAndTheQualityListOfItsCaller)
{
    // The same list rule as in Isolate Vocals, but the stored level arrives through the settings
    // struct: 3 without the editor selects 1, and 2 stays 2.
    struct Case
    {
        bool editor;
        int32_t stored;
        int count, selected;
    } cases[] = {{true, 3, 4, 3}, {false, 3, 3, 1}, {false, 2, 3, 2}, {true, 0, 4, 0}};
    for (const Case& c : cases) {
        settings = ReduceVocalsSettings();
        settings.ppLevel = c.stored;
        ReduceVocalsDialog* d = OpenReduce(c.editor);
        EXPECT_EQ(d->nsWindow->Title(), "Reduce Vocals");
        EXPECT_EQ(Count(kReduceVocalsQualityListId), c.count);
        EXPECT_EQ(Selected(kReduceVocalsQualityListId), c.selected);
        EXPECT_EQ(ItemText(kReduceVocalsQualityListId, 1), "Medium / Balanced [ Default ]");
        char text[260];
        EXPECT_STREQ(LControl::GetText(d, kReduceVocalsAiRadioId, text),
                     "Use Klangor\xC2\xAE AI / Machine Learning to Remove Vocals (recommended-slow)");
        EXPECT_STREQ(LControl::GetText(d, kReduceVocalsParametricRadioId, text),
                     "Use Klangor\xC2\xAE Parametric Vocal Reduction to Remove Vocals");
        EXPECT_STREQ(LControl::GetText(d, kReduceVocalsSimpleRadioId, text),
                     "Use Simple Channel Subtraction to Remove Center Audio (fast)");
        // Only the first two entries are fixed, so the count is a lower bound and further presets
        // may follow.
        EXPECT_EQ(Count(kReduceVocalsPresetComboId) >= 2, true);
        EXPECT_EQ(ItemText(kReduceVocalsPresetComboId, 0), "Select Preset");
        EXPECT_EQ(ItemText(kReduceVocalsPresetComboId, 1), "Default");
        d->DestroyWindow();
        window = nullptr;
    }
}

TEST_F(VocalDialogs, ReduceVocalsEnablesByMethodAndHintsAtStereoOnEachEntry)
{
    settings.mode = 1;
    ReduceVocalsDialog* d = OpenReduce();
    // The steps run in order on one dialog, each starting from the method the last one left. The
    // hint belongs to entering channel subtraction: repeating it shows none, and leaving for AI
    // and coming back shows it again.
    struct Step
    {
        int32_t radio;
        bool quality, parametric, hint;
    } steps[] = {
        {kReduceVocalsParametricRadioId, false, true, false},
        {kReduceVocalsSimpleRadioId, false, false, true},
        {kReduceVocalsSimpleRadioId, false, false, false}, // still there: no second hint
        {kReduceVocalsAiRadioId, true, false, false},
        {kReduceVocalsSimpleRadioId, false, false, true},
    };
    // Checks the state the dialog was built with, before any method command has been sent.
    EXPECT_TRUE(Enabled(d, kReduceVocalsQualityListId));
    EXPECT_FALSE(Enabled(d, kReduceVocalsLevelId));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.radio);
        // Drops the tip of the previous step, so a tip found below was opened by this step's
        // command.
        d->tip = BubbleTip();
        LButton::SetState(d->view.get(), s.radio, 1);
        d->OnCommand(s.radio, 0);
        EXPECT_EQ(Enabled(d, kReduceVocalsQualityListId), s.quality);
        EXPECT_EQ(Enabled(d, kReduceVocalsLevelId), s.parametric);
        EXPECT_EQ(Enabled(&d->panWidthWindow, kSliderPanelSlider), s.parametric);
        LCocoaTooltipImpl* tip = GetTipWindow(&d->tip);
        EXPECT_EQ(tip != nullptr, s.hint);
        if (tip)
            EXPECT_EQ(tip->text(), "Channel subtraction works for stereo with good spatial separation.");
    }
}

TEST_F(VocalDialogs, ReduceVocalsStoresTheSixKeysTakingOnlyWhatTheMethodUses)
{
    struct Case
    {
        int32_t storedMode;
        int32_t radio; // 0: leave the radios as built
        // The order is mode, quality, pan position, pan width, vocal level, bass limit. AI changes
        // only the quality, parametric reduction only the last four, and subtraction nothing
        // beyond the mode.
        ReduceVocalsSettings expected;
    } cases[] = {
        // Stored Mode 5: no method, OK stores 1 with the selected quality.
        {5, 0, {1, 2, 7, 20, -30, 300}},
        {1, kReduceVocalsParametricRadioId, {0, 1, -40, 60, -52, 200}},
        {1, kReduceVocalsSimpleRadioId, {2, 1, 7, 20, -30, 300}},
        {0, kReduceVocalsAiRadioId, {1, 2, 7, 20, -30, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedMode);
        // The starting values all differ from those set in the controls below, so each key shows
        // whether it was taken or left alone.
        settings = {c.storedMode, 1, 7, 20, -30, 300};
        ReduceVocalsDialog* d = OpenReduce();
        // An unknown stored mode lights no radio and reads as -1, yet OK turns it into AI removal,
        // mode 1.
        if (c.storedMode == 5) {
            for (int32_t r : {kReduceVocalsAiRadioId, kReduceVocalsParametricRadioId, kReduceVocalsSimpleRadioId})
                EXPECT_EQ(LButton::GetState(d->view.get(), r), 0) << r;
            EXPECT_EQ(d->SelectedMode(), -1);
        }
        if (c.radio) {
            // Sets all three radios directly, leaving exactly one on before the command is
            // handled.
            for (int32_t r : {kReduceVocalsAiRadioId, kReduceVocalsParametricRadioId, kReduceVocalsSimpleRadioId})
                LButton::SetState(d->view.get(), r, r == c.radio);
            d->OnCommand(c.radio, 0);
        }
        // Changes the values the method does not take must not store.
        SelectLevel(kReduceVocalsQualityListId, 2);
        d->panPosWindow.SetValue(-40);
        d->panWidthWindow.SetValue(60);
        d->bassWindow.SetValue(200);
        d->SetVocalLevel(-52);
        ASSERT_TRUE(d->OnOK());
        const ReduceVocalsSettings& e = c.expected;
        const std::pair<const char*, int32_t> keys[] = {{"Mode", e.mode},         {"PPLevel", e.ppLevel},
                                                        {"PanPos", e.panPos},     {"PanWidth", e.panWidth},
                                                        {"VocalLevel", e.vocalLevel}, {"BassLimit", e.bassLimit}};
        // 9999 is none of the expected values, so a key that was not stored fails the comparison.
        for (const auto& [key, value] : keys)
            EXPECT_EQ(ReadSettingInt("RemVocal", key, 9999), value) << key;
        d->DestroyWindow();
        window = nullptr;
    }
}

TEST_F(VocalDialogs, ReduceVocalsPresetsSetTheParametricControls)
{
    settings.mode = 0;
    ReduceVocalsDialog* d = OpenReduce();
    // These are the first-run values. They differ from the Default preset chosen below, which has
    // a level of -52 and a bass limit of 200.
    EXPECT_EQ(d->panWidthWindow.GetValue(), 10);
    EXPECT_EQ(d->VocalLevelShown(), -35);
    EXPECT_EQ(d->bassWindow.GetValue(), 120);
    // Moves the position off 0, so the preset has something to reset.
    d->panPosWindow.SetValue(33);
    Choose(kReduceVocalsPresetComboId, 1);
    EXPECT_EQ(d->panPosWindow.GetValue(), 0);
    EXPECT_EQ(d->panWidthWindow.GetValue(), 10);
    EXPECT_EQ(d->VocalLevelShown(), -52);
    EXPECT_EQ(d->bassWindow.GetValue(), 200);

    // A user preset keeps the four values under its own keys; a missing one
    // reads the first-run defaults.
    d->panPosWindow.SetValue(-20);
    d->SetVocalLevel(-12);
    // The preset name becomes the last part of the settings section that WritePresetValues writes
    // to.
    std::snprintf(d->currentName, sizeof d->currentName, "%s", "Live");
    d->WritePresetValues();
    const char* section = "EffectPresets\\Reduce Vocals\\Live";
    EXPECT_EQ(ReadSettingInt(section, "RemVocalPanPos", 0), -20);
    // Width and bass limit were not touched after the Default preset, so the user preset stores
    // its 10 and 200.
    EXPECT_EQ(ReadSettingInt(section, "RemVocalPanWidth", 0), 10);
    EXPECT_EQ(ReadSettingInt(section, "RemVocalVocalLevel", 0), -12);
    EXPECT_EQ(ReadSettingInt(section, "RemVocalBassLimit", 0), 200);
    // Also moves the controls away from the stored values, so reading the user preset back
    // afterwards has a visible effect.
    d->ReadPresetValues("Nothing Stored");
    EXPECT_EQ(d->panPosWindow.GetValue(), 0);
    EXPECT_EQ(d->panWidthWindow.GetValue(), 10);
    EXPECT_EQ(d->VocalLevelShown(), -35);
    EXPECT_EQ(d->bassWindow.GetValue(), 120);
    d->ReadPresetValues("Live");
    EXPECT_EQ(d->panPosWindow.GetValue(), -20);
    EXPECT_EQ(d->VocalLevelShown(), -12);
}

TEST_F(VocalDialogs, ReduceVocalsPreviewsParametricReductionAndChannelSubtraction)
{
    settings = {0, 1, 20, 30, -40, 150};
    ReduceVocalsDialog* d = OpenReduce();
    // The parametric stream over two channels with the controls' values.
    ReduceVocalsProcess process;
    // The process takes the four parametric values without mode and quality, in the order pan
    // position, pan width, vocal level, bass limit.
    process.settings = {20, 30, -40, 150};
    LSoundSource reference;
    process.CreateStream(reference, LSoundSource(new TestBufferSource(kRate, 2, samples, kPeakBoundPcm)));
    const std::vector<float> want = All(reference);
    // No request is dropped here: the parametric method delivers its processed stream from the
    // first one on.
    const std::vector<float> got = All(Preview(d));
    ASSERT_EQ(got.size(), want.size());
    // Both streams run the same process over the same samples, so they must match exactly, without
    // a tolerance.
    EXPECT_EQ(got, want);
    // It did reduce something.
    double moved = 0;
    // Guards the comparison above, which would also pass if both streams left the input unchanged.
    for (size_t i = 0; i < got.size(); ++i)
        moved = std::max(moved, double(std::fabs(got[i] - samples[i])));
    EXPECT_GT(moved, 0.01);
    EXPECT_TRUE(runs.empty());

    // Subtraction: left minus right on both channels.
    LButton::SetState(d->view.get(), kReduceVocalsParametricRadioId, 0);
    LButton::SetState(d->view.get(), kReduceVocalsSimpleRadioId, 1);
    d->OnCommand(kReduceVocalsSimpleRadioId, 0);
    const LSoundSource s = Preview(d);
    EXPECT_EQ(s->GetChannels(), 2);
    const std::vector<float> diff = All(s);
    ASSERT_EQ(diff.size(), samples.size());
    // Goes frame by frame: a left sample of 0.3 and a right one of 0.1 must give 0.2 on both
    // channels.
    for (size_t i = 0; i < diff.size(); i += 2) {
        const float d0 = samples[i] - samples[i + 1];
        ASSERT_NEAR(diff[i], d0, 1e-6) << i;
        ASSERT_NEAR(diff[i + 1], d0, 1e-6) << i;
    }
    EXPECT_TRUE(runs.empty());

    // AI: a request after these is no first request any more.
    LButton::SetState(d->view.get(), kReduceVocalsSimpleRadioId, 0);
    LButton::SetState(d->view.get(), kReduceVocalsAiRadioId, 1);
    d->OnCommand(kReduceVocalsAiRadioId, 0);
    // The earlier previews used up the first request, so this one separates at once, in mode 0,
    // and returns the music part.
    const std::vector<float> music = All(Preview(d));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].mode, 0u);
    ASSERT_EQ(music.size(), samples.size());
    EXPECT_NEAR(music[555], kMusicShare * samples[555], 1e-6);
}

} // namespace
