// One Click Master over a sox-made track: the stored settings held in their
// ranges, the controls, OK without a change keeping the first run, a changed
// style mastering again in a progress window before OK, and a cancelled run
// closing the dialog as cancelled.

#include "effects/framework/dialogs/one_click_master_dialog.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/settings_store.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs step on the dialog once it is modal and up; records every modal title.
struct Script
{
    // Called at most once. It runs inside the dialog's modal loop, so it may send commands that
    // end the dialog.
    std::function<void(OneClickMasterDialog&)> step;
    std::vector<std::string> titles;
    // Set before the step is called, and by Run at the end; together with no modal window being
    // up, it ends the chain of posts.
    bool done = false;
    bool closeOthers = false; // closes a modal window that is not the dialog (the progress window)
};

// Polls through the run loop: each pass queues the next as long as a modal window is up or the
// step has not run. The dialog's title is noted once while it stays in front, but another window's
// title is added on every pass, so tests can only rely on a lower bound for those.
void RunScript(std::shared_ptr<Script> s)
{
    // Posted first: the step may run a nested modal loop (the progress window).
    if (platform::Application::Shared().ModalWindow() || !s->done)
        platform::RunLoop::Post([s] { RunScript(s); });
    if (platform::Window* modal = platform::Application::Shared().ModalWindow()) {
        // A window without content or without a bound LWindow gives null here; the casts below
        // then give null too, and it counts as not being the dialog.
        LWindow* bound = modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
        if (s->titles.empty() || s->titles.back() != modal->Title() ||
            !dynamic_cast<OneClickMasterDialog*>(bound))
            s->titles.push_back(modal->Title());
        auto* dialog = dynamic_cast<OneClickMasterDialog*>(bound);
        // The window can be modal before its controls exist, so the step waits for created.
        if (dialog && dialog->created && !s->done) {
            // Set first because the step can open a progress window, whose nested loop calls this
            // function again and would otherwise start the step a second time.
            s->done = true;
            s->step(*dialog);
        } else if (!dialog && s->closeOthers) {
            // Closing the progress window is how a test cancels the second run.
            modal->PerformClose();
        }
    }
}

class OneClickMaster : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the cache and the raw file are placed in its config folder.
        EffectDialogFixture::SetUp();
        const std::string cache = config.Folder() + "/cache";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        const std::string raw = config.Folder() + "/track.raw";
        // A quiet two-tone track, well below every style's loudness target.
        ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -t f32 " + raw + " synth 3 sine 220 sine 1500 vol 0.05"));
        std::vector<float> samples = ReadRawFloats(raw);
        LSoundSource source(new TestBufferSource(kRate, 1, samples, kPeakBoundPcm));
        // Puts the samples into the cache and returns them as a cut list, the form the mastering
        // works on. 0 means success.
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &track), 0);
    }
    void TearDown() override
    {
        SetCacheFolder("");
        EffectDialogFixture::TearDown();
    }
    // The first run, then the dialog run with the script; the answer.
    bool Run(OneClickMasterSettings* settings, LCutListAudio* processed, std::shared_ptr<Script> script)
    {
        *processed = track;
        // Processed goes in as a copy of the track and comes out mastered. The dialog below
        // expects this first run to be done already.
        EXPECT_EQ(RunOneClickMasterWithProgress(nullptr, *settings, processed), 0u);
        // Kept aside so that a test can tell whether the dialog replaced the result.
        first = *processed;
        LSoundSource play, waveform;
        CreateCutListSource(play, track);
        CreateCutListSource(waveform, track);
        OneClickMasterDialog dialog(play, waveform, nullptr, nullptr, &track, settings, processed);
        // Started before the dialog, because the next call runs it modally and returns only once
        // it is closed. With no modal window up yet, this pass merely queues the next one.
        RunScript(script);
        const bool ok =
            CreateInDialogUnits(&dialog, nullptr, kOneClickMasterWidthUnits, kOneClickMasterHeightUnits);
        // If the dialog never came up, the step has not run and the script would post itself for
        // ever; this lets the loop below finish.
        script->done = true;
        // The queue is emptied while the test's locals still exist, as the step may hold
        // references to them.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        return ok;
    }
    static int Count(const std::vector<std::string>& titles, const std::string& title)
    {
        return int(std::count(titles.begin(), titles.end(), title));
    }

    // The unprocessed track and the result of the first run.
    LCutListAudio track, first;
};

