// Under X (xvfb-run): a real drag and drop. A GTK drag source offering two
// files (text/uri-list) is dragged with the X test extension's pointer onto
// a toolkit window whose drop target takes files; every step is awaited
// through the run loop.

#include "toolkit/window/transfer/drag_drop.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned kGuardMs = 10000;

// Runs the loop until the condition holds or the guard time passed.
bool Await(const std::function<bool()>& condition)
{
    bool expired = false;
    auto guard = platform::RunLoop::AddTimer(kGuardMs, [&] { expired = true; });
    while (!condition() && !expired)
        platform::RunLoop::Step(true);
    platform::RunLoop::Cancel(guard);
    return condition();
}

// The X test extension, opened at run time (the build links no X libraries).
struct FakePointer
{
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    using Flush = int (*)(Display*);
    // Never unloaded: the display keeps the extension's records and close hook.
    void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_NODELETE);
    Motion motion = library ? reinterpret_cast<Motion>(dlsym(library, "XTestFakeMotionEvent")) : nullptr;
    Button button = library ? reinterpret_cast<Button>(dlsym(library, "XTestFakeButtonEvent")) : nullptr;
    Flush flush = reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "XFlush"));
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());

    bool Usable() const { return motion && button && flush; }
    void MoveTo(int x, int y)
    {
        motion(display, -1, x, y, 0);
        flush(display);
    }
    void Press(bool down)
    {
        button(display, 1, down, 0);
        flush(display);
    }
    ~FakePointer()
    {
        if (library)
            dlclose(library);
    }
};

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

struct Source
{
    GtkWidget* window = nullptr;
    bool mapped = false;
    bool began = false;
    bool ended = false;
};

void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer)
{
    const gchar* uris[] = {"file:///tmp/take%20one.wav", "file:///tmp/B.aiff", nullptr};
    gtk_selection_data_set_uris(selection, const_cast<gchar**>(uris));
}

TEST(DragDropX11, FilesDraggedFromAGtkSourceReachTheDropTarget)
{
    plat::headless::SetScreens({1024, 768}, 1.0);
    if (!plat::gtk::Start())
        GTEST_SKIP() << "no X display";
    FakePointer pointer;
    ASSERT_TRUE(pointer.Usable()) << "libXtst is missing";

    // The target: a borderless window whose content's top-left is at X (100, 100).
    RecordingWindow target;
    auto native = plat::MakeRef<LCocoaWindowImpl>(plat::Rect{100, 368, 400, 300}, plat::kStyleBorderless);
    native->SetContentView(plat::MakeRef<LCocoaWindowContentView>(plat::Rect{}, &target).get());
    target.BindTopLevel(native.get(), plat::MakeRef<LWindowManagerBase>().get(), false);
    target.isOpen = true;
    native->MakeKeyAndOrderFront();
    FileTarget drop(&target, kFlavorTypeHFS);
    auto* content = static_cast<LCocoaViewBase*>(target.view.get());
    content->SetDropTarget(&drop);
    plat::RegisterDragTypes(content, {plat::uti::kFileURL});
    plat::gtk::Sync();

    // The source: a plain GTK window at X (700, 100) that drags two files.
    Source source;
    source.window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(source.window), 700, 100);
    gtk_window_resize(GTK_WINDOW(source.window), 100, 100);
    static GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(source.window, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(source.window, "drag-data-get", G_CALLBACK(OnDataGet), nullptr);
    g_signal_connect(source.window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer s) {
                         static_cast<Source*>(s)->mapped = true;
                         return FALSE;
                     }),
                     &source);
    g_signal_connect(source.window, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer s) {
                         static_cast<Source*>(s)->began = true;
                     }),
                     &source);
    g_signal_connect(source.window, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer s) {
                         static_cast<Source*>(s)->ended = true;
                     }),
                     &source);
    gtk_widget_show_all(source.window);
    ASSERT_TRUE(Await([&] { return source.mapped; }));

    pointer.MoveTo(750, 150);
    pointer.Press(true);
    // Past GTK's drag threshold in one move.
    pointer.MoveTo(780, 150);
    Await([&] { return source.began; });
    ASSERT_TRUE(source.began) << "GTK started no drag";

    for (int step = 0; step < 4 && !drop.entered; ++step) {
        pointer.MoveTo(250 + step * 5, 200);
        Await([&] { return drop.entered; });
    }
    ASSERT_TRUE(drop.entered);
    pointer.Press(false);
    EXPECT_TRUE(Await([&] { return drop.dropped && source.ended; }));
    // A GTK drag comes from this program, and paths go in front one by one.
    EXPECT_EQ((std::vector<std::string>{"/tmp/B.aiff", "/tmp/take one.wav"}), drop.files);

    gtk_widget_destroy(source.window);
    content->SetDropTarget(nullptr);
    target.DestroyWindow();
    plat::gtk::Stop();
}

} // namespace
