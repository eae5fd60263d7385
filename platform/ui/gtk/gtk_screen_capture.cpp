/*
 * Supplies the screen grabber that the rest of the program calls through SetScreenGrabber:
 * starting installs GrabRootWindow and stopping clears it. A grab copies a rectangle of the X11
 * root window into a raster, and gives null in builds without X11, on other displays or when GDK
 * returns no picture.
 */
#include "platform/ui/gtk/gtk_screen_capture.h"

#include "platform/graphics/raster.h"
#include "platform/ui/screen_capture.h"

#include <gdk/gdk.h>

#include <vector>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace platform::gtk {

namespace {

std::shared_ptr<platform::Raster> GrabRootWindow(int x, int y, int width, int height)
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x, y, width, height);
    if (!shot)
        return nullptr;
    int w = gdk_pixbuf_get_width(shot), h = gdk_pixbuf_get_height(shot);
    int channels = gdk_pixbuf_get_n_channels(shot);
    int rowstride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    // Pixbufs are R, G, B[, A] with straight alpha; the callers want B, G, R, A.
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row) {
        // Rows may be padded at the end, so the source steps by rowstride while the output is
        // packed at four bytes a pixel.
        const guchar* src = pixels + size_t(row) * size_t(rowstride);
        uint8_t* dst = bgra.data() + size_t(row) * size_t(w) * 4;
        for (int col = 0; col < w; ++col, src += channels, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = channels == 4 ? src[3] : 255;
        }
    }
    // The pixels belong to the pixbuf, so it is released only after the loop has read them.
    g_object_unref(shot);
    return platform::Raster::Copy(w, h, platform::PixelLayout::StraightBGRA(), size_t(w) * 4, bgra.data());
#else
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    return nullptr;
#endif
}

} // namespace

void StartScreenCapture()
{
    SetScreenGrabber(GrabRootWindow);
}

void StopScreenCapture()
{
    SetScreenGrabber(nullptr);
}

} // namespace platform::gtk
