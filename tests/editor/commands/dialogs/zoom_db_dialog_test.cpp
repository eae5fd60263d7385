// "Zoom to dB Range" headless over file windows of sox-made takes: which
// form a file gets, the ranges and channels listed, the zoom a choice
// applies, and the dB lines shown while open and put back after a non-OK end.

#include "editor/commands/dialogs/zoom_db_dialog.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using filewindowtest::HostWindow;
using rawdialogs::Press;
using rawdialogs::Respond;

// Runs the dB range dialog over a real file window in a headless host. Open builds a take with the
// wanted channel count and a window on it; a callback given to Respond then picks list items while
// RunZoomDbRangeDialog blocks. The dialog acts on the window's main view as soon as an item is
// picked, so zoom, dB lines and settings are read both inside the callback and after the run. The
// file window sits on the host's view and uses the fixture's sound, and is therefore always closed
// before either is replaced or destroyed.
class ZoomDbDialog : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
    }
    void TearDown() override
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        if (host.IsAlive())
            host.DestroyWindow();
        // Calls still posted run here, while the base fixture is up. The count is asked again
        // after each step because a step may post more.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }
    // The returned reference lasts until the next Open or TearDown, as each call destroys the
    // window before it.
    KRFileWindow& Open(int channels)
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        std::vector<int16_t> s;
        // Interleaved samples that change sign every frame, louder by 1000 per channel: channel 0
        // swings between 1000 and -1000, channel 3 between 4000 and -4000.
        for (int i = 0; i < 2000; ++i)
            for (int c = 0; c < channels; ++c)
                s.push_back(int16_t((i % 2 ? -1 : 1) * 1000 * (c + 1)));
        MakeTakeFromSamples(s, channels, &sound, "channels");
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &sound);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        window->SetRect(0, 0, 800, 600);
        return *window;
    }
    static void SetVariant(bool on)
    {
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar",
                           on ? "KLANGORZoomchnnlon" : "KLANGORZoomchnnloff");
    }
    // A choice as a person makes it: the item picked in the list's menu.
    static void Pick(LWindow& d, int32_t id, int index)
    {
        // The cast gives null for a missing control as well as for one of another type. The
        // assertion leaves only this helper, so the calling callback goes on.
        auto* list = dynamic_cast<LCocoaPullDownListImpl*>(LControl::Find(d.view.get(), id));
        ASSERT_NE(list, nullptr) << id;
        list->selectAtIndex(index);
        // Selecting the row comes first and reporting it second. The dialog has reacted by the
        // time this returns, and callers read the result on their next line.
        list->handleSelection();
    }
    static std::vector<std::string> Items(LWindow& d, int32_t id)
    {
        std::vector<std::string> items;
        char text[260];
        // The one buffer is reused for each item; push_back makes a string of its own from it.
        for (int i = 0; i < LPullDownList::GetItemCount(d.view.get(), id); ++i)
            items.push_back(LPullDownList::GetItemText(d.view.get(), id, i, text));
        return items;
    }
    static std::string DbLinesSetting()
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "", text);
        return text;
    }

    // Members are destroyed in reverse order, so the window goes before the sound and the host it
    // was built on.
    HostWindow host;
    LCutListAudio sound;
    std::unique_ptr<KRFileWindow> window;
};

TEST_F(ZoomDbDialog, TheFormFollowsChannelsDisplayModeEditingAndTheVariant)
{
    struct Case
    {
        const char* name;
        int channels;
        int mode;
        bool separate;
        bool variant;
        int count;
        bool channelForm;
    } cases[] = {
        {"mono", 1, 2, false, true, 1, false},
        {"stereo in mode 1 is one lane", 2, 1, false, true, 1, false},
        {"stereo in mode 2", 2, 2, false, true, 2, true},
        {"stereo in mode 0", 2, 0, false, true, 1, false},
        {"four channels in mode 1", 4, 1, false, true, 4, true},
        {"four channels, variant off", 4, 1, false, false, 4, false},
        {"four channels edited one by one", 4, 2, true, true, 4, false},
    };
    // No dialog is opened; the two functions are asked directly. Stereo counts as two only in mode
    // 2, while four channels count as four in mode 1 already. In these rows the channel form needs
    // more than one channel, the variant on and no separate channel editing.
    for (const Case& c : cases) {
        KRFileWindow& w = Open(c.channels);
        SetVariant(c.variant);
        w.mainView.channelDisplayMode = c.mode;
        w.separateChannelView = c.separate;
        w.Document()->channelEditMode = c.separate ? 2 : 0;
        EXPECT_EQ(ZoomDbChannelCount(w), c.count) << c.name;
        EXPECT_EQ(UseZoomDbChannelForm(w), c.channelForm) << c.name;
    }
}

