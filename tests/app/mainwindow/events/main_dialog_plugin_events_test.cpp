// The plug-in window's and the effect-chain window's events over sox-made
// files in a real cache: applying a plug-in (a real Amplify effect behind the
// plug-in's answers) with the channel-count question and its "VSTSuppress"
// list, new plug-in settings heard at once on the null audio device, and the
// chain window's preview, apply and stop requests.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "effects/plugins/plugin_window.h"
#include "effects/processors/amplify.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// A plug-in whose processing is a real Amplify effect.
class AmplifyPlugin : public KRPluginEffect
{
public:
    // The gain is a plain factor on the samples, so 0.25 leaves a quarter of the level and 1.0
    // leaves them as they are. The channel count is only the answer to RequestedChannelCount; the
    // Amplify effect is not told of it.
    AmplifyPlugin(const char* name, int32_t channels, float gain) : name_(name), channels_(channels)
    {
        amplify_.gain = gain;
    }
    int32_t RequestedChannelCount() const override { return channels_; }
    std::string PluginName() const override { return name_; }
    // Hands out the address of a member, so the plug-in object has to outlive every run that uses
    // the processor.
    LSoundProcess* Processor() override { return &amplify_; }

private:
    std::string name_;
    int32_t channels_;
    AmplifyProcess amplify_;
};

// Reads a user setting with "<absent>" as the default, so that a key never written can be told
// from one stored as an empty text.
std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<absent>", value);
    return value;
}

// Frame's samples of every channel, as sox decodes the file (16-bit).
std::vector<int16_t> SoxFrames(const std::string& path)
{
    // The path goes to the shell in single quotes, so it must hold none itself. When sox can't be
    // started or fails, the result is empty or short, which the caller's size check catches.
    std::vector<int16_t> out;
    FILE* p = popen(("sox '" + path + "' -t s16 - 2>/dev/null").c_str(), "r");
    int16_t s;
    // sox writes raw 16-bit samples with no header, so each read of one int16_t is one sample,
    // left and right in turn.
    while (p && fread(&s, sizeof s, 1, p) == 1)
        out.push_back(s);
    if (p)
        pclose(p);
    return out;
}

// Renders the whole cut list to floats, so two sounds can be compared by what they play and not by
// how they are stored.
std::vector<float> Interleaved(const LCutListAudio& sound)
{
    LSoundSource stream;
    CreateCutListSource(stream, sound);
    // The length counts frames while the buffer counts samples: 8000 frames of two channels need
    // 16000 floats. Read below takes frames again.
    std::vector<float> all(size_t(sound.GetLength()) * sound.GetChannels());
    stream->Read(all.data(), sound.GetLength());
    return all;
}

// Event arguments are integers; a window travels in one as its address.
int64_t Ptr(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Reports a cancel from the first question on, so a run that polls its context gives up at its
// first check.
class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// The real main dialog with two answers under the test's control: whether the assistant bar shows,
// and whether an effect run gets a cancelled context.
class ChainDialog : public MainDialog
{
public:
    bool IsAssistantBarShown() override { return assistantShown; }
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        // Recorded before the choice below, so a cancelled run leaves its title too and a test can
        // tell that the run was started.
        taskTitles.push_back(title);
        if (cancelTasks) {
            // The context lives on the stack, which suffices because run is called and finished
            // here, without the base class's own task handling.
            CancelledTask task;
            return run(&task);
        }
        return MainDialog::RunEffectTask(title, run);
    }
    bool assistantShown = false;
    bool cancelTasks = false;
    std::vector<std::string> taskTitles;
};

