// Under X: "Multiple Chained Effects" chosen with the pointer from the running
// main window's Effects menu opens the effect chain panel in the main
// window's own frame. A real click on "Add Effect" puts the selected Amplify
// in the chain; a real click on "Apply Effects..." reaches the main window
// through the panel's frame and applies the chain, so with the gain at 0.5
// the file is 20 x log10(0.5) = -6.02 dB lower. The panel is photographed.

#include <gtest/gtest.h>

#include "app/mainwindow/commands/effect_chain_window_main.h"
#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/plugins/plugin_info.h"
#include "effects/processors/amplify.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_menus.h"
#include "tests/app/mainwindow/gtk_menu_click_helper.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/controls.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Operates the chain panel with real pointer input. The helpers walk the GTK widget tree, depth
// first, to the menu bar and to the items leading to a label, and the test moves and clicks there,
// waiting for a condition after each action because the window answers through its event loop. The
// fixture stores a plug-in list for the panel to find. The test measures a generated sine, adds
// Amplify, sets its gain and applies the chain, then judges the result by the undo step and the
// change of RMS.
GtkWidget* FindMenuBar(GtkWidget* widget)
{
    if (!widget)
        return nullptr;
    if (GTK_IS_MENU_BAR(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next)
        found = FindMenuBar(GTK_WIDGET(c->data));
    // GTK hands the caller a new list, which has to be freed; the widgets in it still belong to
    // the container.
    g_list_free(children);
    return found;
}

// The items from a menu down to the one with that label, through submenus.
bool PathTo(GtkWidget* shell, const std::string& label, std::vector<GtkWidget*>* path)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    bool found = false;
    for (GList* c = children; c && !found; c = c->next) {
        if (!GTK_IS_MENU_ITEM(c->data))
            continue;
        GtkWidget* item = GTK_WIDGET(c->data);
        const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        // Pushed before the search goes below the item and popped when that branch has no match.
        // On success the path holds just the items to open, in order, with the wanted one last; on
        // failure it is as it was on entry.
        path->push_back(item);
        // The null test comes first because comparing a std::string with a null pointer is
        // undefined.
        if (text && label == text) {
            found = true;
            break;
        }
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
        if (sub && PathTo(sub, label, path)) {
            found = true;
            break;
        }
        path->pop_back();
    }
    g_list_free(children);
    return found;
}

// Root mean square over the samples of all channels together, 0 for an empty sound. The whole
// sound is read at once, which suits the one-second file here. A sine with a peak of 0.5 gives
// about 0.354.
double Rms(const KREditDocument* d)
{
    LSoundSource s;
    CreateCutListSource(s, d->sound);
    // Lengths count frames, so the buffer needs frames times channels: 44100 floats for one second
    // of mono.
    std::vector<float> v(size_t(d->sound.GetLength()) * d->sound.GetChannels());
    s->Read(v.data(), d->sound.GetLength());
    double sum = 0;
    for (float x : v)
        sum += double(x) * x;
    return v.empty() ? 0 : std::sqrt(sum / double(v.size()));
}

class ChainPanelMainGui : public LaunchedMainWindowGui
{
protected:
    ChainPanelMainGui() : LaunchedMainWindowGui("klangor-chain-main-gui") {}
    // One stored plug-in: the panel finds a list and searches no folder.
    void PrepareSettings() override
    {
        // The list is shared by the whole program, so entries left by an earlier test are dropped
        // before the one record is written.
        ProgramVSTList().clear();
        LSoundPluginInfoBase* record = CreatePluginInfo(1);
        record->SetName("Stored Gain");
        ProgramVSTList().emplace_back(record);
        WriteVSTList(ProgramVSTList(), kVSTListSection);
    }
    void TearDown() override
    {
        // The window goes first, so that it is no longer there when the records are cleared.
        LaunchedMainWindowGui::TearDown();
        ProgramVSTList().clear();
    }
};

} // namespace

