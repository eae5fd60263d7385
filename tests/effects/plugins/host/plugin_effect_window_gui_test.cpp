// Under X (xvfb-run): the plug-in window in a real GTK window brings back the
// stored choice, a real LSP plug-in, whose own editor opens into the host
// panel's native window; the screenshot shows the editor drawn there (the
// area is not one flat colour). Choosing nothing closes the editor again.

#include "effects/plugins/host/plugin_effect_window.h"

#include "core/settings/settings_store.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "effects/plugins/host/vst_search.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/native_child.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kLSPPlugin = "/usr/lib/vst/lsp-plugins/compressor-mono.so";

class PluginWindowGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/klangor-plugwin-XXXXXX";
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
        if (window && window->IsAlive())
            window->DestroyWindow();
        window.reset();
        ProgramVSTList().clear();
        FrameworkGui::TearDown();
        for (const Saved& s : saved_)
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // The distinct colours of the area (screen pixels) in a saved screenshot.
    static size_t Colours(const std::string& png, int x, int y, int w, int h)
    {
        GError* error = nullptr;
        GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), &error);
        if (!shot) {
            if (error)
                g_error_free(error);
            return 0;
        }
        const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
        const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        std::set<uint32_t> seen;
        for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
            for (int i = std::max(0, x); i < std::min(width, x + w); ++i) {
                const guchar* p = pixels + j * stride + i * channels;
                seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        g_object_unref(shot);
        return seen.size();
    }

    struct Saved
    {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
    std::string folder_;
    std::unique_ptr<PluginEffectWindow> window;
};

TEST_F(PluginWindowGui, TheStoredPluginsEditorOpensInTheHostPanel)
{
    KLANGOR_NEED_PACKAGE(std::filesystem::exists(kLSPPlugin), "lsp-plugins-vst");
    // The user's search found the plug-in, and it was the last one chosen.
    ProgramVSTList().clear();
    ProgramVSTList().emplace_back(new VSTPluginInfo(kLSPPlugin, "LSP Compressor Mono"));
    WriteVSTList(ProgramVSTList(), kVSTListSection);
    WriteSettingString(kSettingsCurrentUser, kVSTListSection, "Chosen Item", "LSP Compressor Mono");

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 300, 200, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Owner");
    owner.PrepareAndShow(kPositionOnScreen, true);
    RegisterWindowEventHandler(&owner, &owner);

    window = std::make_unique<PluginEffectWindow>(true);
    window->searchPaths = folder_ + "/none;";
    window->Open(owner.view.get(), false);
    ASSERT_TRUE(window->IsAlive());
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(window->nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_TRUE(xtest::Await([&] { return window->Current() != nullptr; }, 8000));
    LSoundPlugin* plugin = window->Current();
    ASSERT_TRUE(plugin->IsUsable());
    ASSERT_TRUE(platform::NativeChildWindowsAvailable());
    EXPECT_TRUE(plugin->HasEditor()) << "the editor opened in the host panel";
    EXPECT_EQ(owner.Count(kPluginWindowStateChanged), 1);

    // The window took the editor's size above the two rows of controls.
    uint32_t ew = 0, eh = 0;
    plugin->GetEditorSize(&ew, &eh);
    ASSERT_GT(ew, 0u);
    ASSERT_GT(eh, 0u);
    int cw = 0, ch = 0;
    window->GetSize(&cw, &ch);
    EXPECT_GE(cw, int(ew));
    EXPECT_GE(ch, int(eh) + window->BarHeight());

    // The editor draws into its area, in its own time: the screen there is
    // looked at until it is not flat.
    platform::gtk::Sync();
    const std::string shot = testfonts::SnapshotPath("plugin_window_lsp_editor.png");
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(mirror), &ox, &oy);
    size_t colours = 0;
    xtest::AwaitPolling(
        [&] {
            platform::gtk::Sync();
            colours = platform::gtk::SaveScreenshot(shot.c_str()) ? Colours(shot, ox, oy, int(ew), int(eh)) : 0;
            return colours > 16u;
        },
        10000, 100);
    EXPECT_GT(colours, 16u) << "the editor area is blank";

    // Nothing chosen: the editor closes and the placeholder shows.
    LPullDownList::SetSelectedIndex(window->view.get(), kPluginWindowPluginListId, 0);
    SendCommandToWindow(kPluginWindowPluginChosen, 0, window.get());
    EXPECT_EQ(window->Current(), nullptr);
    EXPECT_FALSE(plugin->HasEditor());
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the placeholder was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("plugin_window_none.png").c_str()));
}

} // namespace
