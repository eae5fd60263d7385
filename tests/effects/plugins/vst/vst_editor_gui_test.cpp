// Under X (xvfb-run): a VST plug-in's editor opens into an X window of its
// own placed over the host view in a real GTK window, reports the plug-in's
// size, and closes with the same window, which is then gone; automation the
// plug-in reports from a thread of its own reaches the window through the
// main thread while the editor opens and closes.

#include "effects/plugins/vst/vst_plugin_process.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/native_child.h"
#include "platform/ui/object.h"
#include "platform/ui/view.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"

#include <gdk/gdkx.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class VSTEditorGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        FrameworkGui::SetUp();
        if (IsSkipped())
            return;
        std::string pattern = "/tmp/klangor-vsted-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder_ = pattern;
    }
    void TearDown() override
    {
        FrameworkGui::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Shows the owner with a host view at (30, 40), 320 x 200.
    platform::Ref<platform::View> ShowOwner()
    {
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(&owner, 400, 300, platform::kStyleTitled, false, nullptr));
        owner.isOpen = true;
        owner.nsWindow->SetTitle("Plug-in");
        platform::Ref<platform::View> host = platform::MakeRef<platform::View>();
        owner.view->AddSubview(host.get());
        owner.PlaceSubview(host.get(), 30, 40, 320, 200);
        owner.nsWindow->MakeKeyAndOrderFront();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
        EXPECT_NE(mirror, nullptr);
        EXPECT_TRUE(mirror && xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        return host;
    }
    std::string folder_;
};

TEST_F(VSTEditorGui, EditorOpensIntoAWindowOverTheHostViewAndClosesWithIt)
{
    const std::string path = folder_ + "/gain.so";
    std::filesystem::copy_file(vstfix::BuiltPath("gain"), path);

    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 400, 300, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Plug-in");
    platform::Ref<platform::View> host = platform::MakeRef<platform::View>();
    owner.view->AddSubview(host.get());
    owner.PlaceSubview(host.get(), 30, 40, 320, 200);
    owner.nsWindow->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));

    ASSERT_EQ(host->GetWindow(), owner.nsWindow.get());
    VSTPluginProcess p(path);
    ASSERT_TRUE(p.IsUsable());
    ASSERT_TRUE(platform::NativeChildWindowsAvailable());
    EXPECT_TRUE(p.HasPluginEditor());
    p.OpenPluginEditor(host.get());
    EXPECT_TRUE(p.HasEditor());
    FixtureLog* log = vstfix::LogOf(path);
    ASSERT_TRUE(log);
    ASSERT_NE(log->editorOpenedOn, 0);

    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* editor =
        gdk_x11_window_lookup_for_display(GDK_X11_DISPLAY(display), ::Window(log->editorOpenedOn));
    ASSERT_NE(editor, nullptr) << "the id names a window of ours";
    EXPECT_TRUE(gdk_window_is_visible(editor));
    int x = 0, y = 0, w = 0, h = 0;
    gdk_window_get_geometry(editor, &x, &y, &w, &h);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // Inside the window of the host view.
    GdkWindow* top = gtk_widget_get_window(mirror);
    EXPECT_EQ(gdk_window_get_toplevel(editor), top);

    uint32_t ew = 0, eh = 0;
    p.GetEditorSize(&ew, &eh);
    const double scale = host->BackingScale();
    EXPECT_EQ(ew, uint32_t(320 * scale));
    EXPECT_EQ(eh, uint32_t(200 * scale));

    // A parameter the user moves in the editor reaches the host view's window.
    RegisterWindowEventHandler(&owner, &owner);
    log->automateOnIdle = 2;
    p.UpdateEditor();
    log->automateOnIdle = -1;
    ASSERT_TRUE(fwtest::WaitFor([&] { return owner.Count(1) > 0; }));
    ASSERT_EQ(owner.Count(1), 1);
    for (const auto& m : owner.messages)
        if (m[0] == 1) {
            EXPECT_EQ(m[1], reinterpret_cast<int64_t>(&p));
            EXPECT_EQ(m[2], 2);
        }

    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("vst_editor_gui_open.png").c_str()));
    p.ClosePluginEditor();
    EXPECT_FALSE(p.HasEditor());
    EXPECT_EQ(log->editorClosedOn, log->editorOpenedOn);
    // GDK keeps the object until X confirms; the window itself is destroyed.
    GdkWindow* after =
        gdk_x11_window_lookup_for_display(GDK_X11_DISPLAY(display), ::Window(log->editorOpenedOn));
    EXPECT_TRUE(!after || gdk_window_is_destroyed(after));
}

