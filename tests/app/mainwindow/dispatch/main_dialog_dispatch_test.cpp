/*
 * Sends command ids to the OnCommand of a real main window and checks where each one ends up: with
 * the recorder installed as the dispatcher's neighbours, with the frame's application command
 * service, or with the window's own facets. The fixture swaps the process-wide frame services and
 * alert presenter for recording ones before each test and puts them back afterwards. File windows
 * built over silence are attached to give the commands something to act on. The later tests call
 * the creation facet directly and pin down the open-file limit, the locking of the window list and
 * the sizing of containers.
 */
#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/dispatch/dispatch_neighbours.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/ui/alert.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a user setting back as a plain string. The default passed is empty, so a setting that was
// never written and one holding an empty text both come back as "", which the tests use to mean
// "not counted".
std::string Setting(const char* section, const char* name)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

// The applicationCommand lambda in SetUp captures nothing, so it reaches the running test's list
// through this pointer. It is valid only between SetUp and TearDown.
std::vector<int>* gReached = nullptr;

// Records what the neighbours of the dispatcher are asked to do.
class RecordingNeighbours : public MainDialogDispatchNeighbours
{
public:
    void ApplyEffectChainToFile(KRFileWindow* w) override { calls.push_back("apply " + Name(w)); }
    void PreviewEffectChainOnFile(KRFileWindow* w) override { calls.push_back("preview " + Name(w)); }
    void ReloadRecentEffectItems() override { calls.push_back("reload recent"); }
    void RefreshSelectionMenus() override { calls.push_back("refresh selection"); }
    void RegionListCommand(int action) override { calls.push_back("region " + std::to_string(action)); }
    // Reports success without touching any audio, so the dispatcher carries on as after an applied
    // preset.
    bool ApplyVoicePreset(int32_t id, const std::string& path, const char* name) override
    {
        calls.push_back("preset " + std::to_string(id) + " " + name + " " + path);
        return true;
    }
    // Cuts the path after its last slash, "/music/b.wav" giving "b.wav". Without a slash rfind
    // returns npos, npos + 1 wraps to 0 and the whole path is kept.
    static std::string Name(KRFileWindow* w)
    {
        const std::string& path = w->Document()->path;
        return path.substr(path.rfind('/') + 1);
    }
    std::vector<std::string> calls;
};

// A main window whose dispatcher hands its neighbours' work to the recorder.
class RecordingDialog : public MainDialog
{
public:
    RecordingDialog() { dispatchFacet.SetNeighbours(&neighbours); }
    // Runs before the members and the MainDialog base are destroyed, so the base never tears down
    // while its dispatcher still points at a dead recorder.
    ~RecordingDialog() override { dispatchFacet.SetNeighbours(nullptr); }
    RecordingNeighbours neighbours;
    // Bound to the recorder's own list, so clearing it through the window also clears what the
    // recorder holds. It must stay declared after neighbours, which it refers into.
    std::vector<std::string>& calls = neighbours.calls;
};

class MainDialogDispatch : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // Taken before anything is replaced. The copy below changes one entry and keeps the rest,
        // and TearDown restores this original.
        saved_ = GetMainFrameServices();
        LMainFrameServices services = saved_;
        gReached = &reached_;
        services.applicationCommand = [](LMainWindow*, int command, int) {
            gReached->push_back(command);
            return true;
        };
        SetMainFrameServices(services);
        // Each alert is stored as "title|text" and answered at once. answer_ counts from 1, so 1
        // gives the first button and 2 the one after it. The lambda holds the fixture's address,
        // so TearDown has to remove it.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton + (answer_ - 1));
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        // Restored before gReached is cleared, so the recording lambda is no longer installed when
        // its pointer becomes null.
        SetMainFrameServices(saved_);
        gReached = nullptr;
        ShellSandbox::TearDown();
    }
    // A file window over a sound of the given length (silence) and channels.
    KRFileWindow* Add(MainDialog& window, const std::string& name, LSoundTime frames = 1000,
                      uint8_t channels = 2)
    {
        LCutListAudio sound;
        sound.SetFormat(44100, channels);
        // With 0 frames no segment is set, which gives an open file that has a format but no
        // audio.
        if (frames > 0) {
            LCutListSegment silence;
            silence.id = 65535;
            silence.length = frames;
            sound.SetSingleSegment(silence, 44100, channels);
        }
        auto w = std::make_unique<KRFileWindow>(nullptr, ("/music/" + name).c_str(), &sound);
        // Ownership moves to the window on the next line. The raw pointer stays usable only until
        // that window is closed and removed.
        KRFileWindow* raw = w.get();
        window.creationFacet.AttachFileWindow(std::move(w));
        return raw;
    }

    LMainFrameServices saved_;
    std::vector<int> reached_;
    std::vector<std::string> alerts_;
    int answer_ = 1;
};

