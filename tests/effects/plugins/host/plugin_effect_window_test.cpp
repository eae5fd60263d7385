// The plug-in window without a display, over the fixture plug-ins: the list
// and the stored choice, the process cache that keeps a plug-in's state, the
// commands the owner hears, live and bypass through the real processing,
// program files of this plug-in and of another, and the crash mark that
// makes the next window search again.

#include "effects/plugins/host/plugin_effect_window.h"

#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "effects/plugins/host/vst_program_files.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/effects/framework/dialogs/preset_prompt_helper.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The owner: every posted command with its parameters, in order.
struct Owner : LLayoutWindow, LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { heard.push_back({id, p1, p2}); }
    // TearDown normally destroys the window first; this covers an owner that is still alive when
    // the object goes.
    ~Owner() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    struct Note
    {
        int32_t id;
        // The parameters can carry addresses as integers: a state change has the address of the
        // live flag in p2, and an apply has the window in p1.
        int64_t p1, p2;
    };
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> out;
        for (const Note& n : heard)
            out.push_back(n.id);
        return out;
    }
    std::vector<Note> heard;
};

// How the effect object names itself in its automation.
int64_t Address(VSTPluginProcess* p)
{
    // The cast to the base comes before the conversion to an integer because it may shift the
    // address, and the window compares the number with the one for the LSoundPlugin part.
    return int64_t(reinterpret_cast<intptr_t>(static_cast<LSoundPlugin*>(p)));
}

void Drain()
{
    // The first loop runs until the queue is empty but gives up after 200 steps, so a post that
    // keeps posting cannot hang the test. The 20 further steps give timers a chance to run.
    for (int i = 0; i < 200 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
    for (int i = 0; i < 20; ++i)
        platform::RunLoop::Step(false);
}

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    // The fallback text tells a setting that was never written from one stored as an empty string,
    // which is what choosing no plug-in leaves behind.
    ReadSettingString(kSettingsCurrentUser, section, name, "<absent>", value);
    return value;
}

