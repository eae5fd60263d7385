/*
 * Builds a MainDialog inside a shell sandbox and checks the state its creation leaves: step order,
 * stored settings, clipboard watching, sound-device events and the cached speech-feature answer.
 * Inputs such as stored settings and the preset folder have to be in place before Create(),
 * because the creation steps consume them. While Create() runs, a process-wide hook calls a plain
 * function that samples the window into the fixture's log through a global pointer. Clipboard
 * notices arrive through the run loop and need it stepped, whereas device events act inside the
 * call.
 */
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/main_dialog_creation_steps.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/transfer/clipboard.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// An empty value returns early as an empty std::string, so Text() is read only when there is
// something to copy.
std::string Setting(const char* section, const char* name)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

// The three vectors grow together, one entry per hooked step, so one index describes one moment.
// Index 1, for example, is step 7 and not step 2, because only some steps call the hook.
struct HookLog
{
    std::vector<int> steps;
    std::vector<bool> published; // the main-window pointer at each hooked step
    std::vector<bool> presetsScanned;
};
// The hook is a bare function pointer with no context argument, so this is how it finds the
// running test's log. It is set only between SetUp and TearDown.
HookLog* gLog = nullptr;

void RecordStep(MainDialog* window, int step)
{
    gLog->steps.push_back(step);
    gLog->published.push_back(GetMainWindow() == window);
    gLog->presetsScanned.push_back(!window->creationFacet.voicePresets.IsEmpty());
}

class MainDialogCreate : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        gLog = &log_;
        MainDialogCreationSteps::stepHook = RecordStep;
        ResetSpeechAnalyzerFeature();
    }
    // The hook goes before the log pointer, since RecordStep dereferences gLog without a check.
    // The second reset keeps a speech answer cached in this test from reaching the next one in the
    // same process.
    void TearDown() override
    {
        MainDialogCreationSteps::stepHook = nullptr;
        gLog = nullptr;
        ResetSpeechAnalyzerFeature();
        ShellSandbox::TearDown();
    }
    HookLog log_;
};

TEST_F(MainDialogCreate, StepsRunInOrderAndEveryStartResetsTheRunSettings)
{
    // Where creation should change a value, "before" differs from "after", so a skipped write
    // fails the check. KlangorRuns goes from 4 to 5 because it is counted up, while the others are
    // set to fixed values.
    struct Stored
    {
        const char* section;
        const char* name;
        const char* before;
        const char* after;
    } settings[] = {
        {"Settings", "PlaySpeed", "7", "3"},
        {"Recorder", "Mode", "1", "3"},
        {"Recorder", "WriteMode", "0", "2"},
        {"Recorder", "Preroll", "5", "0"},
        {"CrossFadeToClip", "TempCancel", "1", "0"},
        {"Settings", "KlangorRuns", "4", "5"},
        {"Analyzers", "EnableSpeechAnalyzer", "0", "0"}, // the Options box's choice stays
        {"Analyzers", "EnableKeyAnalyzer", "0", "1"},
    };
    for (const Stored& s : settings)
        WriteSettingString(kSettingsCurrentUser, s.section, s.name, s.before);
    // Slots File2 to File8 are never written, so the list must skip gaps and close up. File9 is
    // the last slot read: File10 holds a path too, yet only second.wav and last.wav are expected.
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File0", "");
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File1", "/music/second.wav");
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File9", "/music/last.wav");
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File10", "/music/beyond.wav");
    const std::string presets = folder_ + "/presets";
    ASSERT_EQ(mkdir(presets.c_str(), 0700), 0);
    std::ofstream(presets + "/Robot.ecf") << "x";

    EXPECT_EQ(GetMainWindow(), nullptr);
    {
        // The window lives in its own scope so that its destructor runs before the final check
        // that the main-window pointer is null again.
        MainDialog window;
        window.creationFacet.presetFolder = presets;
        window.Create();

        std::vector<int> all;
        for (int i = 1; i <= 44; ++i)
            all.push_back(i);
        EXPECT_EQ(window.creationFacet.creationTrace, all);
        // The groups that build the furniture, the player and the menus
        // get their steps in the same order.
        EXPECT_EQ(log_.steps,
                  (std::vector<int>{1, 7, 10, 12, 15, 16, 17, 19, 20, 21, 23, 24, 25, 26, 27, 29, 30, 32, 33, 34, 42}));
        // Guards the indexing below. Entries 0 and 1 belong to steps 1 and 7, which lie on either
        // side of step 5, where the window is published.
        ASSERT_GE(log_.published.size(), 2u);
        EXPECT_FALSE(log_.published[0]) << "published before step 5";
        EXPECT_TRUE(log_.published[1]);
        EXPECT_TRUE(log_.presetsScanned[1]) << "step 7 scans the presets";
        EXPECT_EQ(GetMainWindow(), &window);

        for (const Stored& s : settings)
            EXPECT_EQ(Setting(s.section, s.name), s.after) << s.section << "/" << s.name;
        EXPECT_EQ(window.creationFacet.recentFiles, (std::vector<std::string>{"/music/second.wav", "/music/last.wav"}));
        EXPECT_EQ(window.creationFacet.infoBarSuggestion, 27);
        // 104 fixed rows and the one preset.
        EXPECT_NE(FindCommandRow(window.creationFacet.commandTable, 4500), nullptr);
        EXPECT_EQ(window.creationFacet.selectionMenuFlags.size(), window.creationFacet.commandTable.size());
        // No speech feature without a voice type found: its two items go.
        EXPECT_FALSE(window.creationFacet.speechFeature);
        EXPECT_EQ(window.creationFacet.removedMenuItems, (std::vector<int32_t>{7016, 7017}));
        EXPECT_EQ(Setting("UsageStats", "startup"), "1");
        // The analysis listener and the posted-event record are the window's.
        ASSERT_NE(FindWindowEventHandler(&window), nullptr);
        // The cast is needed because the handler is stored as a base-class pointer, whose address
        // can differ from that of the whole window.
        EXPECT_EQ(FindWindowEventHandler(&window)->handler, static_cast<LInterWinMessageHandler*>(&window));
        EXPECT_EQ(window.deviceNotifyPort, window.devicesFacet.deviceMonitor.get());
    }
    EXPECT_EQ(GetMainWindow(), nullptr) << "still published after the window went";
}