// Each row states whether the id gets through to the frame and which neighbour calls it causes on
// the way. An id can also do neither, such as 6005 or 501 in mode 0: it is claimed but has nothing
// to do.
TEST_F(MainDialogDispatch, UnclaimedIdsFallThroughTheRulesInOrder)
{
    struct Case
    {
        int command;
        int extra;
        int mode; // effect-chain target mode
        bool reachesFrame;
        std::vector<std::string> calls;
    } cases[] = {
        {1019, 0, 0, true, {}},
        {4500, 0, 0, true, {}}, // no voice presets
        {8019, 0, 0, true, {}},
        {8020, 0, 0, true, {}},
        {8011, 0, 0, false, {"region 0"}},
        {8017, 0, 0, false, {"region 8"}},
        {8018, 0, 0, false, {"region 7"}},
        {8021, 0, 0, false, {"region 9"}},
        {6005, 0, 0, false, {}},
        {501, 0, 1, false, {"apply b.wav"}}, // a.wav is closing
        {502, 0, 1, false, {"apply c.wav"}}, // across containers
        {503, 0, 1, false, {}},
        {501, 0, 2, false, {"preview b.wav"}},
        {501, 0, 0, false, {}},
        {9021, 0, 0, true, {}}, // no help links listed
    };
    for (const Case& c : cases) {
        // A new window for each row, so that the closing flag, the target mode and the recorded
        // calls of one row cannot affect the next.
        RecordingDialog window;
        KRFileWindow* a = Add(window, "a.wav");
        Add(window, "b.wav");
        window.creationFacet.activeContainer = nullptr; // the next one opens a second container
        Add(window, "c.wav");
        ASSERT_EQ(window.creationFacet.containers.size(), 2u);
        // The flag is set by hand and a.wav stays in its container. The walk therefore still meets
        // it and has to pass it over: 501 must reach b.wav, 502 c.wav in the second container, and
        // 503 no window.
        a->closing = true;
        window.dispatchFacet.effectChainTargetMode = c.mode;
        reached_.clear();
        window.OnCommand(c.command, c.extra);
        EXPECT_EQ(!reached_.empty(), c.reachesFrame) << c.command;
        EXPECT_EQ(window.calls, c.calls) << c.command << " mode " << c.mode;
        // The list lock is a count. Checking it after every row catches a path that returns early
        // from a walk without unlocking.
        EXPECT_EQ(window.creationFacet.listUseCount, 0u) << "a walk left the list locked";
    }
}

TEST_F(MainDialogDispatch, ATabMenuActivatesItsWindowAndOffersOnlyClose)
{
    RecordingDialog window;
    KRFileWindow* first = Add(window, "a.wav");
    KRFileWindow* second = Add(window, "b.wav");
    // Made active first, so that the change to b.wav below can only come from the command.
    window.creationFacet.ActivateFileWindow(first);
    ASSERT_EQ(window.Documents().GetActiveFileWindow(), first);
    // The second argument carries the id of the window whose tab was clicked. Here 401 is b.wav,
    // the second window opened.
    window.OnCommand(734, 401);
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), second);
    EXPECT_EQ(window.dispatchFacet.tabMenuWindowId, 401);
    EXPECT_EQ(window.dispatchFacet.lastPopupMenu,
              (std::vector<std::pair<int32_t, std::string>>{{6022, "Close Window"}}));
    EXPECT_TRUE(reached_.empty());
}

