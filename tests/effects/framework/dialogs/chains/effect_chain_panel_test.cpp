// The docked effect chain panel without a display: the preset pull-down over
// chain files written into a temporary shared folder, the messages its host
// frame hears, the actions enabled only with a chain, the panel growing to
// the settings pane, and the crash mark left by a killed process that makes
// the next panel examine the plug-in lists first.

#include "effects/framework/dialogs/chains/effect_chain_panel.h"

#include "audio/stream/sound_process.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/voice_change_values.h"
#include "effects/framework/equaliser/eq_panel_makers.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/plugins/chain/effect_settings_pane.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The frame hosting the panel: every window message it hears, in order.
struct HostFrame : LMDIWindowDialog
{
    // Recording is all it does: nothing is passed on to the base class, so no message changes the
    // frame while a test is watching it.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { heard.push_back({id, p1, p2}); }
    struct Note
    {
        int32_t id;
        int64_t p1, p2;
        bool operator==(const Note& o) const { return id == o.id && p1 == o.p1 && p2 == o.p2; }
    };
    std::vector<Note> heard;
};

// Lets a failed expectation print a note as "id (p1, p2)"; the parameter check in the event table
// streams notes through it.
std::ostream& operator<<(std::ostream& os, const HostFrame::Note& n)
{
    return os << n.id << " (" << n.p1 << ", " << n.p2 << ")";
}

