// Under X: "Klangor Settings" as a person sees it. The Appearance tab opens
// with only "Auto rearrange" ticked when both arrangements are stored on; a
// real click unticks it and frees "Maximize"; the General, Audio and VST
// tabs are photographed into the build folder.

#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/options/appearance_page.h"
#include "editor/furniture/options/audio_page.h"
#include "editor/furniture/options/general_page.h"
#include "editor/furniture/options/options_sheet.h"
#include "editor/furniture/options/playback_pages.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/screen_rules.h"
#include "tests/run_loop_wait.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the sheet on a real X display through the GTK backend. Without a display the tests are
// skipped, not failed.
class OptionsSheetGui : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        // Keys left by an earlier test or run would change what the pages show, so the section
        // starts out empty.
        DeleteSettingsSection(kSettingsCurrentUser, "Settings");
    }
    // GoogleTest calls this even when SetUp skipped the test, so Stop also runs after a Start that
    // returned false.
    void TearDown() override { platform::gtk::Stop(); }
};

TEST_F(OptionsSheetGui, ARealClickFreesMaximizeAndThePagesArePhotographed)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "MaximizeWindows", "1");
    // The audio page gets this flag's address, so the flag is declared before the page and
    // outlives it.
    bool changed = false;
    KRGeneralOptionsPage general("Take_%autonumber%", 3);
    KRAudioOptionsPage audio(&changed);
    KRAppearanceOptionsPage appearance(false);
    KRVstPathsPage vsts;
    KROptionsSheet sheet;
    for (KROptionsPage* page : std::initializer_list<KROptionsPage*>{&general, &audio, &appearance, &vsts})
        sheet.AddOptionsPage(page);
    const std::string folder = testfonts::KeepFolder();
    bool before = false, maximizeFreed = false, arrangeAfter = true, clicked = false;
    // The callback runs while RunOptions is still in its modal loop. It leaves its findings in the
    // locals above, which are checked once the loop has ended.
    sheet.onReady = [&](KROptionsSheet& s) {
        platform::gtk::Sync();
        // Read before any click: this is how the page itself resolves two stored arrangements that
        // exclude each other.
        before = LButton::GetState(appearance.view.get(), kAppearanceMaximizeId) == 0 &&
                 LButton::GetState(appearance.view.get(), kAppearanceArrangeId) == 1;
        EXPECT_TRUE(platform::gtk::SaveScreenshot((folder + "/options_appearance.png").c_str()));
        xtest::Input input;
        // Without usable test input the click is left out, but the pictures are still taken;
        // clicked then stays false and fails the test after the loop.
        if (input.Usable()) {
            platform::View* box = LControl::Find(appearance.view.get(), kAppearanceArrangeId);
            // The lambda defines success: the click counts once the box reads as unticked, not
            // merely because the event was sent.
            clicked = xtest::ClickWidget(
                input, platform::gtk::ControlWidget(box), 0.02,
                [&] { return LButton::GetState(appearance.view.get(), kAppearanceArrangeId) == 0; },
                "unticking Arrange");
            platform::gtk::Sync();
            arrangeAfter = LButton::GetState(appearance.view.get(), kAppearanceArrangeId) == 1;
            platform::View* maximize = LControl::Find(appearance.view.get(), kAppearanceMaximizeId);
            maximizeFreed = maximize && maximize->IsEnabled();
        }
        // Tab numbers follow the order of the AddOptionsPage calls: general 0, audio 1, appearance
        // 2, vsts 3. Tab 2 is left out because its picture was taken above.
        const struct
        {
            int tab;
            const char* name;
        } shots[] = {{0, "options_general.png"}, {1, "options_audio.png"}, {3, "options_vsts.png"}};
        for (const auto& shot : shots) {
            platform::gtk::SwitchTab(s.tabView.get(), shot.tab);
            platform::gtk::Sync();
            // Switching the tab does not mean the new page is already painted, so the redraw is
            // awaited before the picture is taken.
            EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(s.nsWindow.get())))
                << shot.name << ": the page was never drawn";
            EXPECT_TRUE(platform::gtk::SaveScreenshot((folder + "/" + shot.name).c_str()));
        }
        // Ends the modal loop; without it RunOptions would keep waiting for a user. It is also why
        // RunOptions returns false below.
        SendCommandToWindow(kCmdCancel, 0, &s);
    };
    EXPECT_FALSE(sheet.RunOptions(nullptr, kOptionsAppearancePage));
    EXPECT_TRUE(before) << "only the first arrangement ticked";
    // Fatal, because the two checks that follow mean nothing without a click: arrangeAfter starts
    // as true and maximizeFreed as false.
    ASSERT_TRUE(clicked) << "no X test input";
    EXPECT_FALSE(arrangeAfter);
    EXPECT_TRUE(maximizeFreed);
}