TEST_F(MainDialogDispatch, TheEpilogueReloadsRecentEffectsOnceAndCountsToolBarCommands)
{
    RecordingDialog window;
    window.creationFacet.commandTable = BuildCommandTable(VoicePresetLists(), CommandTableOptions());
    window.creationFacet.toolBarCommandIds = {4001, kCmdCut, 9401};
    // The first three rows separate two independent conditions: 4001 is an effect and on the tool
    // bar, 9401 only on the tool bar, 4019 only an effect. Effects trigger the two refresh calls,
    // tool bar ids are counted.
    struct Case
    {
        int command;
        std::vector<std::string> calls;
        const char* counter;
    } cases[] = {
        {4001, {"reload recent", "refresh selection"}, "cmd4001"},
        {9401, {}, "cmd9401"},                                   // not an effect (both Undo rows)
        {4019, {"reload recent", "refresh selection"}, nullptr}, // not on the tool bar
        {2004, {}, nullptr},
    };
    for (const Case& c : cases) {
        // The window is shared by all rows, so its calls are dropped between them. The counters
        // persist in the settings, but each row has its own key, so "1" means counted exactly
        // once.
        window.calls.clear();
        window.OnCommand(c.command, 0);
        EXPECT_EQ(window.calls, c.calls) << c.command;
        if (c.counter)
            EXPECT_EQ(Setting("UsageStats", c.counter), "1") << c.command;
        else
            EXPECT_EQ(Setting("UsageStats", ("cmd" + std::to_string(c.command)).c_str()), "") << c.command;
    }
}

// In Separate Channel mode a guarded command raises a question first. "Default Mode" switches the
// file back and lets the command go on; "Cancel" leaves the mode alone and the command is dropped.
TEST_F(MainDialogDispatch, SeparateChannelModeAsksBeforeGuardedCommands)
{
    struct Case
    {
        int command;
        int answer; // 1 "Default Mode", 2 "Cancel"
        const char* title;
        bool dispatched;
        std::vector<std::string> calls;
    } cases[] = {
        {kCmdCut, 2, "Change to Default Mode", false, {}},
        // Delete (2010) and Repeat Loop (2016) are the main window's own now.
        {2057, 1, "Change to Default Mode", true, {}},
        // The refused toggle had checked itself when clicked: it is cleared.
        {2024, 2, "Change to Default Mode", false, {}},
        {2017, 2, "Trim (delete all but the current selection)", false, {}},
        {4999, 2, nullptr, true, {}}, // not guarded and claimed by no handler
    };
    for (const Case& c : cases) {
        RecordingDialog window;
        window.refreshFacet.BuildTabbedToolBar();
        // Only these ids are counted when they go through. 4999 is left out, which is why its
        // counter stays empty although it is dispatched.
        window.creationFacet.toolBarCommandIds = {kCmdCut, 2057, 2024};
        LTabbedToolBarButton* sample = window.refreshFacet.toolBarModel->FindButton(2024);
        ASSERT_NE(sample, nullptr);
        // Ticked in every row, so that the last check can show that only the refused 2024 clears
        // it.
        window.refreshFacet.toolBarModel->CheckButton(2024, true);
        KRFileWindow* w = Add(window, "a.wav");
        // The document's edit mode and the window's view flag are both set, putting the file into
        // the state that the question is about.
        w->SetChannelEditMode(2);
        w->separateChannelView = true;
        answer_ = c.answer;
        alerts_.clear();
        reached_.clear();
        window.OnCommand(c.command, 0);
        if (c.title) {
            ASSERT_EQ(alerts_.size(), 1u) << c.command;
            // The presenter joined title and text with a bar, so the part before the first bar is
            // the title.
            EXPECT_EQ(alerts_[0].substr(0, alerts_[0].find('|')), c.title);
            EXPECT_EQ(alerts_[0].substr(alerts_[0].find('|') + 1),
                      "This operation is not supported in Separate Channel Editing mode. Would you like to "
                      "change to Default mode and continue?");
        } else {
            EXPECT_TRUE(alerts_.empty());
        }
        // Only the id no handler claims reaches the frame; 2057 is the edit
        // commands' own, and its count below shows it went on.
        EXPECT_EQ(!reached_.empty(), c.dispatched && c.command == 4999) << c.command;
        EXPECT_EQ(window.calls, c.calls) << c.command;
        const std::string counter = Setting("UsageStats", ("cmd" + std::to_string(c.command)).c_str());
        EXPECT_EQ(counter, c.dispatched && c.command != 4999 ? "1" : "") << c.command;
        // Only an answered question with "Default Mode" changes the mode: 2057 with answer 1 ends
        // at 0, while cancelled and unguarded commands stay at 2.
        EXPECT_EQ(w->Document()->channelEditMode, c.answer == 1 && c.title ? 0 : 2) << c.command;
        EXPECT_EQ(w->mainView.channelDisplayMode, w->Document()->channelEditMode) << "the view follows";
        EXPECT_EQ(sample->checked, c.command != 2024) << c.command;
    }
}