TEST_F(MainDialogCreate, TheWindowWatchesTheClipboardAndKeepsItsPromises)
{
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    // Null data with length 0 puts the flavor on the clipboard as a promise, so the bytes are
    // asked for only when somebody reads them.
    ClipboardPutData(kUTTypeAIFFAudio, nullptr, 0); // promised, made on demand
    EXPECT_EQ(window.devicesFacet.clipboardChanges, 0);
    // The change notice is posted, not called directly, which is why the count is still 0 above.
    // Draining the posts delivers it.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_GT(window.devicesFacet.clipboardChanges, 0) << "the watcher calls the window's change operation";
    // Noticing the change must not make the promised data. The read further down is what causes
    // the single request.
    EXPECT_TRUE(window.devicesFacet.clipboardPromise.requests.empty());
    LVector<uint8_t> bytes;
    ReadClipboardFlavor(kUTTypeAIFFAudio, &bytes);
    EXPECT_EQ(window.devicesFacet.clipboardPromise.requests, (std::vector<int>{LClipboardDataProvider::kAIFFAudio}));
}

TEST_F(MainDialogCreate, SoundCardsReachTheDispatcherAtOnceFromTheirStepOn)
{
    platform::UdevProperties ready = {{"ACTION", "change"},
                                      {"SUBSYSTEM", "sound"},
                                      {"DEVPATH", "/devices/pci0000:00/0000:00:1f.3/sound/card1"},
                                      {"SOUND_INITIALIZED", "1"}};
    platform::UdevProperties gone = {{"ACTION", "remove"},
                                     {"SUBSYSTEM", "sound"},
                                     {"DEVPATH", "/devices/pci0000:00/0000:00:1f.3/sound/card1"}};
    // The playback-device handlers re-read the device through the transport.
    struct DeviceDialog : MainDialog
    {
        // Records the request instead of running it, so the test can count the calls a device
        // event causes without a playback device.
        void CallTransport(TransportCall call, int) override { calls.push_back(call); }
        std::vector<TransportCall> calls;
    } window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    ASSERT_TRUE(window.devicesFacet.deviceMonitor);
    // Drops whatever creation itself requested, leaving only calls caused by the events below.
    window.calls.clear();
    // Both flags start true so that the two events can be told apart: the first must leave them
    // alone and the second must clear them.
    window.commandGroupsFacet.playbackDeviceFlags[0] = window.commandGroupsFacet.playbackDeviceFlags[1] = true;
    window.devicesFacet.deviceMonitor->HandleEvent(ready);
    EXPECT_TRUE(window.commandGroupsFacet.playbackDeviceFlags[0]) << "3200 keeps the flags";
    window.devicesFacet.deviceMonitor->HandleEvent(gone);
    EXPECT_FALSE(window.commandGroupsFacet.playbackDeviceFlags[0] || window.commandGroupsFacet.playbackDeviceFlags[1]) << "3201 clears them";
    // One call for the card becoming ready and one for its removal. The run loop is not stepped in
    // between, so both must happen inside HandleEvent.
    const std::vector<MainDialog::TransportCall> applied(
        2, MainDialog::TransportCall::kApplyPlaybackDeviceSetting);
    EXPECT_EQ(window.calls, applied);
    // With notices off, the same ready event must add nothing, so the count stays at 2.
    window.creationFacet.audioDeviceNotices = false; // as before step 35
    window.devicesFacet.deviceMonitor->HandleEvent(ready);
    EXPECT_EQ(window.calls.size(), 2u);
}

TEST_F(MainDialogCreate, TheSpeechFeatureNeedsAVoiceTypeAndNoVariant)
{
    // The stored voice type decides these rows: "1" and "yes" turn the feature on, and a variant
    // beside "1" leaves it on. A variant without a found voice type does not turn it on.
    struct Case
    {
        const char* voiceType;
        bool variant;
        bool on;
    } cases[] = {{"", true, false}, {"0", true, false}, {"1", false, true}, {"1", true, true}, {"yes", false, true}};
    for (const Case& c : cases) {
        // Without this reset, later rows would get the first row's cached answer.
        ResetSpeechAnalyzerFeature();
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", c.voiceType);
        // The unary plus turns each lambda into a plain function pointer, which gives both arms of
        // the conditional the same type.
        SetSpeechFeatureVariantTest(c.variant ? +[](const char* code) { return strcmp(code, "UBFj") == 0; }
                                              : +[](const char*) { return false; });
        EXPECT_EQ(IsSpeechAnalyzerFeatureOn(), c.on) << c.voiceType << " " << c.variant;
        // Asked once per process: a later change is not seen.
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", c.on ? "0" : "1");
        EXPECT_EQ(IsSpeechAnalyzerFeatureOn(), c.on);
    }
    // The variant test is process-wide, so the lambda is taken out again before other tests run.
    SetSpeechFeatureVariantTest(nullptr);
}

} // namespace