// Runs posted work until the queue is empty, but for at most 100 steps, so that work which keeps
// posting more work ends the loop instead of hanging the test.
void Drain()
{
    for (int i = 0; i < 100 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

// The default "<absent>" keeps a key that was never written apart from one stored with an ordinary
// value, so a comparison with "0" or "1" also proves that the key exists.
std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<absent>", value);
    return value;
}

// Holds one host frame, one chain and at most one panel at a time. A test prepares files and
// settings, calls Open, acts on the panel through its commands, and reads the result from the
// chain, the controls, the settings or the frame's notes. A test may destroy the panel and call
// Open again; the chain and the frame live on between the two panels.
class ChainPanelTest : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        const char* old = getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        // Copied at once, because the pointer from getenv need not survive the setenv below.
        // hadData_ is kept beside it so that TearDown can tell a variable that was unset from one
        // that was empty.
        oldData_ = old ? old : "";
        std::filesystem::create_directories(Path("data"));
        setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Every alert is noted as "message|information" and answered with its second button, so no
        // test waits for a user.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton + 1);
        });
        // Both lists belong to the whole program and outlive a single test, so entries left by an
        // earlier one are dropped before the stored record is made.
        ProgramVSTList().clear();
        ProgramAudioUnitList().clear();
        RegisterEQPanelMakers();
        std::filesystem::create_directories(Path("search"));
        search = Path("search") + ";";
        // A stored VST list: the panel neither scans nor asks unless told to.
        LSoundPluginInfoBase* record = CreatePluginInfo(1);
        record->SetName("Stored Gain");
        ProgramVSTList().emplace_back(record);
        WriteVSTList(ProgramVSTList(), kVSTListSection);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&frame, 1400, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&frame, true);
        // The frame is its own event handler. TearDown takes the registration back before it
        // destroys the window.
        RegisterWindowEventHandler(&frame, &frame);
    }
    // The order matters: the panel goes before the frame it sits in, the drain runs while the
    // alert presenter is still installed, and the data folder is given back only after the windows
    // are gone.
    void TearDown() override
    {
        // The pointer is null when a test has already closed and reset its panel, or has never
        // opened one.
        if (panel && panel->IsAlive())
            panel->DestroyWindow();
        panel.reset();
        UnregisterWindowEventHandler(&frame);
        // The qualified name calls LWindow's own version directly, without virtual dispatch.
        frame.LWindow::DestroyWindow();
        Drain();
        platform::SetAlertPresenter(nullptr);
        ProgramVSTList().clear();
        ProgramAudioUnitList().clear();
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        vstfix::Fixtures::TearDown();
    }
    // The panel inside the frame (hosted) or inside a plain window (not).
    // drain: run what the panel posted (among it the first plug-in search
    // of a panel that found no stored list).
    void Open(bool hosted = true, LWindow* parent = nullptr, bool drain = true)
    {
        // The panel works on the fixture's chain by address, so effects left in the chain by one
        // panel are there for the next one.
        panel = std::make_unique<EffectChainPanel>(&chain);
        // The searches go through a folder of the test's own, not the
        // system's plug-in folders.
        panel->effectList.vstFolders = search;
        if (hosted)
            panel->frame = &frame;
        // The search folder and the host frame are set before this call because creation itself
        // may already examine the plug-in lists. The parent window and the frame that hears
        // messages are separate choices: a panel can sit in a window and report to nobody.
        panel->CreateAtPlaceholder(parent ? parent : &frame, 1);
        panel->SetRect(0, 0, 1400, 700);
        if (drain)
            Drain();
        // Messages sent while opening are forgotten, so a test sees only what its own actions
        // cause.
        frame.heard.clear();
    }
    // Asking for the folder also makes it, which is why presets can be written into it without
    // creating it first.
    std::string Presets() const { return VoicePresetFolder(); }
    // A chain file of built-in effects, through the chain file writer.
    void WritePreset(const std::string& name, std::vector<uint32_t> types)
    {
        // A chain of its own, so that writing a preset leaves the panel's chain untouched.
        KRSoundProcessMulti c;
        for (uint32_t t : types)
            c.Append(CreateSoundProcess(t));
        ASSERT_TRUE(WriteEffectChainFile((Presets() + "/" + name).c_str(), c));
    }
    platform::View* Page() { return panel->page->view.get(); }
    // Reads the entries in display order, the fixed first entry included, so a preset's position
    // here is the index that Choose takes.
    std::vector<std::string> Items()
    {
        std::vector<std::string> out;
        for (int i = 0; i < LPullDownList::GetItemCount(Page(), kChainPresetListId); ++i) {
            char text[260];
            out.push_back(LPullDownList::GetItemText(Page(), kChainPresetListId, i, text));
        }
        return out;
    }
    // A control that is not found gives false just like a disabled one. An expected true therefore
    // proves both that the control exists and that it is enabled.
    bool Enabled(LWindow* w, int32_t id)
    {
        platform::View* v = LControl::Find(w->view.get(), id);
        return v && v->IsEnabled();
    }
    // Does what a pick by the user amounts to: the row is set first, then the command is handed to
    // the page that holds the pull-down.
    void Choose(int index)
    {
        LPullDownList::SetSelectedIndex(Page(), kChainPresetListId, index);
        panel->page->OnCommand(kChainPresetChosen, 0); // the pull-down's command
    }
    // Follows the chain's links from the first effect, so the result shows the order as well as
    // the kinds of the effects.
    std::vector<uint32_t> ChainTypes()
    {
        std::vector<uint32_t> out;
        for (LSoundProcess* e = chain.First(); e; e = e->next)
            out.push_back(uint32_t(e->GetTypeId()));
        return out;
    }
    // The tree has two levels: the outer loop walks the groups, the inner one the effects in a
    // group. Only the effects' texts are compared, and the first match is selected. A failure here
    // leaves this helper only; the calling test carries on.
    void SelectTree(const std::string& text)
    {
        LCocoaTreeViewManager* tree = LTreeView::Manager(panel->effectList.view.get(), kChainTreeId);
        ASSERT_NE(tree, nullptr);
        for (LTreeNode* g = tree->getRoot(); g; g = tree->nextSiblingOfItem(g))
            for (LTreeNode* c = tree->firstChildOfItem(g); c; c = tree->nextSiblingOfItem(c)) {
                char t[260];
                tree->getText(t, c);
                if (text == t) {
                    tree->selectItem(c);
                    return;
                }
            }
        FAIL() << "no tree item " << text;
    }
    int32_t Rows() { return LListView::GetRowCount(panel->appliedList.view.get(), kChainListId); }
    // Keeps the order and the duplicates, so comparing with a one-element list also fails when a
    // message comes twice or another comes with it.
    std::vector<int32_t> HeardIds()
    {
        std::vector<int32_t> out;
        for (const HostFrame::Note& n : frame.heard)
            out.push_back(n.id);
        return out;
    }

    // The frame and the chain are declared before the panel and so are destroyed after it; the
    // panel holds the addresses of both.
    HostFrame frame;
    KRSoundProcessMulti chain;
    std::unique_ptr<EffectChainPanel> panel;
    std::vector<std::string> alerts;
    std::string search;
    bool hadData_ = false;
    std::string oldData_;
};

