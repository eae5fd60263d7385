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
#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "tests/screen_rules.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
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
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(owner.nsWindow.get())));
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(name).c_str()));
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
            input, platform::gtk::ControlWidget(LControl::Find(dialog->buttonBar->view.get(), kChainAddId)), 0.5,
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
    KLANGOR_NEED_PACKAGE(std::filesystem::exists(kLSPPlugin), "lsp-plugins-vst");
    // The user's search found the plug-in: it is listed and may be loaded.
    ProgramVSTList().clear();
    ProgramVSTList().emplace_back(new VSTPluginInfo(kLSPPlugin, "LSP Compressor Mono"));
    WriteVSTList(ProgramVSTList(), kVSTListSection);

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 1000, 560, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Effect Chain");
    dialog = std::make_unique<EffectChainDialog>();
    dialog->chain = &chain;
    dialog->CreateAtPlaceholder(&owner, 1);
    dialog->SetRect(0, 0, 1000, 560);
    owner.PrepareAndShow(kPositionOnScreen, true);
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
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
    ASSERT_TRUE(platform::NativeChildWindowsAvailable());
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
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 1000, 560, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Effect Chain");
    dialog = std::make_unique<EffectChainDialog>();
    dialog->chain = &chain;
    dialog->CreateAtPlaceholder(&owner, 1);
    dialog->SetRect(0, 0, 1000, 560);
    owner.PrepareAndShow(kPositionOnScreen, true);
    platform::gtk::Sync();
    GtkWidget* help = platform::gtk::ControlWidget(
        LControl::Find(dialog->buttonBar->view.get(), int32_t(FourCharCode("plha"))));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(help); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(help));
    screenrules::Box box;
    ASSERT_TRUE(screenrules::WidgetBox(help, &box));
    ASSERT_NO_FATAL_FAILURE(Shot("effect_chain_window_help.png"));
    EXPECT_GE(screenrules::PictureShare(box), 0.10)
        << "the bar's Help button at " << screenrules::Describe(box);
}

// At 440, 600 and 1600 pixels wide: the columns, the panes' strip and the button
// bar lie apart inside the window, and separator 108 shows in the strip.
// Visual EQ's page (120 characters wide) grows the 600-pixel window until
// its column holds it, or to the work area's width where that is narrower,
// the rest scrolling inside the column; at 1600 pixels nothing grows.
// Scrolled, the page gives way to the next effect added by a real click,
// shown from its top.
struct WidthCase
{
    int width;       // the window's width when made
    int screenWidth; // the work area's width
};

void PrintTo(const WidthCase& c, std::ostream* out)
{
    *out << c.width << " px on a work area " << c.screenWidth << " px wide";
}

class ChainWindowWidthGui : public ChainWindowGui, public testing::WithParamInterface<WidthCase>
{
protected:
    // The display's own size (or narrower), so a window 1600 wide is placed on it.
    void SetUp() override
    {
        ChainWindowGui::SetUp();
        platform::headless::SetScreens({double(GetParam().screenWidth), 1080}, 1.0);
    }
};