TEST_F(VSTEditorGui, AutomationFromThePluginsThreadReachesTheWindowThroughTheMainThread)
{
    const std::string path = folder_ + "/gain.so";
    std::filesystem::copy_file(vstfix::BuiltPath("gain"), path);
    platform::Ref<platform::View> host = ShowOwner();
    ASSERT_FALSE(HasFatalFailure());
    RegisterWindowEventHandler(&owner, &owner);
    ASSERT_TRUE(platform::NativeChildWindowsAvailable());

    auto p = std::make_unique<VSTPluginProcess>(path);
    ASSERT_TRUE(p->IsUsable());
    FixtureLog* log = vstfix::LogOf(path);
    ASSERT_TRUE(log);
    constexpr int kCalls = 10000;
    constexpr int kRounds = 20;
    constexpr int kGainParams = 3;
    constexpr int64_t kAutomatedCommand = 1; // what the host object posts to the window
    log->threadAutomations = kCalls;
    // The first open starts the plug-in's thread; each round lets a share of
    // its calls through with the editor open, then closes it.
    for (int round = 0; round < kRounds; ++round) {
        p->OpenPluginEditor(host.get());
        ASSERT_TRUE(p->HasEditor());
        ASSERT_TRUE(fwtest::WaitFor([&] { return log->threadCalls >= (round + 1) * kCalls / (kRounds + 1); }));
        p->ClosePluginEditor();
        DispatchPendingEvents();
    }
    ASSERT_FALSE(log->threadDone) << "the calls ended before the editor's rounds";
    p->OpenPluginEditor(host.get());
    const int64_t last = (kCalls - 1) % kGainParams;
    auto lastIndex = [&] {
        for (auto m = owner.messages.rbegin(); m != owner.messages.rend(); ++m)
            if ((*m)[0] == kAutomatedCommand)
                return (*m)[2];
        return int64_t(-1);
    };
    ASSERT_TRUE(fwtest::WaitFor(
        [&] { return log->threadDone && platform::RunLoop::PendingPosts() == 0 && lastIndex() == last; }));
    EXPECT_EQ(log->threadCalls, kCalls);
    for (const auto& m : owner.messages)
        if (m[0] == kAutomatedCommand)
            ASSERT_EQ(m[1], reinterpret_cast<int64_t>(static_cast<LSoundPlugin*>(p.get())));
    p->ClosePluginEditor();
    p.reset();

    // The effect object destroyed while its plug-in still reports: what was
    // handed over for it is dropped, nothing freed is reached.
    log->threadCalls = 0;
    log->threadDone = false;
    auto q = std::make_unique<VSTPluginProcess>(path);
    ASSERT_TRUE(q->IsUsable());
    q->OpenPluginEditor(host.get());
    ASSERT_TRUE(fwtest::WaitFor([&] { return log->threadCalls > 100; }));
    q.reset();
    EXPECT_LT(log->threadCalls, kCalls) << "closing stopped the plug-in's calls";
    ASSERT_TRUE(fwtest::WaitFor([&] { return platform::RunLoop::PendingPosts() == 0; }));
    log->threadAutomations = 0;
}

} // namespace