// Type numbers as CreateSoundProcess takes them and GetTypeId returns them, so a written preset
// can be compared with the chain loaded from it.
constexpr uint32_t kEcho = 3, kPhaser = 27;

} // namespace

// Each pair is checked in both directions. The last two pairs must pass through unchanged;
// "Broadcasting (Male) Copy" shows that a label is matched as a whole name and not by its
// beginning.
TEST(ChainPresetNames, TheTwoBroadcastPresetsShowUnderTheirLabelsAndMapBack)
{
    const struct
    {
        const char* file;
        const char* label;
    } cases[] = {
        {"Professional Broadcast Male", "Broadcasting (Male)"},
        {"Professional Broadcast Female", "Broadcasting (Female)"},
        {"Hall", "Hall"},
        {"Broadcasting (Male) Copy", "Broadcasting (Male) Copy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChainPresetLabel(c.file), c.label);
        EXPECT_EQ(ChainPresetFileName(c.label), c.file);
    }
}

TEST_F(ChainPanelTest, PresetsAreListedSortedByFileNameThenRenamedAndTheLastLoadsItsChain)
{
    WritePreset("Professional Broadcast Male.ecf", {kPhaser, kEcho});
    WritePreset("Professional Broadcast Female.ecf", {kEcho});
    std::filesystem::create_directory(Presets() + "/x.ecf"); // a folder: not a preset
    // Left out of the list because of its ending, as the folder above is left out in spite of its
    // ending.
    std::ofstream(Presets() + "/notes.txt") << "not a chain";
    Open();
    EXPECT_EQ(Items(),
              (std::vector<std::string>{kPresetEffectsText, "Broadcasting (Female)", "Broadcasting (Male)"}));
    EXPECT_EQ(LPullDownList::GetSelectedIndex(Page(), kChainPresetListId), 0);
    EXPECT_TRUE(Enabled(panel->page.get(), kChainPresetListId));

    // After the fixed entry at 0 the female file sorts before the male one, so index 2 is the male
    // preset. Its effects must come back in the order written, phaser before echo.
    Choose(2);
    EXPECT_EQ(ChainTypes(), (std::vector<uint32_t>{kPhaser, kEcho}));
    EXPECT_EQ(Rows(), 2);

    // Index 0 loads nothing; a preset removed since the list was filled is
    // passed over without a message.
    Choose(0);
    EXPECT_EQ(chain.Count(), 2u);
    // The list was filled earlier and still shows this entry at index 1, so the next choice names
    // a file that is gone.
    std::filesystem::remove(Presets() + "/Professional Broadcast Female.ecf");
    Choose(1);
    EXPECT_EQ(chain.Count(), 2u);
    EXPECT_TRUE(alerts.empty());

    // Removing the last effect takes the pull-down back to "<Preset Effects>".
    Choose(2);
    // Choosing a preset appends to the chain and does not replace it: the two effects already
    // there and the two loaded again make 4.
    ASSERT_EQ(chain.Count(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Checked before each removal, with 4, 3, 2 and 1 effects left. The selection has to stay
        // at 2 until the chain is really empty.
        EXPECT_EQ(LPullDownList::GetSelectedIndex(Page(), kChainPresetListId), 2) << "removal " << i;
        // Row 0 every time: the remaining rows move up after each removal.
        LListView::SelectRow(panel->appliedList.view.get(), kChainListId, 0);
        panel->OnCommand(kChainRemoveId, 0);
    }
    EXPECT_EQ(chain.Count(), 0u);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(Page(), kChainPresetListId), 0);
}

TEST_F(ChainPanelTest, WithoutPresetFilesThePullDownHoldsOnlyItsFirstEntryDisabled)
{
    // Made here, whatever the umask: the folder is this user's own and
    // nobody else may write it (chains name plug-ins, which are code).
    const mode_t mask = umask(0);
    const std::string folder = Presets();
    umask(mask);
    std::filesystem::create_directories(folder + "/only a folder.ecf");
    Open();
    EXPECT_EQ(Items(), std::vector<std::string>{kPresetEffectsText});
    EXPECT_FALSE(Enabled(panel->page.get(), kChainPresetListId));
    // The preset folder and its parent, found by cutting the path at the last slash, have to carry
    // the same permissions.
    for (const std::string& f : {folder, folder.substr(0, folder.rfind('/'))}) {
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
        // The mask 0777 drops the file type bits from st_mode and leaves the permissions alone.
        EXPECT_EQ(st.st_mode & 0777, 0755u) << f;
    }
}

TEST_F(ChainPanelTest, PlayAndApplyAreEnabledOnlyWhileTheChainHasRows)
{
    Open();
    EffectChainButtonBar* bar = panel->buttonBar.get();
    EXPECT_FALSE(Enabled(bar, kChainPlayId));
    EXPECT_FALSE(Enabled(bar, kChainApplyId));
    SelectTree("Echo");
    panel->OnCommand(kChainAddId, 0);
    EXPECT_TRUE(Enabled(bar, kChainPlayId));
    EXPECT_TRUE(Enabled(bar, kChainApplyId));
    // The added effect is the only row, so removing row 0 empties the chain and has to disable
    // both buttons again.
    LListView::SelectRow(panel->appliedList.view.get(), kChainListId, 0);
    panel->OnCommand(kChainRemoveId, 0);
    EXPECT_FALSE(Enabled(bar, kChainPlayId));
    EXPECT_FALSE(Enabled(bar, kChainApplyId));
}

TEST_F(ChainPanelTest, TheHostFrameHearsEachEventWithBothParametersZero)
{
    Open();
    // One selection serves both entries of the table that add an effect.
    SelectTree("Echo");
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::vector<int32_t> heard;
    } table[] = {
        {"activated", [&] { panel->OnActivate(); }, {kChainPanelActivated}},
        {"deactivated", [&] { panel->OnDeactivate(); }, {kChainPanelDeactivated}},
        {"effect added", [&] { panel->OnCommand(kChainAddId, 0); }, {kChainPanelGrown}},
        {"tree double click", [&] { panel->OnCommand(kChainTreeDoubleClick, 0); }, {kChainPanelGrown}},
        {"Play With Effects",
         [&] { SendCommandToWindow(kChainPlayId, 0, panel->buttonBar.get()); },
         {kChainPanelPlay}},
        {"Apply Effects",
         [&] { SendCommandToWindow(kChainApplyId, 0, panel->buttonBar.get()); },
         {kChainPanelApply}},
        {"check box", [&] { panel->OnCommand(kChainListCheck, 0); }, {kChainPanelChanged}},
        {"settings changed", [&] { panel->OnCommand(kChainChanged, 0); }, {kChainPanelChanged}},
        {"effect removed",
         [&] {
             LListView::SelectRow(panel->appliedList.view.get(), kChainListId, 0);
             panel->OnCommand(kChainRemoveId, 0);
         },
         {kChainPanelRemoving}},
        {"new view size", [&] { panel->SetRect(0, 0, 1300, 650); }, {kChainPanelRelaidOut}},
        {"ended", [&] { panel->EndDialog(kCmdCancel); }, {kChainPanelEnded}},
    };
    // The rows run in order on the same panel and build on each other: "effect removed" needs an
    // effect that the earlier rows added, and "ended" comes last. Moving a row can change what the
    // later ones find.
    for (const auto& row : table) {
        frame.heard.clear();
        row.act();
        // Some messages may be posted rather than sent, so the queue is emptied before the notes
        // are compared.
        Drain();
        EXPECT_EQ(HeardIds(), row.heard) << row.what;
        for (const HostFrame::Note& n : frame.heard)
            EXPECT_TRUE(n.p1 == 0 && n.p2 == 0) << row.what << ": " << n;
    }
}