// One second of a 441 Hz sine at 44.1 kHz, two channels.
class SineSource : public LSoundSourceBase
{
public:
    SineSource() : LSoundSourceBase(44100, 2, kPeakBoundUnit) {}
    // The formula is static so that a test can work out the expected sample without reading the
    // stream. One cycle takes 44100 / 441 = 100 frames, and the peak of 0.5 comes at frame 25.
    static float Value(LSoundTime i) { return float(0.5 * std::sin(2 * M_PI * 441.0 * double(i) / 44100.0)); }
    void Read(float* buffer, LSoundTime frames) override
    {
        // Both channels get the same value, and frames from 44100 on are silent, so a read across
        // the end still fills its whole buffer.
        for (LSoundTime i = 0; i < frames; ++i)
            for (int32_t c = 0; c < channels_; ++c)
                buffer[i * channels_ + c] = position_ + i < 44100 ? Value(position_ + i) : 0.0f;
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return 44100; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime position_ = 0;
};

class PluginWindowTest : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        // The old value is copied into a string before setenv, which may make the pointer from
        // getenv invalid. hadData_ keeps an unset variable apart from an empty one, so that
        // TearDown can unset it again.
        const char* old = getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        oldData_ = old ? old : "";
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is noted as "message|details" and answered at once with the first button, so
        // no test waits for a user.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The list belongs to the whole program and outlives a test, so it is emptied both here
        // and in TearDown.
        ProgramVSTList().clear();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 400, 300, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&owner, true);
        RegisterWindowEventHandler(&owner, &owner);
        std::filesystem::create_directories(Path("search"));
    }
    void TearDown() override
    {
        // The plug-in window goes first, while the owner is still alive and registered, because
        // closing sends commands to it. The presenters are removed only after the queue has been
        // drained, as their handler uses this fixture.
        Close();
        UnregisterWindowEventHandler(&owner);
        owner.LWindow::DestroyWindow();
        Drain();
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        ProgramVSTList().clear();
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        vstfix::Fixtures::TearDown();
    }
    // The stored list: two gain plug-ins the user's search found.
    void StoreTwoGains()
    {
        // In the drop-down list these two become rows 2 and 3, since the "Select" and "Refresh"
        // rows come first. The tests choose them by those numbers.
        gainA = Fresh("gain");
        gainB = Fresh("lowgain");
        ProgramVSTList().emplace_back(new VSTPluginInfo(gainA.c_str(), "Gain A"));
        ProgramVSTList().emplace_back(new VSTPluginInfo(gainB.c_str(), "Gain B"));
        WriteVSTList(ProgramVSTList(), kVSTListSection);
    }
    void Open()
    {
        window = std::make_unique<PluginEffectWindow>(true);
        // The search paths have to be set before Open, because a window that follows an unsafe
        // close searches while it opens.
        window->searchPaths = Path("search") + ";";
        window->Open(owner.view.get(), false);
        ASSERT_TRUE(window->IsAlive());
        Drain(); // the stored choice comes back on the first timer
    }
    void Close()
    {
        // A test may have closed the window already, by Apply for example, so it is destroyed only
        // if alive. Draining afterwards delivers the closing command to the owner.
        if (window && window->IsAlive())
            window->DestroyWindow();
        window.reset();
        Drain();
    }
    platform::View* V() { return window->view.get(); }
    std::vector<std::string> Items(int32_t id)
    {
        std::vector<std::string> out;
        const int n = LPullDownList::GetItemCount(V(), id);
        for (int i = 0; i < n; ++i) {
            char t[260] = {};
            LPullDownList::GetItemText(V(), id, i, t);
            out.push_back(t);
        }
        return out;
    }
    void Choose(int index)
    {
        // The command carries no row number, so the selection must be set before it is sent for
        // the window to find the new row in the list.
        LPullDownList::SetSelectedIndex(V(), kPluginWindowPluginListId, index);
        SendCommandToWindow(kPluginWindowPluginChosen, 0, window.get());
        Drain();
    }
    void Command(int32_t id)
    {
        SendCommandToWindow(id, 0, window.get());
        Drain();
    }
    // This is null both when nothing is chosen and when the current plug-in is of another kind.
    VSTPluginProcess* Current() { return dynamic_cast<VSTPluginProcess*>(window->Current()); }
    std::string Title() { return window->title; }
    std::string UserFolder()
    {
        std::string folder;
        EXPECT_TRUE(window->Current() && window->Current()->GetUserPresetFolder(folder));
        return folder;
    }
    // A program file from the plug-in's program now, written where asked.
    void WriteProgramOf(VSTPluginProcess* p, const std::string& path, int32_t uniqueId, int32_t version)
    {
        // The image of the current program is stamped with the given id at byte 16 and version at
        // byte 20, which lets a test make a file that seems to come from another plug-in. The size
        // is checked first because the copies reach up to byte 23.
        VSTProgramImage image = GetProgramImage(p->Instance());
        ASSERT_GE(image.bytes.size(), kVSTProgramHeader);
        std::memcpy(image.bytes.data() + 16, &uniqueId, 4);
        std::memcpy(image.bytes.data() + 20, &version, 4);
        ASSERT_TRUE(WriteProgramFile(image, path.c_str()));
    }

    // Members are destroyed in reverse order, so the plug-in window, declared after the owner,
    // goes before it even when TearDown did not close it.
    Owner owner;
    std::unique_ptr<PluginEffectWindow> window;
    std::vector<std::string> alerts;
    std::string gainA, gainB;
    bool hadData_ = false;
    std::string oldData_;
};

} // namespace