// Fixture with a visible main window, a cache folder of its own, one stereo output device and an
// alert presenter that answers at once from answer_ and tick_.
class MainDialogPluginEvents : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Stands in for the user. Each alert is kept as one text, "message|details|first
        // button|suppression title", then answered. An answer_ of 1 responds with
        // kAlertFirstButton + 1, the second button.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText + "|" +
                              (alert.buttons.empty() ? "" : alert.buttons[0]) + "|" + alert.suppressionTitle);
            // The box has to be set before Respond, so that whoever handles the answer already
            // finds its state.
            alert.suppressionState = tick_;
            alert.Respond(platform::kAlertFirstButton + answer_);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        // Only the address is handed over, so table_ must stay in place until TearDown takes it
        // back with a null pointer.
        pa::testing::SetDeviceTable(&table_);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // Playback is stopped and seen to have ended before the player goes, and the player goes
        // before its window and the device table.
        window_.StopPlayback();
        WaitFor([&] { return !window_.IsPlayerPlaying(); });
        window_.notificationsFacet.player.reset();
        window_.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        // Runs what is still queued until a step finds nothing more, before the sandbox is torn
        // down.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Pumps window events and the run loop until done holds. After 20000 rounds, at least ten
    // seconds of sleeping, it gives up and returns false. The condition is evaluated several times
    // per round, so it must bear repeating.
    bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 20000 && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(500);
        }
        return done();
    }
    // One second of 440 Hz left and 660 Hz right at 8 kHz.
    KRFileWindow* OpenStereo(const std::string& name)
    {
        path_ = folder_ + "/" + name;
        // One second at 8000 Hz gives 8000 frames, 16000 samples. At volume 0.4 the two channels
        // add up to at most 0.8, so their sum stays below full scale.
        const std::string make =
            "sox -n -r 8000 -c 2 -b 16 '" + path_ + "' synth 1 sine 440 sine 660 vol 0.4 2>/dev/null";
        // ASSERT can't be used in a function that returns a value, so failures are only noted here
        // and callers check the returned window for null.
        EXPECT_EQ(system(make.c_str()), 0);
        EXPECT_TRUE(window_.filesFacet.OpenFile(path_.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }

    ChainDialog window_;
    std::vector<pa::Device> table_;
    std::vector<std::string> alerts_;
    int answer_ = 0; // 0 "Convert", 1 "Cancel"
    bool tick_ = false;
    std::string path_;
};

} // namespace