TEST_F(ChainPanelTest, APanelWithoutAHostFrameTellsNobody)
{
    LLayoutWindow plain;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&plain, 1400, 700, platform::kStyleTitled, false, nullptr));
    // The fixture's frame stays registered and recording although the panel sits in another
    // window, so a message sent to it by mistake would be noticed.
    Open(false, &plain);
    SelectTree("Echo");
    panel->OnActivate();
    panel->OnCommand(kChainAddId, 0);
    panel->OnCommand(kChainPlayId, 0);
    panel->OnCommand(kChainListCheck, 0);
    panel->SetRect(0, 0, 1200, 600);
    panel->EndDialog(kCmdCancel);
    Drain();
    EXPECT_TRUE(frame.heard.empty());
    // The panel is a member and would outlive the local window it sits in, so it is taken down
    // first. The reset leaves TearDown nothing to destroy.
    panel->DestroyWindow();
    panel.reset();
    plain.LWindow::DestroyWindow();
}

TEST_F(ChainPanelTest, AddingAnEffectGrowsALowPanelToTheSettingsPaneAndTheBar)
{
    Open();
    // Far too low for the settings pane, so that adding an effect has to raise the height.
    panel->SetRect(0, 0, 1400, 60);
    SelectTree("Echo");
    panel->OnCommand(kChainAddId, 0);
    int paneW = 0, paneH = 0;
    panel->settingsPane->PreferredSize(&paneW, &paneH);
    const double L = panel->charHeightPixels;
    int w = 0, h = 0;
    panel->GetSize(&w, &h);
    EXPECT_EQ(w, 1400);
    // The height is the pane's preferred height plus 1.23 + 2 * 0.59 = 2.41 character heights,
    // rounded once as a sum: with characters 20 pixels high, 48.2 becomes 48. The width must not
    // change.
    EXPECT_EQ(h, paneH + int(std::lround((1.23 + 2 * 0.59) * L)));
    // Keeps the height check meaningful: a pane reporting no height of its own would fail here.
    EXPECT_GE(paneH, int(std::lround(10 * L)));

    // A panel already high enough keeps its height.
    panel->SetRect(0, 0, 1400, 700);
    panel->OnCommand(kChainAddId, 0);
    panel->GetSize(&w, &h);
    EXPECT_EQ(h, 700);
}