TEST_F(PluginWindowTest, ChoosingAPluginStoresItTellsTheOwnerAndChoosingItAgainKeepsItsState)
{
    StoreTwoGains();
    Open();
    EXPECT_EQ(Items(kPluginWindowPluginListId),
              (std::vector<std::string>{kSelectPluginText, kRefreshPluginsText, "Gain A", "Gain B"}));
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kPluginWindowPluginListId), 0);
    EXPECT_EQ(Items(kPluginWindowPresetListId), std::vector<std::string>{"<No Presets>"});
    EXPECT_EQ(Title(), "VST Plugins");
    EXPECT_EQ(window->Current(), nullptr);
    // The mark is "0" for as long as the window is open and turns to "1" on a proper close, so a
    // program that dies in between leaves "0" behind.
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "0") << "open";

    owner.heard.clear();
    Choose(2);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Setting(kVSTListSection, "Chosen Item"), "Gain A");
    ASSERT_EQ(owner.Ids(), std::vector<int32_t>{kPluginWindowStateChanged});
    // The owner gets the address of the flag and not its value, so it must not use it after the
    // window object is gone.
    EXPECT_EQ(owner.heard[0].p2, int64_t(reinterpret_cast<intptr_t>(&window->live)));
    EXPECT_EQ(Current()->Path(), gainA);
    EXPECT_EQ(window->plugin->Processor(), Current());
    EXPECT_EQ(window->plugin->RequestedChannelCount(), 2);
    // The factory programs after "<Select Preset>" (the separator is no item);
    // program 0 is in force.
    EXPECT_EQ(
        Items(kPluginWindowPresetListId),
        (std::vector<std::string>{"<Select Preset>", "Program 0", "Program 1", "Program 2", "Program 3"}));
    // Row 0 is "<Select Preset>", so program n sits in row n + 1: program 0 is row 1, and row 3
    // chosen below is program 2.
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kPluginWindowPresetListId), 1);
    EXPECT_EQ(Title(), "Fixture Gain [Factory Preset] Program 0");

    // A factory program chosen from the list.
    LPullDownList::SetSelectedIndex(V(), kPluginWindowPresetListId, 3);
    Command(kPluginWindowPresetChosen);
    EXPECT_EQ(Current()->Instance()->GetProgram(), 2);
    EXPECT_EQ(Title(), "Fixture Gain [Factory Preset] Program 2");

    // The state the user gave it survives another plug-in in between.
    VSTPluginProcess* first = Current();
    // The parameter is set on the plug-in directly, without the window knowing. It can only come
    // back if the window keeps the process itself and does not load the plug-in anew.
    first->Instance()->SetParameter(0, 0.125f);
    Choose(3);
    ASSERT_NE(Current(), nullptr);
    EXPECT_NE(Current(), first);
    EXPECT_EQ(Current()->Path(), gainB);
    EXPECT_EQ(Setting(kVSTListSection, "Chosen Item"), "Gain B");
    Choose(2);
    // The old pointer may still be compared and used because the cache holds both processes.
    EXPECT_EQ(Current(), first) << "the cached process comes back";
    EXPECT_FLOAT_EQ(first->Instance()->GetParameter(0), 0.125f);
    EXPECT_EQ(first->Instance()->GetProgram(), 2);
    EXPECT_EQ(window->CachedProcessCount(), 2u);

    // The same plug-in chosen again changes nothing and tells nobody.
    owner.heard.clear();
    Choose(2);
    EXPECT_EQ(Current(), first);
    EXPECT_TRUE(owner.heard.empty());

    // "--- Select a Plugin ---": nothing chosen, nothing stored.
    Choose(0);
    EXPECT_EQ(window->Current(), nullptr);
    EXPECT_EQ(window->plugin->Processor(), nullptr);
    // An empty name replaces "Gain A" in the settings; had the entry been removed, this would read
    // "<absent>".
    EXPECT_EQ(Setting(kVSTListSection, "Chosen Item"), "");
    EXPECT_EQ(Title(), "VST Plugins");
    EXPECT_EQ(Items(kPluginWindowPresetListId), std::vector<std::string>{"<No Presets>"});

    // Closing tells the owner and marks the close as a safe one.
    owner.heard.clear();
    Close();
    EXPECT_EQ(owner.Ids(), std::vector<int32_t>{kPluginWindowClosing});
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "1");

    // The stored name comes back without regard to case; a name the list
    // does not hold leaves nothing chosen.
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "gain b");
    Open();
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kPluginWindowPluginListId), 3);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->Path(), gainB);
    Close();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain C");
    Open();
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kPluginWindowPluginListId), 0);
    EXPECT_EQ(window->Current(), nullptr);
}

