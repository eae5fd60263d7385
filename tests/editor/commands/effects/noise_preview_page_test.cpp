// The noise removal wizard's preview page run modally without a display,
// driven from inside the wizard's loop, with its player on the null device
// under a hand-moved clock: the first press processes and plays, the second
// stops without processing again, the third resumes the same sound where it
// stopped; a failed run reports and leaves nothing behind.

#include "editor/commands/effects/noise_preview_page.h"

#include "editor/commands/effects/enhancer_operations.h"
#include "editor/commands/effects/noise_removal.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/audio/audio_unit.h"
#include "tests/editor/commands/file_window_desk.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/run_loop_wait.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// Keeps the notifications in order, so a test can check both which ones came and when.
struct Heard : NoisePreviewListener
{
    void OnPreviewStarted() override { events.push_back("started"); }
    void OnPreviewStopped() override { events.push_back("stopped"); }
    std::vector<std::string> events;
};

// Runs the script once the wizard is ready, inside its modal loop. The script has to close the
// wizard itself, or Run would not return.
struct ScriptedWizard : NoiseRemovalWizard
{
    using NoiseRemovalWizard::NoiseRemovalWizard;
    std::function<void(ScriptedWizard&)> script;
    void OnReady() override
    {
        NoiseRemovalWizard::OnReady();
        if (script)
            script(*this);
    }
    NoiseRemovalPreviewPage* Page() { return dynamic_cast<NoiseRemovalPreviewPage*>(previewPage.get()); }
    // Sends the button's command straight to the page, which takes the place of a click where
    // there is no display.
    void PressPreview() { SendCommandToWindow(kNoisePreviewButtonId, 0, Page()); }
    int32_t Image()
    {
        // The image id is how the tests see the button's state. 0 means that no button was found.
        auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(Page()->view.get(), kNoisePreviewButtonId));
        return b ? b->imageId : 0;
    }
};

class NoisePreviewPage : public SoxSoundFixture
{
protected:
    void SetUp() override
    {
        SoxSoundFixture::SetUp();
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table = {d};
        pa::testing::SetDeviceTable(&table);
        // With the clock moved by hand the device takes audio only when a test pumps it, so
        // playback can't run ahead between two presses.
        pa::testing::SetClock(pa::testing::Clock::kManual);
        desk.SetUp();
        InstallNoiseRemovalSeams();
    }
    void TearDown() override
    {
        SetNoiseRemovalRunner(nullptr);
        SetNoisePreviewPageFactory(nullptr);
        desk.TearDown();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        SoxSoundFixture::TearDown();
    }
    KRFileWindow* Open(const LCutListAudio& sound) { return desk.Open(root_ + "/take.wav", sound); }
    // An entry that was never written reads as an empty string, not as 0.
    static std::string Usage(const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "UsageStats", name, "", value);
        return value;
    }

    std::vector<pa::Device> table;
    FileWindowDesk desk;
};