TEST_F(MainDialogPluginEvents, ApplyingAPluginAsksOnlyWhenItTakesFewerChannels)
{
    KRFileWindow* w = OpenStereo("a.wav");
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    const LCutListAudio original = d.sound;
    const std::vector<int16_t> file = SoxFrames(path_); // L R L R ...
    ASSERT_EQ(file.size(), 16000u);
    KRVSTWindow plugin;
    // The plug-in is set anew on every call because the effects live in short blocks, while the
    // plug-in window lasts for the whole test.
    auto apply = [&](AmplifyPlugin& effect) {
        plugin.plugin = &effect;
        window_.OnEvent(202, Ptr(&plugin), 0);
    };

    // Cancel: the document, the undo ring and the settings as they were.
    {
        AmplifyPlugin mono("MonoAmp", 1, 0.25f);
        answer_ = 1;
        // The box is ticked although the answer is Cancel: the missing Count below shows that a
        // tick counts only together with Convert.
        tick_ = true;
        const uint32_t undo = d.UndoIndex();
        apply(mono);
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0],
                  "Channel number does not match|The VST requested a different number of channels "
                  "than the current file has.\r\n\r\nWould you like to perform a channel "
                  "conversion?|Convert|Do not show again for this VST");
        EXPECT_EQ(Interleaved(d.sound), Interleaved(original));
        EXPECT_EQ(d.UndoIndex(), undo);
        // The slot after the current one, wrapping at the ring's end, is where a new undo point
        // would lie; it must still be empty.
        EXPECT_FALSE(d.Slot((undo + 1) % kUndoRingSize).HoldsState());
        EXPECT_EQ(Setting("VSTSuppress", "Count"), "<absent>");
        EXPECT_EQ(Setting("UsageStats", "ApplyVST"), "<absent>");
    }

    // Convert with the box ticked: mixed to one channel, amplified, back to two.
    {
        AmplifyPlugin mono("MonoAmp", 1, 0.25f);
        answer_ = 0;
        tick_ = true;
        alerts_.clear();
        const uint32_t undo = d.UndoIndex();
        apply(mono);
        EXPECT_EQ(alerts_.size(), 1u);
        EXPECT_NE(d.UndoIndex(), undo);
        EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "VST");
        // The list had no Count, which reads as zero entries: the first name goes under key "0"
        // and Count becomes 1.
        EXPECT_EQ(Setting("VSTSuppress", "Count"), "1");
        EXPECT_EQ(Setting("VSTSuppress", "0"), "MonoAmp");
        EXPECT_EQ(Setting("UsageStats", "ApplyVST"), "1");
        const std::vector<float> out = Interleaved(d.sound);
        ASSERT_EQ(out.size(), 16000u);
        // Counts wrong frames and checks once, so a broken conversion gives one failure and not
        // thousands.
        int bad = 0;
        for (size_t f = 0; f < 8000; ++f) {
            // The mix is the sum of both channels, not their mean. With 8000 left and 4000 right
            // this is 12000 / 32768 * 0.25, about 0.0916, expected on both output channels. The
            // tolerance of 1e-4 is a little over three 16-bit steps.
            const float expected = (float(file[2 * f]) + float(file[2 * f + 1])) / 32768.0f * 0.25f;
            bad += std::fabs(out[2 * f] - expected) > 1e-4f || std::fabs(out[2 * f + 1] - expected) > 1e-4f;
        }
        EXPECT_EQ(bad, 0);

        // The second apply of the same plug-in asks nothing; the list grows no more.
        alerts_.clear();
        apply(mono);
        EXPECT_TRUE(alerts_.empty());
        EXPECT_EQ(Setting("VSTSuppress", "Count"), "1");
        EXPECT_EQ(Setting("UsageStats", "ApplyVST"), "2");
    }

    // As many channels as the file, or more: no question. A stored name under a
    // later key counts; keys missing below Count read as empty names.
    struct Case
    {
        const char* what;
        const char* name;
        int32_t channels;
        const char* count;
        const char* key; // written under "1" when set
        bool asks;
    } cases[] = {
        {"stereo plug-in", "Stereo", 2, nullptr, nullptr, false},
        {"more channels", "Surround", 6, nullptr, nullptr, false},
        {"named under a later key", "Listed", 1, "2", "Listed", false},
        {"an empty name matches a missing key", "", 1, "2", "Other", false},
        {"a name not listed", "Unlisted", 1, "2", "Other", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the "MonoAmp" entry stored above, so key "0" is missing in every case. With a
        // Count of 2 it is still looked up and reads as an empty name, which the plug-in with the
        // empty name matches.
        RemoveSettingValue(kSettingsCurrentUser, "VSTSuppress", "0");
        if (c.count) {
            WriteSettingString(kSettingsCurrentUser, "VSTSuppress", "Count", c.count);
            WriteSettingString(kSettingsCurrentUser, "VSTSuppress", "1", c.key);
        }
        AmplifyPlugin effect(c.name, c.channels, 1.0f);
        // A question is always answered with Cancel here, so the undo index moves exactly in the
        // cases that ask nothing.
        answer_ = 1;
        alerts_.clear();
        const uint32_t undo = d.UndoIndex();
        apply(effect);
        EXPECT_EQ(alerts_.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(d.UndoIndex() != undo, !c.asks);
    }
}

TEST_F(MainDialogPluginEvents, AFailedRunDropsItsUndoPointAndTheSuppressListGrowsByOne)
{
    KRFileWindow* w = OpenStereo("a.wav");
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    const LCutListAudio original = d.sound;
    // Two names stored beforehand make the next free key "2", which tells appending at the old
    // count from overwriting or starting over.
    WriteSettingString(kSettingsCurrentUser, "VSTSuppress", "Count", "2");
    WriteSettingString(kSettingsCurrentUser, "VSTSuppress", "0", "First");
    WriteSettingString(kSettingsCurrentUser, "VSTSuppress", "1", "Second");
    KRVSTWindow plugin;
    AmplifyPlugin mono("MonoAmp", 1, 0.25f);
    plugin.plugin = &mono;

    // "Convert" with the box ticked, then the run is cancelled.
    answer_ = 0;
    tick_ = true;
    window_.cancelTasks = true;
    const uint32_t undo = d.UndoIndex();
    window_.OnEvent(202, Ptr(&plugin), 0);
    EXPECT_EQ(alerts_.size(), 1u);
    // The title proves that the run was reached, so the unchanged document comes from the
    // cancelled run and not from an earlier exit.
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"VST"});
    EXPECT_EQ(d.UndoIndex(), undo);
    EXPECT_FALSE(d.Slot((undo + 1) % kUndoRingSize).HoldsState()) << "the undo point was dropped";
    EXPECT_EQ(Interleaved(d.sound), Interleaved(original));
    // A cancelled run isn't counted as a use, yet the suppress entry below is kept: it belongs to
    // the answer, not to the outcome.
    EXPECT_EQ(Setting("UsageStats", "ApplyVST"), "<absent>");
    // The name went under the old count, and the count grew by one.
    EXPECT_EQ(Setting("VSTSuppress", "Count"), "3");
    EXPECT_EQ(Setting("VSTSuppress", "2"), "MonoAmp");
    EXPECT_EQ(Setting("VSTSuppress", "0"), "First");

    // The next apply asks nothing and runs.
    window_.cancelTasks = false;
    alerts_.clear();
    window_.OnEvent(202, Ptr(&plugin), 0);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "VST");
    EXPECT_EQ(Setting("UsageStats", "ApplyVST"), "1");
    EXPECT_EQ(Setting("VSTSuppress", "Count"), "3");
}