// Automation still queued when the window has moved on to another plug-in
// names the effect it came from: the window compares it and drops it.
TEST_F(PluginWindowTest, AutomationQueuedForAnEffectNoLongerShownIsDropped)
{
    StoreTwoGains();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain A");
    Open();
    VSTPluginProcess* a = Current();
    ASSERT_NE(a, nullptr);
    // Only the parameter command is counted, because switching plug-ins sends the owner a state
    // change of its own.
    auto paramsHeard = [&] {
        const std::vector<int32_t> ids = owner.Ids();
        return std::count(ids.begin(), ids.end(), kPluginWindowParamsChanged);
    };
    owner.heard.clear();
    // The post must wait in the queue until the switch is done. A Drain between the two would
    // deliver it while the first effect is still shown, and it would rightly reach the owner.
    PostCommandToViewWindow(window->HostPanel().view.get(), 1, Address(a), 0);
    LPullDownList::SetSelectedIndex(V(), kPluginWindowPluginListId, 3);
    SendCommandToWindow(kPluginWindowPluginChosen, 0, window.get());
    Drain();
    VSTPluginProcess* b = Current();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, a);
    EXPECT_EQ(paramsHeard(), 0) << "the first effect's automation reached the owner";
    struct Row
    {
        const char* what;
        int64_t effect;
        // The middle row repeats the stale address with the switch long finished, and the last
        // sends no address at all; neither may be taken for the shown effect.
        long heard;
    } rows[] = {{"the shown effect", Address(b), 1}, {"the one shown before", Address(a), 0}, {"none", 0, 0}};
    for (const Row& r : rows) {
        owner.heard.clear();
        PostCommandToViewWindow(window->HostPanel().view.get(), 1, r.effect, 0);
        Drain();
        EXPECT_EQ(paramsHeard(), r.heard) << r.what;
    }
}

TEST_F(PluginWindowTest, LiveAndBypassTellTheOwnerAndTheProcessorIsTheGainPlugin)
{
    StoreTwoGains();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain A");
    Open();
    ASSERT_NE(Current(), nullptr);
    owner.heard.clear();
    Command(kPluginWindowLiveId);
    EXPECT_TRUE(window->live);
    ASSERT_EQ(owner.Ids(), std::vector<int32_t>{kPluginWindowStateChanged});
    EXPECT_EQ(owner.heard[0].p2, int64_t(reinterpret_cast<intptr_t>(&window->live)));

    // What the owner plays through: the fixture doubles its first value (0.25 -> half level).
    Current()->Instance()->SetParameter(0, 0.25f);
    LSoundProcess* processor = window->plugin->Processor();
    ASSERT_NE(processor, nullptr);
    LSoundSource input(new SineSource), output;
    processor->CreateStream(output, input);
    ASSERT_FALSE(output.IsEmpty());
    std::vector<float> frames(2 * 4096);
    output->Read(frames.data(), 4096);
    // Mismatches are counted so that a failure prints one number and not thousands of lines. The
    // left sample of each frame is compared with half the sine, as parameter 0.25 doubled is a
    // gain of 0.5.
    int bad = 0;
    for (int i = 0; i < 4096; ++i)
        bad += std::fabs(frames[2 * i] - 0.5f * SineSource::Value(i)) > 1e-5f;
    EXPECT_EQ(bad, 0);

    // The plug-in's "parameters changed" (value: its effect) reaches the
    // panel its editor is in, and the owner hears it as 201.
    owner.heard.clear();
    PostCommandToViewWindow(window->HostPanel().view.get(), 1, Address(Current()), 2);
    Drain();
    EXPECT_EQ(owner.Ids(), std::vector<int32_t>{kPluginWindowParamsChanged});

    // Bypass: the process is marked and the owner told.
    owner.heard.clear();
    // The button is set before the command, because the command does not say whether bypass is on
    // or off.
    LButton::SetState(V(), kPluginWindowBypassId, 1);
    Command(kPluginWindowBypassId);
    EXPECT_EQ(Current()->bypass, 1);
    EXPECT_EQ(owner.Ids(), std::vector<int32_t>{kPluginWindowBypassChanged});

    // Closing ends live first: the owner hears the flag off, then the close.
    owner.heard.clear();
    // The window is destroyed here without the Close helper, which would also delete the object
    // and leave this pointer dangling. The flag can be read until the reset at the end.
    bool* flag = &window->live;
    window->DestroyWindow();
    Drain();
    EXPECT_EQ(owner.Ids(), (std::vector<int32_t>{kPluginWindowStateChanged, kPluginWindowClosing}));
    EXPECT_FALSE(*flag);
    window.reset();
}