TEST_F(ZoomDbDialog, RangesZoomWhileOpenAndTheDbLinesComeBackOff)
{
    KRFileWindow& w = Open(2);
    w.mainView.channelDisplayMode = 1;
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "0");
    w.mainView.showDbLines = false;
    // Limits left from a lane zoom: the dialog starts from the stored factors.
    w.mainView.zoomLimits.eMax = 20.0f;

    std::vector<std::string> ranges;
    bool linesWhileOpen = false, channelList = true;
    float zoomAtStart = 0, zoomAt90 = 0;
    std::string title, settingWhileOpen;
    Respond<ZoomDbRangeDlg>([&](ZoomDbRangeDlg& d) {
        title = d.title;
        ranges = Items(d, kZoomRangeListId);
        channelList = LControl::Find(d.view.get(), kZoomChannelListId) != nullptr;
        linesWhileOpen = w.mainView.showDbLines;
        settingWhileOpen = DbLinesSetting();
        // The 20 set above has become 18 by now, so opening the dialog has already recalculated
        // the limits.
        zoomAtStart = w.mainView.zoomLimits.eMax;
        Pick(d, kZoomRangeListId, 3); // "-90 dB"
        zoomAt90 = w.mainView.zoom;
        EXPECT_EQ(d.appliedRange, 90);
        EXPECT_EQ(LControl::Find(d.view.get(), kCmdCancel), nullptr) << "no Cancel button";
        // Without a Cancel button, Escape is the way this test gets a non-OK end, and the run
        // returns false.
        platform::headless::KeyDown(platform::kKeyEscape);
        platform::headless::KeyUp(platform::kKeyEscape);
    });
    EXPECT_FALSE(RunZoomDbRangeDialog(host.view.get(), &w));
    EXPECT_EQ(title, "Zoom to dB Range");
    EXPECT_EQ(ranges, (std::vector<std::string>{"0 dB", "-45 dB", "-60 dB", "-90 dB", "-120 dB"}));
    EXPECT_FALSE(channelList) << "stereo in mode 1 gets the simple form";
    EXPECT_TRUE(linesWhileOpen);
    EXPECT_EQ(settingWhileOpen, "1");
    EXPECT_EQ(zoomAtStart, 18.0f);
    // 78 % of the 18 zoom steps for -90 dB on one lane.
    EXPECT_NEAR(zoomAt90, std::pow(2.0, 18.0 * 0.78), 0.05);
    EXPECT_FALSE(w.mainView.showDbLines) << "off again after Escape";
    EXPECT_EQ(DbLinesSetting(), "0");

    // OK keeps them on.
    Respond<ZoomDbRangeDlg>([&](ZoomDbRangeDlg& d) {
        Pick(d, kZoomRangeListId, 1);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunZoomDbRangeDialog(host.view.get(), &w));
    EXPECT_TRUE(w.mainView.showDbLines);
    EXPECT_EQ(DbLinesSetting(), "1");

    // On before: a non-OK end leaves them on.
    Respond<ZoomDbRangeDlg>([&](ZoomDbRangeDlg&) {
        platform::headless::KeyDown(platform::kKeyEscape);
        platform::headless::KeyUp(platform::kKeyEscape);
    });
    EXPECT_FALSE(RunZoomDbRangeDialog(host.view.get(), &w));
    EXPECT_TRUE(w.mainView.showDbLines);
    EXPECT_EQ(DbLinesSetting(), "1");
}

TEST_F(ZoomDbDialog, FourChannelsListTheirChannelsAndCentreTheChosenLane)
{
    KRFileWindow& w = Open(4);
    SetVariant(true);
    w.mainView.channelDisplayMode = 1;
    std::vector<std::string> channels;
    // Each flag starts at the opposite of what is expected, so a callback that never ran cannot
    // pass.
    bool enabledAtStart = true, enabledZoomed = false, enabledAtZero = true;
    int32_t appliedChannel = -1;
    Respond<ZoomDbRangeDlg>([&](ZoomDbRangeDlg& d) {
        channels = Items(d, kZoomChannelListId);
        enabledAtStart = LControl::Find(d.view.get(), kZoomChannelListId)->IsEnabled();
        // A range has to be picked before a channel, because the channel list is disabled while
        // the range is 0 dB.
        Pick(d, kZoomRangeListId, 2); // "-60 dB"
        enabledZoomed = LControl::Find(d.view.get(), kZoomChannelListId)->IsEnabled();
        Pick(d, kZoomChannelListId, 3);
        appliedChannel = d.appliedChannel;
        // Going back to 0 dB disables the channel list again and returns the zoom to 1, so the
        // applied channel is read before this.
        Pick(d, kZoomRangeListId, 0);
        enabledAtZero = LControl::Find(d.view.get(), kZoomChannelListId)->IsEnabled();
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunZoomDbRangeDialog(host.view.get(), &w));
    EXPECT_EQ(channels, (std::vector<std::string>{"Channel 0", "Channel 1", "Channel 2", "Channel 3"}));
    EXPECT_FALSE(enabledAtStart);
    EXPECT_TRUE(enabledZoomed);
    EXPECT_EQ(appliedChannel, 3);
    EXPECT_FALSE(enabledAtZero) << "no channel to centre on at 0 dB";
    EXPECT_EQ(w.mainView.zoom, 1.0f);

    // Two channels shown in lanes name them left and right.
    KRFileWindow& stereo = Open(2);
    stereo.mainView.channelDisplayMode = 2;
    Respond<ZoomDbRangeDlg>([&](ZoomDbRangeDlg& d) {
        channels = Items(d, kZoomChannelListId);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunZoomDbRangeDialog(host.view.get(), &stereo));
    EXPECT_EQ(channels, (std::vector<std::string>{"Left Channel", "Right Channel"}));
}

} // namespace
