/*
 * Turns the model's current cursor into one shared GdkCursor and sets it on the top-level GTK
 * windows. The model calls Rebuild through the observer on a change; it replaces gCursor and
 * pushes the result to the open windows. A hook on the "map" signal covers windows shown later,
 * which take whatever gCursor holds at that moment. StartCursors must run before either path
 * works, and StopCursors undoes both.
 */
#include "platform/ui/gtk/gtk_cursor.h"

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/cursor.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace platform::gtk {
namespace {

GdkCursor* gCursor = nullptr; // null: the default arrow
gulong gMapHook = 0;

// The strings are CSS cursor names, looked up in the cursor theme. A kind with no case here gives
// null, which leaves gCursor null.
const char* NameOf(Cursor::Kind kind)
{
    switch (kind) {
    case Cursor::Kind::IBeam:
        return "text";
    case Cursor::Kind::PointingHand:
        return "pointer";
    case Cursor::Kind::OpenHand:
        return "grab";
    case Cursor::Kind::ClosedHand:
        return "grabbing";
    case Cursor::Kind::ResizeLeftRight:
        return "ew-resize";
    case Cursor::Kind::ResizeUpDown:
        return "ns-resize";
    case Cursor::Kind::ResizeUp:
        return "n-resize";
    case Cursor::Kind::ResizeDown:
        return "s-resize";
    case Cursor::Kind::ResizeLeft:
        return "w-resize";
    case Cursor::Kind::ResizeRight:
        return "e-resize";
    case Cursor::Kind::Crosshair:
        return "crosshair";
    default:
        return nullptr;
    }
}

// The picture's largest representation as a pixbuf, the hot spot scaled
// from its points to that representation's pixels.
GdkCursor* FromPicture(GdkDisplay* display, const CustomCursor& custom)
{
    const auto& image = custom.GetImage();
    if (!image || image->Representations().empty())
        return nullptr;
    // The huge size asked for is what selects the largest representation.
    const platform::Raster* raster = image->BestFor(1e4, 1e4);
    platform::Size points = image->GetSize();
    if (!raster || points.width <= 0 || points.height <= 0)
        return nullptr;
    int w = raster->Width(), h = raster->Height();
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
    if (!pixbuf)
        return nullptr;
    guchar* px = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raster->ReadPixel(x, y, px + size_t(y) * stride + size_t(x) * 4);
    Point hot = custom.HotSpot();
    // A 16-point picture with a 32-pixel raster and a hot spot at 8 gives 8 * 32 / 16 = 16. A hot
    // spot on the far edge, 16, would give 32, so the clamp brings it to 31, the last pixel; GDK
    // needs the hot spot inside the pixbuf.
    int hx = std::clamp(int(std::lround(hot.x * w / points.width)), 0, w - 1);
    int hy = std::clamp(int(std::lround(hot.y * h / points.height)), 0, h - 1);
    GdkCursor* cursor = gdk_cursor_new_from_pixbuf(display, pixbuf, hx, hy);
    g_object_unref(pixbuf);
    return cursor;
}

// An unrealized window has no GdkWindow yet and is skipped; OnMap reaches it later.
void ApplyTo(GtkWidget* window)
{
    if (GdkWindow* gdk = gtk_widget_get_window(window))
        gdk_window_set_cursor(gdk, gCursor);
}

void ApplyEverywhere()
{
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        ApplyTo(GTK_WIDGET(l->data));
    g_list_free(all);
    gdk_display_flush(gdk_display_get_default());
}

void Rebuild()
{
    if (gCursor)
        g_object_unref(gCursor);
    gCursor = nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    if (CustomCursor* custom = Cursor::CurrentCustom())
        gCursor = FromPicture(display, *custom);
    else if (const char* name = NameOf(Cursor::Current()))
        gCursor = gdk_cursor_new_from_name(display, name);
    ApplyEverywhere();
}

// The hook runs for every widget that maps, hence the window test. params[0] is the emitting
// widget, and returning TRUE keeps the hook installed.
gboolean OnMap(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GObject* object = G_OBJECT(g_value_get_object(&params[0]));
    if (GTK_IS_WINDOW(object))
        ApplyTo(GTK_WIDGET(object));
    return TRUE;
}

} // namespace

void StartCursors()
{
    Cursor::SetObserver(Rebuild);
    guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    gMapHook = g_signal_add_emission_hook(map, 0, OnMap, nullptr, nullptr);
    Rebuild();
}

void StopCursors()
{
    // The observer goes first, so that no Rebuild can fill gCursor again after it is released
    // below.
    Cursor::SetObserver(nullptr);
    if (gMapHook)
        g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), gMapHook);
    gMapHook = 0;
    if (gCursor)
        g_object_unref(gCursor);
    gCursor = nullptr;
}

} // namespace platform::gtk
