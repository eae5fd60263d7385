// Under X (xvfb-run): the effect chain window in a real GTK window, driven by
// real clicks on "Add Effect". A built-in effect shows its generated page; a
// real LSP plug-in opens its own editor in the settings pane, sized by the
// plug-in; choosing the built-in effect again closes that editor. Each state
// is photographed.

#include "effects/plugins/chain/effect_chain_dialog.h"

#include "effects/plugins/chain/effect_settings_pane.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/native_child.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/screen_rules.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kLSPPlugin = "/usr/lib/vst/lsp-plugins/compressor-mono.so";

class ChainWindowGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/klangor-chainwin-XXXXXX";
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
        if (dialog && dialog->IsAlive())
            dialog->DestroyWindow();
        dialog.reset();
        chain.Clear();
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
    void Shot(const char* name)
    {
        plat::gtk::Sync();
        ASSERT_TRUE(xtest::AwaitRedrawn(plat::gtk::WindowWidget(owner.nsWindow.get())));
        ASSERT_TRUE(plat::gtk::SaveScreenshot(testfonts::SnapshotPath(name).c_str()));
    }
    void SelectTree(const std::string& text)
    {
        LCocoaTreeViewManager* tree = LTreeView::Manager(dialog->effectList.view.get(), kChainTreeId);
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
    // Clicks Add and waits until the chain holds `count` effects.
    bool ClickAdd(size_t count)
    {
        return xtest::ClickWidget(
            input, plat::gtk::ControlWidget(LControl::Find(dialog->buttonBar->view.get(), kChainAddId)), 0.5,
            [&] { return size_t(chain.Count()) == count; },
            "Add making " + std::to_string(count) + " effects");
    }

    struct Saved
    {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
    std::string folder_;
    KRSoundProcessMulti chain;
    std::unique_ptr<EffectChainDialog> dialog;
};

TEST_F(ChainWindowGui, TreeListAndAPluginEditorInThePane)
{
    if (!std::filesystem::exists(kLSPPlugin))
        GTEST_SKIP() << "lsp-plugins-vst is not installed (scripts/install-deps.sh installs it)";
    // The user's search found the plug-in: it is listed and may be loaded.
    ProgramVSTList().clear();
    ProgramVSTList().emplace_back(new VSTPluginInfo(kLSPPlugin, "LSP Compressor Mono"));
    WriteVSTList(ProgramVSTList(), kVSTListSection);

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 1000, 560, plat::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Effect Chain");
    dialog = std::make_unique<EffectChainDialog>();
    dialog->chain = &chain;
    dialog->CreateAtPlaceholder(&owner, 1);
    dialog->SetRect(0, 0, 1000, 560);
    owner.PrepareAndShow(kPositionOnScreen, true);
    plat::gtk::Sync();
    GtkWidget* mirror = plat::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));

    // A built-in effect, added by a real click.
    SelectTree("Phaser");
    ASSERT_TRUE(ClickAdd(1));
    ASSERT_NE(dialog->settingsPane, nullptr);
    EXPECT_NE(dialog->settingsPane->genericPage, nullptr);
    ASSERT_NO_FATAL_FAILURE(Shot("effect_chain_window_builtin.png"));

    // The plug-in: its editor opens in the pane.
    SelectTree("LSP Compressor Mono");
    ASSERT_TRUE(ClickAdd(2));
    LSoundProcess* plugin = chain.First()->next;
    ASSERT_TRUE(plugin->IsUsable());
    EXPECT_EQ(dialog->shownEffect, plugin);
    ASSERT_NE(dialog->settingsPane->editorHost, nullptr);
    ASSERT_TRUE(plat::NativeChildWindowsAvailable());
    EXPECT_TRUE(dialog->settingsPane->editorHost->EditorOpen());
    EXPECT_TRUE(static_cast<LSoundPlugin*>(plugin)->HasEditor());
    ASSERT_NO_FATAL_FAILURE(Shot("effect_chain_window_plugin_editor.png"));

    // Back to the built-in effect: the plug-in's editor closes first.
    LListView::SelectRow(dialog->appliedList.view.get(), kChainListId, 0);
    ASSERT_TRUE(xtest::Await([&] { return dialog->shownEffect == chain.First(); }));
    EXPECT_FALSE(static_cast<LSoundPlugin*>(plugin)->HasEditor());
    ASSERT_NO_FATAL_FAILURE(Shot("effect_chain_window_back.png"));
}

// The bar's Help button has the look of every dialog's: the "?" picture.
TEST_F(ChainWindowGui, ButtonBarHelpShowsItsPicture)
{
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 1000, 560, plat::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Effect Chain");
    dialog = std::make_unique<EffectChainDialog>();
    dialog->chain = &chain;
    dialog->CreateAtPlaceholder(&owner, 1);
    dialog->SetRect(0, 0, 1000, 560);
    owner.PrepareAndShow(kPositionOnScreen, true);
    plat::gtk::Sync();
    GtkWidget* help =
        plat::gtk::ControlWidget(LControl::Find(dialog->buttonBar->view.get(), int32_t(FourCharCode("plha"))));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(help); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(help));
    screenrules::Box box;
    ASSERT_TRUE(screenrules::WidgetBox(help, &box));
    ASSERT_NO_FATAL_FAILURE(Shot("effect_chain_window_help.png"));
    EXPECT_GE(screenrules::PictureShare(box), 0.10) << "the bar's Help button at " << screenrules::Describe(box);
}

} // namespace