TEST_F(MainDialogDispatch, VoicePresetIdsApplyTheirPresetToAnOpenAudioFile)
{
    RecordingDialog window;
    KREffectsToPresetKeyMap node;
    node.id = 4500;
    node.path = "/presets/AM Radio.ecf";
    node.displayName = "AM Radio";
    window.creationFacet.voicePresets.groups[kPresetSpeaker].push_back(node);
    // The preset is put into its group by hand, so the upper bound has to be moved by hand too.
    // With 4501 here, 4500 is the only preset id.
    window.creationFacet.voicePresets.nextId = 4501;

    window.refreshFacet.BuildTabbedToolBar(); // the open-a-file callout stands on its Open button
    window.OnCommand(4500, 0);   // no file open
    EXPECT_TRUE(window.calls.empty());
    ASSERT_EQ(window.frameFacet.toolbarCallouts.size(), 1u);
    EXPECT_EQ(window.frameFacet.toolbarCallouts[0].first, 1002);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_TRUE(reached_.empty());

    Add(window, "a.wav");
    window.OnCommand(4500, 0);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"preset 4500 AM Radio /presets/AM Radio.ecf"}));
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText, "Applied Effect Preset (AM Radio)");
    window.OnCommand(4501, 0); // beyond the presets
    // Comparing the whole list also proves that neither use of 4500 was passed on to the frame.
    EXPECT_EQ(reached_, (std::vector<int>{4501}));
}

// The check answers whether one more file may be opened. It passes with 44 open and refuses with
// 45, raising one alert and writing the reason to the usage settings.
TEST_F(MainDialogDispatch, FortyFiveOpenFilesRefuseTheNextWithTheMessage)
{
    MainDialog window;
    for (int i = 0; i < 44; ++i)
        Add(window, "f" + std::to_string(i) + ".wav");
    EXPECT_TRUE(window.creationFacet.CheckOpenFileLimit());
    EXPECT_TRUE(alerts_.empty());
    KRFileWindow* last = Add(window, "f44.wav");
    EXPECT_FALSE(window.creationFacet.CheckOpenFileLimit());
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "Error|Maximum file count exceeded.  Please close some files before loading more files.");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "MaxFilOpen");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "MaximumAllowedFileNumberReached");
    // A closing window does not count.
    last->closing = true;
    // 45 windows are still attached, but one is closing, so 44 count and the check passes again.
    EXPECT_TRUE(window.creationFacet.CheckOpenFileLimit());
}