TEST_F(ChainPanelTest, AKilledPanelLeavesTheMarkAndTheNextOneAsksAboutTheVSTFolderFirst)
{
    // Starts from the mark of a normal close, so the "0" read after the child's death can only
    // come from the panel opened in the child.
    SetPluginWindowClosedSafely(true);
    // The child gets a copy of the fixture's memory, so its panel never exists in the parent. What
    // the parent can see of it is what the child stored in the settings.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program with the panel open, killed.
        Open();
        raise(SIGKILL);
        // Reached only if the signal did not end the process; the parent's WIFSIGNALED check then
        // fails.
        _exit(3);
    }
    int status = 0;
    // The settings are read only after the child has ended, so its writes cannot race with the
    // checks.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "0");

    // No plug-ins and no search path: the next panel asks, then searches
    // (finding the plug-in put in its folder since), and only then marks
    // itself open.
    std::filesystem::copy_file(vstfix::BuiltPath("gain"), Path("search/found.so"));
    // Empties the list in memory, then the stored one; with no search paths stored either, the
    // next panel has nothing to start from and has to ask.
    ProgramVSTList().clear();
    DeleteSettingsSection(kSettingsCurrentUser, kVSTListSection);
    ASSERT_FALSE(SettingsSectionExists(kVSTSearchPathsSection));
    std::vector<std::string> buttons;
    // Replaces the presenter from SetUp. Writing "asked" over the mark during the alert proves the
    // order: the "0" expected later can only be there if the panel marks itself open after the
    // question. A mark written before it would have been overwritten and would still read "asked".
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + "|" + alert.informativeText);
        buttons = alert.buttons;
        WriteSettingString(kSettingsCurrentUser, "Effect Chain Window", "ClosedSafely", "asked");
        alert.Respond(platform::kAlertFirstButton + 1); // "No"
    });
    // Nothing is drained, so the question and the search must both have happened during creation
    // itself and not in posted work.
    Open(true, nullptr, false);
    EXPECT_EQ(alerts,
              std::vector<std::string>{"VST Plugin Folder|There were no VST plugins found, do you wish to "
                                       "configure the VST plugin folder?"});
    EXPECT_EQ(buttons, (std::vector<std::string>{"Configure Now", "No"}));
    EXPECT_TRUE(SettingsSectionExists(kVSTListSection)); // the lists were rebuilt
    ASSERT_EQ(ProgramVSTList().size(), 1u);
    // The name comes from the plug-in file copied into the search folder, not from the "Stored
    // Gain" record made in SetUp.
    EXPECT_STREQ(ProgramVSTList()[0].Get()->GetName(), "Fixture Gain");
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "0");

    // Closed normally: "1", and the next panel neither asks nor searches at once.
    panel->DestroyWindow();
    panel.reset();
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "1");
    alerts.clear();
    DeleteSettingsSection(kSettingsCurrentUser, kVSTListSection);
    // Again without draining: a panel that finds no stored list posts its first search, and
    // running that would store the very section whose absence is checked here.
    Open(true, nullptr, false);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(SettingsSectionExists(kVSTListSection));
    // An opening without questions sets the mark as well, so a kill from here on would be noticed
    // next time.
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "0");
}

