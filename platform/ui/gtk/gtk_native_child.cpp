#include "platform/ui/gtk/gtk_native_child.h"

#include <gdk/gdkx.h>

namespace platform::gtk {

bool DisplayIsX11()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

uint64_t MakeX11ChildWindow(GdkWindow* parent, int x, int y, int width, int height)
{
    if (!parent || !DisplayIsX11())
        return 0;
    GdkWindowAttr a = {};
    a.window_type = GDK_WINDOW_CHILD;
    a.wclass = GDK_INPUT_OUTPUT;
    a.x = x;
    a.y = y;
    a.width = width;
    a.height = height;
    GdkWindow* child = gdk_window_new(parent, &a, GDK_WA_X | GDK_WA_Y);
    if (!child)
        return 0;
    if (!gdk_window_ensure_native(child)) {
        gdk_window_destroy(child);
        return 0;
    }
    gdk_window_show(child);
    gdk_display_flush(gdk_window_get_display(child));
    return uint64_t(gdk_x11_window_get_xid(child));
}

void DestroyX11ChildWindow(uint64_t id)
{
    if (!id || !DisplayIsX11())
        return;
    // Gone already when the window it sat in was closed first.
    GdkDisplay* display = gdk_display_get_default();
    if (GdkWindow* child = gdk_x11_window_lookup_for_display(GDK_X11_DISPLAY(display), ::Window(id))) {
        // Hidden first: GDK keeps the pending redraw region of a native
        // child destroyed while shown and never frees it.
        gdk_window_hide(child);
        gdk_window_destroy(child);
    }
}

} // namespace platform::gtk