TEST_F(MainDialogPluginEvents, NewSettingsWhilePlayingAreRenderedFromWhatPlaysNow)
{
    // Set before playback starts. With the manual clock the device takes frames only when pumped,
    // so the buffer can fill and the figures below hold still.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    KRFileWindow* w = OpenStereo("a.wav");
    ASSERT_NE(w, nullptr);
    // Stopped: nothing to re-render.
    window_.OnEvent(201, 0, 0);
    EXPECT_EQ(window_.notificationsFacet.player, nullptr);

    window_.Play(-1);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    LSoundPlayer& player = *window_.notificationsFacet.player;
    // The device is not pumped: the feeder fills the ring.
    ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() > 6000; }));
    // The feeder moves the source position and the buffer fill together; holding it makes the
    // three values belong to one moment.
    player.HoldFeeder();
    const int64_t keep = player.output.ring.repositionKeep;
    const int64_t buffered = player.output.GetBufferedFrames();
    const LSoundTime before = player.Source()->GetPosition();
    // Released before the check as well, since a failing ASSERT leaves the test at once and would
    // leave the feeder held.
    player.ReleaseFeeder();
    ASSERT_GT(buffered, keep);
    window_.OnEvent(201, 0, 0);
    player.HoldFeeder();
    // Whatever lies beyond the reserve now was rendered after the event. Say 7000 frames were
    // buffered with a reserve of 1000 and the source at 7000: the source goes back by 6000 to
    // 1000, and with 500 frames rendered since, it stands at 1500.
    const int64_t rendered = player.output.GetBufferedFrames() - keep;
    // What was buffered beyond the reserve was dropped and read again from
    // where the device stands.
    EXPECT_EQ(player.Source()->GetPosition(), before - (buffered - keep) + rendered);
    // Holds only while the ring is not yet full again, so the feeder is held right after the
    // event.
    EXPECT_LT(player.output.GetBufferedFrames(), buffered);
    player.ReleaseFeeder();
}

TEST_F(MainDialogPluginEvents, ChainWindowRequestsFollowTheChainMode)
{
    // The callbacks only note their names, so order and number of the requests can be compared as
    // a list.
    std::vector<std::string> calls;
    window_.furnitureFacet.windowUtilities.previewEffectChain = [&](KRFileWindow*) {
        calls.push_back("preview");
    };
    window_.furnitureFacet.windowUtilities.applyEffectChain = [&](KRFileWindow*) {
        calls.push_back("apply");
    };
    window_.furnitureFacet.windowUtilities.showChainTargetMenu = [&] { calls.push_back("menu"); };
    window_.assistantShown = true;
    ASSERT_NE(OpenStereo("a.wav"), nullptr);

    struct Case
    {
        int32_t code;
        int32_t mode;
        std::vector<std::string> calls;
        uint32_t action;
    } cases[] = {
        {206, 2, {"preview"}, 12255},
        {207, 1, {"apply"}, 12256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        calls.clear();
        window_.OnEvent(c.code, 0, 0);
        EXPECT_EQ(window_.dispatchFacet.effectChainTargetMode, c.mode);
        EXPECT_EQ(calls, c.calls);
        const auto& actions = window_.frameFacet.assistantActions.Actions();
        // Looks for the action anywhere in the list, as other actions may have been recorded too.
        EXPECT_NE(std::find(actions.begin(), actions.end(), c.action), actions.end());
    }
    window_.OnEvent(217, 0, 0);
    const auto& actions = window_.frameFacet.assistantActions.Actions();
    EXPECT_NE(std::find(actions.begin(), actions.end(), 12253u), actions.end());

    // With two files open the chooser of files comes instead.
    ASSERT_TRUE(window_.filesFacet.OpenFile(path_.c_str(), false, true));
    calls.clear();
    window_.OnEvent(207, 0, 0);
    // The whole list is compared, so "apply" must not come along with the menu.
    EXPECT_EQ(calls, std::vector<std::string>{"menu"});

    // 216 stops only in preview mode.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    // The mode is still 1 here, left by the 207 requests above.
    window_.Play(-1);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    window_.OnEvent(216, 0, 0);
    EXPECT_TRUE(window_.IsPlayerPlaying()) << "mode 1 keeps playing";
    window_.dispatchFacet.effectChainTargetMode = 2;
    window_.OnEvent(216, 0, 0);
    // The stop may need some event rounds to finish, hence the wait and not a direct check.
    EXPECT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));

    // Closing the chain window stops what it previews, and only that.
    window_.Play(-1);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    window_.dispatchFacet.effectChainTargetMode = 1;
    window_.OnEvent(205, 0, 0);
    EXPECT_TRUE(window_.IsPlayerPlaying()) << "mode 1 keeps playing";
    window_.dispatchFacet.effectChainTargetMode = 2;
    window_.OnEvent(205, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
}
