// The Audio Unit variant of the plug-in window without a display: its title,
// help topic and list, which on this system holds "--- Select a Plugin ---"
// alone (never a VST entry, never a made-up one), and a rescan that keeps the
// selected entry by its index.

#include "effects/plugins/audio_unit_window.h"

#include "effects/plugins/audio_unit_entry.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/vst_search.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void Drain()
{
    for (int i = 0; i < 200 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

// Components the system offers in this test: the window's own list rebuilt,
// then these appended as the system would.
struct StagedWindow : AudioUnitEffectWindow
{
    using AudioUnitEffectWindow::AudioUnitEffectWindow;
    void LoadPluginList() override
    {
        AudioUnitEffectWindow::LoadPluginList();
        for (const std::string& name : staged) {
            auto* entry = new LAudioUnitEntry();
            entry->SetName(name.c_str());
            ProgramAudioUnitList().emplace_back(entry);
            entry->Release(); // the creator's use; the list holds its own
        }
    }
    std::vector<std::string> staged;
};

class AudioUnitWindowTest : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton + 1); });
        ProgramVSTList().clear();
        ProgramAudioUnitList().clear();
        // A VST the user's search found: not an Audio Unit.
        LSoundPluginInfoBase* record = CreatePluginInfo(1);
        record->SetName("Stored Gain");
        ProgramVSTList().emplace_back(record);
        WriteVSTList(ProgramVSTList(), kVSTListSection);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 400, 300, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&owner, true);
    }
    void TearDown() override
    {
        if (window && window->IsAlive())
            window->DestroyWindow();
        window.reset();
        owner.LWindow::DestroyWindow();
        Drain();
        platform::SetAlertPresenter(nullptr);
        ProgramVSTList().clear();
        ProgramAudioUnitList().clear();
        vstfix::Fixtures::TearDown();
    }
    void Open(std::vector<std::string> staged = {})
    {
        window = std::make_unique<StagedWindow>(true);
        window->staged = std::move(staged);
        window->Open(owner.view.get(), false);
        ASSERT_TRUE(window->IsAlive());
        Drain();
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> out;
        for (int i = 0; i < LPullDownList::GetItemCount(window->view.get(), kPluginWindowPluginListId); ++i) {
            char t[260] = {};
            out.push_back(LPullDownList::GetItemText(window->view.get(), kPluginWindowPluginListId, i, t));
        }
        return out;
    }
    int Selected() { return LPullDownList::GetSelectedIndex(window->view.get(), kPluginWindowPluginListId); }

    LLayoutWindow owner;
    std::unique_ptr<StagedWindow> window;
};

} // namespace

TEST_F(AudioUnitWindowTest, OnThisSystemTheListHoldsOnlyTheSelectEntryUnderItsOwnTitle)
{
    static std::vector<std::string> topics;
    topics.clear();
    SetHelpTopicOpener([](const char* topic) { topics.push_back(topic); });
    Open();
    EXPECT_EQ(Items(), std::vector<std::string>{kSelectPluginText});
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(window->title, "Audio Unit Plugins");
    EXPECT_TRUE(ProgramAudioUnitList().empty());
    window->ShowHelp();
    SetHelpTopicOpener(nullptr);
    EXPECT_EQ(topics, std::vector<std::string>{"au"});

    // The Refresh button searches again and still finds nothing.
    SendCommandToWindow(kPluginWindowRefreshId, 0, window.get());
    Drain();
    EXPECT_EQ(Items(), std::vector<std::string>{kSelectPluginText});
    EXPECT_EQ(ProgramVSTList().size(), 1u); // the VST list is not the window's
}

TEST_F(AudioUnitWindowTest, ARescanKeepsTheSelectedEntryByItsIndex)
{
    Open({"Alpha", "Beta", "Gamma"});
    ASSERT_EQ(Items(), (std::vector<std::string>{kSelectPluginText, "Alpha", "Beta", "Gamma"}));
    LPullDownList::SetSelectedIndex(window->view.get(), kPluginWindowPluginListId, 2);

    // "Alpha" is gone: index 2 now holds "Gamma".
    window->staged = {"Beta", "Gamma"};
    SendCommandToWindow(kPluginWindowRefreshId, 0, window.get());
    Drain();
    EXPECT_EQ(Items(), (std::vector<std::string>{kSelectPluginText, "Beta", "Gamma"}));
    EXPECT_EQ(Selected(), 2);

    // An index past the new end leaves the first entry selected.
    window->staged = {"Beta"};
    SendCommandToWindow(kPluginWindowRefreshId, 0, window.get());
    Drain();
    EXPECT_EQ(Items(), (std::vector<std::string>{kSelectPluginText, "Beta"}));
    EXPECT_EQ(Selected(), 0);
}
