// Under X (xvfb-run): a VST 3 plug-in's view attaches to an X window of our
// own over the host view in a real GTK window, with the X11 embedding type,
// runs its timer on the host's run loop, and is removed when the editor
// closes.

#include "effects/plugins/vst/vst_plugin_process.h"

#include "effects/plugins/vst/vst3_host.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/native_child.h"
#include "platform/ui/view.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/plugins/vst/vst3_fixture_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <gdk/gdkx.h>

#include <filesystem>
#include <string>

namespace {

// Gives each test a folder for its own copy of a bundle. The dynamic loader tells libraries apart
// by file, so the copy has a log of its own and counts such as removedCalls are not mixed with
// those of another test's copy.
class VST3EditorGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        FrameworkGui::SetUp();
        // A skip or a return in the base SetUp leaves only that function, so it has to be asked
        // about here.
        if (IsSkipped())
            return;
        std::string pattern = "/tmp/klangor-vst3ed-XXXXXX";
        // mkdtemp replaces the X characters in place, so the real folder name is in pattern only
        // after this call.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder_ = pattern;
    }
    void TearDown() override
    {
        // The base goes first, while the bundle's files are still on disk. The error code makes a
        // failed removal silent instead of throwing.
        FrameworkGui::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string folder_;
};

TEST_F(VST3EditorGui, ViewAttachesToOurWindowAndRunsOnTheHostLoop)
{
    const std::string bundle = folder_ + "/Reverb.vst3";
    std::filesystem::copy(vst3fix::BuiltBundle("Reverb"), bundle, std::filesystem::copy_options::recursive);

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 400, 300, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Plug-in");
    platform::Ref<platform::View> host = platform::MakeRef<platform::View>();
    owner.view->AddSubview(host.get());
    // The checks below depend on these numbers: the editor's window must lie at 30, 40 and measure
    // 320 by 240 before scaling.
    owner.PlaceSubview(host.get(), 30, 40, 320, 240);
    owner.nsWindow->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    // X maps windows asynchronously, so the editor is opened only once the window is really there.
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));

    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    EXPECT_TRUE(p.HasPluginEditor());
    p.OpenPluginEditor(host.get());
    EXPECT_TRUE(p.HasEditor());
    // Asked for after p has loaded the bundle, since LogOf finds only modules that are already
    // loaded.
    VST3FixtureLog* log = vst3fix::LogOf(bundle);
    ASSERT_TRUE(log);
    EXPECT_STREQ(log->attachedType, "X11EmbedWindowID");
    ASSERT_NE(log->attachedParent, 0);
    GdkDisplay* display = gdk_display_get_default();
    // The lookup knows only windows that GDK has in this process, so a result shows that the
    // plug-in was given a window of the host's and not one made elsewhere.
    GdkWindow* editor =
        gdk_x11_window_lookup_for_display(GDK_X11_DISPLAY(display), ::Window(log->attachedParent));
    ASSERT_NE(editor, nullptr) << "the id names a window of ours";
    EXPECT_EQ(gdk_window_get_toplevel(editor), gtk_widget_get_window(mirror));
    int x = 0, y = 0, w = 0, h = 0;
    gdk_window_get_geometry(editor, &x, &y, &w, &h);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);

    uint32_t ew = 0, eh = 0;
    p.GetEditorSize(&ew, &eh);
    // The editor's size is in pixels of the screen, the view's in units: at a scale of 2, 320 by
    // 240 becomes 640 by 480.
    const double scale = host->BackingScale();
    EXPECT_EQ(ew, uint32_t(320 * scale));
    EXPECT_EQ(eh, uint32_t(240 * scale));

    // The view's timer fires while the window's loop runs.
    EXPECT_TRUE(log->gotRunLoop);
    // Three fires show a repeating timer; a single one could come from a timer that runs once.
    ASSERT_TRUE(fwtest::WaitFor([&] { return log->timerFires >= 3; }));

    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("vst3_editor_gui_open.png").c_str()));
    p.ClosePluginEditor();
    EXPECT_FALSE(p.HasEditor());
    EXPECT_EQ(log->removedCalls, 1);
    // Taken after the close, so the fires while the editor was open do not matter. The turns of
    // the loop below give a leftover timer the chance to show itself.
    const int fired = log->timerFires;
    platform::gtk::Sync();
    for (int i = 0; i < 20; ++i)
        platform::RunLoop::Step(false);
    EXPECT_EQ(log->timerFires, fired) << "no timer left behind";
}