TEST_F(PluginWindowTest, AProgramFileOfAnotherPluginIsRefusedAndLeavesNoCopy)
{
    StoreTwoGains();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain A");
    // A known folder is stored first, so that the checks below can tell a load that leaves the
    // setting alone from one that replaces it.
    WriteSettingString(kSettingsCurrentUser, "Settings", "FXPresetsFolder", Path("").c_str());
    Open();
    VSTPluginProcess* gain = Current();
    ASSERT_NE(gain, nullptr);
    const int32_t id = gain->Instance()->GetUniqueId();
    const int32_t version = gain->Instance()->GetVersion();
    const std::string folder = UserFolder();
    std::filesystem::create_directories(folder);

    std::string chosen;
    // The panel reads "chosen" by reference, so assigning a new path before the command decides
    // which file the next load picks.
    platform::SetFilePanelPresenter([&](platform::FilePanel& p) { p.Confirm({chosen}); });
    // A preset of the same name already in the folder is not lost to a refused file.
    gain->Instance()->SetParameter(0, 0.75f);
    WriteProgramOf(gain, folder + "/Kept.fxp", id, version);
    gain->Instance()->SetParameter(0, 0.5f);
    struct Case
    {
        const char* what;
        const char* file;
        // Each row differs from the real plug-in in one value only, id or version, so each of the
        // two must be enough for a refusal.
        int32_t id;
        int32_t version;
    } cases[] = {
        {"another plug-in's id", "Other.fxp", id + 1, version},
        {"another version of the plug-in", "Older.fxp", id, version + 1},
        {"the name of a kept preset", "Kept.fxp", id + 1, version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(Path("elsewhere"));
        chosen = Path("elsewhere/") + c.file;
        WriteProgramOf(gain, chosen, c.id, c.version);
        alerts.clear();
        Command(kPluginWindowLoadPresetId);
        EXPECT_EQ(alerts, std::vector<std::string>{
                              "Load Presets Error|This file is corrupted or not for this plugin."});
        EXPECT_FLOAT_EQ(gain->Instance()->GetParameter(0), 0.5f) << "nothing applied";
        EXPECT_FALSE(window->LoadedFromFile());
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/Other.fxp"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Older.fxp"));
    VSTProgramImage kept;
    ASSERT_TRUE(ReadProgramFile(kept, (folder + "/Kept.fxp").c_str()));
    int32_t keptId;
    // The id is read from the same byte 16 where WriteProgramOf puts it. Had the refused file
    // replaced this one, it would be id + 1.
    std::memcpy(&keptId, kept.bytes.data() + 16, 4);
    EXPECT_EQ(keptId, id) << "the preset in the folder is the plug-in's own still";
    EXPECT_EQ(Setting("Settings", "FXPresetsFolder"), Path("")) << "a failed load stores no folder";

    // This plug-in's file: applied, copied into the folder, named in the title.
    gain->Instance()->SetParameter(0, 0.25f);
    chosen = Path("elsewhere/Quiet.fxp");
    WriteProgramOf(gain, chosen, id, version);
    gain->Instance()->SetParameter(0, 0.5f);
    alerts.clear();
    Command(kPluginWindowLoadPresetId);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FLOAT_EQ(gain->Instance()->GetParameter(0), 0.25f);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Quiet.fxp"));
    EXPECT_TRUE(window->LoadedFromFile());
    EXPECT_EQ(Title(), "Fixture Gain - [User Preset] Quiet");
    EXPECT_EQ(Setting("Settings", "FXPresetsFolder"), Path("elsewhere"));

    // Switching away puts back the program the plug-in had before the file.
    Choose(3);
    EXPECT_FLOAT_EQ(gain->Instance()->GetParameter(0), 0.5f);
    Choose(2);
    EXPECT_EQ(Current(), gain);
    EXPECT_FALSE(window->LoadedFromFile());
}