TEST_F(NoisePreviewPage, PressesPlayStopAndResumeTheSameProcessedSound)
{
    LCutListAudio take;
    // Longer than the 30 s a preview processes, so that the limit shows in processedEnd.
    MakeSound("-r 44100 -c 1", "synth 40 whitenoise vol 0.3", &take, "long");
    KRFileWindow* w = Open(take);
    WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "4");

    struct Step
    {
        bool playing;
        int32_t image;
        std::vector<std::string> heard;
    };
    std::vector<Step> steps;
    const LCutListAudio* processed[3] = {};
    // The -1 can't pass for a real position: if the script never got that far, the checks on
    // stoppedAt and processedEnd fail.
    LSoundTime stoppedAt = -1, resumedAt = -1, processedEnd = -1;
    bool meterSilent = false;
    ScriptedWizard wizard(w);
    Heard heard;
    wizard.script = [&](ScriptedWizard& z) {
        ASSERT_NE(z.Page(), nullptr) << "the factory made the preview page";
        SendCommandToWindow(kCmdOK, 0, &z); // on to the preview page
        NoiseRemovalPreviewPage* page = z.Page();
        meterSilent = page->meter.levels.count == 1 && page->meter.levels.levels[0].value == -127;
        page->listeners.push_back(&heard);
        // The presses start, stop and resume. The state is recorded right after each one, before
        // any audio is pumped.
        for (int press = 0; press < 3; ++press) {
            z.PressPreview();
            // Kept only to compare addresses. The sound belongs to the wizard's data and is gone
            // by the time the checks run, so these pointers must not be followed.
            processed[press] = z.data.previewResult.get();
            steps.push_back({page->playing, z.Image(), heard.events});
            if (press == 0) {
                processedEnd = z.data.processedEnd;
                // Half a second reaches the device, and more until the player
                // has delivered some (its thread may not have run yet).
                pa::testing::Pump(22050);
                for (int i = 0; i < 100; ++i)
                    platform::RunLoop::Step(false);
                // 2205 frames are 50 ms at 44100 Hz. Pumping until the position leaves 0 makes
                // sure that the stop has a place to resume from other than the start.
                xtest::Await([&] {
                    pa::testing::Pump(2205);
                    return page->player.output.position.load() > 0;
                });
            }
            if (press == 1)
                stoppedAt = page->resumeAt;
            // Read right after the resume with no pumping in between, so it shows where playback
            // took up again.
            if (press == 2)
                resumedAt = page->player.output.position.load();
        }
        SendCommandToWindow(kCmdCancel, 0, &z);
    };
    wizard.Run(desk.host.view.get());

    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(meterSilent) << "one channel at the silent byte";
    EXPECT_TRUE(steps[0].playing);
    // The button shows 696 while playing and 694 while stopped.
    EXPECT_EQ(steps[0].image, 696);
    EXPECT_EQ(steps[0].heard, (std::vector<std::string>{"started"}));
    EXPECT_FALSE(steps[1].playing);
    EXPECT_EQ(steps[1].image, 694);
    EXPECT_EQ(steps[1].heard, (std::vector<std::string>{"started", "stopped"}));
    EXPECT_TRUE(steps[2].playing);
    EXPECT_EQ(steps[2].image, 696);
    // A resume sends no event. A listener that works out whether the preview is playing by
    // counting starts and stops would be wrong after it.
    EXPECT_EQ(steps[2].heard, (std::vector<std::string>{"started", "stopped"})) << "the first start only";
    ASSERT_NE(processed[0], nullptr);
    EXPECT_EQ(processed[1], processed[0]);
    EXPECT_EQ(processed[2], processed[0]) << "the same processed sound, not processed again";
    // One count for three presses: the sound was processed on the first press only.
    EXPECT_EQ(Usage("NWprpop"), "1");
    // 1323000 frames, out of the 1764000 in the 40 s take.
    EXPECT_EQ(processedEnd, 30 * 44100) << "the preview processed 30 seconds";
    EXPECT_GT(stoppedAt, 0);
    EXPECT_GE(resumedAt, stoppedAt) << "resumed where it stopped";
    EXPECT_EQ(wizard.data.previewResult, nullptr) << "closing frees the processed sound";
    EXPECT_TRUE(desk.alerts.empty());
}

TEST_F(NoisePreviewPage, TypeZeroPreviewsTheUnprocessedAudio)
{
    LCutListAudio take;
    MakeSound("-r 44100 -c 1", "synth 3 sine 440 vol 0.5", &take, "tone");
    KRFileWindow* w = Open(take);
    bool same = false, playing = false;
    ScriptedWizard wizard(w);
    wizard.script = [&](ScriptedWizard& z) {
        SendCommandToWindow(kCmdOK, 0, &z);
        // Set after the step to the preview page, since leaving the type page would otherwise put
        // its own choice here.
        z.data.noiseType = 0; // no noise type chosen
        z.PressPreview();
        // Looked at before the cancel, which frees the processed sound.
        same = z.data.previewResult && *z.data.previewResult == take;
        playing = z.Page()->playing;
        SendCommandToWindow(kCmdCancel, 0, &z);
    };
    wizard.Run(desk.host.view.get());
    EXPECT_TRUE(same);
    EXPECT_TRUE(playing);
}