TEST_F(ChainPanelTest, TheFramePlacementIsKeptUnderEffectChainAndNeverBelow137By24Characters)
{
    // A stored size below the minimum is raised to it.
    WriteSettingString(kSettingsCurrentUser, kChainPanelPlacement, "Width", "300");
    WriteSettingString(kSettingsCurrentUser, kChainPanelPlacement, "Height", "100");
    Open();
    // With characters 8 by 16 pixels, for example, the minimum is 1096 by 384, well above the
    // stored 300 by 100.
    const int minW = int(std::lround(137 * frame.charWidthPixels));
    const int minH = int(std::lround(24 * frame.charHeightPixels));
    int w = 0, h = 0;
    frame.GetFrameSize(&w, &h);
    EXPECT_EQ(w, minW);
    // Only a lower bound for the height, whereas the width has to be exactly the minimum.
    EXPECT_GE(h, minH);

    // A larger stored size is taken, and closing stores the frame's.
    panel->DestroyWindow();
    panel.reset();
    // Only the width is written anew. In the 8-pixel example 1136 is stored, taken by the frame on
    // opening, and written back when the panel is destroyed.
    WriteSettingString(kSettingsCurrentUser, kChainPanelPlacement, "Width",
                       std::to_string(minW + 40).c_str());
    Open();
    frame.GetFrameSize(&w, &h);
    EXPECT_EQ(w, minW + 40);
    panel->DestroyWindow();
    panel.reset();
    EXPECT_EQ(Setting(kChainPanelPlacement, "Width"), std::to_string(minW + 40));
}

TEST_F(ChainPanelTest, ANewPanelSearchesTheUsersVSTFolders)
{
    // Built directly and not through Open, which would replace the folders with the test's own.
    EffectChainPanel fresh(&chain);
    std::string expected;
    GetVSTSearchPaths(expected);
    // Two empty strings would also compare equal, so the expected path must hold something first.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(fresh.effectList.vstFolders, expected);
}

TEST_F(ChainPanelTest, HelpIsTheEffectChainTopic)
{
    // The opener below captures nothing and so can reach only a variable of static lifetime. Such
    // a variable keeps its contents between runs in one process, hence the clear.
    static std::vector<std::string> topics;
    topics.clear();
    SetHelpTopicOpener([](const char* topic) { topics.push_back(topic); });
    Open();
    panel->ShowHelp();
    // Taken back before the check, so no later test calls into this one's opener.
    SetHelpTopicOpener(nullptr);
    EXPECT_EQ(topics, std::vector<std::string>{"effectchain"});
}

TEST_F(ChainPanelTest, EscapeTypedInTheChainListEndsThePanelAndTheBarLeadsWithItsActions)
{
    Open();
    // The panel holds the bar through its base type; extraIds is reached through the derived one.
    auto* bar = dynamic_cast<EffectChainActionBar*>(panel->buttonBar.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->extraIds, (std::vector<int32_t>{kChainPlayId, kChainApplyId}));
    frame.nsWindow->MakeKeyAndOrderFront();
    // Injected keys go to the key window's first responder, so the list needs the focus before
    // they are typed.
    frame.nsWindow->MakeFirstResponder(LListView::Find(panel->appliedList.view.get(), kChainListId));
    const struct
    {
        uint16_t key;
        std::vector<int32_t> heard;
    } keys[] = {{53, {kChainPanelEnded}}, {0x7D, {}}}; // Escape; Down arrow, the list's own key
    for (const auto& k : keys) {
        frame.heard.clear();
        platform::headless::KeyDown(k.key);
        platform::headless::KeyUp(k.key);
        Drain();
        EXPECT_EQ(HeardIds(), k.heard) << k.key;
    }
}