TEST_F(ChainPanelMainGui, OpenedFromTheEffectsMenuItAddsAnEffectAndAppliesTheChainToTheFile)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string path = root_ + "/sine.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 1 sine 440 vol 0.5").c_str()), 0)
        << "sox is missing";
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    KRFileWindow* w = window_->Documents().GetActiveFileWindow();
    ASSERT_TRUE(w && w->Document());
    const double before = Rms(w->Document());
    // Read before the effect is applied; the wait at the end looks for exactly one step more.
    const uint32_t undo = w->Document()->UndoIndex();

    // Effects > ... > "Multiple Chained Effects", with the pointer.
    platform::Window* native = window_->view->GetWindow();
    native->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::MirrorWidget(native);
    // Clicks are aimed at screen positions, so the widget has to be mapped and drawn before any
    // are sent.
    ASSERT_TRUE(mirror && xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror));
    GtkWidget* bar = FindMenuBar(mirror);
    ASSERT_NE(bar, nullptr) << "no GTK menu bar in the main window";
    GtkWidget* effects = FindItem(bar, "Effects");
    GtkWidget* effectsMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(effects));
    ASSERT_TRUE(ClickWidget(
        input, effects, 0.5, [&] { return effectsMenu && gtk_widget_get_mapped(effectsMenu); },
        "opening Effects"));
    std::vector<GtkWidget*> items;
    ASSERT_TRUE(PathTo(effectsMenu, "Multiple Chained Effects", &items)) << "no chain item under Effects";
    for (GtkWidget* item : items) {
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
        if (!sub) {
            // An item without a submenu is the end of the path, and its click counts as done once
            // the panel object exists.
            ASSERT_TRUE(ClickWidget(
                input, item, 0.5, [&] { return window_->eventsFacet.effectChainWindow != nullptr; }, "the chain item"));
            break;
        }
        // A submenu opens under the pointer; a click on its item would close
        // it again once it is open.
        int x = 0, y = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(item, &x, &y));
        input.MoveTo(x + gtk_widget_get_allocated_width(item) / 2,
                     y + gtk_widget_get_allocated_height(item) / 2);
        // Hovering gets 1500 ms to open the submenu; the click is the fallback when it has not
        // opened by then.
        if (!xtest::Await([&] { return gtk_widget_get_mapped(sub); }, 1500))
            ASSERT_TRUE(ClickWidget(
                input, item, 0.5, [&] { return gtk_widget_get_mapped(sub); }, "opening the submenu"));
    }
    ASSERT_TRUE(xtest::Await([&] { return window_->eventsFacet.effectChainWindow != nullptr; }))
        << "the chain panel did not open";
    auto* panel = dynamic_cast<MainEffectChainPanel*>(window_->eventsFacet.effectChainWindow.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(dynamic_cast<EffectChainFrame*>(panel->frame), nullptr) << "hosted in the main window's frame";
    // Addresses are compared: the play facet must point at the panel's own chain and not at a
    // copy.
    EXPECT_EQ(window_->playFacet.effectChain, &panel->Chain());
    platform::gtk::Sync();
    // The panel changes the layout of the frame, so its buttons are aimed at after the redraw.
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror));

    // Amplify selected in the browser, "Add Effect" clicked.
    LCocoaTreeViewManager* tree = LTreeView::Manager(panel->effectList.view.get(), kChainTreeId);
    ASSERT_NE(tree, nullptr);
    bool selected = false;
    // Matched by label among the children of the built-in group, so the test does not depend on
    // the order of the effects.
    for (LTreeNode* c = tree->firstChildOfItem(panel->effectList.builtInGroup); c && !selected;
         c = tree->nextSiblingOfItem(c)) {
        char t[260];
        tree->getText(t, c);
        if (std::string(t) == "Amplify") {
            tree->selectItem(c);
            selected = true;
        }
    }
    ASSERT_TRUE(selected) << "no Amplify among the built-in effects";
    auto button = [&](int32_t id) {
        return platform::gtk::ControlWidget(LControl::Find(panel->buttonBar->view.get(), id));
    };
    ASSERT_TRUE(ClickWidget(
        input, button(kChainAddId), 0.5, [&] { return panel->Chain().Count() == 1; }, "Add Effect"));
    EXPECT_EQ(LListView::GetRowCount(panel->appliedList.view.get(), kChainListId), 1);
    auto* amplify = dynamic_cast<AmplifyProcess*>(panel->chain->First());
    ASSERT_NE(amplify, nullptr);
    // Set straight on the effect held by the chain, so that applying it needs no settings dialog.
    amplify->gain = 0.5f;
    platform::gtk::Sync();
    EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
    EXPECT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("effect_chain_panel_main_window.png").c_str()));

    // "Apply Effects..." clicked: the main window applies the chain to the file.
    ASSERT_TRUE(ClickWidget(
        input, button(kChainApplyId), 0.5,
        [&] {
            KREditDocument* d = w->Document();
            // Index and name are both checked: the whole chain has to end up as one undo step,
            // under its own name.
            return d->UndoIndex() == undo + 1 &&
                   std::string(d->Slot(d->UndoIndex()).actionName) == "Apply Effect Chain";
        },
        "Apply Effects applying the chain"));
    const double after = Rms(w->Document());
    // A silent source would leave the ratio and its logarithm without meaning.
    ASSERT_GT(before, 0);
    // The RMS should fall from about 0.354 to 0.177. The tolerance of 0.05 dB is about 0.6 percent
    // of the level.
    EXPECT_NEAR(20 * std::log10(after / before), 20 * std::log10(0.5), 0.05);
    EXPECT_EQ(ReadSettingInt("UsageStats", "EffChApply", 0), 1);
}