// The Audio tab holds the auto-normalize panel in the band between the
// middle-silences box and the reverb box; a real click unticks the panel's
// box and a real click on OK stores the panel's keys with the page's.
TEST_F(OptionsSheetGui, AudioTabHoldsTheAutoNormalizePanelAndOkStoresIt)
{
    // The panel keeps its keys in a section of its own, which SetUp does not clear. It must be
    // gone for the check that an absent bEnabled shows as ticked.
    DeleteSettingsSection(kSettingsCurrentUser, kAutoNormalizeSection);
    bool changed = false;
    KRAudioOptionsPage audio(&changed);
    KROptionsSheet sheet;
    sheet.AddOptionsPage(&audio);
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    std::string title;
    int ticked = -1;
    bool placed = false, unticked = false, confirmed = false;
    // Layout faults are gathered while the sheet is open and reported after the loop, once it is
    // certain that the widgets were placed.
    std::vector<std::string> faults;
    sheet.onReady = [&](KROptionsSheet& s) {
        platform::gtk::Sync();
        platform::View* panel = audio.autoNormalize.view.get();
        platform::View* box = panel ? LControl::Find(panel, kAutoNormalizeEnableId) : nullptr;
        GtkWidget* widget = platform::gtk::ControlWidget(box);
        screenrules::Box panelBox, middle, reverb, method;
        // Waits until all four widgets have a box on screen. The && chain stops at the first one
        // that has none and leaves the later boxes unfilled, so the positions are compared only
        // when placed is true.
        placed = xtest::Await([&] {
            return screenrules::WidgetBox(widget, &panelBox) &&
                   screenrules::WidgetBox(
                       platform::gtk::ControlWidget(LControl::Find(audio.view.get(), kAudioMiddleSilenceId)), &middle) &&
                   screenrules::WidgetBox(
                       platform::gtk::ControlWidget(LControl::Find(audio.view.get(), kAudioDereverbId)), &reverb) &&
                   screenrules::WidgetBox(
                       platform::gtk::ControlWidget(LControl::Find(panel, kAutoNormalizeMethodId)), &method);
        });
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(s.nsWindow.get())));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("options_audio_auto_normalize.png").c_str()));
        if (placed) {
            // y grows downwards. With the silence box at y 100 and height 20, a panel box at 120
            // passes and one at 119 is a fault.
            if (panelBox.y < middle.y + middle.height)
                faults.push_back("the panel's box " + screenrules::Describe(panelBox) + " is not below 37610 " +
                                 screenrules::Describe(middle));
            // The list's lower edge may touch the top of the reverb box but not pass it.
            if (method.y + method.height > reverb.y)
                faults.push_back("the panel's list " + screenrules::Describe(method) + " is not above 37613 " +
                                 screenrules::Describe(reverb));
        }
        title = box && dynamic_cast<platform::Button*>(box) ? static_cast<platform::Button*>(box)->title : "";
        // Must be read before the click below, which changes it.
        ticked = LButton::GetState(panel, kAutoNormalizeEnableId);
        unticked = box && xtest::ClickWidget(
                              input, widget, 0.02,
                              [&] { return LButton::GetState(panel, kAutoNormalizeEnableId) == 0; },
                              "unticking Enable Auto Normalize Detection");
        platform::View* ok = LControl::Find(s.view.get(), kCmdOK);
        // OK comes after the unticking, and its click counts only when the store holds "0". The
        // read falls back to an empty text, so a key not yet written cannot pass for success.
        confirmed = ok && xtest::ClickWidget(
                              input, platform::gtk::ControlWidget(ok), 0.5,
                              [&] {
                                  char stored[kSettingTextSize] = {};
                                  ReadSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", "",
                                                    stored);
                                  return std::string(stored) == "0";
                              },
                              "clicking OK");
    };
    // No Cancel is sent in this test: the click on OK ends the loop, hence true.
    EXPECT_TRUE(sheet.RunOptions(nullptr, kOptionsAudioPage));
    ASSERT_TRUE(placed) << "control 10001 and its neighbours mapped";
    EXPECT_EQ(title, "Enable Auto Normalize Detection");
    EXPECT_EQ(ticked, 1) << "an absent bEnabled counts as on";
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
    EXPECT_TRUE(unticked);
    EXPECT_TRUE(confirmed);
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, kAutoNormalizeSection, "bEnabled", "", text);
    EXPECT_STREQ(text, "0");
    // Neither the percentage nor the method was touched, yet OK must write both. The fallback -1
    // would show up if a key were missing.
    EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iDetectPercent", -1), kAutoNormalizeDefaultPercent);
    EXPECT_EQ(ReadSettingInt(kAutoNormalizeSection, "iMethod", -1), 0);
}

} // namespace