TEST_F(OneClickMaster, StoredSettingsAreHeldInTheirRanges)
{
    // A null leaves the key absent, giving style 0 and intensity 50. Values past the end are cut,
    // 5 to 2 and 250 to 100. The fields are unsigned, so -1 must be held to 0 before it is
    // converted; afterwards it would be a huge number and end up at the maximum.
    struct Case
    {
        const char *style, *intensity;
        uint32_t wantStyle, wantIntensity;
    } cases[] = {{nullptr, nullptr, 0, 50}, {"5", "250", 2, 100}, {"-1", "-3", 0, 0}, {"1", "75", 1, 75}};
    for (const Case& c : cases) {
        // Removed for each case, so that an absent key is really absent whatever was stored
        // before.
        DeleteSetting("OneClickMaster", "Style");
        DeleteSetting("OneClickMaster", "Intensity");
        if (c.style)
            WriteSettingString(kSettingsCurrentUser, "OneClickMaster", "Style", c.style);
        if (c.intensity)
            WriteSettingString(kSettingsCurrentUser, "OneClickMaster", "Intensity", c.intensity);
        const OneClickMasterSettings s = ReadOneClickMasterSettings();
        EXPECT_EQ(s.style, c.wantStyle) << (c.style ? c.style : "absent");
        EXPECT_EQ(s.intensity, c.wantIntensity) << (c.intensity ? c.intensity : "absent");
    }
}

TEST_F(OneClickMaster, OkUnchangedKeepsTheFirstRunAndShowsTheControls)
{
    // Both differ from the defaults of 0 and 50, so the values shown must come from this record.
    OneClickMasterSettings settings{2, 100};
    LCutListAudio processed;
    auto script = std::make_shared<Script>();
    std::vector<std::string> texts;
    int styleShown = -1, intensityShown = -1;
    // Values are only collected here and compared after Run, when the dialog, a local of Run, no
    // longer exists.
    script->step = [&](OneClickMasterDialog& d) {
        for (int32_t id : {kOneClickStyleLabelId, kOneClickIntensityLabelId, kOneClickHintId})
            texts.push_back(LabelText(&d, id));
        for (int i = 0; i < LPullDownList::GetItemCount(d.view.get(), kOneClickStyleListId); ++i) {
            char text[260] = {};
            LPullDownList::GetItemText(d.view.get(), kOneClickStyleListId, i, text);
            texts.push_back(text);
        }
        styleShown = LPullDownList::GetSelectedIndex(d.view.get(), kOneClickStyleListId);
        intensityShown = d.intensityWindow.GetValue();
        d.OnCommand(kCmdOK, 0);
    };
    EXPECT_TRUE(Run(&settings, &processed, script));
    EXPECT_EQ(texts, (std::vector<std::string>{"Style:", "Intensity (%):", kOneClickMasterHint, "Music", "Voice",
                                               "Podcast"}));
    EXPECT_EQ(styleShown, 2);
    EXPECT_EQ(intensityShown, 100);
    EXPECT_EQ(Count(script->titles, kOneClickMasterTitle), 1) << "the dialog only: no second run";
    EXPECT_TRUE(processed == first);
    EXPECT_FALSE(processed == track) << "the first run mastered the quiet track";
}

TEST_F(OneClickMaster, AChangedStyleMastersAgainBeforeOkAndACancelledRunCancelsTheDialog)
{
    // Both rounds do the same thing; only closeOthers decides whether the second run may finish.
    for (bool cancelRun : {false, true}) {
        SCOPED_TRACE(cancelRun ? "run cancelled" : "run completed");
        OneClickMasterSettings settings{0, 50};
        LCutListAudio processed;
        auto script = std::make_shared<Script>();
        script->closeOthers = cancelRun;
        script->step = [](OneClickMasterDialog& d) {
            LPullDownList::SetSelectedIndex(d.view.get(), kOneClickStyleListId, 1);
            d.OnCommand(kOneClickStyleChangedCommand, 0);
            // The settings now differ from those of the first run, so OK masters again in a nested
            // modal loop before the dialog can close.
            d.OnCommand(kCmdOK, 0);
        };
        const bool ok = Run(&settings, &processed, script);
        // The chosen style reaches the record in both rounds, even when the run is cancelled.
        EXPECT_EQ(settings.style, 1u);
        // The dialog, then the progress window of the second run.
        EXPECT_GE(script->titles.size(), 2u);
        if (cancelRun) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(processed == first) << "a cancelled run keeps the copy made before";
        } else {
            EXPECT_TRUE(ok);
            EXPECT_FALSE(processed == first) << "voice mastering differs from music";
        }
    }
}

} // namespace