TEST_P(ChainWindowWidthGui, ColumnsFitTheWindowAndANewEffectShowsFromTheTop)
{
    {
        const int width = GetParam().width, screenWidth = GetParam().screenWidth;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, width, 560, platform::kStyleTitled, false, nullptr));
        owner.isOpen = true;
        owner.nsWindow->SetTitle("Effect Chain");
        dialog = std::make_unique<EffectChainDialog>();
        dialog->chain = &chain;
        dialog->CreateAtPlaceholder(&owner, 1);
        dialog->SetRect(0, 0, width, 560);
        owner.PrepareAndShow(kPositionOnScreen, true);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));

        // At the width it was made, before any page grows it: the bar's
        // buttons lie apart in the bar, each title within its button's
        // inside (the face less the theme's border and padding).
        std::vector<screenrules::Placed> buttons;
        for (int32_t id : {int32_t(kChainAddId), int32_t(kChainRemoveId), int32_t(kChainRefreshId),
                           int32_t(kChainSaveId), int32_t(kChainLoadId), int32_t(FourCharCode("plha"))}) {
            GtkWidget* button = platform::gtk::ControlWidget(LControl::Find(dialog->buttonBar->view.get(), id));
            ASSERT_NE(button, nullptr) << id;
            ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(button); })) << id;
            screenrules::Box box;
            ASSERT_TRUE(screenrules::WidgetBox(button, &box)) << id;
            buttons.push_back({std::to_string(id), box});
            auto* model = dynamic_cast<platform::Button*>(LControl::Find(dialog->buttonBar->view.get(), id));
            ASSERT_NE(model, nullptr) << id;
            if (model->title.empty())
                continue;
            GtkStyleContext* style = gtk_widget_get_style_context(button);
            GtkBorder padding{}, border{};
            gtk_style_context_get_padding(style, gtk_widget_get_state_flags(button), &padding);
            gtk_style_context_get_border(style, gtk_widget_get_state_flags(button), &border);
            PangoLayout* title = gtk_widget_create_pango_layout(button, model->title.c_str());
            int titleW = 0, titleH = 0;
            pango_layout_get_pixel_size(title, &titleW, &titleH);
            g_object_unref(title);
            const int inside = box.width - padding.left - padding.right - border.left - border.right;
            EXPECT_GE(inside, titleW)
                << "button " << id << " holds " << inside << " px inside for its title \"" << model->title
                << "\" of " << titleW << " px";
        }

        SelectTree("Visual EQ");
        ASSERT_TRUE(ClickAdd(1));
        ASSERT_NE(dialog->settingsPane, nullptr);
        ASSERT_NE(dialog->panes, nullptr);
        // The window grows for the page, as far as the work area allows.
        int pageW = 0, pageH = 0;
        dialog->settingsPane->PreferredSize(&pageW, &pageH);
        const int others = 2 * int(std::lround(18 * dialog->charWidthPixels));
        const int wanted = std::max(width, std::min(others + pageW, screenWidth));
        auto allocatedWidth = [&] {
            GtkAllocation a;
            gtk_widget_get_allocation(mirror, &a);
            return a.width;
        };
        ASSERT_TRUE(xtest::Await([&] { return allocatedWidth() >= wanted; }))
            << "the window is " << allocatedWidth() << " wide, the columns want " << others + pageW;
        EXPECT_LE(allocatedWidth(), screenWidth);
        if (others + pageW <= width) {
            EXPECT_EQ(allocatedWidth(), width) << "a page the column holds grows nothing";
        }
        const std::string shot = "effect_chain_window_" + std::to_string(width) +
                                 (screenWidth < 1920 ? "_on_" + std::to_string(screenWidth) : "") + ".png";
        ASSERT_NO_FATAL_FAILURE(Shot(shot.c_str()));

        screenrules::Box window;
        ASSERT_TRUE(screenrules::WidgetBox(mirror, &window));
        // The window's content on the display holds the bar's buttons; the
        // columns are where their views' own frames put them in it.
        GtkWidget* add = platform::gtk::ControlWidget(LControl::Find(dialog->buttonBar->view.get(), kChainAddId));
        ASSERT_NE(add, nullptr);
        screenrules::Box content;
        ASSERT_TRUE(screenrules::WidgetBox(gtk_widget_get_parent(add), &content));
        auto viewBox = [&](platform::View* view) {
            platform::Rect r = view->Frame();
            for (platform::View* v = view->Superview(); v && v->Superview(); v = v->Superview()) {
                r.x += v->Frame().x - v->Bounds().x;
                r.y += v->Frame().y - v->Bounds().y;
            }
            return screenrules::Box{content.x + int(std::lround(r.x)), content.y + int(std::lround(r.y)),
                                    int(std::lround(r.width)), int(std::lround(r.height))};
        };
        std::vector<screenrules::Placed> columns;
        for (auto [name, pane] : std::initializer_list<std::pair<const char*, LEmbeddedWindow*>>{
                 {"tree", &dialog->effectList},
                 {"list", &dialog->appliedList},
                 {"settings", dialog->settingsPane.get()},
                 {"strip", dialog->panes.get()},
                 {"bar", dialog->buttonBar.get()}}) {
            ASSERT_NE(pane->OuterView(), nullptr) << name;
            columns.push_back({name, viewBox(pane->OuterView())});
        }
        for (const std::string& fault : screenrules::LayoutFaults(columns, window))
            ADD_FAILURE() << fault;
        // Grown or not, the buttons lie apart inside the bar.
        buttons.clear();
        for (int32_t id : {int32_t(kChainAddId), int32_t(kChainRemoveId), int32_t(kChainRefreshId),
                           int32_t(kChainSaveId), int32_t(kChainLoadId), int32_t(FourCharCode("plha"))}) {
            screenrules::Box box;
            ASSERT_TRUE(screenrules::WidgetBox(
                platform::gtk::ControlWidget(LControl::Find(dialog->buttonBar->view.get(), id)), &box))
                << id;
            buttons.push_back({std::to_string(id), box});
        }
        for (const std::string& fault : screenrules::LayoutFaults(buttons, columns[4].box))
            ADD_FAILURE() << fault;

        // The separator: mapped in the strip, across it, and drawn.
        GtkWidget* separator =
            platform::gtk::ControlWidget(LControl::Find(dialog->panes->view.get(), kChainSeparatorId));
        ASSERT_NE(separator, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(separator); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(separator));
        screenrules::Box line;
        ASSERT_TRUE(screenrules::WidgetBox(separator, &line));
        const screenrules::Box strip = columns[3].box;
        EXPECT_TRUE(line.Inside(strip)) << screenrules::Describe(line) << " in " << screenrules::Describe(strip);
        EXPECT_GT(line.width, strip.width / 2);
        // A separator is a faint line: most of its pixels stand apart from
        // the strip's face (its median), if by less than a picture's 40.
        const std::vector<unsigned char> face = screenrules::Pixels(strip), drawn = screenrules::Pixels(line);
        ASSERT_FALSE(face.empty());
        ASSERT_FALSE(drawn.empty());
        int median[3];
        for (int c = 0; c < 3; ++c) {
            std::vector<int> channel;
            for (size_t i = c; i < face.size(); i += 3)
                channel.push_back(face[i]);
            std::nth_element(channel.begin(), channel.begin() + channel.size() / 2, channel.end());
            median[c] = channel[channel.size() / 2];
        }
        size_t apart = 0;
        for (size_t i = 0; i + 2 < drawn.size(); i += 3)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(drawn[i + c]) - median[c]) > 12) {
                    ++apart;
                    break;
                }
        EXPECT_GT(apart, drawn.size() / 3 / 2) << "separator 108 at " << screenrules::Describe(line)
                                               << " is not drawn";

        // The page scrolls where it is wider than its column.
        platform::ScrollView* scroller = dialog->settingsPane->scrollState.scrollView.get();
        ASSERT_NE(scroller, nullptr);
        int contentW = 0, contentH = 0;
        dialog->settingsPane->GetContentSize(&contentW, &contentH);
        const bool wider = contentW > columns[2].box.width;
        EXPECT_EQ(wider, others + pageW > screenWidth)
            << "page " << contentW << " in a column of " << columns[2].box.width;
        EXPECT_EQ(dialog->settingsPane->scrollState.HasVisibleHorizontalScroller(), wider);
        if (wider) {
            scroller->ScrollPoint({200, 0});
            ASSERT_TRUE(xtest::Await([&] { return scroller->ScrollPosition().x > 0; })) << "Visual EQ scrolled";
        }
        SelectTree("Phaser");
        ASSERT_TRUE(ClickAdd(2));
        EXPECT_EQ(dialog->shownEffect, chain.First()->next);
        ASSERT_NE(dialog->settingsPane->scrollState.scrollView, nullptr);
        const platform::Point at = dialog->settingsPane->scrollState.scrollView->ScrollPosition();
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, 0);
        const std::string after = "effect_chain_window_" + std::to_string(width) +
                                  (screenWidth < 1920 ? "_on_" + std::to_string(screenWidth) : "") +
                                  "_added.png";
        ASSERT_NO_FATAL_FAILURE(Shot(after.c_str()));
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ChainWindowWidthGui,
                         testing::Values(WidthCase{600, 1920}, WidthCase{1600, 1920}, WidthCase{600, 900},
                                         WidthCase{440, 1920}),
                         [](const testing::TestParamInfo<WidthCase>& info) {
                             return std::to_string(info.param.width) + "On" +
                                    std::to_string(info.param.screenWidth);
                         });

} // namespace