TEST_F(NoisePreviewPage, FailedRunReportsAndTheNextPressTriesAgain)
{
    LCutListAudio take;
    MakeSound("-r 44100 -c 1", "synth 2 whitenoise vol 0.3", &take, "noise");
    KRFileWindow* w = Open(take);
    WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "7");
    // Automatic removal whose online service fails.
    EnhancerServices services;
    // Only this callback is filled in. It fails without touching the request, as a service that
    // gives no result would.
    services.separateAudioOnline = [](LTaskContext*, SeparationRequest*) { return 2; };
    SetEnhancerServices(services);
    // The automatic type needs a host. Without one the run would not get as far as the failing
    // service.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "separation.test");
    bool left = true, playing = true;
    ScriptedWizard wizard(w);
    wizard.script = [&](ScriptedWizard& z) {
        SendCommandToWindow(kCmdOK, 0, &z);
        z.PressPreview();
        // A failed run leaves no sound to resume, so this press has to process again and brings up
        // a second box.
        z.PressPreview();
        left = z.data.previewResult != nullptr;
        playing = z.Page()->playing;
        SendCommandToWindow(kCmdCancel, 0, &z);
    };
    wizard.Run(desk.host.view.get());
    EXPECT_FALSE(left);
    EXPECT_FALSE(playing);
    const std::string box = "Noise removal process failed|Cannot preview due to the process failure.";
    EXPECT_EQ(desk.alerts, (std::vector<std::string>{box, box})) << "each press runs it again";
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "", value);
    // A failed run records where it failed and why, while the counter for the automatic type,
    // checked below, stays unwritten.
    EXPECT_STREQ(value, "NWpr");
    ReadSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "", value);
    EXPECT_STREQ(value, "Prev(auto)");
    EXPECT_EQ(Usage("NWprauto"), "");
    // The fixture's own TearDown doesn't reset the services, so the test does. The host goes too,
    // as other tests here count on a store without one.
    SetEnhancerServices({});
    DeleteSetting("Settings", "SeparationHost");
}

// A fresh store holds no noise type and no separation host: the wizard
// preselects a type that runs here, previews it and finishes with it, and
// no progress window is left on the screen.
TEST_F(NoisePreviewPage, AFreshStorePreviewsAndFinishesWithThePreselectedType)
{
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "", stored);
    // The test means nothing if an earlier choice is still stored, so it stops here in that case.
    ASSERT_STREQ(stored, "") << "not a fresh store";
    LCutListAudio take;
    MakeSound("-r 44100 -c 1", "synth 3 whitenoise vol 0.3", &take, "fresh");
    KRFileWindow* w = Open(take);
    int32_t preselected = -1;
    bool previewed = false, played = false;
    std::vector<std::string> alertsAtPreview;
    ScriptedWizard wizard(w);
    wizard.script = [&](ScriptedWizard& z) {
        SendCommandToWindow(kCmdOK, 0, &z); // the type page's choice, on to the preview
        preselected = z.data.noiseType;
        z.PressPreview();
        previewed = z.data.previewResult != nullptr;
        played = z.Page() && z.Page()->playing;
        // Copied at this point to tell boxes raised by the preview from those raised by finishing.
        alertsAtPreview = desk.alerts;
        SendCommandToWindow(kCmdOK, 0, &z); // Finish: the removal runs and closes the wizard
    };
    wizard.Run(desk.host.view.get());
    EXPECT_GE(preselected, 1);
    // The types run from 1 to 7, and 7 is the automatic one.
    EXPECT_LE(preselected, 6) << "the automatic type needs a service this store names not";
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(played);
    // The front() is evaluated only when the check fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(alertsAtPreview.empty()) << alertsAtPreview.front();
    EXPECT_EQ(wizard.data.noiseType, preselected) << "finished with the type it previewed";
    EXPECT_TRUE(wizard.data.flag) << "the removal ran to its end";
    // Finishing keeps the processed sound, unlike a cancel, which frees it. Fatal, because the
    // next checks dereference it.
    ASSERT_NE(wizard.data.previewResult, nullptr);
    EXPECT_EQ(wizard.data.previewResult->GetLength(), take.GetLength());
    EXPECT_FALSE(*wizard.data.previewResult == take) << "the sound was processed";
    EXPECT_TRUE(desk.alerts.empty()) << desk.alerts.front();
    // The host window is the only one that may still be visible. Hidden windows may remain in the
    // application's list.
    for (platform::Window* window : platform::Application::Shared().Windows())
        EXPECT_FALSE(window->IsVisible() && window != desk.host.nsWindow.get())
            << "left on the screen: " << window->Title();
}

