// Under X (xvfb-run): the preset bar of a loaded VST plug-in in a real GTK
// window, photographed with its pop-up menu open. A real click on "Advanced
// Options..." shows "Export Preset" and "Import Preset"; a real click on
// "Export Preset" writes the plug-in's program file; picking the user preset
// in the list hands it to the window above, and a real click on "Reset"
// sends the reset message and selects the first row.

#include "effects/plugins/chain/plugin_preset_panel.h"

#include "effects/plugins/host/plugin_preset.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

// Last: it brings the X headers, whose macros clash with the headless injection.
#include "tests/app/mainwindow/gtk_menu_click_helper.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class PresetPanelGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/klangor-presetbar-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder_ = pattern;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* old = getenv(name);
            saved_.push_back({name, old ? old : "", old != nullptr});
            setenv(name, (folder_ + "/" + name).c_str(), 1);
        }
        FrameworkGui::SetUp();
    }
    void TearDown() override
    {
        platform::SetFilePanelPresenter(nullptr);
        if (panel && panel->IsAlive())
            panel->DestroyWindow();
        panel.reset();
        FrameworkGui::TearDown();
        for (const Saved& s : saved_)
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    void Shot(const char* name)
    {
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(owner.nsWindow.get())));
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(name).c_str()));
    }
    // Clicks a button of the bar and waits for what the click does.
    bool ClickControl(int32_t id, const std::function<bool()>& until, const std::string& step)
    {
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(panel->view.get(), id)), 0.5,
                                  until, step);
    }

    struct Saved
    {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
    std::string folder_;
    std::unique_ptr<PluginPresetPanel> panel;
};

TEST_F(PresetPanelGui, AdvancedOptionsMenuExportsAndTheListReachesTheOwner)
{
    const std::string path = folder_ + "/gain.so";
    std::filesystem::copy_file(vstfix::BuiltPath("gain"), path);
    VSTPluginProcess gain(path);
    ASSERT_TRUE(gain.IsUsable());
    ASSERT_TRUE(gain.SaveUserPreset("Mine"));

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 820, 60, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Preset bar");
    RegisterWindowEventHandler(&owner, &owner);
    panel = std::make_unique<PluginPresetPanel>(&gain);
    panel->AttachToParent(&owner);
    panel->Create();
    panel->isOpen = true;
    panel->SetRect(0, 0, 820, 60);
    panel->RelayoutToViewSize();
    owner.PrepareAndShow(kPositionOnScreen, true);
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_NO_FATAL_FAILURE(Shot("plugin_preset_panel_gui.png"));

    // A plug-in's bar offers its advanced options, not the Audio Unit buttons.
    EXPECT_NE(platform::gtk::ControlWidget(LControl::Find(panel->view.get(), kPresetAdvancedId)), nullptr);
    GtkWidget* save = platform::gtk::ControlWidget(LControl::Find(panel->view.get(), kPresetSaveId));
    EXPECT_TRUE(!save || !gtk_widget_get_visible(save));

    const std::string exported = folder_ + "/Exported.fxp";
    std::vector<std::string> panelTitles;
    platform::SetFilePanelPresenter([&](platform::FilePanel& p) {
        panelTitles.push_back(p.title);
        p.Confirm({exported});
    });
    bool menuShown = false, exportItem = false, importItem = false, clicked = false;
    auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        if (!platform::gtk::IsPopupShowing())
            return true;
        menuShown = true;
        platform::gtk::Sync();
        GtkWidget* shell = platform::gtk::PopupMenuWidget();
        EXPECT_TRUE(shell && xtest::AwaitRedrawn(shell)) << "the menu drawn";
        exportItem = FindItem(shell, "Export Preset") != nullptr;
        importItem = FindItem(shell, "Import Preset") != nullptr;
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("plugin_preset_panel_gui_menu.png").c_str());
        clicked = xtest::ClickWidget(
            input, FindItem(shell, "Export Preset"), 0.5, [] { return !platform::gtk::IsPopupShowing(); },
            "Export Preset closing the menu");
        if (!clicked)
            input.Tap(XK_Escape);
        return false;
    });
    const bool written = ClickControl(
        kPresetAdvancedId, [&] { return std::filesystem::exists(exported); },
        "Advanced options exporting a preset");
    if (!menuShown)
        platform::RunLoop::Cancel(poll);
    ASSERT_TRUE(menuShown) << "no pop-up menu";
    EXPECT_TRUE(exportItem);
    EXPECT_TRUE(importItem);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(written);
    EXPECT_EQ(panelTitles, std::vector<std::string>{"Save Preset(s)"});
    std::ifstream in(exported, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.substr(0, 4), "CcnK");

    // The user preset picked in the list goes to the owner as its holder.
    ASSERT_TRUE(platform::gtk::PickRow(LControl::Find(panel->view.get(), kPresetPopupId), 1));
    ASSERT_TRUE(fwtest::WaitFor([&] { return owner.Count(kPresetMessageUser) == 1; }));
    EXPECT_TRUE(gain.IsUserPresetSelected());
    EXPECT_STREQ(gain.GetSelectedPresetName(), "Mine");

    ASSERT_TRUE(ClickControl(
        kPresetResetId, [&] { return owner.Count(kPresetMessageReset) == 1; }, "Reset"));
    EXPECT_EQ(LPullDownList::GetSelectedIndex(panel->view.get(), kPresetPopupId), 0);
    ASSERT_NO_FATAL_FAILURE(Shot("plugin_preset_panel_gui_reset.png"));
}

} // namespace
