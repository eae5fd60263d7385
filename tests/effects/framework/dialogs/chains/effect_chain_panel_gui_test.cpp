// Under X (xvfb-run): the effect chain panel docked in a real GTK frame, with
// two preset chains in the shared folder. Real clicks on "Add Effect" and
// "Play With Effects..." reach the panel; the frame hears what it did; the
// chosen preset fills the chain. The docked panel is photographed.

#include "effects/framework/dialogs/chains/effect_chain_panel.h"

#include "effects/framework/dialogs/voice_change_values.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the id of every message in order of arrival and drops the two parameters. Heard looks
// through everything since the last clear, so the test empties `heard` before a click whose
// message it wants to see.
struct HostFrame : LMDIWindowDialog
{
    void OnMessage(int32_t id, int64_t, int64_t) override { heard.push_back(id); }
    bool Heard(int32_t id) const { return std::find(heard.begin(), heard.end(), id) != heard.end(); }
    std::vector<int32_t> heard;
};

class ChainPanelGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, which is why the pattern is a writable
        // string and is copied to `folder_` only after the call.
        std::string pattern = "/tmp/klangor-chainpanel-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder_ = pattern;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* old = getenv(name);
            // Notes whether the variable existed at all, since an unset variable and one set to an
            // empty text must be restored differently.
            saved_.push_back({name, old ? old : "", old != nullptr});
            setenv(name, (folder_ + "/" + name).c_str(), 1);
        }
        // Comes after the environment is redirected, so anything the base fixture looks up through
        // these variables already points into the temporary folder.
        FrameworkGui::SetUp();
        // A stored, empty plug-in list: nothing is searched.
        ProgramVSTList().clear();
        WriteVSTList(ProgramVSTList(), kVSTListSection);
    }
    void TearDown() override
    {
        // The panel goes first: it is a child of the frame and was given pointers to both the
        // frame and the chain, so neither may be taken apart while it is alive.
        if (panel && panel->IsAlive())
            panel->DestroyWindow();
        panel.reset();
        if (frame.IsAlive()) {
            UnregisterWindowEventHandler(&frame);
            // The qualified name calls the base version directly and bypasses any override in the
            // classes between.
            frame.LWindow::DestroyWindow();
        }
        chain.Clear();
        ProgramVSTList().clear();
        FrameworkGui::TearDown();
        for (const Saved& s : saved_)
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        // With an error code passed in, a folder that cannot be removed does not throw out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Builds a throwaway chain with the given effect types in order and saves it under `name` in
    // the preset folder, so presets come from the same writer the program code provides.
    void WritePreset(const std::string& name, std::vector<uint32_t> types)
    {
        KRSoundProcessMulti c;
        for (uint32_t t : types)
            c.Append(CreateSoundProcess(t));
        ASSERT_TRUE(WriteEffectChainFile((VoicePresetFolder() + "/" + name).c_str(), c));
    }
    // Searches two levels, the groups and their direct children, and selects the first child whose
    // text matches exactly. Group titles are never matched, and finding nothing is a fatal
    // failure.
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
    // Clicks a button of the bar and waits for what the click does.
    bool Click(int32_t id, const std::function<bool()>& until, const std::string& step)
    {
        // The button is found by its id in the bar and turned into its GTK widget for the real
        // click; success means that `until` came true, so each caller names the effect it expects.
        return xtest::ClickWidget(input,
                                  platform::gtk::ControlWidget(LControl::Find(panel->buttonBar->view.get(), id)),
                                  0.5, until, step);
    }
    // A fatal failure in here returns from this helper only; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Shot(const char* name)
    {
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(frame.nsWindow.get())));
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(name).c_str()));
    }

    struct Saved
    {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
    std::string folder_;
    HostFrame frame;
    // Declared before `panel`, like `frame`, so that both outlive it when the members are
    // destroyed in reverse order.
    KRSoundProcessMulti chain;
    std::unique_ptr<EffectChainPanel> panel;
};

TEST_F(ChainPanelGui, TheDockedPanelTakesRealClicksAndLoadsAPreset)
{
    constexpr uint32_t kEcho = 3, kPhaser = 27;
    // The two presets differ in length, two effects against one, so the count after loading tells
    // which file was read.
    WritePreset("Professional Broadcast Male.ecf", {kPhaser, kEcho});
    WritePreset("Professional Broadcast Female.ecf", {kEcho});

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&frame, 1000, 420, platform::kStyleTitled | platform::kStyleResizable,
                                              false, nullptr));
    frame.isOpen = true;
    frame.nsWindow->SetTitle("Effect Chain");
    RegisterWindowEventHandler(&frame, &frame);
    // The search folders and the frame are set between construction and CreateAtPlaceholder, so
    // they are in place before the controls are created.
    panel = std::make_unique<EffectChainPanel>(&chain);
    panel->effectList.vstFolders = folder_ + "/search;"; // not the system's plug-ins
    panel->frame = &frame;
    panel->CreateAtPlaceholder(&frame, 1);
    frame.PrepareAndShow(kPositionOnScreen, true);
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(frame.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    int fw = 0, fh = 0;
    frame.GetSize(&fw, &fh);
    panel->SetRect(0, 0, fw, fh);
    ASSERT_NO_FATAL_FAILURE(Shot("effect_chain_panel_empty.png"));

    // The actions wait for a chain; a real click adds one.
    platform::View* play = LControl::Find(panel->buttonBar->view.get(), kChainPlayId);
    ASSERT_NE(play, nullptr);
    // Checked while the chain is still empty; the same button must be enabled once the first
    // effect is in.
    EXPECT_FALSE(play->IsEnabled());
    SelectTree("Echo");
    frame.heard.clear();
    ASSERT_TRUE(Click(
        kChainAddId, [&] { return chain.Count() == 1; }, "Add"));
    EXPECT_TRUE(frame.Heard(kChainPanelGrown));
    EXPECT_TRUE(play->IsEnabled());
    // Forgets the messages from adding, so the play message awaited next can only come from this
    // click.
    frame.heard.clear();
    ASSERT_TRUE(Click(
        kChainPlayId, [&] { return frame.Heard(kChainPanelPlay); }, "Play"));

    // "Broadcasting (Male)" fills the chain from its file.
    platform::View* page = panel->page->view.get();
    ASSERT_EQ(LPullDownList::GetItemCount(page, kChainPresetListId), 3);
    // Selects the entry and then sends the page the command for a chosen preset, in that order,
    // since the choice must already be in the list when the command is handled.
    LPullDownList::SetSelectedIndex(page, kChainPresetListId, 2);
    SendCommandToWindow(kChainPresetChosen, 0, panel->page.get());
    // The preset is appended, not swapped in: one Echo from the click plus the two effects of the
    // male preset make 3. The female preset would give 2.
    ASSERT_TRUE(xtest::Await([&] { return chain.Count() == 3; }));
    // The visible list must follow the chain, with one row for each effect.
    EXPECT_EQ(LListView::GetRowCount(panel->appliedList.view.get(), kChainListId), 3);
    ASSERT_NO_FATAL_FAILURE(Shot("effect_chain_panel_docked.png"));
}

} // namespace