TEST_F(PluginWindowTest, UserPresetsAreListedAfterTheFactoryProgramsAndAppliedFromTheList)
{
    StoreTwoGains();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain A");
    Open();
    VSTPluginProcess* gain = Current();
    ASSERT_NE(gain, nullptr);
    const int32_t id = gain->Instance()->GetUniqueId();
    const int32_t version = gain->Instance()->GetVersion();
    const std::string folder = UserFolder();
    std::filesystem::create_directories(folder);
    // The program is called "Soft" while the file is a.fxp, so the list shows which of the two
    // names it uses. The old name and value are put back after writing, or the factory row would
    // read "Soft" too.
    gain->Instance()->SetProgramNameIndexed(0, "Soft");
    gain->Instance()->SetParameter(0, 0.2f);
    WriteProgramOf(gain, folder + "/a.fxp", id, version);
    gain->Instance()->SetParameter(0, 0.5f);
    gain->Instance()->SetProgramNameIndexed(0, "Program 0");
    std::filesystem::create_directories(folder + "/sub.fxp"); // a folder is no preset
    // The files were added after the preset list was filled; going to the other plug-in and back
    // makes the window read the folder again.
    Choose(3);
    Choose(2);
    const std::vector<std::string> items = Items(kPluginWindowPresetListId);
    // Six rows are "<Select Preset>", four factory programs and one user preset, which puts the
    // user preset in row 5.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[5], "Soft") << "named by its program name";
    EXPECT_EQ(window->UserPresetCount(), 1);

    LPullDownList::SetSelectedIndex(V(), kPluginWindowPresetListId, 5);
    Command(kPluginWindowPresetChosen);
    EXPECT_FLOAT_EQ(gain->Instance()->GetParameter(0), 0.2f);
    EXPECT_EQ(Title(), "Fixture Gain - [User Preset] Soft");
    EXPECT_TRUE(window->LoadedFromFile());

    // A folder of 300 presets lists the first 256.
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%03d.fxp", i);
        std::filesystem::copy_file(folder + "/a.fxp", folder + name);
    }
    Choose(3);
    Choose(2);
    EXPECT_EQ(window->UserPresetCount(), kPluginWindowUserPresetRoom);
    // The folder now holds 301 files, but with the five rows before the user presets the list
    // stops at 5 + 256 = 261.
    EXPECT_EQ(Items(kPluginWindowPresetListId).size(), size_t(5 + kPluginWindowUserPresetRoom));
}

TEST_F(PluginWindowTest, AWindowLeftOpenByAKilledProgramMakesTheNextOneSearchFirst)
{
    // The stored list names a plug-in that is gone; the folder holds another.
    ProgramVSTList().emplace_back(new VSTPluginInfo(Path("gone.so").c_str(), "Stale Entry"));
    WriteVSTList(ProgramVSTList(), kVSTListSection);
    std::filesystem::copy_file(vstfix::BuiltPath("gain"), Path("search/found.so"));
    // The mark starts as safe, so the "0" read after the kill can only come from the window the
    // child opened.
    SetPluginWindowClosedSafely(true);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program with the window open, killed.
        window = std::make_unique<PluginEffectWindow>(true);
        window->searchPaths = Path("search") + ";";
        // The child works on its own copy of the fixture, so the parent's window stays empty.
        // SIGKILL ends it without destructors or TearDown, and _exit is reached only if the signal
        // did not end the process, which the WIFSIGNALED check would report.
        window->Open(owner.view.get(), false);
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    // Waiting comes before the settings are read; otherwise the parent could look before the child
    // has opened its window.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "0");
    EXPECT_FALSE(PluginWindowClosedSafely());

    // The next window searches before it lists anything.
    ProgramVSTList().clear();
    // The list is filled from the settings, stale entry included, so its absence below is the work
    // of the search.
    ReadVSTList(ProgramVSTList(), kVSTListSection);
    Open();
    EXPECT_EQ(Items(kPluginWindowPluginListId),
              (std::vector<std::string>{kSelectPluginText, kRefreshPluginsText, "Fixture Gain"}));
    EXPECT_EQ(Setting("Settings", "bVSTPathChanged"), "1");
    std::vector<LSoundPluginInfo> stored;
    ReadVSTList(stored, kVSTListSection);
    ASSERT_EQ(stored.size(), 1u);
    // The search also rewrote the stored list, so the entry now points to the file in the search
    // folder and the missing plug-in is gone from the settings too.
    EXPECT_EQ(static_cast<VSTPluginInfo*>(stored[0].Get())->path, Path("search/found.so"));
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "0");
    Close();
    EXPECT_TRUE(PluginWindowClosedSafely());

    // Closed safely: the next window trusts the stored list.
    WriteSettingString(kSettingsCurrentUser, "Settings", "bVSTPathChanged", "0");
    Open();
    EXPECT_EQ(Setting("Settings", "bVSTPathChanged"), "0");
    EXPECT_EQ(Items(kPluginWindowPluginListId).size(), 3u);
}