// The user turns the knob of a plug-in whose controller and processor share
// nothing: the click reaches its editor through the host's run loop, the edit
// the host's component handler and then the processor in the next block.
TEST_F(VST3EditorGui, AKnobTurnedInTheEditorReachesTheSoundAndThePreset)
{
    const std::string bundle = folder_ + "/Knob.vst3";
    std::filesystem::copy(vst3fix::BuiltBundle("Knob"), bundle, std::filesystem::copy_options::recursive);

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 400, 300, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Plug-in");
    platform::Ref<platform::View> host = platform::MakeRef<platform::View>();
    owner.view->AddSubview(host.get());
    owner.PlaceSubview(host.get(), 30, 40, 320, 240);
    owner.nsWindow->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));

    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    ASSERT_TRUE(p.HasPluginEditor());
    p.OpenPluginEditor(host.get());
    ASSERT_TRUE(p.HasEditor());
    VST3FixtureLog* log = vst3fix::LogOf(bundle);
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->handlerSet);
    ASSERT_NE(log->knobWindow, 0u) << "the editor made its knob inside the host's window";

    GdkDisplay* display = gdk_display_get_default();
    // The plug-in made this window, not GDK, so it is wrapped instead of looked up. The wrapper is
    // a reference of our own, released with g_object_unref.
    GdkWindow* knob = gdk_x11_window_foreign_new_for_display(display, ::Window(log->knobWindow));
    ASSERT_NE(knob, nullptr);
    int kx = 0, ky = 0;
    // The origin is relative to the screen's root window, as the click's coordinates must be.
    gdk_window_get_origin(knob, &kx, &ky);
    // The right half of the knob.
    const int x = kx + log->knobWidth * 3 / 4;
    const int y = ky + log->knobHeight / 2;
    // A click goes to whatever window lies under the pointer, so it waits until the knob is
    // uppermost there.
    ASSERT_TRUE(fwtest::WaitFor([&] { return input.WindowUnderPoint(x, y, ::Window(log->knobWindow)); }));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("vst3_knob_editor.png").c_str()));
    input.Click(x, y);
    // The click travels through the X server and the host's run loop, so the edit is not there
    // when Click returns.
    ASSERT_TRUE(fwtest::WaitFor([&] { return log->controllerEdits == 1; }));
    EXPECT_EQ(log->controllerValue, 0.5);
    EXPECT_EQ(log->messagesReceived, 1) << "the controller's message reached the component";
    EXPECT_EQ(log->messageGain, 0.5);
    // Let go while the plug-in's window still exists; closing the editor removes it.
    g_object_unref(knob);

    vst3fix::ExpectHalvedThroughStreamAndPreset(p, folder_ + "/knob.vstpreset");
    // Still one after all the blocks the helper has played: the edit is handed to the processor
    // once, not again with each block.
    EXPECT_EQ(log->changesSeen, 1);
    p.ClosePluginEditor();
    EXPECT_FALSE(p.HasEditor());
    EXPECT_EQ(log->knobWindow, 0u);
}

// The user's road for presets: the knob turned in the editor with nothing
// played, then Save, or a preset chosen.
TEST_F(VST3EditorGui, APresetAfterAKnobTurnedInTheEditorKeepsOrReplacesTheTurn)
{
    const std::string bundle = folder_ + "/Knob.vst3";
    std::filesystem::copy(vst3fix::BuiltBundle("Knob"), bundle, std::filesystem::copy_options::recursive);

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 400, 300, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Plug-in");
    platform::Ref<platform::View> host = platform::MakeRef<platform::View>();
    owner.view->AddSubview(host.get());
    owner.PlaceSubview(host.get(), 30, 40, 320, 240);
    owner.nsWindow->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));

    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    p.OpenPluginEditor(host.get());
    ASSERT_TRUE(p.HasEditor());
    VST3FixtureLog* log = vst3fix::LogOf(bundle);
    ASSERT_TRUE(log);
    ASSERT_NE(log->knobWindow, 0u);
    GdkWindow* knob =
        gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), ::Window(log->knobWindow));
    ASSERT_NE(knob, nullptr);
    int kx = 0, ky = 0;
    gdk_window_get_origin(knob, &kx, &ky);
    // Three quarters across: with kx at 50 and a width of 100, x is 50 + 75 = 125. Each click
    // there is expected to give 0.5.
    const int x = kx + log->knobWidth * 3 / 4;
    const int y = ky + log->knobHeight / 2;
    ASSERT_TRUE(fwtest::WaitFor([&] { return input.WindowUnderPoint(x, y, ::Window(log->knobWindow)); }));
    // The helper calls this twice, so the edits are counted from before each click and not from
    // zero. The second click must report an edit too, though the knob may already stand at 0.5.
    vst3fix::ExpectPresetsOverUnprocessedEdits(p, folder_, [&] {
        const int before = log->controllerEdits;
        input.Click(x, y);
        return fwtest::WaitFor([&] { return log->controllerEdits == before + 1; }) &&
               log->controllerValue == 0.5;
    });
    g_object_unref(knob);
    p.ClosePluginEditor();
}

} // namespace