// Closing a window while the list is locked only marks it; the removal waits until the lock count
// falls to 0. This keeps pointers held by a running walk valid.
TEST_F(MainDialogDispatch, AWindowClosedInsideALockedWalkStaysUntilTheLastRelease)
{
    MainDialog window;
    KRFileWindow* a = Add(window, "a.wav");
    Add(window, "b.wav");
    window.creationFacet.activeContainer = nullptr;
    KRFileWindow* c = Add(window, "c.wav");
    ASSERT_EQ(window.creationFacet.containers.size(), 2u);
    // Kept only for comparison further down. After the last unlock it may point to a destroyed
    // container and must not be dereferenced.
    KRTabbedFileWindow* second = window.creationFacet.containerList[1];

    window.Documents().LockFileWindowList();
    window.Documents().LockFileWindowList(); // a nested walk
    window.creationFacet.CloseFileWindow(a);
    window.creationFacet.CloseFileWindow(c);
    EXPECT_EQ(window.Documents().GetCloseState(), 2);
    EXPECT_TRUE(window.creationFacet.containerList[0]->Contains(a));
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), nullptr) << "the active window is closing";
    window.Documents().UnlockFileWindowList();
    EXPECT_TRUE(window.creationFacet.containerList[0]->Contains(a)) << "one holder is left";
    EXPECT_EQ(window.creationFacet.containerList.size(), 2u);
    // The count goes from 1 to 0 and both marked windows leave now. a and c must not be used from
    // here on.
    window.Documents().UnlockFileWindowList();
    EXPECT_EQ(window.Documents().GetCloseState(), 0);
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    ASSERT_EQ(window.creationFacet.containerList.size(), 1u) << "the emptied container goes";
    // The second container held nothing but c.wav, so the one left must be the first, with b.wav
    // as its single tab.
    EXPECT_NE(window.creationFacet.containerList[0], second);
    EXPECT_EQ(window.creationFacet.containerList[0]->TabCount(), 1u);
    // One unlock more than there were locks must not take the count below zero, or the next lock
    // would not hold.
    window.Documents().UnlockFileWindowList(); // a count of 0 stays 0
    EXPECT_EQ(window.creationFacet.listUseCount, 0u);

    // Outside a walk a window leaves at once.
    KRFileWindow* b = window.creationFacet.containerList[0]->windows[0].get();
    window.creationFacet.CloseFileWindow(b);
    EXPECT_TRUE(window.creationFacet.containerList.empty());
    EXPECT_EQ(window.Documents().GetCloseState(), 0);
}

// The first argument says whether the open file must contain audio. An empty file satisfies false
// but not true, and each refusal adds one callout, which the growing list shows.
TEST_F(MainDialogDispatch, RequireOpenFileAsksForAudioOnlyWhenNeeded)
{
    MainDialog window;
    window.refreshFacet.BuildTabbedToolBar(); // the open-a-file callout stands on its Open button
    const std::pair<int, std::string> prompt{1002, "Please open an audio file"};
    EXPECT_FALSE(window.creationFacet.RequireOpenFile(false, -1));
    EXPECT_EQ(window.frameFacet.toolbarCallouts, (std::vector<std::pair<int, std::string>>{prompt}));
    Add(window, "new.wav", 0); // an empty new file
    EXPECT_TRUE(window.creationFacet.RequireOpenFile(false, -1));
    EXPECT_EQ(window.frameFacet.toolbarCallouts.size(), 1u);
    EXPECT_FALSE(window.creationFacet.RequireOpenFile(true, -1));
    EXPECT_EQ(window.frameFacet.toolbarCallouts, (std::vector<std::pair<int, std::string>>{prompt, prompt}));
    Add(window, "take.wav", 100);
    EXPECT_TRUE(window.creationFacet.RequireOpenFile(true, -1));
}

TEST_F(MainDialogDispatch, AContainerFitsIntoTheDocumentArea)
{
    int width = 0, height = 0;
    // A document area of 0 by 0 sets no bound, so the default width of 1024 is kept. The height is
    // 17.6 x 17 + 0.5 = 299.7, cut to 299.
    KRTabbedFileWindow::FittedSize(8, 17, 0, 0, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 299); // trunc(17.6 x 17 + 0.5)
    // The width is limited to the 1000 available, while the height of 299 already fits into 600
    // and is unchanged.
    KRTabbedFileWindow::FittedSize(8, 17, 1000, 600, &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 299);
}

} // namespace