// The automatic type in a fresh store: chosen anyway, Next says what it
// needs in its own box with no progress window behind it, and the wizard
// stays on its first page without running anything.
TEST_F(NoisePreviewPage, AFreshStoreAutomaticTypeSaysItNeedsTheServiceAndRunsNothing)
{
    LCutListAudio take;
    MakeSound("-r 44100 -c 1", "synth 1 whitenoise vol 0.3", &take, "auto");
    KRFileWindow* w = Open(take);
    std::vector<std::string> shown;
    std::vector<std::string> behind; // progress windows on the screen under each box
    // The test puts in its own presenter because it has to look at the windows while the box is
    // up. A list of alerts read afterwards couldn't show what stood behind them.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        shown.push_back(alert.messageText + "|" + alert.informativeText);
        for (platform::Window* window : platform::Application::Shared().Windows())
            if (window->IsVisible() && dynamic_cast<LTaskWorker*>(GetBoundWindow(window->ContentView())))
                behind.push_back(window->Title());
        // Answers the box at once, as there is no user here to press its button.
        alert.Respond(platform::kAlertFirstButton);
    });
    bool ranNothing = false;
    ScriptedWizard wizard(w);
    wizard.script = [&](ScriptedWizard& z) {
        // Setting a radio's state doesn't clear the others, so all seven are switched off first.
        // The page then gets the button's command, as after a click, so that it takes up the new
        // choice.
        platform::View* page = z.typePage.view.get();
        for (int i = 0; i < 7; ++i)
            LButton::SetState(page, kNoiseTypeFirstRadioId + i, 0);
        // The id comes from NoiseTypeRadioId and not from adding the type to the first id, so the
        // test doesn't depend on the order of the buttons on the page.
        LButton::SetState(page, NoiseTypeRadioId(7), 1);
        SendCommandToWindow(NoiseTypeRadioId(7), 0, &z.typePage);
        SendCommandToWindow(kCmdOK, 0, &z);
        // Has to be read before the cancel, which clears the preview and would make the first half
        // true in any case.
        ranNothing = z.data.previewResult == nullptr && !z.data.flag;
        SendCommandToWindow(kCmdCancel, 0, &z);
    };
    wizard.Run(desk.host.view.get());
    // The whole list is compared, so a second box or a general failure message would fail here
    // too.
    EXPECT_EQ(shown, std::vector<std::string>{std::string(kAutomaticNoiseTitle) + "|" + kOnlineSeparationMissingText});
    EXPECT_TRUE(behind.empty()) << behind.front();
    EXPECT_TRUE(ranNothing);
    // The document must hold the sound it was opened with, untouched by the attempt.
    EXPECT_TRUE(w->Document()->sound == take);
}

} // namespace