TEST_F(PluginWindowTest, RefreshSearchesAgainKeepsTheChoiceAndNamesPluginsThatDoNotWork)
{
    StoreTwoGains();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain A");
    Open();
    VSTPluginProcess* gain = Current();
    ASSERT_NE(gain, nullptr);
    // The files arrive after the window has opened, so only a new search can find them.
    std::filesystem::copy_file(vstfix::BuiltPath("gain"), Path("search/found.so"));
    std::filesystem::copy_file(vstfix::BuiltPath("noentry"), Path("search/broken.so"));
    alerts.clear();
    Choose(1); // "--- Refresh VST ---"
    EXPECT_EQ(Items(kPluginWindowPluginListId),
              (std::vector<std::string>{kSelectPluginText, kRefreshPluginsText, "Fixture Gain"}));
    // Gain A is no longer in the list, so no row stands for the open plug-in and the selection
    // stays on the refresh row. The process itself is kept.
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kPluginWindowPluginListId), 1);
    EXPECT_EQ(Current(), gain) << "the plug-in chosen stays open";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Plugins not supported|The following VST plugins are not supported on Klangor Sound "
                         "Editor:\nbroken\nPlease try a different plugin.");
    EXPECT_EQ(Setting("Settings", "bVSTPathChanged"), "1");
}

TEST_F(PluginWindowTest, SavingAPresetListsItUnderItsNameAndAFailedSaveSaysSo)
{
    StoreTwoGains();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain A");
    Open();
    VSTPluginProcess* gain = Current();
    ASSERT_NE(gain, nullptr);
    fwtest::PresetPrompts prompts;
    prompts.Install();
    gain->Instance()->SetParameter(0, 0.3f);
    // The answer has to be queued before the command, because the name prompt comes up while the
    // command runs.
    prompts.Queue({{"Warm", true}});
    Command(kPluginWindowSavePresetId);
    EXPECT_TRUE(prompts.alerts.empty());
    EXPECT_EQ(prompts.promptTitles, std::vector<std::string>{"Preset Name"});
    EXPECT_TRUE(std::filesystem::exists(UserFolder() + "/Warm.fxp"));
    const std::vector<std::string> items = Items(kPluginWindowPresetListId);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.back(), "Warm");
    // The new preset is listed and selected at once, without switching plug-ins to read the folder
    // again.
    EXPECT_EQ(LPullDownList::GetSelectedIndex(V(), kPluginWindowPresetListId), 5);
    EXPECT_EQ(Title(), "Fixture Gain - [User Preset] Warm");

    // The other plug-in's folder cannot be made: a file stands in its place.
    Choose(3);
    ASSERT_NE(Current(), nullptr);
    const std::string blocked = UserFolder();
    // The parent folder has to exist for the file to be created. The stream is a temporary that
    // closes at the end of its statement, so the file is in place before the save is tried.
    std::filesystem::create_directories(std::filesystem::path(blocked).parent_path());
    std::ofstream(blocked) << "not a folder";
    prompts.Queue({{"Loud", true}});
    Command(kPluginWindowSavePresetId);
    EXPECT_EQ(prompts.alerts, std::vector<std::string>{"Error Saving Preset | Saving to preset Loud failed"});
    // The title still names the factory program, so a failed save does not pass for a chosen user
    // preset.
    EXPECT_EQ(Title(), "fixture GAIN [Factory Preset] Program 0");
    prompts.Uninstall();
}

TEST_F(PluginWindowTest, ApplyHandsTheWindowToTheOwnerAndThePluginOutlivesTheClose)
{
    StoreTwoGains();
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "Gain A");
    Open();
    ASSERT_NE(Current(), nullptr);
    owner.heard.clear();
    Command(kCmdOK);
    ASSERT_EQ(owner.Ids(), (std::vector<int32_t>{kPluginWindowApply, kPluginWindowClosing}));
    // The address is that of the KRVSTWindow part, which may differ from the address of the whole
    // object, so a receiver must cast the number back to that same type.
    EXPECT_EQ(owner.heard[0].p1,
              int64_t(reinterpret_cast<intptr_t>(static_cast<KRVSTWindow*>(window.get()))));
    // Apply destroys the window on screen but not the object, which the test still owns; that is
    // why its plug-in can be read below.
    EXPECT_FALSE(window->IsAlive());
    // What the owner applies after the window closed is still there.
    ASSERT_NE(window->plugin->Processor(), nullptr);
    EXPECT_EQ(window->plugin->PluginName(), "Fixture Gain");
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "1");
}
