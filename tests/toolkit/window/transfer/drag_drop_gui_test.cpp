// Under X (xvfb-run): a real drag and drop. A GTK drag source offering two
// files (text/uri-list) is dragged with the X test extension's pointer onto
// a toolkit window whose drop target takes files; every step is awaited
// through the run loop.

#include "toolkit/window/transfer/drag_drop.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/gtk_drag_source.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned kGuardMs = 10000;

bool Await(const std::function<bool()>& condition)
{
    return xtest::Await(condition, kGuardMs);
}

struct FileTarget : LDropTarget
{
    using LDropTarget::LDropTarget;
    bool entered = false;
    bool dropped = false;
    std::vector<std::string> files;
    void OnDragEnter(const LPoint*) override { entered = true; }
    void OnDrop(uint32_t, const LPoint*, LDropData** data) override
    {
        dropped = true;
        if (auto* names = dynamic_cast<LDropFileNames*>(*data))
            for (auto* n = names->head; n; n = n->next)
                files.push_back(n->path);
    }
};

TEST(DragDropX11, FilesDraggedFromAGtkSourceReachTheDropTarget)
{
    platform::headless::SetScreens({1024, 768}, 1.0);
    if (!platform::gtk::Start())
        GTEST_SKIP() << "no X display";
    xtest::Input pointer;
    ASSERT_TRUE(pointer.Usable()) << "libXtst is missing";

    // The target: a borderless window whose content's top-left is at X (100, 100).
    RecordingWindow target;
    auto native = platform::MakeRef<LCocoaWindowImpl>(platform::Rect{100, 368, 400, 300}, platform::kStyleBorderless);
    native->SetContentView(platform::MakeRef<LCocoaWindowContentView>(platform::Rect{}, &target).get());
    target.BindTopLevel(native.get(), platform::MakeRef<LWindowManagerBase>().get(), false);
    target.isOpen = true;
    native->MakeKeyAndOrderFront();
    FileTarget drop(&target, kFlavorTypeHFS);
    auto* content = static_cast<LCocoaViewBase*>(target.view.get());
    content->SetDropTarget(&drop);
    platform::RegisterDragTypes(content, {platform::uti::kFileURL});
    platform::gtk::Sync();

    // The source: a plain GTK window at X (700, 100) that drags two files.
    GtkUriDragSource source;
    source.uris = {"file:///tmp/take%20one.wav", "file:///tmp/B.aiff"};
    source.Show(700, 100);
    ASSERT_TRUE(Await([&] { return source.mapped; }));

    pointer.MoveTo(750, 150);
    pointer.Button(1, true);
    // Past GTK's drag threshold in one move.
    pointer.MoveTo(780, 150);
    Await([&] { return source.began; });
    ASSERT_TRUE(source.began) << "GTK started no drag";

    for (int step = 0; step < 4 && !drop.entered; ++step) {
        pointer.MoveTo(250 + step * 5, 200);
        Await([&] { return drop.entered; });
    }
    ASSERT_TRUE(drop.entered);
    pointer.Button(1, false);
    EXPECT_TRUE(Await([&] { return drop.dropped && source.ended; }));
    // A GTK drag comes from this program, and paths go in front one by one.
    EXPECT_EQ((std::vector<std::string>{"/tmp/B.aiff", "/tmp/take one.wav"}), drop.files);

    gtk_widget_destroy(source.window);
    content->SetDropTarget(nullptr);
    target.DestroyWindow();
    platform::gtk::Stop();
}

} // namespace
